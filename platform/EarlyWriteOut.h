// Sending a large file to the disk while it is being written.
//
// A whole file written beside an older one and renamed over it reaches the
// disk only when the file system sees the rename (or the writer's close): all
// of it at once, after its last byte. Freeing the old file's blocks then waits
// behind that write-out wherever freed blocks are discarded at once (ext4
// without a journal, mounted with "discard"): some 13 ms for a hive of 20 MB.
// Sent on while it is written, most of the file is on the disk by the time it
// replaces the old one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qs {

/// While it lives, a thread of its own sends what has been written to the
/// file so far on to the disk, in whole megabytes, whoever writes it (the
/// hive library writes its files itself). The file's content and the
/// writer's steps stay as they are; the writer waits for nothing but the end
/// of the thread's last request to the disk, when the watch ends.
class EarlyWriteOut {
public:
    /// Below this size a file is left to the system: the thread would cost
    /// more than it saves.
    static constexpr std::int64_t kWorthwhileSize = std::int64_t{4} << 20;

    /// Starts watching the file (a host path) when `expectedSize` is worth
    /// it; does nothing when it is not, or when the file cannot be opened or
    /// no thread can be had.
    EarlyWriteOut(const std::string& hostPath, std::int64_t expectedSize);
    ~EarlyWriteOut();
    EarlyWriteOut(const EarlyWriteOut&) = delete;
    EarlyWriteOut& operator=(const EarlyWriteOut&) = delete;

    /// Whether a thread watches the file.
    bool Watching() const { return watcher_ != nullptr; }

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace qs
