// File and folder access with the Windows semantics the program expects.
// Every function takes paths as written (see Path.h) and resolves them
// itself; failures set the last error (LastError.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// The Windows attributes the program uses. Read-only is the owner's write
/// bit being clear; hidden is a name beginning with "."; there is no system
/// or volume attribute on this platform.
enum FileAttribute : unsigned {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_SYSTEM = 0x04,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20,
    FILE_ATTRIBUTE_NORMAL = 0x80,
};
constexpr unsigned INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

/// The attributes of a file or folder; INVALID_FILE_ATTRIBUTES when missing.
unsigned GetFileAttributes(std::string_view path);
/// Sets the read-only attribute (the only one that can be set here).
bool SetFileAttributes(std::string_view path, unsigned attributes);

bool FileExists(std::string_view path);       ///< an existing file (not a folder)
bool DirectoryExists(std::string_view path);  ///< an existing folder

/// The whole file; nothing (and the last error set) when it cannot be read.
std::optional<std::string> ReadFileBytes(std::string_view path);
/// Replaces the file's contents through a temporary file beside it and a
/// rename, so a failed write never leaves a truncated file. Fails with
/// ERROR_ACCESS_DENIED on a read-only file.
bool WriteFileAtomic(std::string_view path, std::string_view bytes);

/// Creates one folder (its parent must exist).
bool CreateDir(std::string_view path);
/// Creates a folder and every missing parent.
bool ForceDirectories(std::string_view path);

/// Windows wildcard match of a name against one mask: "*" any run, "?" one
/// character, case ignored; "*.*" and "*" match every name.
bool MatchesMask(std::string_view name, std::string_view mask);

/// One entry of a folder listing.
struct DirEntry {
    std::string name;
    unsigned attributes = 0;  ///< FileAttribute bits
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool isDirectory() const { return attributes & FILE_ATTRIBUTE_DIRECTORY; }
};

/// The entries of a folder, "." and ".." left out, in the order the system
/// gives them. Nothing (and the last error set) when the folder cannot be read.
std::optional<std::vector<DirEntry>> ListFolder(std::string_view folder);

}  // namespace qs
