// One writer per file: an advisory lock that a writer holds on a file while
// it has the file open for changing, so that a second writer, in this
// process or in another copy of the program, is refused cleanly instead of
// both writing and one losing the other's changes.
//
// The locks are open-file-description locks: they conflict between two opens
// of one file even within one process, and the system drops them when the
// process ends, however it ends. They are advisory: programs that do not ask
// for them are not stopped.
//
// Writers replace whole files (a new file beside the old one, renamed over
// it), so a lock on the old file would not cover the new one. ReplaceWith
// locks the new file before it takes the name, and Acquire checks that the
// file it locked still has the name, so the name stays covered throughout.
#pragma once

#include <string>
#include <string_view>

namespace qs {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Takes the lock on the file the path names, without waiting. When no
    /// file has the name yet, the name alone is claimed: true, nothing is
    /// locked, and ReplaceWith will not put a file over one that another
    /// writer makes there meanwhile. Fails with ERROR_SHARING_VIOLATION when
    /// another writer holds the lock, ERROR_ACCESS_DENIED for a folder, and
    /// the system's error when the file cannot be opened.
    bool Acquire(std::string_view path);
    /// Drops the lock (and the claim on the name).
    void Release();

    /// True while a file is locked (false when only a free name is claimed).
    bool Locked() const { return fd_ >= 0; }
    /// The host path of the claimed name; empty when nothing is claimed.
    const std::string& path() const { return path_; }

    /// Puts `replacement`, a file beside the claimed one that no other writer
    /// knows of, in place of it in one step, keeping its owner; the lock then
    /// holds the new file. A read-only target is not replaced
    /// (ERROR_ACCESS_DENIED); nor is a file another writer made under a name
    /// that was free when it was claimed (ERROR_SHARING_VIOLATION).
    bool ReplaceWith(std::string_view replacement);
    /// Replaces the claimed file with one holding `bytes`, written beside it
    /// first, so the file is either old or new whatever happens; no temporary
    /// file stays behind on a failure.
    bool ReplaceContents(std::string_view bytes);

private:
    /// Moves the locked new file `from` (open as `next`) to the claimed name.
    bool PutInPlace(const std::string& from, int next);

    int fd_ = -1;
    std::string path_;
};

}  // namespace qs
