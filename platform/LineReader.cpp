#include "platform/LineReader.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {
// Large enough that a scan of a big script costs few system calls; small
// files get a buffer of their own size.
constexpr size_t kBlockSize = 256 * 1024;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr size_t kUtf8BomSize = 3;
}  // namespace

LineReader::LineReader(std::string_view path) {
    int fd = OpenFileForReading(path);
    if (fd < 0)
        return;
    fd_ = fd;
    buffer_.resize(ReadBufferSizeFor(fd, kBlockSize));
}

LineReader::~LineReader() { close(); }

void LineReader::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Moves the unread bytes to the front and appends what fits, growing the
// buffer only when one line fills it completely.
bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno(errno);
            failed_ = true;
            eof_ = true;
            return false;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        end_ += static_cast<size_t>(n);
        consumed_ += static_cast<std::uint64_t>(n);
        return true;
    }
}

bool LineReader::next(std::string_view& line) {
    if (fd_ < 0)
        return false;
    if (atStart_) {
        atStart_ = false;
        while (end_ - begin_ < kUtf8BomSize && !eof_) fill();
        if (end_ - begin_ >= kUtf8BomSize && std::memcmp(buffer_.data() + begin_, kUtf8Bom, kUtf8BomSize) == 0)
            begin_ += kUtf8BomSize;
    }
    size_t scanned = 0;  // bytes after begin_ already known to hold no LF
    for (;;) {
        const char* from = buffer_.data() + begin_ + scanned;
        const void* lf = std::memchr(from, '\n', end_ - begin_ - scanned);
        if (lf || eof_) {
            if (!lf && begin_ == end_)
                return false;
            size_t lineEnd = lf ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_.data()) : end_;
            size_t length = lineEnd - begin_;
            if (length > 0 && buffer_[lineEnd - 1] == '\r')
                --length;
            line = std::string_view(buffer_.data() + begin_, length);
            begin_ = lf ? lineEnd + 1 : end_;
            return true;
        }
        scanned = end_ - begin_;
        fill();
    }
}

bool LineReader::seek(std::uint64_t offset) {
    if (fd_ < 0)
        return false;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        SetLastErrorFromErrno(errno);
        failed_ = true;
        return false;
    }
    begin_ = end_ = 0;
    consumed_ = offset;
    eof_ = false;
    failed_ = false;
    // A byte-order mark stands only at the very start.
    atStart_ = offset == 0;
    return true;
}

bool LineReader::next(std::string& line) {
    std::string_view view;
    if (!next(view))
        return false;
    line.assign(view);
    return true;
}

}  // namespace qs
