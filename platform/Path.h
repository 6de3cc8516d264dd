// Paths as scripts and users write them, and the host paths they stand for.
//
// Scripts come from Windows: they use "\" and "/" alike, drive letters, and a
// case that need not match the files on disk. ResolvePath turns such a path
// into the host path that every file access of the program uses. The text
// helpers below treat both separators alike.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// Drive letters ("X:") and the host folders they stand for: the [Drives]
/// table of the settings file. Letters are kept upper-case.
void SetDriveTable(std::map<char, std::string> table);
const std::map<char, std::string>& DriveTable();
/// The folder a drive letter maps to, or nothing when it is unmapped.
std::optional<std::string> DriveFolder(char letter);

/// The host path for a path as written:
///  - "\" and "/" are both separators; repeated separators collapse and "."
///    components are dropped; one trailing separator is kept when written;
///  - a leading "X:" maps through the drive table ("X:name" is taken from the
///    drive's folder as well); a leading separator is the host root; anything
///    else stays relative to the current folder;
///  - ".." removes the component before it as text, except after a symbolic
///    link (where the host's meaning of ".." differs from the text, so the
///    ".." is kept for the host to follow); it never climbs above the host root
///    or a drive's folder; leading ".." of a relative path are kept;
///  - names are read as the platform the scripts come from reads them: the
///    last name loses its trailing dots and blanks ("abc. ." is "abc"; one
///    that trims away entirely names the folder before it; a mask with "*"
///    or "?" keeps them, so "*." still finds names without a dot), and a folder name
///    followed by a separator loses one trailing dot ("abc.\x" is "abc/x");
///  - each component that does not exist with its exact case is matched
///    ignoring case (Windows-1252 fold) against the entries of its folder; of
///    several matches the first in byte order wins. Components that do not
///    exist keep the case written.
/// When the exact path exists this costs one lstat and no folder reads.
/// An empty path, a NUL byte or an unmapped drive letter gives an empty text
/// (which no file operation accepts) and sets the last error.
std::string ResolvePath(std::string_view path);

/// The host path of an entry named `name` inside an existing host folder, for
/// a name that comes from another folder (a copy or move of its entries): the
/// entry whose name equals it ignoring case when there is one, so it is that
/// entry that a copy replaces or a folder merges with; else the name as given.
std::string HostChild(const std::string& hostFolder, std::string_view name);

/// A last name as the platform reads it: without trailing dots and blanks
/// ("abc. ." is "abc", "..." is ""); "." and ".." stay as they are.
std::string_view TrimNameEnd(std::string_view name);
/// The last name of a search as the platform reads it: a plain name loses its
/// trailing dots and blanks (TrimNameEnd), a mask with "*" or "?" keeps them,
/// so "*." still finds the names without a dot.
std::string_view TrimMaskEnd(std::string_view mask);

bool IsPathDelimiter(char c);
/// True for "/x", "\x" and "X:..." paths.
bool IsAbsolutePath(std::string_view path);
/// True when the text starts with a drive letter and ":".
bool HasDriveLetter(std::string_view path);

/// Text after the last separator (or after "X:").
std::string ExtractFileName(std::string_view path);
/// Text up to and including the last separator (or "X:"); empty when none.
std::string ExtractFilePath(std::string_view path);
/// ExtractFilePath without its trailing separator (a root stays a root).
std::string ExtractFileDir(std::string_view path);
/// The extension of the name with its dot ("a.b.txt" gives ".txt"); empty when none.
std::string ExtractFileExt(std::string_view path);
/// The path with its extension replaced (ext includes the dot, or is empty).
std::string ChangeFileExt(std::string_view path, std::string_view ext);
/// The path with a trailing separator: the one it already uses, else "/".
std::string IncludeTrailingPathDelimiter(std::string_view path);
/// The path without trailing separators (a lone root separator stays).
std::string ExcludeTrailingPathDelimiter(std::string_view path);
/// Joins a folder and a relative name with one separator between them.
std::string JoinPath(std::string_view folder, std::string_view name);

/// A name from outside (archive entries, attachment and download names) that
/// may be used under a root: a plain name or relative path without "..",
/// without a leading separator and without a drive.
bool IsSafeRelativeName(std::string_view name);

}  // namespace qs
