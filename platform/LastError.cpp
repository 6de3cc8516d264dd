/*
 * Keeps one Windows-style error code per thread, turns errno values into such codes, and gives
 * each known code its English system text. Failing operations set the code through SetLastError or
 * SetLastErrorFromErrno, and callers read it back as a number (GetLastError) or as text
 * (LastErrorText, SysErrorMessage). The code-to-text table is built once and shared by all
 * threads, while the code itself is never shared between threads.
 */
#include "platform/LastError.h"

#include <cerrno>
#include <unordered_map>

namespace qs {

namespace {

// Each thread has its own copy, so a failure on one thread never overwrites another's code. It
// starts at 0 (ERROR_SUCCESS), so a thread that has not failed reports "The operation completed
// successfully."
thread_local unsigned tLastError = 0;

// The English system texts, worded as the system words them.
const std::unordered_map<unsigned, const char*>& SystemTexts() {
    // A function-local static is built on its first call, and C++ makes that first build
    // thread-safe, so the table is ready whenever a message is first asked for. Two codes may
    // share a text (ERROR_NETWORK_UNREACHABLE and ERROR_HOST_UNREACHABLE), but each code is a key
    // only once.
    static const std::unordered_map<unsigned, const char*> texts = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
        {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
        {ERROR_INVALID_DATA, "The data is invalid."},
        {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
        {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
        {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
        {ERROR_NO_MORE_FILES, "There are no more files."},
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_NOT_READY, "The device is not ready."},
        {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION,
         "The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_HANDLE_DISK_FULL, "The disk is full."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_NETNAME_DELETED, "The specified network name is no longer available."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_BROKEN_PIPE, "The pipe has been ended."},
        {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_WAIT_NO_CHILDREN, "There are no child processes to wait for."},
        {ERROR_SEEK_ON_DEVICE, "The file pointer cannot be set on the specified device or file."},
        {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
        {ERROR_BAD_ARGUMENTS, "One or more arguments are not correct."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        // The system leaves the insert unfilled when asked for the bare text.
        {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
        {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
        {ERROR_MORE_DATA, "More data is available."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_DIRECTORY, "The directory name is invalid."},
        {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
        {ERROR_PARTIAL_COPY, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
        {ERROR_OPERATION_ABORTED,
         "The I/O operation has been aborted because of either a thread exit or an application request."},
        {ERROR_NOACCESS, "Invalid access to memory location."},
        {ERROR_BADDB, "The configuration registry database is corrupt."},
        {ERROR_BADKEY, "The configuration registry key is invalid."},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
        {ERROR_CANTREAD, "The configuration registry key could not be read."},
        {ERROR_CANTWRITE, "The configuration registry key could not be written."},
        {ERROR_REGISTRY_CORRUPT,
         "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or "
         "the system's memory image of the file is corrupted, or the file could not be recovered because the "
         "alternate copy or log was absent or corrupted."},
        {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
        {ERROR_NO_UNICODE_TRANSLATION,
         "No mapping for the Unicode character exists in the target multi-byte code page."},
        {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
        {ERROR_TOO_MANY_LINKS, "An attempt was made to create more links on a file than the file system supports."},
        {ERROR_NO_ASSOCIATION, "No application is associated with the specified file for this operation."},
        {ERROR_DLL_NOT_FOUND, "One of the library files needed to run this application cannot be found."},
        {ERROR_CANCELLED, "The operation was canceled by the user."},
        {ERROR_CONNECTION_REFUSED, "The remote computer refused the network connection."},
        {ERROR_NETWORK_UNREACHABLE,
         "The network location cannot be reached. For information about network troubleshooting, see Windows "
         "Help."},
        {ERROR_HOST_UNREACHABLE,
         "The network location cannot be reached. For information about network troubleshooting, see Windows "
         "Help."},
        {ERROR_INVALID_OWNER, "This security ID may not be assigned as the owner of this object."},
        {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
        {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
        {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    };
    // The reference stays valid until program exit, because the table is never rebuilt or changed.
    return texts;
}

}  // namespace

unsigned GetLastError() { return tLastError; }
// Any number is accepted, including one not in the table; SysErrorMessage then gives the "Unknown
// error" form for it.
void SetLastError(unsigned code) { tLastError = code; }

// Several errno values share one code, and every value not listed falls to ERROR_INVALID_FUNCTION
// (1), which is in the table. For example, ENOENT gives 2 and EISDIR gives 5.
unsigned ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        // ENOENT always gives ERROR_FILE_NOT_FOUND here, even when a parent folder is the part
        // that is missing; only ENOTDIR gives ERROR_PATH_NOT_FOUND.
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        // Opening a folder where a file was expected is reported as access denied.
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EROFS: return ERROR_WRITE_PROTECT;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case EFBIG:
        // EOVERFLOW from a size or offset too large for the type is reported like a file that is
        // too big.
        case EOVERFLOW: return ERROR_FILE_TOO_LARGE;
        case EINVAL:
        case E2BIG:
        case ESRCH:
        case EDOM:
        // Bad or out-of-range arguments of any kind collapse to a single code,
        // ERROR_INVALID_PARAMETER.
        case ERANGE: return ERROR_INVALID_PARAMETER;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EMLINK: return ERROR_TOO_MANY_LINKS;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY: return ERROR_BUSY;
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        // EAGAIN is taken as a region locked by someone else, so a busy lock reads as
        // ERROR_LOCK_VIOLATION.
        case EAGAIN: return ERROR_LOCK_VIOLATION;
        case EBADF: return ERROR_INVALID_HANDLE;
        case EFAULT: return ERROR_NOACCESS;
        case EIO: return ERROR_IO_DEVICE;
        case ENXIO:
        case ENODEV: return ERROR_NOT_READY;
        case ESPIPE: return ERROR_SEEK_ON_DEVICE;
        case EPIPE: return ERROR_BROKEN_PIPE;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        case ECHILD: return ERROR_WAIT_NO_CHILDREN;
        case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
        // On systems where EOPNOTSUPP has the same value as ENOTSUP, a second case label with that
        // value would not compile, so it is added only when the two values differ.
        case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP:
#endif
            return ERROR_NOT_SUPPORTED;
        case EINTR:
        // An interrupted call is reported as aborted, like a cancelled one.
        case ECANCELED: return ERROR_OPERATION_ABORTED;
        case ETIMEDOUT: return ERROR_TIMEOUT;
        case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
        case ECONNRESET:
        case ECONNABORTED: return ERROR_NETNAME_DELETED;
        case ENETUNREACH:
        case ENETDOWN: return ERROR_NETWORK_UNREACHABLE;
        case EHOSTUNREACH:
        case EHOSTDOWN: return ERROR_HOST_UNREACHABLE;
        case EILSEQ:
        case EBADMSG: return ERROR_INVALID_DATA;
        // Every errno without a Windows counterpart ends here. Because code 1 has a text, every
        // result of this switch still has a readable message.
        default: return ERROR_INVALID_FUNCTION;
    }
}

// The code is stored and also returned, so a caller can write `return
// SetLastErrorFromErrno(errno);`. The caller must pass errno before any other call can change it.
unsigned SetLastErrorFromErrno(int err) {
    tLastError = ErrorFromErrno(err);
    return tLastError;
}

// Each lookup calls SystemTexts(), which returns the same single table every time. A code missing
// from the table, such as 9999, gives "Unknown error 9999.".
std::string SysErrorMessage(unsigned code) {
    auto it = SystemTexts().find(code);
    if (it != SystemTexts().end())
        return it->second;
    return "Unknown error " + std::to_string(code) + ".";
}

// Only the calling thread's code is read, so the text describes that thread's own last failure.
std::string LastErrorText() { return SysErrorMessage(tLastError); }

}  // namespace qs
