#include "platform/FolderNameCache.h"

#include "platform/FoldedNames.h"

#include <dirent.h>
#include <mutex>
#include <set>
#include <time.h>
#include <unordered_map>

namespace qs {

namespace {

/// Folders kept at most; past that the cache starts again.
constexpr std::size_t kMostFolders = 64;
/// A folder changed this short a time before it was read may change again
/// with the same time stamp (time stamps advance by clock ticks, on some file
/// systems by whole seconds): its names are read again at the next lookup
/// rather than kept.
constexpr long long kSettleNanoseconds = 2'000'000'000;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

struct FolderNames {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    /// True when no change of another program can hide behind `modified`.
    bool settled = false;
    FoldedNames folded;

    bool SameFolder(const struct stat& st) const { return st.st_dev == device && st.st_ino == inode; }
    bool Current(const struct stat& st) const {
        return settled && SameFolder(st) && Nanoseconds(st.st_mtim) == Nanoseconds(modified);
    }
};

using FolderNameMap = std::unordered_map<std::string, FolderNames>;

struct Cache {
    std::mutex mutex;
    FolderNameMap folders;
    /// The programs started and not yet waited for.
    std::set<pid_t> programs;
};

Cache& TheCache() {
    // Never destroyed: the deletes that run in the background at exit look
    // names up after static destructors may have run.
    static auto* cache = new Cache;
    return *cache;
}

/// Runs `use` on the names kept of the folder, under the cache's lock; not
/// when none are kept.
template <typename Use>
void WithKeptNames(const std::string& key, Use use) {
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    const auto it = cache.folders.find(key);
    if (it != cache.folders.end())
        use(cache, it);
}

std::string FolderKey(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return folder.empty() ? std::string(".") : std::string(folder);
}

std::string ParentKey(std::string_view entry) {
    const std::size_t slash = entry.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? std::string("/") : FolderKey(entry.substr(0, slash));
}

std::string_view NameOf(std::string_view entry) {
    const std::size_t slash = entry.rfind('/');
    return slash == std::string_view::npos ? entry : entry.substr(slash + 1);
}

/// Reads the folder's names; false when it cannot be read.
bool ReadNames(const std::string& key, const struct stat& st, FolderNames& names) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = ::opendir(key.c_str());
    if (!dir)
        return false;
    names = FolderNames{};
    names.device = st.st_dev;
    names.inode = st.st_ino;
    names.modified = st.st_mtim;
    names.settled = Nanoseconds(st.st_mtim) < Nanoseconds(now) - kSettleNanoseconds;
    while (dirent* d = ::readdir(dir)) {
        const std::string_view entry = d->d_name;
        if (entry != "." && entry != "..")
            names.folded.Add(std::string(entry));
    }
    ::closedir(dir);
    return true;
}

std::string Join(const std::string& key, std::string_view name) {
    std::string path = key;
    if (path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

}  // namespace

std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, std::string_view name) {
    const std::string key = FolderKey(folder);
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    struct stat st {};
    if (::stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        cache.folders.erase(key);
        return std::nullopt;
    }
    auto it = cache.folders.find(key);
    if (it == cache.folders.end() || !it->second.Current(st)) {
        if (it == cache.folders.end() && cache.folders.size() >= kMostFolders)
            cache.folders.clear();
        FolderNames names;
        if (!ReadNames(key, st, names)) {
            cache.folders.erase(key);
            return std::nullopt;
        }
        names.settled = names.settled && cache.programs.empty();
        it = cache.folders.insert_or_assign(key, std::move(names)).first;
    }
    std::set<std::string>* match = it->second.folded.Matches(name);
    if (!match)
        return std::nullopt;
    // A name the program removed since is still held: the disk tells.
    std::set<std::string>& candidates = *match;
    for (auto candidate = candidates.begin(); candidate != candidates.end();) {
        struct stat entry {};
        if (::lstat(Join(key, *candidate).c_str(), &entry) == 0)
            return *candidate;
        candidate = candidates.erase(candidate);
    }
    return std::nullopt;
}

FolderChange::FolderChange(std::string_view entry) : folder_(ParentKey(entry)) {
    // A folder read moments after another change is kept all the same once
    // the program changes it: the change is the program's own.
    WithKeptNames(folder_, [&](Cache& cache, FolderNameMap::iterator it) {
        struct stat st {};
        inStep_ = cache.programs.empty() && ::stat(folder_.c_str(), &st) == 0 && it->second.SameFolder(st) &&
                  Nanoseconds(st.st_mtim) == Nanoseconds(it->second.modified);
    });
}

void FolderChange::Made(std::string_view entry) {
    WithKeptNames(folder_, [&](Cache& cache, FolderNameMap::iterator it) {
        struct stat st {};
        if (!inStep_ || ParentKey(entry) != folder_ || ::stat(folder_.c_str(), &st) != 0 ||
            !it->second.SameFolder(st)) {
            cache.folders.erase(it);
            return;
        }
        // Stamps of whole seconds would hide the next change within that
        // second: such a folder is read again.
        it->second.folded.Add(std::string(NameOf(entry)));
        it->second.modified = st.st_mtim;
        it->second.settled = st.st_mtim.tv_nsec != 0;
    });
}

void ProgramStarted(pid_t pid) {
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.programs.insert(pid);
    cache.folders.clear();
}

void ProgramEnded(pid_t pid) {
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.programs.erase(pid))
        cache.folders.clear();
}

void ForgetFolderNames() {
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.folders.clear();
}

}  // namespace qs
