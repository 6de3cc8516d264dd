/*
 * Reads a host folder once and answers, from memory, which entry a name stands for. Read lists the
 * folder with readdir and keeps each entry three ways: in listing order in entries_, by exact name
 * with its kind in exact_, and by folded name in folded_. Find, HostPath and ForceFolder resolve
 * names through the two lookups, which Add and Remove keep in step. ForceFolder makes a missing
 * folder inside a FolderChange, so the program's shared name cache counts the new entry as this
 * program's own.
 */
#include "platform/FolderIndex.h"

#include "platform/FileSystem.h"
#include "platform/FolderNameCache.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

bool IsHostFolder(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The kind from the listing itself where the system tells it, so that a plain
// file or folder costs no stat; links and file systems that leave the type
// open are looked at.
FolderIndex::Kind KindOf(const std::string& folder, const dirent& d) {
    // A regular file or folder is taken from the listing itself; links and an unknown type fall
    // through to stat, which follows links.
    if (d.d_type == DT_REG)
        return FolderIndex::Kind::File;
    if (d.d_type == DT_DIR)
        return FolderIndex::Kind::Folder;
    struct stat st {};
    // folder is "" or ends in "/", so appending the name gives a usable path; a stat that fails,
    // as for a dangling link, counts as Broken.
    if (::stat((folder + d.d_name).c_str(), &st) != 0)
        return FolderIndex::Kind::Broken;
    if (S_ISREG(st.st_mode))
        return FolderIndex::Kind::File;
    return S_ISDIR(st.st_mode) ? FolderIndex::Kind::Folder : FolderIndex::Kind::Other;
}

}  // namespace

FolderIndex::FolderIndex(std::string_view hostFolder) : folder_(hostFolder) {
    // Normalised so that folder_ + name is always a path, e.g. "a/b" becomes "a/b/" and "."
    // becomes "".
    if (folder_ == "." || folder_ == "./")
        folder_.clear();
    else if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
}

std::optional<FolderIndex> FolderIndex::Read(std::string_view hostFolder) {
    FolderIndex index(hostFolder);
    DIR* dir = ::opendir(index.folder_.empty() ? "." : index.folder_.c_str());
    if (!dir) {
        const int err = errno;
        const std::string host = index.folder_.empty() ? std::string(".") : ExcludeTrailingPathDelimiter(index.folder_);
        // ENOTDIR on a path that exists means it is a file; any other ENOTDIR goes to the generic
        // error.
        if (err == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else if (err == ENOTDIR && ::access(host.c_str(), F_OK) == 0)
            SetLastError(ERROR_DIRECTORY);
        else
            SetLastErrorForPath(err, host);
        return std::nullopt;
    }
    while (dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name == "." || name == "..")
            continue;
        // entries_ keeps the listing order, and Add records the same entry in the lookups.
        index.entries_.push_back({std::string(name), KindOf(index.folder_, *d)});
        index.Add(name, index.entries_.back().kind);
    }
    ::closedir(dir);
    return index;
}

FolderIndex FolderIndex::OfEmptyFolder(std::string_view hostFolder) { return FolderIndex(hostFolder); }

std::optional<std::string> FolderIndex::Find(std::string_view name) const {
    std::string key(name);
    if (exact_.count(key) != 0)
        return key;
    const std::set<std::string>* matches = folded_.Matches(name);
    if (!matches)
        return std::nullopt;
    // FoldedNames drops empty sets, so a match is never empty; begin is the least in byte order,
    // e.g. "README" before "readme".
    return *matches->begin();
}

std::string FolderIndex::HostPath(std::string_view name) const {
    auto entry = Find(name);
    return folder_ + (entry ? *entry : std::string(name));
}

void FolderIndex::Add(std::string_view name, Kind kind) {
    // A name already known only changes its kind, so folded_ never holds it twice.
    auto [known, isNew] = exact_.try_emplace(std::string(name), kind);
    if (!isNew) {
        known->second = kind;
        return;
    }
    folded_.Add(std::string(name));
}

void FolderIndex::Remove(std::string_view name) {
    // Resolved through Find, so removing "FOO" forgets "foo" when that is the entry it stands for.
    const auto entry = Find(name);
    if (!entry)
        return;
    exact_.erase(*entry);
    folded_.Remove(*entry);
}

std::optional<std::string> FolderIndex::ForceFolder(std::string_view name, bool& made) {
    made = false;
    const auto entry = Find(name);
    const std::string host = folder_ + (entry ? *entry : std::string(name));
    if (entry && exact_.at(*entry) == Kind::Folder)
        return host;
    // Made before mkdir, so FolderChange sees the folder's stamp as it was before the change.
    FolderChange change(host);
    if (::mkdir(host.c_str(), 0777) != 0) {
        const int err = errno;
        // A folder made meanwhile by someone else is returned with made false and not indexed; a
        // file under the name fails here with EEXIST.
        if (err == EEXIST && IsHostFolder(host))
            return host;
        SetLastErrorForPath(err, host);
        return std::nullopt;
    }
    change.Made(host);
    made = true;
    // Stripping the prefix leaves the entry's own case, or the case written for a new name.
    Add(host.substr(folder_.size()), Kind::Folder);
    return host;
}

}  // namespace qs
