// An ini file edited as a list of lines, for the ini commands that insert or
// move lines and must leave every other line as it was, and for those that
// rewrite the file through the in-memory ini. The file is read as the
// profile functions read it (platform/ProfileText.h): lines end with CR LF,
// LF or a lone CR, and a file with the UTF-16LE mark is UTF-16LE text seen as
// Windows-1252. Lines are bytes otherwise: nothing is trimmed, NUL bytes and
// bytes above 0x7F are kept. A UTF-8 byte order mark is held apart, so it
// neither hides the first line's text nor gets lost on saving.
#pragma once

#include "platform/ProfileText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct PlainLineFile {
    ProfileEncoding encoding = ProfileEncoding::Bytes;
    /// False when the lines cannot give the file back (a UTF-16LE file with
    /// characters that have no Windows-1252 byte); such a file is not saved.
    bool lossless = true;
    std::string byteOrderMark;
    std::vector<std::string> lines;

    /// The file's lines; a last line without a line end is a line too.
    /// Nothing, with the last error set, when the file cannot be read.
    static std::optional<PlainLineFile> Load(std::string_view file);
    /// The same, where a missing file (or folder) is a new file without lines.
    static std::optional<PlainLineFile> LoadOrNew(std::string_view file);
    /// The file's text whole (after the UTF-8 mark, which is held apart),
    /// for an edit that passes over it once; `lines` stays empty.
    static std::optional<PlainLineFile> LoadText(std::string_view file, std::string& text);
    static std::optional<PlainLineFile> LoadTextOrNew(std::string_view file, std::string& text);
    /// The bytes the file is saved as: the mark, then every line followed by
    /// CR LF, in the file's encoding.
    std::string Text() const;
    /// The file's mark, then the text in the file's encoding.
    std::string Encoded(std::string_view text) const;
    /// Replaces the file through a temporary file, so a failed save leaves it
    /// whole; false with the last error set (read-only files are refused, and
    /// so is a file whose lines cannot give it back, with
    /// ERROR_NO_UNICODE_TRANSLATION, before anything is written).
    bool Save(std::string_view file) const;
    /// Save of a text whose lines are already ended by CR LF, in place of `lines`.
    bool SaveText(std::string_view file, std::string_view text) const;

private:
    /// Every line followed by CR LF, before encoding.
    std::string JoinedLines() const;
};

}  // namespace qs
