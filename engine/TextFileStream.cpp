#include "engine/TextFileStream.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/ProfileText.h"
#include "platform/Text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qs {

namespace {

// Big enough that a large file costs few system calls, small enough that
// memory stays a small part of the file's size.
constexpr std::size_t kBlock = 1024 * 1024;

/// A file's lines read forward by TextFile's rules for single-byte text.
class LineSource {
public:
    explicit LineSource(std::string_view path) : fd_(OpenFileForReading(path)) {
        if (fd_ < 0)
            return;
        buffer_.resize(ReadBufferSizeFor(fd_, kBlock));
        // The first line end decides the line end of every line written.
        const char* lf = nullptr;
        while (!(lf = FindLf(0)) && Fill()) {
        }
        crlf_ = !lf || (lf > buffer_.data() && lf[-1] == '\r');
    }
    ~LineSource() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return failed_; }
    bool crlf() const { return crlf_; }
    /// Known at the end: whether the last line had a line end (also true for
    /// a file without lines).
    bool finalLineEnd() const { return finalLineEnd_; }
    std::size_t count() const { return count_; }

    bool Next(std::string_view& line) {
        if (fd_ < 0)
            return false;
        std::size_t scanned = 0;  // bytes after begin_ known to hold no LF
        for (;;) {
            if (const char* lf = FindLf(scanned)) {
                const char* from = buffer_.data() + begin_;
                std::size_t length = static_cast<std::size_t>(lf - from);
                begin_ += length + 1;
                if (length > 0 && lf[-1] == '\r')
                    --length;
                line = std::string_view(from, length);
                ++count_;
                return true;
            }
            if (eof_) {
                if (begin_ == end_)
                    return false;
                line = std::string_view(buffer_.data() + begin_, end_ - begin_);
                begin_ = end_;
                finalLineEnd_ = false;
                ++count_;
                return true;
            }
            scanned = end_ - begin_;
            Fill();
        }
    }

private:
    const char* FindLf(std::size_t scanned) const {
        const std::size_t from = begin_ + scanned;
        return static_cast<const char*>(std::memchr(buffer_.data() + from, '\n', end_ - from));
    }

    // Moves the unread bytes to the front and reads after them, growing the
    // buffer only when one line fills it.
    bool Fill() {
        if (eof_)
            return false;
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size())
            buffer_.resize(2 * buffer_.size());
        ssize_t n = 0;
        do {
            n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            if (n < 0) {
                SetLastErrorFromErrno(errno);
                failed_ = true;
            }
            eof_ = true;
            return false;
        }
        end_ += static_cast<std::size_t>(n);
        return true;
    }

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    bool crlf_ = true;
    bool finalLineEnd_ = true;
    std::size_t count_ = 0;
};

/// Gathers output into blocks for the file's replacement.
class BlockWriter {
public:
    explicit BlockWriter(FileReplacement& out) : out_(out) { buffer_.reserve(kBlock); }

    void Put(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kBlock)
            Flush();
        if (bytes.size() >= kBlock)
            out_.Write(bytes);
        else
            buffer_.append(bytes);
    }
    void Flush() {
        if (!buffer_.empty())
            out_.Write(buffer_);
        buffer_.clear();
    }

private:
    FileReplacement& out_;
    std::string buffer_;
};

/// Writes whole lines with the file's own line end between them, and after
/// the last one when the file's last line had one.
class LinesWriter {
public:
    LinesWriter(BlockWriter& out, bool crlf) : out_(out), lineEnd_(crlf ? "\r\n" : "\n") {}

    void Put(std::string_view line) {
        if (!first_)
            out_.Put(lineEnd_);
        first_ = false;
        out_.Put(line);
    }
    void Finish(bool finalLineEnd) {
        if (!first_ && finalLineEnd)
            out_.Put(lineEnd_);
    }

private:
    BlockWriter& out_;
    std::string_view lineEnd_;
    bool first_ = true;
};

/// Writes text whose lines end with LF or CR LF with the file's own line
/// end, as splitting it into lines and writing them back would.
class LineEndWriter {
public:
    LineEndWriter(BlockWriter& out, bool crlf) : out_(out), lineEnd_(crlf ? "\r\n" : "\n") {}

    void Put(std::string_view text) {
        while (!text.empty()) {
            const char* lf = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
            if (!lf) {
                PutHeldCr();
                // A CR at the end may be the first half of a CR LF.
                heldCr_ = text.back() == '\r';
                out_.Put(heldCr_ ? text.substr(0, text.size() - 1) : text);
                return;
            }
            std::string_view before = text.substr(0, static_cast<std::size_t>(lf - text.data()));
            if (!before.empty()) {
                PutHeldCr();
                if (before.back() == '\r')
                    before.remove_suffix(1);
                out_.Put(before);
            }
            heldCr_ = false;
            out_.Put(lineEnd_);
            text.remove_prefix(static_cast<std::size_t>(lf - text.data()) + 1);
        }
    }
    void Finish() { PutHeldCr(); }
    std::string_view lineEnd() const { return lineEnd_; }

private:
    void PutHeldCr() {
        if (heldCr_)
            out_.Put("\r");
        heldCr_ = false;
    }

    BlockWriter& out_;
    std::string_view lineEnd_;
    bool heldCr_ = false;
};

/// Left-to-right replacement of a pattern, case folded, in text that comes
/// in pieces: a match may span pieces, and the text after the last
/// candidate that cannot be decided yet is held back.
class StreamReplacer {
public:
    /// `out` receives the replaced text; with `stopAtChange` the work ends at
    /// the first occurrence that changes the text, and nothing is written.
    StreamReplacer(std::string_view find, std::string_view replacement, LineEndWriter* out)
        : replacement_(replacement), out_(out) {
        for (const char c : find) pattern_ += AnsiUpper(c);
        // The bytes that fold to the pattern's first byte: two at most, except
        // in a few corners of the table, where the scan goes byte by byte.
        std::vector<char> firsts;
        for (int b = 0; b < 256; ++b)
            if (AnsiUpper(static_cast<char>(b)) == pattern_.front())
                firsts.push_back(static_cast<char>(b));
        fastFirst_ = firsts.size() <= 2;
        first_ = {firsts.front(), firsts.back()};
    }

    bool changed() const { return changed_; }
    bool done() const { return out_ == nullptr && changed_; }

    void Feed(std::string_view text) {
        pending_.append(text);
        if (pending_.size() >= kBlock)
            Process(false);
    }
    void Finish() { Process(true); }

private:
    const char* NextCandidate(const char* from, const char* to) const {
        if (fastFirst_)
            return FindEitherByte(from, to, first_[0], first_[1]);
        while (from < to && AnsiUpper(*from) != pattern_.front()) ++from;
        return from;
    }

    bool MatchesAt(const char* at) const {
        for (std::size_t i = 0; i < pattern_.size(); ++i)
            if (AnsiUpper(at[i]) != pattern_[i])
                return false;
        return true;
    }

    void Emit(std::string_view text) {
        if (out_)
            out_->Put(text);
    }

    void Process(bool atEnd) {
        if (done())
            return;
        const std::size_t size = pending_.size();
        const std::size_t m = pattern_.size();
        // Candidates from here on may run past the text held so far.
        const std::size_t limit = atEnd ? size : (size >= m - 1 ? size - (m - 1) : 0);
        const char* data = pending_.data();
        std::size_t emitted = 0;
        std::size_t at = 0;
        while (at < limit) {
            const std::size_t candidate =
                static_cast<std::size_t>(NextCandidate(data + at, data + limit) - data);
            if (candidate >= limit)
                break;
            if (candidate + m > size || !MatchesAt(data + candidate)) {
                at = candidate + 1;
                continue;
            }
            if (std::string_view(data + candidate, m) != replacement_) {
                changed_ = true;
                if (!out_)
                    return;
            }
            Emit(std::string_view(data + emitted, candidate - emitted));
            Emit(replacement_);
            emitted = at = candidate + m;
        }
        const std::size_t keepFrom = atEnd ? size : std::max(emitted, limit);
        Emit(std::string_view(data + emitted, keepFrom - emitted));
        pending_.erase(0, keepFrom);
    }

    std::string pattern_;  ///< folded
    std::string_view replacement_;
    LineEndWriter* out_;
    bool fastFirst_ = true;
    std::array<char, 2> first_{};
    std::string pending_;
    bool changed_ = false;
};

/// Feeds the file's lines joined by CR LF to the replacer; false when the
/// file could not be read to its end.
bool FeedJoinedLines(LineSource& source, StreamReplacer& replacer) {
    std::string_view line;
    for (bool first = true; !replacer.done() && source.Next(line); first = false) {
        if (!first)
            replacer.Feed("\r\n");
        replacer.Feed(line);
    }
    if (source.failed())
        return false;
    replacer.Finish();
    return true;
}

StreamEdit CommitReplacement(FileReplacement& out, BlockWriter& writer) {
    writer.Flush();
    return out.Commit() ? StreamEdit::Done : StreamEdit::WriteFailed;
}

/// Streams the file into its replacement: `write` reads the lines and puts
/// the new text; what it returns other than Done stands, and nothing is
/// replaced.
template <typename Write>
StreamEdit StreamInto(std::string_view path, Write write) {
    LineSource source(path);
    if (!source.isOpen())
        return StreamEdit::ReadFailed;
    FileReplacement out(path);
    if (!out.ok())
        return StreamEdit::WriteFailed;
    BlockWriter writer(out);
    if (const StreamEdit written = write(source, writer); written != StreamEdit::Done)
        return written;
    return CommitReplacement(out, writer);
}

/// A rewrite in two passes. The first (`changes`) reads the file until it
/// knows whether anything changes, so a file with nothing to change is never
/// rewritten, nor refused when it is read-only; nothing tells that it could
/// not be read. The second is StreamInto.
template <typename Changes, typename Write>
StreamEdit RewriteIfChanged(std::string_view path, Changes changes, Write write) {
    {
        LineSource source(path);
        if (!source.isOpen())
            return StreamEdit::ReadFailed;
        const std::optional<bool> changed = changes(source);
        if (!changed)
            return StreamEdit::ReadFailed;
        if (!*changed)
            return StreamEdit::Unchanged;
    }
    return StreamInto(path, write);
}

}  // namespace

std::optional<bool> IsPlainTextFile(std::string_view path) {
    const int fd = OpenFileForReading(path);
    if (fd < 0)
        return std::nullopt;
    char head[3] = {};
    ssize_t n = 0;
    do {
        n = ::read(fd, head, sizeof head);
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (n < 0) {
        SetLastErrorFromErrno(error);
        return std::nullopt;
    }
    const std::string_view start(head, static_cast<std::size_t>(n));
    return !start.starts_with("\xFF\xFE") && !start.starts_with("\xFE\xFF") && !start.starts_with("\xEF\xBB\xBF");
}

std::optional<std::size_t> CountTextLines(std::string_view path) {
    LineSource source(path);
    if (!source.isOpen())
        return std::nullopt;
    std::string_view line;
    while (source.Next(line)) {
    }
    if (source.failed())
        return std::nullopt;
    return source.count();
}

StreamEdit InsertTextLines(std::string_view path, std::optional<std::size_t> index,
                           const std::vector<std::string>& lines) {
    return StreamInto(path, [&](LineSource& source, BlockWriter& writer) {
        LinesWriter put(writer, source.crlf());
        std::string_view line;
        for (std::size_t at = 0;; ++at) {
            if (index && *index == at)
                for (const std::string& added : lines) put.Put(added);
            if (!source.Next(line))
                break;
            put.Put(line);
        }
        if (source.failed())
            return StreamEdit::ReadFailed;
        if (index && *index > source.count())
            return StreamEdit::OutOfRange;
        if (!index)
            for (const std::string& added : lines) put.Put(added);
        put.Finish(source.finalLineEnd());
        return StreamEdit::Done;
    });
}

StreamEdit ReplaceTextInFile(std::string_view path, std::string_view find, std::string_view replacement) {
    if (find.empty())
        return StreamEdit::Unchanged;
    return RewriteIfChanged(
        path,
        [&](LineSource& source) -> std::optional<bool> {
            StreamReplacer probe(find, replacement, nullptr);
            if (!FeedJoinedLines(source, probe))
                return std::nullopt;
            return probe.changed();
        },
        [&](LineSource& source, BlockWriter& writer) {
            LineEndWriter lines(writer, source.crlf());
            StreamReplacer replacer(find, replacement, &lines);
            if (!FeedJoinedLines(source, replacer))
                return StreamEdit::ReadFailed;
            lines.Finish();
            if (source.finalLineEnd())
                writer.Put(lines.lineEnd());
            return StreamEdit::Done;
        });
}

StreamEdit FilterTextLines(std::string_view path, const LineFilter& filter) {
    return RewriteIfChanged(
        path,
        [&](LineSource& source) -> std::optional<bool> {
            std::string_view line;
            while (source.Next(line)) {
                const std::optional<std::string_view> kept = filter(line);
                if (!kept || *kept != line)
                    return true;
            }
            return source.failed() ? std::nullopt : std::optional<bool>(false);
        },
        [&](LineSource& source, BlockWriter& writer) {
            LinesWriter put(writer, source.crlf());
            std::string_view line;
            while (source.Next(line))
                if (const std::optional<std::string_view> kept = filter(line))
                    put.Put(*kept);
            put.Finish(source.finalLineEnd());
            return source.failed() ? StreamEdit::ReadFailed : StreamEdit::Done;
        });
}

}  // namespace qs
