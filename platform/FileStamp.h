// What tells whether a file read earlier is still the file on disk, without
// reading it again: the file's identity, size and change times, and whether
// its last change lay far enough in the past when it was read that any later
// change must show in those times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;  ///< the inode's change time: set by every write, also one that restores the modified time

    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the regular file at the host path (links followed); nothing
/// when there is none.
std::optional<FileStamp> GetFileStamp(const std::string& hostPath);

/// A whole file and the stamp it had while it was read.
struct StampedFile {
    std::string bytes;
    FileStamp stamp;
    /// False when the file changed so shortly before it was read that a
    /// change right after the read could leave the same stamp: file times
    /// advance in steps (a clock tick, or whole seconds on some file
    /// systems), so such a copy must not be trusted on its stamp alone.
    bool settled = false;
};

/// Reads a regular file whole (the path as written, resolved as every read
/// is). Nothing, with the last error set, when it cannot be opened or read.
std::optional<StampedFile> ReadStampedFile(std::string_view path);

}  // namespace qs
