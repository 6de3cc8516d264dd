// A text file edited as a list of lines, for the commands that insert or move
// lines and must leave every other line as it was. Lines are bytes: nothing
// is trimmed or transcoded, NUL bytes and bytes above 0x7F are kept, and a
// lone CR stays part of its line. A UTF-8 byte order mark is held apart, so
// it neither hides the first line's text nor gets lost on saving.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct PlainLineFile {
    std::string byteOrderMark;
    std::vector<std::string> lines;

    /// The file's lines: a line ends at LF, one CR right before it is dropped,
    /// and a last line without a line end is a line too. Nothing, with the
    /// last error set, when the file cannot be read.
    static std::optional<PlainLineFile> Load(std::string_view file);
    /// The bytes the file is saved as: every line followed by CR LF.
    std::string Text() const;
    /// Replaces the file through a temporary file, so a failed save leaves it
    /// whole; false with the last error set (read-only files are refused).
    bool Save(std::string_view file) const;
};

}  // namespace qs
