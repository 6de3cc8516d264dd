#include "platform/FileLock.h"

#include "platform/EarlyWriteOut.h"
#include "platform/FileSystem.h"
#include "platform/FolderNameCache.h"
#include "platform/LastError.h"
#include "platform/Path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qs {

namespace {

/// A writer that replaces the file between our open and our lock leaves us
/// holding the old file; a few more tries find the new one.
constexpr int kAttempts = 4;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

/// The file a path finally names: a symbolic link is written through, as
/// every whole-file write of the program does.
std::string FinalTarget(const std::string& host) {
    char real[PATH_MAX];
    if (::realpath(host.c_str(), real))
        return real;
    return host;
}

/// Locks the whole file for writing; false when another description holds
/// a lock on it.
bool LockWhole(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

bool Fail(unsigned code) {
    SetLastError(code);
    return false;
}

/// Opens and locks a file nobody else knows yet (a replacement beside its
/// target); -1 with the last error set when it cannot be opened.
int LockFreshFile(const std::string& host) {
    const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        SetLastErrorForPath(errno, host);
        return -1;
    }
    if (!LockWhole(fd)) {
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return -1;
    }
    return fd;
}

/// Moves `from` to the free name `to`, refusing to replace a file another
/// writer made there meanwhile.
bool MoveToFreeName(const std::string& from, const std::string& to) {
    FolderChange change(to);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        change.Made(to);
        return true;
    }
    if (errno == EEXIST)
        return Fail(ERROR_SHARING_VIOLATION);
    if (errno != EINVAL && errno != ENOSYS) {
        SetLastErrorForPath(errno, to);
        return false;
    }
    // A file system without the no-replace move: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return Fail(ERROR_SHARING_VIOLATION);
        SetLastErrorForPath(errno, to);
        return false;
    }
    change.Made(to);
    ::unlink(from.c_str());
    return true;
}

/// A replaced file at least this large is let go on a thread of its own;
/// closing a smaller one costs less than starting a thread.
constexpr off_t kLetGoBeside = off_t{1} << 20;

/// Closes our last hold on the file this writer has just replaced. That
/// close frees the old file's blocks, and a file system that discards freed
/// blocks at once (ext4 without a journal, mounted with "discard") waits
/// there until the disk has taken what is queued before the discard, the new
/// file included: some 13 ms after writing a hive of 20 MB. Nothing of ours
/// needs that wait, so the close of a large file runs beside the rest of the
/// build; the process's end still waits for it.
void CloseReplacedFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_blocks * 512 >= kLetGoBeside) {
        try {
            std::thread([fd] { ::close(fd); }).detach();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: it is closed here.
        }
    }
    ::close(fd);
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

void FileLock::Release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool FileLock::Acquire(std::string_view path) {
    Release();
    const std::string resolved = ResolvePath(path);
    if (resolved.empty())
        return false;
    const std::string host = FinalTarget(resolved);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT && DirectoryExists(ExtractFileDir(host))) {
                path_ = host;
                return true;
            }
            if (errno == EISDIR)
                return Fail(ERROR_ACCESS_DENIED);
            SetLastErrorForPath(errno, host);
            return false;
        }
        const bool lockedHere = LockWhole(fd);
        struct stat locked {}, named {};
        const bool stillNamed =
            ::fstat(fd, &locked) == 0 && ::stat(host.c_str(), &named) == 0 && SameFile(locked, named);
        if (!lockedHere) {
            ::close(fd);
            // A writer holds the file; but one that has just put a new file in
            // its place may still hold the old one: the new one decides.
            if (stillNamed)
                return Fail(ERROR_SHARING_VIOLATION);
            continue;
        }
        if (stillNamed) {
            fd_ = fd;
            path_ = host;
            return true;
        }
        ::close(fd);
    }
    return Fail(ERROR_SHARING_VIOLATION);
}

bool FileLock::ReplaceWith(std::string_view replacement) {
    if (path_.empty())
        return Fail(ERROR_INVALID_HANDLE);
    const std::string from = ResolvePath(replacement);
    if (from.empty())
        return false;
    const int next = LockFreshFile(from);
    if (next < 0)
        return false;
    return PutInPlace(from, next);
}

bool FileLock::PutInPlace(const std::string& from, int next) {
    struct stat current {};
    if (fd_ >= 0 && ::fstat(fd_, &current) == 0 && ::fchown(next, current.st_uid, current.st_gid) != 0) {
        // Only root may give a file away; anyone else already owns what they replace.
    }
    const bool moved = fd_ >= 0 ? MoveFileOver(from, path_) : MoveToFreeName(from, path_);
    if (!moved) {
        ::close(next);
        return false;
    }
    if (fd_ >= 0)
        CloseReplacedFile(fd_);
    fd_ = next;
    return true;
}

bool FileLock::ReplaceContents(std::string_view bytes) {
    if (path_.empty())
        return Fail(ERROR_INVALID_HANDLE);
    const TemporaryFileBeside temp(path_);
    if (temp.path().empty())
        return false;
    // The new file is ours alone until it is moved into place, so it is
    // written where it is: writing it beside itself and moving it over
    // itself would only add a move over an existing file, which ext4 answers
    // by sending the file to the disk at once.
    const int next = LockFreshFile(temp.path());
    if (next < 0)
        return false;
    int writeError = 0;
    {
        const EarlyWriteOut sendOn(temp.path(), static_cast<std::int64_t>(bytes.size()));
        if (!WriteAll(next, bytes))
            writeError = errno;
    }
    if (writeError != 0) {
        SetLastErrorFromErrno(writeError);
        ::close(next);
        return false;
    }
    return PutInPlace(temp.path(), next);
}

}  // namespace qs
