// File and folder access with the Windows semantics the program expects.
// Every function takes paths as written (see Path.h) and resolves them
// itself; failures set the last error (LastError.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// The Windows attributes the program uses. Read-only is the owner's write
/// bit being clear; hidden is a name beginning with "."; plain files carry
/// archive; there is no system or volume attribute on this platform.
///
/// Read-only is enforced by this layer itself, not left to the kernel, which
/// lets root (tests, CI, most media builds) write anything: deleting,
/// replacing or removing a read-only entry fails with ERROR_ACCESS_DENIED.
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

/// Opens a regular file for reading and returns its descriptor, or -1 with
/// the last error set. Folders, pipes and devices are refused with
/// ERROR_ACCESS_DENIED (a pipe could block the caller, a device never end).
int OpenFileForReading(std::string_view path);
/// The size of a read buffer for the open file: its size and one more byte
/// (so that one read meets the end), at least a page and at most `largest`.
/// A buffer is filled as it is read, so a small file does not make a large
/// one come into memory.
std::size_t ReadBufferSizeFor(int fd, std::size_t largest);

/// The whole file; nothing (and the last error set) when it cannot be read.
std::optional<std::string> ReadFileBytes(std::string_view path);

/// The one way to create or replace a whole file. The new content goes into a
/// hidden temporary file beside the target ("." + its name + random letters)
/// and takes the target's place in one rename on Commit(), so the target holds
/// its old or its new content at every moment, also when the program is
/// killed half-way.
///
/// The name is resolved as for every other access: an existing file whose
/// name differs only in letter case is the file meant, and it is replaced
/// under its own name, never joined by a second file. A symbolic link is
/// written through (its target is replaced, the link stays). A read-only
/// file or a folder under the name is refused with ERROR_ACCESS_DENIED and
/// left as it was, before anything is written. A replaced file keeps its mode
/// and owner; a new one gets 0666 less the umask.
///
/// Every write is checked; the first failure (a full disk: ERROR_DISK_FULL)
/// sticks, and Commit() then fails. Unless committed, the temporary file is
/// removed when the object goes, after a failure too. Failures set the last
/// error.
class FileReplacement {
public:
    explicit FileReplacement(std::string_view path);
    /// A host path already resolved (by ResolvePath or from a FolderIndex),
    /// for callers that write many files and read each folder only once.
    struct HostPath {
        std::string path;
    };
    explicit FileReplacement(const HostPath& host);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    /// Begun, not yet committed, and nothing has failed so far; error() tells
    /// why not.
    bool ok() const { return error_ == 0 && fd_ >= 0; }
    unsigned error() const { return error_; }
    /// The host path of the file that Commit() replaces.
    const std::string& target() const { return target_; }

    bool Write(std::string_view bytes);
    bool Write(const void* data, std::size_t size) { return Write(std::string_view(static_cast<const char*>(data), size)); }
    /// Cuts the new content back to its first `size` bytes; writing goes on there.
    bool Truncate(std::uint64_t size);
    /// Bytes of new content so far.
    std::uint64_t size() const { return size_; }

    /// Puts the new content in place. Fails (and removes the temporary file)
    /// when a write failed, when the file cannot be closed, or when the
    /// target became read-only or a folder meanwhile.
    bool Commit();

private:
    bool Failed(unsigned error);
    void Discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    unsigned error_ = 0;
};

/// Writes all the bytes to an open descriptor, going on after interruptions;
/// false (errno set) when a write fails.
bool WriteAll(int fd, std::string_view bytes);

/// Replaces the file's contents with `bytes` (see FileReplacement).
bool WriteFileAtomic(std::string_view path, std::string_view bytes);

/// A new, empty file of a name no other file has, beside `besides` in its
/// folder (so it can be moved over it in one step), removed again when it
/// goes out of scope unless it was moved away. Its name begins with "." and
/// ends in random letters: it is neither listed nor the name of a real file.
class TemporaryFileBeside {
public:
    explicit TemporaryFileBeside(std::string_view besides);
    ~TemporaryFileBeside();
    TemporaryFileBeside(const TemporaryFileBeside&) = delete;
    TemporaryFileBeside& operator=(const TemporaryFileBeside&) = delete;
    /// Empty when no file could be made (the last error tells why).
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Puts `source` in place of `target` in one step, so the old file is never
/// gone before the new one is there. Fails with ERROR_ACCESS_DENIED on a
/// read-only target or a folder.
bool MoveFileOver(std::string_view source, std::string_view target);

/// Adds the owner's execute permission to a file (a program extracted to run).
bool SetExecutable(std::string_view path);

/// A new, empty folder of a name no other entry has, inside `parent`:
/// `prefix` and random letters, mode 0700 (only this user can read it or
/// plant files in it). The host path without a trailing separator; empty
/// (and the last error set) when it cannot be made.
std::string CreatePrivateFolder(std::string_view parent, std::string_view prefix);
/// Removes a folder the program made for itself (CreatePrivateFolder) with
/// everything in it, read-only entries too, never following a link out of
/// it. For the program's own scratch folders only: a user's files and
/// folders are deleted with DeleteFile, RemoveDir and DeletePath, which keep
/// read-only entries.
bool RemovePrivateTree(std::string_view folder);

/// Deletes one file (or symbolic link). Fails with ERROR_FILE_NOT_FOUND when
/// missing (ERROR_PATH_NOT_FOUND when its folder is), ERROR_ACCESS_DENIED on a
/// read-only file or a folder.
bool DeleteFile(std::string_view path);
/// Removes one empty folder: ERROR_DIR_NOT_EMPTY when it holds entries,
/// ERROR_DIRECTORY when the path is not a folder, ERROR_ACCESS_DENIED when
/// the folder is read-only.
bool RemoveDir(std::string_view path);

/// Creates one folder (its parent must exist): ERROR_ALREADY_EXISTS when the
/// name is taken, ERROR_PATH_NOT_FOUND when the parent is missing.
bool CreateDir(std::string_view path);
/// Creates a folder and every missing parent; true when it already exists.
bool ForceDirectories(std::string_view path);

/// Windows wildcard match of a name against one mask, case ignored by the
/// Windows-1252 fold: "*" any run, "?" exactly one character; "*" and "*.*"
/// match every name; a "." followed only by "*" (or ending the mask) also
/// matches the end of a name without a dot, and a "*" before a "." never runs
/// past the name's last dot. So "*." finds names without an extension,
/// "a*.*" finds "abc", and "*.txt" does not find "a.txt.bak".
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
/// gives them. Nothing (and the last error set) when the folder cannot be
/// read: ERROR_PATH_NOT_FOUND when missing, ERROR_DIRECTORY for a file.
std::optional<std::vector<DirEntry>> ListFolder(std::string_view folder);
/// The entry a plain name (no wildcard) stands for in the folder (a path
/// ending in a delimiter, or "" for the current one), as ListFolder would
/// give it, found as every path is: the exact name, else the first in byte
/// order equal to it ignoring case. The folder is read only when the name
/// is not there as written and its names are not kept (FolderNameCache.h).
/// Nothing when no entry answers to the name, and for a name that no
/// listing could hold as written ("", ".", "..", a path, a trailing "." or
/// blank, which the resolver would drop).
std::optional<DirEntry> NamedEntry(std::string_view folder, std::string_view name);

/// Sets the last error for a failed call on a host path (already resolved):
/// like SetLastErrorFromErrno, except that a missing entry whose folder is
/// missing too gives ERROR_PATH_NOT_FOUND, as the system reports it.
unsigned SetLastErrorForPath(int err, std::string_view hostPath);

}  // namespace qs
