// The names of the folders that paths were looked up in, kept between lookups.
//
// A name that is not in its folder as written is looked for ignoring case,
// which reads the whole folder. A script that makes many new files in one
// folder would read it once per file, and the time would grow with the square
// of their number. The names read are therefore kept per folder, with the
// folder's identity and modification time: a folder another program changed
// is read again. The changes this program makes are told to the cache
// (FolderChange), so that they do not count as another program's.
//
// Names the program removes are not told: a name the cache still holds is
// checked on the disk before it is given out.
//
// A file system stamps changes by clock ticks (by whole seconds, some), so a
// change within the tick of the one before leaves the folder's time as it
// was. The names of a folder that changed within the last moments are
// therefore read again; the program's own changes keep them only where the
// stamps are finer than seconds; and while a program this one started runs,
// and once it has ended, no names are kept. A name a program started from
// elsewhere adds within a tick of one of ours may be missed until the folder
// changes again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace qs {

/// The entry of the host folder (`folder`, "" for the current one) whose name
/// equals `name` ignoring case, the first in byte order; nothing when none.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, std::string_view name);

/// One change of the program in a folder: made before the change, told of
/// the names it added after it. Where the folder's names are kept and were
/// up to date before the change, they stay so; otherwise they are read again
/// at the next lookup.
class FolderChange {
public:
    /// `entry`: a host path in the folder that changes.
    explicit FolderChange(std::string_view entry);
    /// The entry at the host path `entry` (in the same folder) now exists.
    void Made(std::string_view entry);

private:
    std::string folder_;
    bool inStep_ = false;
};

/// Tells of a program this process started, which may change any folder
/// while it runs; and of its end, once it has been waited for.
void ProgramStarted(pid_t pid);
void ProgramEnded(pid_t pid);

/// Forgets every folder (for tests).
void ForgetFolderNames();

}  // namespace qs
