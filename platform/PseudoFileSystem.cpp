#include "platform/PseudoFileSystem.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <linux/magic.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <climits>
#include <unistd.h>

namespace qs {

namespace {

// /dev is a devtmpfs, which tells itself apart from a plain tmpfs by nothing
// but its place, so the places count as well as the kinds.
constexpr std::array<std::string_view, 3> kPseudoRoots{"/proc", "/sys", "/dev"};

constexpr std::array<unsigned long, 14> kPseudoKinds{
    PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,    TRACEFS_MAGIC,  SECURITYFS_MAGIC,   PSTOREFS_MAGIC,     BPF_FS_MAGIC,
    BINFMTFS_MAGIC,   EFIVARFS_MAGIC, 0x62656570 /* configfs */, 0x19800202 /* mqueue */};

bool Below(std::string_view path, std::string_view root) {
    return path == root || (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string text(real);
    std::free(real);
    return text;
}

bool BelowPseudoRoot(std::string_view path) {
    return std::any_of(kPseudoRoots.begin(), kPseudoRoots.end(), [&](std::string_view root) { return Below(path, root); });
}

// The folder's own name and every link it leads through: /proc's links to
// processes' folders resolve to ordinary folders, so only the way there
// tells where they come from.
bool ReachedThroughPseudoRoot(const std::string& hostPath) {
    constexpr int kMostLinks = 40;  // the system's own limit of links in a row
    std::string hop = hostPath;
    for (int i = 0; i < kMostLinks; ++i) {
        if (BelowPseudoRoot(hop))
            return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(hop.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return false;
        const std::string next(target, static_cast<std::size_t>(length));
        const std::size_t slash = hop.find_last_of('/');
        hop = next.starts_with('/') || slash == std::string::npos ? next : hop.substr(0, slash + 1) + next;
    }
    return false;
}

}  // namespace

bool IsPseudoFileSystemFolder(const std::string& hostPath) {
    if (ReachedThroughPseudoRoot(hostPath))
        return true;
    const std::string real = RealPath(hostPath);
    if (BelowPseudoRoot(real))
        return true;
    struct statfs info {};
    if (::statfs(real.c_str(), &info) != 0)
        return false;
    const auto kind = static_cast<unsigned long>(info.f_type);
    return std::find(kPseudoKinds.begin(), kPseudoKinds.end(), kind) != kPseudoKinds.end();
}

bool IsFileSystemRoot(const std::string& hostPath) {
    struct stat folder {};
    struct stat root {};
    return ::stat(hostPath.c_str(), &folder) == 0 && ::stat("/", &root) == 0 && folder.st_dev == root.st_dev &&
           folder.st_ino == root.st_ino;
}

}  // namespace qs
