// The script commands that read and edit ini files (IniWrite, IniRead,
// IniDelete, IniDeleteSection, IniAddSection, IniAddLine, IniWriteTextLine,
// IniMerge) and the helpers behind them, which other parts of the program
// call too.
//
// Each helper uses one of three writers, and that choice decides what happens
// to the rest of the file:
//  - the in-memory ini (services/ScriptIniFile.h) rewrites the whole file normalised:
//    IniWriteValue, IniWriteInteger, IniDeleteKey, IniMerge;
//  - the profile functions (platform/Profile.h) touch only the section:
//    IniEraseSection, IniRemoveSection;
//  - plain line editing (engine/PlainLineFile.h) keeps every other line byte
//    for byte and ends every line with CR LF: IniAddSection, IniAddLine,
//    IniWriteTextLine, SectionDeleteLine.
//
// All of them read a file as the profile functions do (PlainLineFile): lines
// end with CR LF, LF or a lone CR, and a file with the UTF-16LE mark is read
// as UTF-16LE and written back so. A UTF-16LE file with characters that have
// no Windows-1252 byte cannot be rewritten from its lines: the helpers that
// would rewrite it fail with ERROR_NO_UNICODE_TRANSLATION and leave it as it
// was (the profile functions edit it in place and keep those characters).
// Every write replaces the file through a temporary file and one rename, so
// a failed one (a full disk) leaves the old file, and a missing file is only
// created by the write that fills it.
//
// IniAddLine and IniWriteTextLine find a section the way the profile
// functions do (a line that begins with "[" once trimmed and holds a "]", its
// name up to the first "]" trimmed, case ignored), so that a header such as
// "[S] ; note" or "[S] " is the section S for every step of the edit. A line
// that begins with "[" without any "]" opens no section, but the script
// reader ends a section there, so the line they add goes before it.
//
// Helpers whose arguments may still be escaped decode them (DecodeParam):
// the sections of IniDeleteKey, IniAddSection, IniWriteTextLine and
// SectionDeleteLine, the keys of IniDeleteKey and the lines of
// IniWriteTextLine and SectionDeleteLine. They never raise on a missing or
// read-only file: they return false with the last error set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

class CommandTable;

/// Sets one value through the in-memory ini and rewrites the whole file, as
/// IniWriteString (services/ScriptIniFile.h) does, line breaks in the value written as
/// "#$X". False when a missing file cannot be created; a file that exists
/// but cannot be read or written raises EInOutError.
bool IniWriteValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value);
/// The in-memory ini's value of the key (first match), the default when the
/// section or key is missing; nothing, with the last error set, when the file
/// cannot be read. The file is scanned line by line and never loaded whole:
/// the scan stops at the answer.
std::optional<std::string> IniReadValue(std::string_view file, std::string_view section, std::string_view key,
                                        std::string_view defaultValue);
/// Writes the integer as decimal text through the in-memory ini.
bool IniWriteInteger(std::string_view file, std::string_view section, std::string_view key, std::int64_t value);
/// Deletes the key through the in-memory ini; false when the file does not
/// exist or cannot be written.
bool IniDeleteKey(std::string_view file, std::string_view section, std::string_view key);
/// Erases every occurrence of the section through the profile functions;
/// true when the section no longer exists afterwards (also when it never did).
bool IniEraseSection(std::string_view file, std::string_view section);
bool IniRemoveSection(std::string_view file, std::string_view section);
/// The number of non-empty lines of the section's first occurrence, read raw.
/// A missing file raises EFileNotFound.
int SectionLineCount(std::string_view file, std::string_view section);
/// Deletes the first line of the section that equals the line, case folded;
/// false when no line was deleted.
bool SectionDeleteLine(std::string_view file, std::string_view section, std::string_view line);
/// Creates a missing file and appends an empty line and the header "[section]"
/// unless a line begins with that header already; false when the file cannot
/// be created or written.
bool IniAddSection(std::string_view file, std::string_view section);
/// Moves the section to the end of the file with the line as its last line:
/// the lines of every occurrence of the section, in file order, follow one
/// header "[section]" after an empty line. False when the file does not exist.
bool IniAddLine(std::string_view file, std::string_view section, std::string_view line);
/// Inserts the line directly after the section's header, or with append
/// after the section's last non-empty line. A missing file (and its folders)
/// is created, and a missing section is added at the end of the file after
/// an empty line.
bool IniWriteTextLine(std::string_view file, std::string_view section, std::string_view line, bool append);
bool IniInsertTextLine(std::string_view file, std::string_view section, std::string_view line);
/// Copies every key line of the source (a missing source reads as empty) into
/// the target through the in-memory ini, creating the target when missing.
/// A key keeps the value of its first line among the source's sections of
/// that name. Lines without a key name are not copied.
bool IniMerge(std::string_view source, std::string_view target);

void RegisterIniCommands(CommandTable& table);  // IniWrite, IniRead, IniDelete, ..., IniMerge

}  // namespace qs
