// A text file held as a list of lines that is written back the way it was
// read: the same encoding and byte-order mark, the same line end and the same
// presence or absence of a line end after the last line. The text-file
// commands load a file, edit the list and save it.
//
// Lines are held as UTF-16 whatever the encoding. An ANSI file maps each of
// its 256 byte values to a character of its own (Windows-1252 with the five
// unassigned bytes kept), so every byte of it, NUL and line-less junk
// included, comes back unchanged. A line ends at LF; a CR right before the LF
// belongs to the line end, a lone CR is part of the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

enum class TextEncoding : unsigned char {
    Ansi,     ///< single-byte text without a byte-order mark
    Utf8Bom,  ///< UTF-8 after the mark EF BB BF
    Utf16LE,  ///< UTF-16 little endian after the mark FF FE
    Utf16BE,  ///< UTF-16 big endian after the mark FE FF
};

struct TextFile {
    TextEncoding encoding = TextEncoding::Ansi;
    /// The line end written after each line: that of the file's first line,
    /// CR LF for a file that has none.
    bool crlf = true;
    /// Whether the last line is followed by a line end (true for a file
    /// without lines, so that a first line added gets one).
    bool finalLineEnd = true;
    std::vector<std::u16string> lines;

    /// A text of a script (bytes) as text of this file: an ANSI file takes
    /// the bytes as they are; a Unicode file takes valid UTF-8 as UTF-8 and
    /// anything else as Windows-1252.
    std::u16string FromScript(std::string_view text) const;
    /// The same text split into lines at LF (a CR before it dropped).
    std::vector<std::u16string> LinesFromScript(std::string_view text) const;
};

/// Reads the bytes of a text file. Nothing, with the last error set to
/// ERROR_INVALID_DATA, for UTF-16 with an odd number of bytes after its mark:
/// such a file cannot be written back unchanged.
std::optional<TextFile> DecodeTextFile(std::string_view bytes);
/// The bytes of a text file: mark, lines and line ends.
std::string EncodeTextFile(const TextFile& file);

/// Loads a file; nothing, with the last error set, when it cannot be read or decoded.
std::optional<TextFile> LoadTextFile(std::string_view path);
/// Writes the file through a temporary file and a rename (WriteFileAtomic),
/// so a failed save leaves the old file whole; false with the last error set.
bool SaveTextFile(std::string_view path, const TextFile& file);

/// Splits a text at LF, a CR right before each LF dropped; an empty text is one empty line.
std::vector<std::u16string> SplitLines(std::u16string_view text);

/// Replaces every occurrence of the pattern, case folded by the Windows-1252
/// table (characters outside it compare as they are), left to right, never
/// searching a replacement again. An empty pattern returns the text.
std::u16string ReplaceTextIgnoringCase(std::u16string_view text, std::u16string_view pattern,
                                       std::u16string_view replacement);

}  // namespace qs
