// Copying, moving, deleting and measuring files and folder trees with the
// semantics of the Windows file functions and of the shell's file operations
// that the scripts were written for. Everything runs in-process; no shell is
// ever started. Paths are taken as written (see Path.h). Every failure sets the
// last error (LastError.h); nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qs {

/// Called before each file that a folder operation copies, with its host path.
/// Returning false cancels the operation (ERROR_CANCELLED); the caller uses it
/// to keep the window live and to honour a stop request.
using FileProgress = std::function<bool(const std::string& hostPath)>;

/// Copies one file like the Windows function of that name:
///  - a missing source fails with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND
///    when its folder is missing too), a folder as source or target with
///    ERROR_ACCESS_DENIED, a missing target folder with ERROR_PATH_NOT_FOUND;
///  - an existing target fails with ERROR_FILE_EXISTS when failIfExists is
///    set, and with ERROR_ACCESS_DENIED when it is read-only (for root too);
///  - a file copied onto itself fails with ERROR_SHARING_VIOLATION and is left
///    untouched;
///  - the copy keeps the source's bytes, permission bits (so its read-only
///    attribute) and modification time. The target appears only when the copy
///    is complete: the bytes go into an unnamed file, which a new name
///    receives once it is written and which replaces an existing file by a
///    rename (where the file system has no unnamed files, a temporary file
///    beside the target is renamed); so a copy that fails or is killed never
///    leaves a truncated target, and leaves no temporary file. A symbolic
///    link as target is replaced by the copy, never written through.
bool CopyFile(std::string_view source, std::string_view target, bool failIfExists);

/// CopyFile for host paths already resolved (by ResolvePath or from a
/// FolderIndex), with the same checks, errors and results; for callers that
/// copy many files and resolve each folder only once.
bool CopyHostFile(const std::string& sourceHost, const std::string& targetHost, bool failIfExists);
/// CopyHostFile for a source known to be a regular file and a target name
/// known to be free (as one reading of their folders found them), so that
/// neither is looked at again. A target that appears meanwhile is replaced.
bool CopyHostFileToNewName(const std::string& sourceHost, const std::string& targetHost);

/// Renames a file or folder like the Windows function of that name: an
/// existing target fails with ERROR_ALREADY_EXISTS (a change of case only of
/// the same entry is a rename); a missing target folder with
/// ERROR_PATH_NOT_FOUND. Across file systems the entry is copied (a folder
/// with everything below it) and the source removed; when the source cannot be
/// removed the copy is removed again and the move fails.
bool MoveFile(std::string_view source, std::string_view target);

/// The shell's folder copy, without confirmations:
///  - a folder copied to an existing folder lands inside it as
///    target/<source name>; to a missing target, the target is created (with
///    its parents) and receives the folder's contents;
///  - a source whose last component holds "*" or "?" ("dir\*.txt") copies the
///    matching files and folders into the target folder, created when missing;
///    no match fails with ERROR_FILE_NOT_FOUND;
///  - a file as source is copied into an existing target folder, else to the
///    target name;
///  - existing files are replaced, read-only ones too (the shell asks first,
///    and this operation answers yes to every question); folders are merged.
///  Symbolic links are copied as links, never followed, so link cycles end.
///  Copying a folder into itself or below itself fails with ERROR_BAD_PATHNAME.
bool CopyFolder(std::string_view source, std::string_view target, const FileProgress& progress = {});

/// The shell's folder move, with the same target rules as CopyFolder: into an
/// existing folder (merging with a folder of the same name there), else to the
/// target name (missing parents are created). Across file systems by copy and
/// delete.
bool MoveFolder(std::string_view source, std::string_view target, const FileProgress& progress = {});

/// The shell's delete, permanent and without confirmations: a file, a folder
/// with everything below it, or the entries matching a mask in the last
/// component. Read-only files and folders are deleted too: the shell only asks
/// before it removes them, and this operation answers yes. Symbolic links are
/// removed, never followed. Nothing to delete fails with ERROR_FILE_NOT_FOUND
/// (ERROR_PATH_NOT_FOUND when the folder is missing).
///
/// Fast: the entry is first renamed to a unique name beside it (hidden: "."
/// + its name + "." + six random characters) and removed by a background
/// worker, so the call returns at once and the name is free again; the
/// result is whether the rename succeeded. WaitForBackgroundDeletes() waits for the workers.
bool DeletePath(std::string_view path, bool fast);
/// Waits until every removal started by a fast DeletePath has ended.
void WaitForBackgroundDeletes();

/// Sum of the sizes of all entries of the folder (hidden ones too). With
/// recursive, sub-folders whose names do not begin with "." are added with
/// everything below them; links to folders are not entered. 64-bit, so media
/// of several gigabytes are measured right. 0 (and the last error set) for a
/// folder that cannot be read.
std::uint64_t FolderSize(std::string_view folder, bool recursive);

/// True when the path names an existing folder.
bool FolderExists(std::string_view path);

/// Opens a log file to add lines at its end, emptied first (each run starts a
/// new log); a new file gets 0666 less the umask. Returns the descriptor, or -1
/// with the last error set: ERROR_ACCESS_DENIED for a read-only file or a
/// folder, ERROR_PATH_NOT_FOUND when the folder is missing.
int OpenLogFileForAppending(std::string_view path);

/// Creates a new, empty file that only its owner may read and write, for a
/// file that may come to hold secrets; it is never readable by others, not
/// even for a moment. ERROR_FILE_EXISTS when the name is taken.
bool CreatePrivateFile(std::string_view path);

}  // namespace qs
