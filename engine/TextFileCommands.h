// The script commands that edit text files line by line: TXTAddLine,
// TXTDelEmptyLines, TXTDelLine, TXTDelSpaces and TXTReplace. Each loads a
// whole file (engine/TextFile.h), edits its lines and writes it back in its
// own encoding and line ends; a file whose lines did not change is not
// rewritten. A file that cannot be read, decoded or written is left as it was.
// TXTAddLine and TXTReplace stream a single-byte file into its replacement
// instead (engine/TextFileStream.h), with the same bytes as the result, so
// that a large file is never held whole.
#pragma once

#include "platform/QSException.h"

#include <string>
#include <string_view>

namespace qs {

class CommandTable;

/// An action word that TXTAddLine does not know.
class EInvalidAction : public QSException {
public:
    using QSException::QSException;
    const char* className() const noexcept override { return "EInvalidAction"; }
};

/// Adds a line (escaped as on a script line; decoded here) to a file, or to
/// each file matching a mask in its last component, in name order.
/// Actions, any case: "prepend" puts it first; "place" at the line number
/// `place` counted from 0; "append" `place` lines before the end, at the end
/// for 0 or less. An empty place reads as 0. Escaped line breaks add several
/// lines. Raises QSException for an unknown action, a place that is no whole
/// number or lies outside the file, and EInOutError for a file that cannot be
/// read or written. A name that is no file is taken as a mask of its folder;
/// when nothing matches, nothing is done and no file is ever created.
void TxtAddLineAnsi(std::string_view file, std::string_view line, std::string_view action, std::string_view place);

/// The same for one file without masks, where "append" always adds at the
/// end; an unknown action raises EInvalidAction. Returns true.
bool TxtAddLineUnicode(std::string_view file, std::string_view line, std::string_view action,
                       std::string_view place);

// The editors of every file that a path names: the path's last component may
// hold "*" and "?". Each is true when every matching file was edited (also
// when none matched); false, with the last error set, at the first file that
// cannot be read, decoded or written, which stays as it was.

/// Deletes every line that is exactly empty; a line of blanks stays.
bool TxtDelEmptyLines(std::string_view path);
/// Deletes every line that begins with `beginning`, case counted. An empty
/// beginning would match every line: it fails with ERROR_INVALID_PARAMETER and
/// touches nothing.
bool TxtDelLine(std::string_view path, std::string_view beginning);
/// Trims blanks and control characters at both ends of every line.
bool TxtDelSpaces(std::string_view path);
/// Replaces every occurrence of `find` in the whole text, case ignored, by
/// `replacement` (never searched again). Also edits the matching files of
/// sub-folders whose names match the mask, at any depth; names beginning with
/// "." are passed over.
bool TxtReplace(std::string_view path, std::string_view find, std::string_view replacement);

void RegisterTextFileCommands(CommandTable& table);  // TXTAddLine, TXTDelEmptyLines, ... TXTReplace

}  // namespace qs
