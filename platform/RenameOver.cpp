#include "platform/RenameOver.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

bool Swap(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

void StartWriteOutOf(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    StartWriteOut(fd);
    ::close(fd);
}

}  // namespace

void StartWriteOut(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool RenameOver(const std::string& from, const std::string& to, WriteOut writeOut) {
    // Only a file takes the swap: a folder at `to` is refused by the rename
    // as before, and is never moved aside even for a moment.
    struct stat old {};
    if (::lstat(to.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || !Swap(from, to))
        return ::rename(from.c_str(), to.c_str()) == 0;
    // `from` now names the old file.
    if (::unlink(from.c_str()) != 0) {
        // Whatever stops the old file going stops the rename as well: undo
        // the swap and let the rename tell why.
        const int err = errno;
        if (!Swap(from, to)) {
            errno = err;
            return false;
        }
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    if (writeOut == WriteOut::Now)
        StartWriteOutOf(to);
    return true;
}

}  // namespace qs
