// The thread's last error as a Windows error code, and the system texts of
// those codes. Every platform operation that fails sets it, so callers can
// report "text of the last error" the way the scripts' log lines expect.
#pragma once

#include <string>

namespace qs {

// The codes the program meets; each has its English system text.
enum WinError : unsigned {
    ERROR_SUCCESS = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_BAD_FORMAT = 11,
    ERROR_INVALID_DATA = 13,
    ERROR_OUTOFMEMORY = 14,
    ERROR_INVALID_DRIVE = 15,
    ERROR_CURRENT_DIRECTORY = 16,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_HANDLE_EOF = 38,
    ERROR_HANDLE_DISK_FULL = 39,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_NETNAME_DELETED = 64,
    ERROR_FILE_EXISTS = 80,
    ERROR_CANNOT_MAKE = 82,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BROKEN_PIPE = 109,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_DISK_FULL = 112,
    ERROR_CALL_NOT_IMPLEMENTED = 120,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_NAME = 123,
    ERROR_WAIT_NO_CHILDREN = 128,
    ERROR_SEEK_ON_DEVICE = 132,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_BAD_ARGUMENTS = 160,
    ERROR_BAD_PATHNAME = 161,
    ERROR_BUSY = 170,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_BAD_EXE_FORMAT = 193,
    ERROR_ENVVAR_NOT_FOUND = 203,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_FILE_TOO_LARGE = 223,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_DIRECTORY = 267,
    ERROR_NOT_OWNER = 288,
    ERROR_PARTIAL_COPY = 299,
    ERROR_OPERATION_ABORTED = 995,
    ERROR_NOACCESS = 998,
    ERROR_BADDB = 1009,
    ERROR_BADKEY = 1010,
    ERROR_CANTOPEN = 1011,
    ERROR_CANTREAD = 1012,
    ERROR_CANTWRITE = 1013,
    ERROR_REGISTRY_CORRUPT = 1015,
    ERROR_KEY_DELETED = 1018,
    ERROR_SERVICE_DOES_NOT_EXIST = 1060,
    ERROR_NO_UNICODE_TRANSLATION = 1113,
    ERROR_IO_DEVICE = 1117,
    ERROR_TOO_MANY_LINKS = 1142,
    ERROR_NO_ASSOCIATION = 1155,
    ERROR_DLL_NOT_FOUND = 1157,
    ERROR_CANCELLED = 1223,
    ERROR_CONNECTION_REFUSED = 1225,
    ERROR_NETWORK_UNREACHABLE = 1231,
    ERROR_HOST_UNREACHABLE = 1232,
    ERROR_INVALID_OWNER = 1307,
    ERROR_PRIVILEGE_NOT_HELD = 1314,
    ERROR_TIMEOUT = 1460,
    ERROR_CANT_RESOLVE_FILENAME = 1921,
};

unsigned GetLastError();
void SetLastError(unsigned code);
/// The Windows code for an errno value (ENOENT -> 2, EACCES -> 5, ...). Every
/// errno has a code with a system text; ones without a Windows counterpart
/// give ERROR_INVALID_FUNCTION. A missing parent folder (3 rather than 2) can
/// only be told with the path at hand: see SetLastErrorForPath in FileSystem.h.
unsigned ErrorFromErrno(int err);
/// Sets the last error from errno and returns the code.
unsigned SetLastErrorFromErrno(int err);
/// The system text of a code ("The system cannot find the file specified.");
/// unknown codes give "Unknown error <code>." like the system does.
std::string SysErrorMessage(unsigned code);
/// The text of the calling thread's last error.
std::string LastErrorText();

}  // namespace qs
