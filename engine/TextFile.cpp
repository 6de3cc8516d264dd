/*
 * Converts between a file's bytes and a TextFile, and back. DecodeTextFile picks the encoding from
 * the byte-order mark, turns the bytes into UTF-16, and FromText splits the result into lines
 * while noting the line end and the final line end. EncodeTextFile reverses these steps, writing
 * the mark, then each line and line end in the same encoding. Single-byte text goes through
 * CharOfByte and ByteOfChar one character per byte. ReplaceTextIgnoringCase searches a folded copy
 * of the text and copies from the original.
 */
#include "engine/TextFile.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"


namespace qs {

namespace {

// Decoding tests the UTF-16 marks before the UTF-8 one, and MarkOf writes the matching mark back.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

char16_t CharOfByte(char c) { return static_cast<char16_t>(AnsiCharToUnicode(c)); }

char ByteOfChar(char16_t u) {
    // The byte starts as '?', and that is what is returned unless UnicodeToAnsiChar writes
    // another.
    char c = '?';
    UnicodeToAnsiChar(u, c);
    return c;
}

std::u16string AnsiToText(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = CharOfByte(bytes[i]);
    return text;
}

std::string TextToAnsi(std::u16string_view text) {
    std::string bytes(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = ByteOfChar(text[i]);
    return bytes;
}

std::u16string Utf16ToText(std::string_view bytes, bool bigEndian) {
    // Dividing by two would drop a trailing odd byte, but DecodeTextFile rejects odd sizes first.
    // Bytes 41 00 read as little endian give U+0041, as do 00 41 read as big endian.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

void AppendUtf16(std::string& out, std::u16string_view text, bool bigEndian) {
    for (char16_t u : text) {
        // U+00E9 is written as E9 00 little endian and as 00 E9 big endian.
        const char low = static_cast<char>(u & 0xFF);
        const char high = static_cast<char>(u >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
}

void AppendEncoded(std::string& out, std::u16string_view text, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ansi: out += TextToAnsi(text); break;
        case TextEncoding::Utf8Bom: out += Utf16ToUtf8(text); break;
        case TextEncoding::Utf16LE: AppendUtf16(out, text, false); break;
        case TextEncoding::Utf16BE: AppendUtf16(out, text, true); break;
    }
}

std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8Bom: return kUtf8Mark;
        case TextEncoding::Utf16LE: return kUtf16LEMark;
        case TextEncoding::Utf16BE: return kUtf16BEMark;
        case TextEncoding::Ansi: break;
    }
    // ANSI files get no mark.
    return {};
}

/// Splits decoded text into the file's lines and notes its line ends.
TextFile FromText(TextEncoding encoding, std::u16string_view text) {
    TextFile file;
    file.encoding = encoding;
    // An empty text keeps the defaults: CR LF, a final line end and no lines.
    if (text.empty())
        return file;
    const std::size_t firstBreak = text.find(u'\n');
    // Only the first LF decides the line end. "a\nb\r\n" gives LF, while a text with no LF at all
    // gives CR LF.
    file.crlf = firstBreak == std::u16string_view::npos || (firstBreak > 0 && text[firstBreak - 1] == u'\r');
    file.finalLineEnd = text.back() == u'\n';
    if (file.finalLineEnd)
        text.remove_suffix(1);  // the last LF ends a line; it does not open an empty one
    file.lines = SplitLines(text);
    // The final LF was removed before splitting, so SplitLines cannot drop the CR before it; it is
    // dropped here. "a\r\n" ends as the line "a".
    if (file.finalLineEnd && !file.lines.back().empty() && file.lines.back().back() == u'\r')
        file.lines.back().pop_back();
    return file;
}

char16_t FoldChar(char16_t u) {
    char c;
    // A character that has a single byte is upper-cased through that byte; any other character
    // stays as it is. Either way one character maps to one character.
    return UnicodeToAnsiChar(u, c) ? CharOfByte(AnsiUpper(c)) : u;
}

}  // namespace

std::u16string TextFile::FromScript(std::string_view text) const {
    if (encoding == TextEncoding::Ansi)
        return AnsiToText(text);
    return Utf8ToUtf16(AnsiToUtf8(text));
}

std::vector<std::u16string> TextFile::LinesFromScript(std::string_view text) const {
    return SplitLines(FromScript(text));
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            // The rest after the last LF is always added, so "a\n" gives "a" and an empty line.
            lines.emplace_back(text.substr(start));
            return lines;
        }
        // The end > start test keeps an empty line from reading before its start. "a\r\n\nb" gives
        // "a", "" and "b".
        const std::size_t length = end - start - (end > start && text[end - 1] == u'\r' ? 1 : 0);
        lines.emplace_back(text.substr(start, length));
        start = end + 1;
    }
}

std::optional<TextFile> DecodeTextFile(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LEMark) || bytes.starts_with(kUtf16BEMark)) {
        const bool bigEndian = bytes.starts_with(kUtf16BEMark);
        // After the two mark bytes are removed, an odd count of bytes is rejected.
        bytes.remove_prefix(2);
        if (bytes.size() % 2 != 0) {
            SetLastError(ERROR_INVALID_DATA);
            return std::nullopt;
        }
        return FromText(bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE, Utf16ToText(bytes, bigEndian));
    }
    // UTF-8 that is not valid after its mark stays bytes, mark and all.
    if (bytes.starts_with(kUtf8Mark) && IsValidUtf8(bytes.substr(kUtf8Mark.size())))
        return FromText(TextEncoding::Utf8Bom, Utf8ToUtf16(bytes.substr(kUtf8Mark.size())));
    // Any other bytes, including invalid UTF-8 with its mark, become one character per byte, so
    // encoding them again gives the same bytes.
    return FromText(TextEncoding::Ansi, AnsiToText(bytes));
}

std::string EncodeTextFile(const TextFile& file) {
    const std::u16string_view lineEnd = file.crlf ? u"\r\n" : u"\n";
    std::string out(MarkOf(file.encoding));
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        AppendEncoded(out, file.lines[i], file.encoding);
        // A line end follows every line but the last, and the last only when finalLineEnd is set.
        // Lines "a" and "b" with CR LF and no final line end give "a\r\nb".
        if (i + 1 < file.lines.size() || file.finalLineEnd)
            AppendEncoded(out, lineEnd, file.encoding);
    }
    return out;
}

std::optional<TextFile> LoadTextFile(std::string_view path) {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return DecodeTextFile(*bytes);
}

bool SaveTextFile(std::string_view path, const TextFile& file) { return WriteFileAtomic(path, EncodeTextFile(file)); }

std::u16string ReplaceTextIgnoringCase(std::u16string_view text, std::u16string_view pattern,
                                       std::u16string_view replacement) {
    // A pattern longer than the text cannot match, so a copy of the text is returned.
    if (pattern.empty() || pattern.size() > text.size())
        return std::u16string(text);
    // Folding keeps every position, so a match found in the folded copy marks the same range in
    // the original.
    std::u16string folded(text);
    for (char16_t& u : folded) u = FoldChar(u);
    std::u16string foldedPattern(pattern);
    for (char16_t& u : foldedPattern) u = FoldChar(u);

    std::u16string out;
    std::size_t start = 0;
    for (std::size_t found = folded.find(foldedPattern); found != std::u16string::npos;
         found = folded.find(foldedPattern, start)) {
        out.append(text.substr(start, found - start));
        out.append(replacement);
        start = found + pattern.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace qs
