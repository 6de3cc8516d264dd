/*
 * Checks how errno values become Windows-style error codes, the English texts those codes carry,
 * and that each thread keeps its own last error.
 */
#include "platform/LastError.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

namespace qs {
namespace {

TEST(LastError, SystemTextsAreTheWindowsWording) {
    const std::pair<unsigned, const char*> cases[] = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {32, "The process cannot access the file because it is being used by another process."},
        {80, "The file exists."},
        {112, "There is not enough space on the disk."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {145, "The directory is not empty."},
        {183, "Cannot create a file when that file already exists."},
        {193, "%1 is not a valid Win32 application."},
        {267, "The directory name is invalid."},
    };
    // Each code must give exactly this text, including the %1 placeholder left unfilled for 193.
    for (const auto& [code, text] : cases) EXPECT_EQ(SysErrorMessage(code), text) << code;
    // A code with no text gets a generic one ending in the number, here "Unknown error 4242."
    EXPECT_EQ(SysErrorMessage(4242), "Unknown error 4242.");
}

TEST(LastError, MapsErrnoToWindowsCodes) {
    // Several errno values share one code: EACCES, EPERM and EISDIR all become
    // ERROR_ACCESS_DENIED.
    const std::pair<int, unsigned> cases[] = {
        {0, ERROR_SUCCESS},         {ENOENT, ERROR_FILE_NOT_FOUND},     {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED}, {EPERM, ERROR_ACCESS_DENIED},   {EISDIR, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_ALREADY_EXISTS}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, {ENOSPC, ERROR_DISK_FULL},
        {EXDEV, ERROR_NOT_SAME_DEVICE}, {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EROFS, ERROR_WRITE_PROTECT}, {ETXTBSY, ERROR_SHARING_VIOLATION}, {EINVAL, ERROR_INVALID_PARAMETER},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    };
    for (const auto& [err, code] : cases) EXPECT_EQ(ErrorFromErrno(err), code) << err;
}

TEST(LastError, EveryErrnoGivesACodeWithAText) {
    // A code without a text would reach the log as "Unknown error".
    for (int err = 0; err < 200; ++err) {
        unsigned code = ErrorFromErrno(err);
        // rfind with a start of 0 can only match at position 0, so this checks that the text does
        // not begin with "Unknown error".
        EXPECT_EQ(SysErrorMessage(code).rfind("Unknown error", 0), std::string::npos) << "errno " << err;
    }
}

TEST(LastError, IsKeptPerThread) {
    SetLastErrorFromErrno(EACCES);
    unsigned seenByOther = 1;
    // A new thread starts at ERROR_SUCCESS, and what it sets is not seen by this thread.
    std::thread([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_DIRECTORY);
    }).join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // LastErrorText reads the text of this thread's current code.
    EXPECT_EQ(LastErrorText(), "Access is denied.");
}

}  // namespace
}  // namespace qs
