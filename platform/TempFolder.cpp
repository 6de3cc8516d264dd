#include "platform/TempFolder.h"

#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// A folder is named "quillstack-<process id>-<six random letters>" and holds
// the lock file, which its process keeps locked as long as it runs: the
// system drops the lock when the process ends, however it ends, so a later
// copy can tell the folders of killed runs from those of running ones, even
// when the process id has since been given to another process.
constexpr std::string_view kFolderPrefix = "quillstack-";
constexpr std::string_view kOwnerLockName = ".owner";
constexpr std::size_t kRandomLetters = 6;

struct TempFolderState {
    std::mutex mutex;
    std::string path;    // with trailing "/"; empty until made
    pid_t owner = 0;     // the process that made it, and alone may remove it
    FileLock ownerLock;  // held while the folder is in use
    bool exitHookSet = false;
};

TempFolderState& State() {
    // Never destroyed: the exit handler may run after static destructors.
    static auto* state = new TempFolderState;
    return *state;
}

std::string SystemTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

void RemoveLocked(TempFolderState& s) {
    if (!s.path.empty() && s.owner == ::getpid())
        RemovePrivateTree(s.path);
    // In a forked child this only closes the child's copy: the parent keeps its lock.
    s.ownerLock.Release();
    s.path.clear();
    s.owner = 0;
}

/// Puts the locked owner file into a new folder. The file is locked before it
/// takes its name, so a copy that looks in meanwhile never finds it unlocked.
/// Without it the folder is still told apart by its process id alone. The
/// file stays empty: the lock is what counts, the folder's name carries the
/// process id, and a file without data has no blocks to free when the folder
/// goes (on a disk that discards freed blocks, a wait at every program end).
FileLock LockOwnerFile(const std::string& folder) {
    FileLock lock;
    if (!lock.Acquire(folder + "/" + std::string(kOwnerLockName)) || !lock.ReplaceContents(""))
        lock.Release();
    return lock;
}

/// The process id that a folder name of ours carries; 0 for any other name.
pid_t OwnerInName(std::string_view name) {
    if (!name.starts_with(kFolderPrefix))
        return 0;
    name.remove_prefix(kFolderPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || name.size() - dash - 1 != kRandomLetters)
        return 0;
    for (char c : name.substr(dash + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    return error == std::errc() && end == name.data() + dash && pid > 0 ? pid : 0;
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

struct FdCloser {
    void operator()(int* fd) const {
        ::close(*fd);
        delete fd;
    }
};
using ScopedFd = std::unique_ptr<int, FdCloser>;

ScopedFd Adopt(int fd) { return fd >= 0 ? ScopedFd(new int(fd)) : ScopedFd(); }

enum class Owner { Runs, Gone, Unknown };

/// Asks the owner file whether the folder's process still runs. A free lock
/// is taken and kept in `held` while the folder is removed.
Owner AskOwnerLock(int folder, ScopedFd& held) {
    const std::string name(kOwnerLockName);
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Owner::Unknown : Owner::Runs;
    held = Adopt(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Owner::Runs;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0)
        return Owner::Gone;
    return errno == EAGAIN || errno == EACCES ? Owner::Runs : Owner::Unknown;
}

/// True for a folder of ours, of this user, whose process has ended.
bool IsStale(int parent, const char* name, pid_t pid, ScopedFd& held) {
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const ScopedFd folder = Adopt(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!folder || ::fstat(*folder, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return false;
    switch (AskOwnerLock(*folder, held)) {
    case Owner::Gone:
        return true;
    case Owner::Runs:
        return false;
    case Owner::Unknown:
        // No owner file: the folder is just being made, or the lock was lost;
        // only the process id can tell, and a running one keeps the folder.
        return !ProcessRuns(pid);
    }
    return false;
}

void RemoveAtExit() {
    TempFolderState& s = State();
    std::lock_guard lock(s.mutex);
    RemoveLocked(s);
}

}  // namespace

std::string ProgramTempFolder() {
    TempFolderState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.path.empty() && s.owner == ::getpid())
        return s.path;
    const std::string prefix = std::string(kFolderPrefix) + std::to_string(::getpid()) + "-";
    const std::string made = CreatePrivateFolder(SystemTempFolder(), prefix);
    if (made.empty())
        return {};
    s.ownerLock = LockOwnerFile(made);
    s.path = made + "/";
    s.owner = ::getpid();
    if (!s.exitHookSet)
        s.exitHookSet = std::atexit(RemoveAtExit) == 0;
    return s.path;
}

void RemoveProgramTempFolder() {
    TempFolderState& s = State();
    std::lock_guard lock(s.mutex);
    RemoveLocked(s);
}

int RemoveStaleProgramTempFolders() {
    const std::string parent = SystemTempFolder();
    DIR* listing = ::opendir(parent.c_str());
    if (!listing)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t pid = OwnerInName(entry->d_name);
        if (pid == 0 || pid == ::getpid())
            continue;
        ScopedFd held;
        if (IsStale(::dirfd(listing), entry->d_name, pid, held) && RemovePrivateTree(parent + entry->d_name))
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

ScratchFolder::ScratchFolder(std::string_view prefix) {
    const std::string base = ProgramTempFolder();
    if (!base.empty())
        path_ = CreatePrivateFolder(base, prefix);
}

ScratchFolder::~ScratchFolder() {
    if (!path_.empty())
        RemovePrivateTree(path_);
}

}  // namespace qs
