// The program's private folder for temporary files: one per process, made on
// first use under the system temporary folder ($TMPDIR, else /tmp) with mode
// 0700 so no other user can read or plant files in it, and removed with its
// contents when the process exits normally.
#pragma once

#include <string>

namespace qs {

/// The folder with a trailing "/", created on the first call. A process made
/// by fork() gets a folder of its own on its first call, and never removes
/// its parent's. Empty (and the last error set) when it cannot be created;
/// the next call tries again.
std::string ProgramTempFolder();

/// Removes the folder and everything in it now (the exit handler does the
/// same); the next ProgramTempFolder() call makes a fresh one.
void RemoveProgramTempFolder();

}  // namespace qs
