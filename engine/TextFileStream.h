// Edits of single-byte text files (no byte-order mark) that stream the old
// file into its replacement instead of holding it as a list of lines, so a
// large file costs one read, one write and a few blocks of memory. The
// result is byte for byte what TextFile gives for the same edit: lines split
// at LF (a CR right before it dropped, a lone CR part of its line), every
// line end written as the file's first one, a last line without a line end
// kept so. Files with a mark (UTF-8, UTF-16) go through TextFile whole.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

enum class StreamEdit : unsigned char {
    Done,
    Unchanged,    ///< nothing to change: the file was not rewritten
    OutOfRange,   ///< the line number lies past the end: the file was not rewritten
    ReadFailed,   ///< the file cannot be read (last error set)
    WriteFailed,  ///< the replacement cannot be written (last error set); the file is as it was
};

/// True when the file begins with no byte-order mark and can be streamed;
/// nothing, with the last error set, when it cannot be opened.
std::optional<bool> IsPlainTextFile(std::string_view path);

/// The number of lines of a file as TextFile counts them; nothing, with the
/// last error set, when it cannot be read.
std::optional<std::size_t> CountTextLines(std::string_view path);

/// Inserts the lines before line `index` (0 = first); without an index after
/// the last line.
StreamEdit InsertTextLines(std::string_view path, std::optional<std::size_t> index,
                           const std::vector<std::string>& lines);

/// Replaces every occurrence of `find` in the file's lines joined by CR LF,
/// case folded by the Windows-1252 table, left to right and never searching
/// a replacement again (ReplaceTextIgnoringCase); the result is split into
/// lines again. Unchanged when the text would stay the same.
StreamEdit ReplaceTextInFile(std::string_view path, std::string_view find, std::string_view replacement);

/// What a line becomes: the line itself, another text (which may be a part
/// of the line), or nothing when the line goes.
using LineFilter = std::function<std::optional<std::string_view>(std::string_view line)>;

/// Passes every line through the filter. Unchanged, and the file not
/// rewritten, when no line would change.
StreamEdit FilterTextLines(std::string_view path, const LineFilter& filter);

}  // namespace qs
