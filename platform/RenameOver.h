#pragma once
// Replacing a file by renaming a complete new one over it, with the old
// file's space given back before the new one's write-out starts.
//
// A plain rename over a file makes ext4 start writing the new file out at
// once (so that a crash soon after does not leave an empty file), and the old
// file's blocks are then freed while that write-out is under way, which on a
// disk that discards freed blocks costs several times as much as freeing them
// before. Here the two files swap names, the old one goes, and only then is
// the new one's write-out started: the same names and contents at every
// moment a reader can see, in the cheaper order.

#include <string>

namespace qs {

/// Who starts the new file's write-out after a replacement.
enum class WriteOut {
    Now,   ///< RenameOver does, once the old file is gone
    Later  ///< the caller does (StartWriteOut), once it has closed what it holds of the old file
};

/// rename(2) of host path `from` to host path `to`: true on success, else
/// false with errno set as rename(2) sets it. Where nothing is at `to`, or the
/// file system cannot swap names, it is a plain rename.
bool RenameOver(const std::string& from, const std::string& to, WriteOut writeOut = WriteOut::Now);

/// Starts writing the open file `fd` out to its disk, without waiting.
void StartWriteOut(int fd);

}  // namespace qs
