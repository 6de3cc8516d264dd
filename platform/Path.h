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

/// The host path for a path as written: "\" becomes "/", a leading "X:"
/// maps through the drive table, and each component that does not exist with
/// its exact case is matched ignoring case against the existing entries.
/// Components that do not exist at all keep the case written. An unmapped
/// drive letter gives an empty text, which no file operation accepts.
std::string ResolvePath(std::string_view path);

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
