// One reading of a host folder, kept for resolving many names in it.
//
// ResolvePath reads a folder whenever a name is not there with its exact
// case, which is every new name a copy writes: copying n files into one folder
// would read it n times. A FolderIndex reads the folder once, answers the same
// question from a map of its names folded as ResolvePath folds them, and is
// told of the entries the program makes there as it goes.
#pragma once

#include "platform/FoldedNames.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {

class FolderIndex {
public:
    /// What an entry is, links followed: a regular file, a folder, anything
    /// else (pipes, devices, sockets), or a link whose target is gone.
    enum class Kind { File, Folder, Other, Broken };
    struct Entry {
        std::string name;
        Kind kind = Kind::File;
    };

    /// Reads the folder at a host path (as ResolvePath gives it; "" is the
    /// current folder). Nothing, and the last error set, when it cannot be read:
    /// ERROR_PATH_NOT_FOUND when missing, ERROR_DIRECTORY for a file.
    static std::optional<FolderIndex> Read(std::string_view hostFolder);
    /// The index of a folder known to be empty, such as one just made.
    static FolderIndex OfEmptyFolder(std::string_view hostFolder);

    /// The folder's host path, ending in "/" ("" for the current folder).
    const std::string& HostFolder() const { return folder_; }
    /// The entries as the folder was read, in the order the system gave them,
    /// "." and ".." left out. Add and Remove change the lookups only.
    const std::vector<Entry>& Entries() const { return entries_; }

    /// The entry that `name` stands for, chosen as ResolvePath chooses: the
    /// exact name, else of the entries equal to it ignoring case the first in
    /// byte order. Nothing when no entry matches.
    std::optional<std::string> Find(std::string_view name) const;
    /// The host path of `name` in the folder: of the entry it stands for, else
    /// of the name as written (a new entry keeps the case written).
    std::string HostPath(std::string_view name) const;
    /// Records an entry the program has made in the folder.
    void Add(std::string_view name, Kind kind);
    /// Forgets the entry `name` stands for, after the program removed it.
    void Remove(std::string_view name);

    /// The sub-folder `name` stands for, made when no entry does; `made` tells
    /// which. Nothing, and the last error set, when it cannot be made or a
    /// file holds the name.
    std::optional<std::string> ForceFolder(std::string_view name, bool& made);

private:
    explicit FolderIndex(std::string_view hostFolder);

    std::string folder_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, Kind> exact_;
    FoldedNames folded_;
};

}  // namespace qs
