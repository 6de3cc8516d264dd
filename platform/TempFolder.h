// The program's private folder for temporary files: one per process, made on
// first use under the system temporary folder ($TMPDIR, else /tmp) with mode
// 0700 so no other user can read or plant files in it, and removed with its
// contents when the process exits normally. A killed process cannot remove
// its folder, so each copy of the program removes, when it starts, the
// folders that earlier copies left behind (RemoveStaleProgramTempFolders).
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// The folder with a trailing "/", created on the first call. A process made
/// by fork() gets a folder of its own on its first call, and never removes
/// its parent's. Empty (and the last error set) when it cannot be created;
/// the next call tries again.
std::string ProgramTempFolder();

/// Removes, from the system temporary folder, the private folders of this
/// user's earlier copies of the program that no longer run (killed ones), and
/// nothing else: folders of running copies, of other users, of other names,
/// and symbolic links stay. Returns how many were removed.
int RemoveStaleProgramTempFolders();

/// Removes the folder and everything in it now (the exit handler does the
/// same); the next ProgramTempFolder() call makes a fresh one.
void RemoveProgramTempFolder();

/// A folder of its own inside the private folder (prefix + random letters,
/// mode 0700) for one piece of work, so that work done at the same time never
/// shares (and then deletes) another's files; removed with everything in it
/// when it goes out of scope unless kept.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    /// Without a trailing "/"; empty (and the last error set) when none could be made.
    const std::string& path() const { return path_; }
    /// Leaves the folder for the private folder's own removal at exit.
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

}  // namespace qs
