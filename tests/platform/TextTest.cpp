/*
 * Checks the text helpers over single-byte Windows-1252 strings: case folding for Windows letters
 * and for ASCII only, folded searching, comparing and replacing, trimming, splitting, conversion
 * to and from the console code page and UTF-8, and UTF-8 validation. Folding keeps every byte at
 * its place, so positions found in folded text hold in the original.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using namespace std::string_literals;

// Every byte value from 0 to 255 once, in order.
std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST(TextFold, WindowsLetterPairsFoldAndNothingElseDoes) {
    const std::pair<unsigned char, unsigned char> pairs[] = {
        {'A', 'a'}, {'Z', 'z'}, {0x8A, 0x9A} /* S caron */, {0x8C, 0x9C} /* OE */, {0x8E, 0x9E} /* Z caron */,
        {0x9F, 0xFF} /* Y diaeresis */, {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDE, 0xFE},
    };
    for (auto [up, low] : pairs) {
        const char u = static_cast<char>(up), l = static_cast<char>(low);
        // Each pair converts both ways and compares equal as single-byte strings.
        EXPECT_EQ(AnsiUpper(l), u) << int(low);
        EXPECT_EQ(AnsiLower(u), l) << int(up);
        EXPECT_TRUE(SameTextAnsi(std::string(1, u), std::string(1, l))) << int(up);
    }
    // Multiplication and division signs, sharp s, micro, ordinal and the
    // euro sign have no partner.
    for (unsigned char b : {0xD7, 0xF7, 0xDF, 0xB5, 0xAA, 0x80, 0x81, 0x40, 0x5B, 0x60, 0x7B}) {
        // Bytes without a partner are returned unchanged by both functions.
        const char c = static_cast<char>(b);
        EXPECT_EQ(AnsiUpper(c), c) << int(b);
        EXPECT_EQ(AnsiLower(c), c) << int(b);
    }
    EXPECT_FALSE(SameTextAnsi("\xD7", "\xF7"));
    // A proper prefix is never the same text.
    EXPECT_FALSE(SameTextAnsi("ab", "abc"));
}

TEST(TextFold, AsciiFlavourLeavesOtherLettersAlone) {
    EXPECT_TRUE(SameTextAscii("MaIn", "mAiN"));
    // The ASCII flavour folds only A to Z and leaves other bytes as they are.
    EXPECT_FALSE(SameTextAscii("\xC9", "\xE9"));
    EXPECT_EQ(AsciiUpperCase("a\xE9z"), "A\xE9Z");
    EXPECT_EQ(AsciiLowerCase("A\xC9Z"), "a\xC9z");
    EXPECT_TRUE(StartsTextAscii("[MAIN] x", "[main]"));
    // A text shorter than the prefix cannot start with it.
    EXPECT_FALSE(StartsTextAscii("[M", "[main]"));
}

TEST(TextFold, FoldingKeepsEveryLengthAndPosition) {
    const std::string all = AllBytes();
    const std::string up = AnsiUpperCase(all), low = AnsiLowerCase(all);
    ASSERT_EQ(up.size(), 256u);
    ASSERT_EQ(low.size(), 256u);
    EXPECT_TRUE(SameTextAnsi(up, low));
    // CompareTextAnsi returns 0 for text equal ignoring case.
    EXPECT_EQ(CompareTextAnsi(up, low), 0);
    // A needle found in the folded copy sits at the same place in the original.
    const std::string text = "\xE0\xE9\x9A xx \xC0\xC9\x8A";
    // The match at 0 has its three bytes in the other case; searching from 1 skips it and finds
    // the second match at byte 7, after the three letters, a blank, two x's and a blank.
    EXPECT_EQ(FindTextAnsi(text, "\xE0\xC9\x8A"), 0u);
    EXPECT_EQ(FindTextAnsi(text, "\xE0\xC9\x8A", 1), 7u);
    // An empty needle, a start past the end and a start of npos all yield npos rather than a
    // match.
    EXPECT_EQ(FindTextAnsi(text, ""), std::string_view::npos);
    EXPECT_EQ(FindTextAnsi(text, "x", 100), std::string_view::npos);
    EXPECT_EQ(FindTextAnsi(text, "x", std::string_view::npos), std::string_view::npos);
    EXPECT_TRUE(ContainsTextAnsi(text, " XX "));
    EXPECT_TRUE(StartsTextAnsi(text, "\xC0\xC9"));
    EXPECT_TRUE(EndsTextAnsi(text, "\xE9\x9A"));
    // Comparison ignores case, so "apple" sorts before "BANANA"; with an equal prefix the longer
    // text sorts after.
    EXPECT_LT(CompareTextAnsi("apple", "BANANA"), 0);
    EXPECT_GT(CompareTextAnsi("abc", "AB"), 0);
}

TEST(TextReplace, LeftToRightWithoutSearchingReplacementsAgain) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    // Replacements are not searched again ("xx" to "xxxx"), matches do not overlap and are taken
    // from the left ("aaa" to "ba"), and an empty pattern leaves the text as it is.
    const Case cases[] = {
        {"aXa", "x", "xx", "axxa"},
        {"xx", "X", "xx", "xxxx"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "z", "abc"},
        {"", "a", "b", ""},
        {"%BaseDir%\\x %basedir%", "%BASEDIR%", "C:", "C:\\x C:"},
        {"\xC9" "cole \xE9" "cole", "\xE9", "e", "ecole ecole"},
        {"no match", "zz", "y", "no match"},
        {"abab", "AB", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceTextAnsi(c.text, c.pattern, c.replacement), c.expected) << c.text;
    // ReplaceAll matches case exactly, so "x" does not find "X".
    EXPECT_EQ(ReplaceAll("aXa", "x", "y"), "aXa");
    EXPECT_EQ(ReplaceAll("aXaX", "X", "XX"), "aXXaXX");
    EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
}

TEST(TextTrim, BlanksAndControlCharactersGoFromTheEnds) {
    // Space and bytes 0x00 to 0x1F are trimmed from the ends only; inner blanks and tabs stay.
    const std::string padded = "\t\r\n\0 \x01\x1F a \t b \x1F\r\n\0"s;
    EXPECT_EQ(Trim(padded), "a \t b");
    EXPECT_EQ(TrimLeft(padded), "a \t b \x1F\r\n\0"s);
    EXPECT_EQ(TrimRight(padded), "\t\r\n\0 \x01\x1F a \t b"s);
    // 0x7F and 0xA0 are outside the trimmed range and stay.
    EXPECT_EQ(Trim("\x7F\xA0x\xA0"), "\x7F\xA0x\xA0");  // DEL and no-break space are text
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim(""), "");
}

TEST(TextSplit, EverySeparatorCounts) {
    // n separators always give n+1 parts, so the empty string gives one empty part.
    EXPECT_EQ(SplitString("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitString("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitString("abc", ','), (std::vector<std::string>{"abc"}));
}

TEST(TextCodePages, OemConversionRoundTripsLetters) {
    // e acute is 0x82 in the console code page; plain ASCII never changes.
    EXPECT_EQ(CharToOem("\xE9"), "\x82");
    EXPECT_EQ(OemToChar("\x82"), "\xE9");
    EXPECT_EQ(CharToOem("Plain ASCII 123 ~"), "Plain ASCII 123 ~");
    // The round trip holds for each of these letters, and none turns into a question mark.
    const std::string letters = "\xC0\xC4\xC9\xD1\xD6\xDC\xDF\xE0\xE4\xE7\xE8\xE9\xEA\xF1\xF6\xF8\xFC\xFF";
    const std::string oem = CharToOem(letters);
    EXPECT_EQ(oem.size(), letters.size());
    EXPECT_EQ(oem.find('?'), std::string::npos);
    EXPECT_EQ(OemToChar(oem), letters);
    // No counterpart: a question mark, as the system does.
    EXPECT_EQ(CharToOem("\x81"), "?");
}

TEST(TextUtf8, WindowsBytesRoundTripThroughUtf8) {
    EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
    // A byte with no character assigned maps to the code point of the same value.
    EXPECT_EQ(AnsiToUtf8("\x81"), "\xC2\x81");  // unassigned byte keeps its value
    // Input that is already valid UTF-8 is passed through unchanged rather than converted again.
    EXPECT_EQ(AnsiToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");  // already UTF-8: unchanged
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC \xC2\x81 \xC3\xA9"), "\x80 \x81 \xE9");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x86\x92"), "?");       // arrow: no Windows-1252 byte
    EXPECT_EQ(Utf8ToAnsi("\xC2\x80"), "?");           // C1 control without a byte of its own
    // Input that is not valid UTF-8 is returned as it stands.
    EXPECT_EQ(Utf8ToAnsi("a\xFF" "b"), "a\xFF" "b");  // not UTF-8: bytes kept

    const std::string all = AllBytes();
    EXPECT_FALSE(IsValidUtf8(all));
    // AllBytes is not valid UTF-8, so it is converted, and converting back restores every byte.
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    // A single high byte is never valid UTF-8 alone, so each one is converted and must survive the
    // round trip.
    for (int b = 0x80; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << b;
    }
}

TEST(TextUtf8, ValidityFollowsTheStandard) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    // Overlong forms, a surrogate, a cut-off sequence, a code point above U+10FFFF, a stray
    // continuation byte and a lead byte followed by ASCII are all invalid.
    for (const char* bad : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\x80",
                            "\xC3" "a"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

// Plain ASCII is checked eight bytes at a time: a sequence is judged the same
// wherever it falls in or across those blocks.
TEST(TextUtf8, ValidityDoesNotDependOnWhereASequenceFalls) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"\xC3\xA9", true},         {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true}, {"\x80", false},
        {"\xC3", false},            {"\xE2\x82", false},    {"\xC0\x80", false},        {"\xED\xA0\x80", false},
        {"\xC3\xA9\xC3", false},    {"\xFF", false},        {"\xC3" "a", false},
    };
    for (const auto& [bytes, valid] : cases) {
        // Offsets 0 to 33 put the sequence at every place in and across several eight-byte blocks,
        // and the tails add ASCII after it of different lengths.
        for (std::size_t at = 0; at <= 33; ++at) {
            for (std::size_t tail : {0, 1, 9, 17, 40}) {
                const std::string text = std::string(at, 'a') + bytes + std::string(tail, 'b');
                EXPECT_EQ(IsValidUtf8(text), valid) << "at " << at << " tail " << tail << ": " << text;
            }
        }
    }
    // 0x7F is the highest ASCII byte, so 64 of them in eight full blocks must pass the block
    // check.
    EXPECT_TRUE(IsValidUtf8(std::string(64, '\x7F')));
}

}  // namespace
}  // namespace qs
