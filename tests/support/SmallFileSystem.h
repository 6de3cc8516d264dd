// A small file system of its own (tmpfs) mounted on a test's folder, so a test
// can fill it up and see what the program does when a write meets a full disk.
// Mounting needs the right to mount (root, as the tests and CI run); where it
// is missing, mounted() is false and the test skips with reason().
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace qs::test {

class SmallFileSystem {
public:
    SmallFileSystem(const std::string& folder, std::size_t bytes) : folder_(folder) {
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            reason_ = "cannot mount a small file system here: " + std::string(std::strerror(errno));
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& folder() const { return folder_; }

    /// Bytes still free on the file system.
    std::size_t Free() const {
        struct statvfs info {};
        if (::statvfs(folder_.c_str(), &info) != 0)
            return 0;
        return static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
    }

    /// Fills the file system with a hidden filler file until at most `leave`
    /// bytes stay free (tmpfs counts whole pages).
    void Fill(std::size_t leave) {
        const std::size_t free = Free();
        if (free <= leave)
            return;
        std::ofstream out(folder_ + "/.filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        for (std::size_t left = free - leave; left >= block.size() && out; left -= block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

private:
    std::string folder_;
    std::string reason_;
    bool mounted_ = false;
};

}  // namespace qs::test
