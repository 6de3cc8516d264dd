#include "platform/LastError.h"

#include <cerrno>
#include <map>

namespace qs {

namespace {
thread_local unsigned tLastError = 0;
}

unsigned GetLastError() { return tLastError; }
void SetLastError(unsigned code) { tLastError = code; }

unsigned ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENOSPC: return ERROR_DISK_FULL;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY: return ERROR_BUSY;
        default: return ERROR_INVALID_FUNCTION;
    }
}

unsigned SetLastErrorFromErrno(int err) {
    tLastError = ErrorFromErrno(err);
    return tLastError;
}

std::string SysErrorMessage(unsigned code) {
    static const std::map<unsigned, const char*> texts = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_DIRECTORY, "The directory name is invalid."},
    };
    auto it = texts.find(code);
    if (it != texts.end())
        return it->second;
    return "Unknown error " + std::to_string(code) + ".";
}

std::string LastErrorText() { return SysErrorMessage(tLastError); }

}  // namespace qs
