#include "services/FindFile.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace qs {

namespace {

/// Case-ignoring order with a byte-wise tie-break, so names differing only in
/// case still come out in the same order on every run.
bool NameLess(std::string_view a, std::string_view b) {
    int c = CompareTextAnsi(a, b);
    return c != 0 ? c < 0 : a < b;
}

char SeparatorOf(std::string_view directory) {
    size_t last = directory.find_last_of("/\\");
    return last == std::string_view::npos ? '/' : directory[last];
}

/// The folder's identity on disk; nothing when it cannot be read.
bool FolderIdentity(const std::string& folder, std::pair<dev_t, ino_t>& id) {
    std::string host = ResolvePath(folder);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

}  // namespace

std::vector<std::string> ThhFindFile::SplitFilter(std::string_view filter) {
    std::vector<std::string> masks;
    for (const std::string& piece : SplitString(filter, ';')) {
        // "data.txt." is the name data.txt, as for every other access.
        std::string mask(TrimMaskEnd(Trim(piece)));
        if (!mask.empty())
            masks.push_back(std::move(mask));
    }
    return masks;
}

void ThhFindFile::Execute() {
    files_.clear();
    fileCount_ = folderCount_ = 0;
    totalSize_ = 0;
    if (BeforeExecute)
        BeforeExecute(*this);
    if (!Directory.empty()) {
        const char separator = SeparatorOf(Directory);
        std::string root = Directory;
        if (!IsPathDelimiter(root.back()))
            root += separator;
        const std::vector<std::string> masks = SplitFilter(Filter);
        for (const std::string& folder : CollectFolders(root, separator)) {
            bool stop = false;
            if (OnNewPath)
                OnNewPath(folder, stop);
            if (stop)
                break;
            SearchFolder(folder, separator, masks);
        }
    }
    if (AfterExecute)
        AfterExecute(*this);
}

std::vector<std::string> ThhFindFile::CollectFolders(const std::string& root, char separator) const {
    if (!Recurse)
        return {root};
    std::vector<std::string> folders;
    std::set<std::pair<dev_t, ino_t>> visited;
    // An explicit stack keeps deep trees off the call stack; children are
    // pushed in reverse so they come off in name order.
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        std::pair<dev_t, ino_t> id;
        if (FolderIdentity(folder, id) && !visited.insert(id).second)
            continue;
        folders.push_back(folder);
        auto entries = ListFolder(folder);
        if (!entries)
            continue;
        std::vector<std::string> children;
        for (const DirEntry& e : *entries)
            if (e.isDirectory())
                children.push_back(e.name);
        std::sort(children.begin(), children.end(), NameLess);
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(folder + *it + separator);
    }
    return folders;
}

bool ThhFindFile::Accepts(unsigned attributes) const {
    constexpr unsigned kSpecial = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    if (attributes & kSpecial & ~Attributes)
        return false;
    if (StrictRO && !(Attributes & ffReadOnly) && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return true;
}

namespace {

bool HasWildcard(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

/// The one entry a plain name (no "*" or "?") stands for, as every other
/// access reads the name: the entry of exactly that name, else the first in
/// byte order that equals it ignoring case. A plain name is never a pattern:
/// beside "A.txt", "a.txt" names "a.txt" alone.
std::optional<std::size_t> EntryNamed(const std::vector<DirEntry>& entries, std::string_view name) {
    std::optional<std::size_t> folded;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name)
            return i;
        if (MatchesMask(entries[i].name, name) && (!folded || entries[i].name < entries[*folded].name))
            folded = i;
    }
    return folded;
}

/// The entries the masks stand for when every mask is a plain name, each
/// found by its name as EntryNamed would pick it, so that a folder of many
/// files is not read for one of them. Nothing when a mask is a pattern or
/// finds no entry by its name: the folder is then read whole.
std::optional<std::vector<DirEntry>> EntriesNamed(const std::string& folder, const std::vector<std::string>& masks) {
    std::vector<DirEntry> entries;
    for (const std::string& mask : masks) {
        if (HasWildcard(mask))
            return std::nullopt;
        std::optional<DirEntry> entry = NamedEntry(folder, mask);
        if (!entry)
            return std::nullopt;
        if (std::none_of(entries.begin(), entries.end(), [&](const DirEntry& e) { return e.name == entry->name; }))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace

void ThhFindFile::SearchFolder(const std::string& folder, char separator, const std::vector<std::string>& masks) {
    std::optional<std::vector<DirEntry>> entries = EntriesNamed(folder, masks);
    if (!entries)
        entries = ListFolder(folder);
    if (!entries)
        return;
    std::vector<bool> taken(entries->size(), false);
    std::vector<const DirEntry*> found;
    const auto take = [&](std::size_t i) {
        const DirEntry& e = (*entries)[i];
        if (!taken[i] && Accepts(e.attributes)) {
            taken[i] = true;
            found.push_back(&e);
        }
    };
    for (const std::string& mask : masks) {
        if (!HasWildcard(mask)) {
            if (const std::optional<std::size_t> named = EntryNamed(*entries, mask))
                take(*named);
            continue;
        }
        for (size_t i = 0; i < entries->size(); ++i)
            if (MatchesMask((*entries)[i].name, mask))
                take(i);
    }
    if (Sorted)
        std::sort(found.begin(), found.end(), [](const DirEntry* a, const DirEntry* b) { return NameLess(a->name, b->name); });
    for (const DirEntry* e : found) {
        if (e->isDirectory()) {
            files_.push_back(folder + e->name + separator);
            ++folderCount_;
        } else {
            files_.push_back(folder + e->name);
            ++fileCount_;
            totalSize_ += e->size;
        }
    }
}

}  // namespace qs
