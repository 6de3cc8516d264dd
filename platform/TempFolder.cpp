#include "platform/TempFolder.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"

#include <cerrno>
#include <cstdlib>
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

void RemoveLocked(TempFolderState& s) {
    if (!s.path.empty() && s.owner == ::getpid())
        RemovePrivateTree(s.path);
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
    const std::string made = CreatePrivateFolder(SystemTempFolder(), "quillstack-");
    if (made.empty())
        return {};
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
