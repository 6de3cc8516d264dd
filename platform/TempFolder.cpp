#include "platform/TempFolder.h"

#include "platform/LastError.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace qs {

namespace {

struct TempFolderState {
    std::mutex mutex;
    std::string path;    // with trailing "/"; empty until made
    pid_t owner = 0;     // the process that made it, and alone may remove it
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

// Removes a tree without following links; folders left without their write
// bit (read-only folders copied from media) are opened up first so that a
// process without root rights can still empty them.
void RemoveTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root, ec);
}

void RemoveLocked(TempFolderState& s) {
    if (!s.path.empty() && s.owner == ::getpid())
        RemoveTree(s.path);
    s.path.clear();
    s.owner = 0;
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
    std::string pattern = SystemTempFolder() + "quillstack-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        SetLastErrorFromErrno(errno);
        return {};
    }
    s.path = pattern + "/";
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

}  // namespace qs
