// A temporary file with a unique name, made exclusively (never through a
// planted link) and removed when it goes out of scope unless it was kept.
// Whole-file replacements write one beside the target and rename it over.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace qs {

class TTempFile {
public:
    /// A new file named folder + "/" + prefix + six random characters; ok() tells
    /// whether it could be made (errno then says why).
    TTempFile(const std::string& folderHost, const std::string& prefix) {
        path_ = folderHost;
        if (!path_.empty() && path_.back() != '/')
            path_ += '/';
        path_ += prefix + "XXXXXX";
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0)
            path_.clear();
    }
    ~TTempFile() {
        close();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    bool ok() const { return !path_.empty(); }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    /// Keeps the file (it was renamed away or handed on).
    void release() { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace qs
