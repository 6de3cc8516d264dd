// Search of a folder (and optionally its sub-folders) for entries matching
// one or more wildcard masks, with the attribute rules of the Windows search
// the scripts were written for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// Attributes that let an entry be found besides normal files. The values are
/// the Windows attribute bits, so they compare directly with FileAttribute.
enum TFileAttr : unsigned {
    ffReadOnly = 0x01,
    ffHidden = 0x02,
    ffSysFile = 0x04,
    ffVolumeID = 0x08,
    ffDirectory = 0x10,
};
using TFileAttrs = unsigned;  ///< a set of TFileAttr bits

class ThhFindFile {
public:
    using TNotifyEvent = std::function<void(ThhFindFile& sender)>;
    /// Fired before each folder is searched; setting stop ends the whole search there.
    using TNewPathEvent = std::function<void(const std::string& folder, bool& stop)>;

    /// An entry is found when it is a normal file or when each of its hidden,
    /// system and directory attributes is in this set. Read-only entries are
    /// found either way unless StrictRO is set.
    TFileAttrs Attributes = ffReadOnly | ffHidden | ffSysFile;
    std::string Directory;
    /// Masks separated by ";"; blanks around each are ignored, empty ones
    /// dropped. A mask without "*" or "?" is a plain name and finds one entry
    /// a folder: the one of exactly that name, else the first in byte order
    /// that equals it ignoring case (as every other access reads a name).
    std::string Filter = "*.*";
    bool Recurse = false;
    /// Sorts the entries of each folder, ignoring case; folders keep their order.
    bool Sorted = true;
    /// Leaves read-only entries out when ffReadOnly is not in Attributes.
    bool StrictRO = false;

    TNotifyEvent BeforeExecute;
    TNotifyEvent AfterExecute;
    TNewPathEvent OnNewPath;

    /// Clears the previous result and searches. With Recurse every sub-folder
    /// is collected first (depth first, each level in case-ignoring name
    /// order); symbolic links to folders are followed, but a folder already
    /// collected is never entered again, so link cycles end. Each folder is
    /// searched with every mask in mask order; an entry matching several
    /// masks is found once.
    void Execute();

    /// Full paths of the entries found; folders end with a separator (the one
    /// Directory uses, else "/").
    const std::vector<std::string>& Files() const { return files_; }
    std::size_t FileCount() const { return fileCount_; }
    std::size_t FolderCount() const { return folderCount_; }
    /// Sum of the sizes of the files found.
    std::uint64_t TotalSize() const { return totalSize_; }

    /// The masks of a Filter text, trimmed, empty ones left out.
    static std::vector<std::string> SplitFilter(std::string_view filter);

private:
    std::vector<std::string> CollectFolders(const std::string& root, char separator) const;
    void SearchFolder(const std::string& folder, char separator, const std::vector<std::string>& masks);
    bool Accepts(unsigned attributes) const;

    std::vector<std::string> files_;
    std::size_t fileCount_ = 0;
    std::size_t folderCount_ = 0;
    std::uint64_t totalSize_ = 0;
};

}  // namespace qs
