// Folders whose entries are no user files: the kernel's views of processes,
// devices and its own state (/proc, /sys, /dev and file systems of that
// kind mounted anywhere). A walk that looks for scripts must never enter
// them: they hold other processes' working folders, endless or blocking
// files, and links back to the whole file system.
#pragma once

#include <string>

namespace qs {

/// True when the folder (a host path) lies on such a file system or below
/// /proc, /sys or /dev.
bool IsPseudoFileSystemFolder(const std::string& hostPath);

/// True when the host path names the file system's root folder.
bool IsFileSystemRoot(const std::string& hostPath);

}  // namespace qs
