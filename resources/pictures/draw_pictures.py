#!/usr/bin/env python3
"""Draws the pictures of the HTML build log as small PNG files.

Each picture is a grid of characters, one per pixel; the palette below says
which colour a character stands for ("." is transparent). Run it from any
folder: it writes the PNG files beside itself. The files are committed, so a
build needs no Python; run it again after changing a drawing.
"""
import os
import struct
import zlib

PALETTE = {
    ".": None,
    "k": (40, 40, 40),
    "w": (255, 255, 255),
    "g": (46, 160, 67),
    "G": (20, 110, 40),
    "r": (214, 48, 49),
    "R": (150, 20, 20),
    "y": (250, 200, 40),
    "Y": (170, 120, 0),
    "b": (52, 101, 200),
    "B": (25, 55, 130),
    "c": (120, 170, 235),
    "s": (150, 150, 150),
    "S": (95, 95, 95),
    "l": (225, 225, 225),
    "p": (120, 80, 190),
    "P": (70, 40, 130),
    "o": (235, 140, 40),
}

ICONS = {
    "accept": [
        "................",
        "................",
        "..............G.",
        ".............Gg.",
        "............Ggg.",
        "...........Ggg..",
        "..G.......Ggg...",
        ".Ggg.....Ggg....",
        ".gggg...Ggg.....",
        "..gggg.Ggg......",
        "...ggggggg......",
        "....ggggg.......",
        ".....ggg........",
        "......g.........",
        "................",
        "................",
    ],
    "app": [
        "................",
        "...bbbbbbbbbb...",
        "..bBBBBBBBBBBb..",
        "..bBwwwwwwwwBb..",
        "..bBBBBBBBBBBb..",
        "...bbbbbbbbbb...",
        "...cccccccccc...",
        "..cbbbbbbbbbbc..",
        "..cbwwwwwwwwbc..",
        "..cbbbbbbbbbbc..",
        "...cccccccccc...",
        "...pppppppppp...",
        "..pPPPPPPPPPPp..",
        "..pPwwwwwwwwPp..",
        "..pPPPPPPPPPPp..",
        "...pppppppppp...",
    ],
    "warning": [
        ".......YY.......",
        "......YyyY......",
        "......YyyY......",
        ".....YyyyyY.....",
        ".....YykkyY.....",
        "....YyykkyyY....",
        "....YyykkyyY....",
        "...YyyykkyyyY...",
        "...YyyykkyyyY...",
        "..YyyyykkyyyyY..",
        "..YyyyyyyyyyyY..",
        ".YyyyyykkyyyyyY.",
        ".YyyyyykkyyyyyY.",
        "YyyyyyyyyyyyyyyY",
        "YYYYYYYYYYYYYYYY",
        "................",
    ],
    "script": [
        "..SSSSSSSSS.....",
        "..SwwwwwwwSS....",
        "..SwwwwwwwSlS...",
        "..SwbbbbwwSSSS..",
        "..SwwwwwwwwwwS..",
        "..SwssssssswwS..",
        "..SwwwwwwwwwwS..",
        "..SwsssssswwwS..",
        "..SwwwwwwwwwwS..",
        "..SwssssssswwS..",
        "..SwwwwwwwwwwS..",
        "..SwsssswwwwwS..",
        "..SwwwwwwwwwwS..",
        "..SwwwwwwwwwwS..",
        "..SSSSSSSSSSSS..",
        "................",
    ],
    "info": [
        ".....BBBBBB.....",
        "...BBbbbbbbBB...",
        "..BbbbbwwbbbbB..",
        ".BbbbbbwwbbbbbB.",
        ".Bbbbbbbbbbbbbb.",
        "BbbbbbwwwbbbbbbB",
        "BbbbbbbwwbbbbbbB",
        "BbbbbbbwwbbbbbbB",
        "BbbbbbbwwbbbbbbB",
        "BbbbbbbwwbbbbbbB",
        "BbbbbbbwwbbbbbbB",
        ".BbbbbwwwwbbbbB.",
        ".BbbbbbbbbbbbbB.",
        "..BbbbbbbbbbbB..",
        "...BBbbbbbbBB...",
        ".....BBBBBB.....",
    ],
    "ignore": [
        "................",
        ".....SSSSSS.....",
        "...SSssssssSS...",
        "..SsslllllsssS..",
        "..Sslllllllss...",
        ".Ssllllllllsss..",
        ".Sslllllllss.sS.",
        ".SsllllllssllsS.",
        ".SsllllsssllssS.",
        ".Ss.lsssllllssS.",
        "..sssssllllsss..",
        "...sslllllllsS..",
        "..SssllllllssS..",
        "...SSssssssSS...",
        ".....SSSSSS.....",
        "................",
    ],
    "clock": [
        ".....kkkkkk.....",
        "...kkwwwwwwkk...",
        "..kwwwwkwwwwwk..",
        ".kwwwwwkwwwwwwk.",
        ".kwwwwwkwwwwwwk.",
        "kwwwwwwkwwwwwwwk",
        "kwwwwwwkwwwwwwwk",
        "kkwwwwwkkkkkwwkk",
        "kwwwwwwwwwwwwwwk",
        "kwwwwwwwwwwwwwwk",
        "kwwwwwwwwwwwwwwk",
        ".kwwwwwwwwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        "..kwwwwwkwwwwk..",
        "...kkwwwwwwkk...",
        ".....kkkkkk.....",
    ],
    "cross": [
        ".....RRRRRR.....",
        "...RRrrrrrrRR...",
        "..RrrrrrrrrrrR..",
        ".RrrwwrrrrwwrrR.",
        ".RrrwwwrrwwwrrR.",
        "RrrrrwwwwwwrrrrR",
        "RrrrrrwwwwrrrrrR",
        "RrrrrrwwwwrrrrrR",
        "RrrrrwwwwwwrrrrR",
        "RrrrwwwrrwwwrrrR",
        ".RrrwwrrrrwwrrR.",
        ".RrrrrrrrrrrrrR.",
        "..RrrrrrrrrrrR..",
        "...RRrrrrrrRR...",
        ".....RRRRRR.....",
        "................",
    ],
    "parameter": [
        "................",
        "................",
        "..bb............",
        "..bbbb..........",
        "..bbbbbb........",
        "..bb.bbbbb......",
        "..bb...bbbbb....",
        "..bb.....bbbbb..",
        "..bb.....bbbbb..",
        "..bb...bbbbb....",
        "..bb.bbbbb......",
        "..bbbbbb........",
        "..bbbb..........",
        "..bb............",
        "................",
        "................",
    ],
    "code": [
        "................",
        "................",
        "....g.......g...",
        "...gg...G...gg..",
        "..gg...GG....gg.",
        ".gg....G......gg",
        "gg....GG.......g",
        "g.....G.......gg",
        "gg...GG......gg.",
        ".gg..G......gg..",
        "..gg.G.....gg...",
        "...gGG....gg....",
        "....G.....g.....",
        "................",
        "................",
        "................",
    ],
    "blank": [
        ".",
    ],
}

# The letters of the logo, five pixels wide and seven high.
LETTERS = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
}


def draw_logo():
    """A stack of three layers with the name beside it, letters three pixels a dot."""
    scale = 3
    word = "QUILLSTACK"
    height = 48
    text_left = 64
    width = text_left + len(word) * 6 * scale + 8
    rows = [["."] * width for _ in range(height)]
    layers = [("b", "B", 8), ("c", "b", 20), ("p", "P", 32)]
    for fill, edge, top in layers:
        for y in range(top, top + 9):
            for x in range(6, 54):
                border = y in (top, top + 8) or x in (6, 53)
                rows[y][x] = edge if border else fill
        for x in range(12, 40):
            rows[top + 4][x] = "w"
    # A quill leaning over the stack.
    for i in range(26):
        x, y = 48 - i // 2, 2 + i
        if 0 <= y < height:
            rows[y][x] = "k"
            if i < 18 and x + 1 < width:
                rows[y][x + 1] = "s"
    for n, letter in enumerate(word):
        glyph = LETTERS[letter]
        left = text_left + n * 6 * scale
        for gy, line in enumerate(glyph):
            for gx, ch in enumerate(line):
                if ch != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        rows[14 + gy * scale + dy][left + gx * scale + dx] = "B"
    return ["".join(r) for r in rows]


def png(rows):
    """An indexed PNG of the grid, with the transparent entry first."""
    keys = ["."] + sorted({c for r in rows for c in r} - {"."})
    index = {k: i for i, k in enumerate(keys)}
    palette = b"".join(bytes(PALETTE[k] or (0, 0, 0)) for k in keys)
    alpha = bytes(0 if PALETTE[k] is None else 255 for k in keys)
    width, height = len(rows[0]), len(rows)
    assert all(len(r) == width for r in rows), "every row of a drawing must be as wide as the first"
    raw = b"".join(b"\0" + bytes(index[c] for c in r) for r in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) + chunk(b"tRNS", alpha) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pictures = dict(ICONS)
    pictures["logo"] = draw_logo()
    for name, rows in pictures.items():
        with open(os.path.join(here, name + ".png"), "wb") as out:
            out.write(png(rows))


if __name__ == "__main__":
    main()
