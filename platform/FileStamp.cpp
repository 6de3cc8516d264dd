#include "platform/FileStamp.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// A file time advances at most one clock tick (a few milliseconds) behind
// the real time; a change within this margin of the read may hide behind an
// unchanged stamp. File systems that keep whole seconds (their times have no
// fraction) need two seconds, the coarsest step in use.
constexpr std::int64_t kTickMarginNs = 100'000'000;
constexpr std::int64_t kWholeSecondMarginNs = 2'000'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

FileStamp StampOf(const struct stat& st) {
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

bool SettledAt(const struct stat& st, std::int64_t readNs) {
    const bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    const std::int64_t margin = wholeSeconds ? kWholeSecondMarginNs : kTickMarginNs;
    const std::int64_t lastChange = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
    return lastChange + margin < readNs;
}

std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool ReadAll(int fd, std::string& bytes, std::size_t expected) {
    bytes.resize(expected + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    return true;
}

}  // namespace

std::optional<FileStamp> GetFileStamp(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampOf(st);
}

std::optional<StampedFile> ReadStampedFile(std::string_view path) {
    Descriptor fd(OpenFileForReading(path));
    if (fd.get() < 0)
        return std::nullopt;
    // The time is taken before the stamp: a change after this moment either
    // shows in the stamp or leaves the copy unsettled.
    const std::int64_t readNs = NowNs();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        SetLastErrorFromErrno(errno);
        return std::nullopt;
    }
    StampedFile file;
    file.stamp = StampOf(st);
    file.settled = SettledAt(st, readNs);
    if (!ReadAll(fd.get(), file.bytes, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0))))
        return std::nullopt;
    return file;
}

}  // namespace qs
