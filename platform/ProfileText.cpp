#include "platform/ProfileText.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qs {

namespace {

constexpr std::string_view kUtf16LEMark = "\xFF\xFE";

// The byte offset in a UTF-16LE file of a text offset.
std::size_t Utf16Offset(std::size_t textOffset) { return kUtf16LEMark.size() + 2 * textOffset; }

}  // namespace

ProfileText ProfileText::Decode(std::string bytes) {
    ProfileText result;
    if (!std::string_view(bytes).starts_with(kUtf16LEMark)) {
        result.text_ = std::move(bytes);
        return result;
    }
    result.encoding_ = ProfileEncoding::Utf16LE;
    const std::string_view units = std::string_view(bytes).substr(kUtf16LEMark.size());
    result.text_.reserve(units.size() / 2);
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const auto unit = static_cast<char32_t>(static_cast<unsigned char>(units[i]) |
                                                (static_cast<unsigned char>(units[i + 1]) << 8));
        char c = '?';
        if (!UnicodeToAnsiChar(unit, c))
            result.lossless_ = false;
        result.text_ += c;
    }
    if (units.size() % 2 != 0)
        result.lossless_ = false;  // an odd last byte is no character
    result.bytes_ = std::move(bytes);
    return result;
}

std::string ProfileText::Apply(const std::vector<ProfileEdit>& edits) const {
    const std::string& source = bytes();
    const auto offset = [this](std::size_t textOffset) {
        return encoding_ == ProfileEncoding::Bytes ? textOffset : Utf16Offset(textOffset);
    };
    std::string out;
    out.reserve(source.size());
    std::size_t kept = 0;  // bytes of the source already copied or replaced
    for (const ProfileEdit& edit : edits) {
        out.append(source, kept, offset(edit.from) - kept);
        out += EncodeProfileText(encoding_, edit.insert);
        kept = offset(edit.to);
    }
    out.append(source, kept, std::string::npos);
    return out;
}

std::string EncodeProfileText(ProfileEncoding encoding, std::string_view text) {
    if (encoding == ProfileEncoding::Bytes)
        return std::string(text);
    std::string out;
    out.reserve(2 * text.size());
    for (const char c : text) {
        const char32_t unit = AnsiCharToUnicode(c);  // always one unit: the table stays in the first plane
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    }
    return out;
}

std::string_view ProfileMark(ProfileEncoding encoding) {
    return encoding == ProfileEncoding::Utf16LE ? kUtf16LEMark : std::string_view();
}

const char* FindEitherByte(const char* from, const char* to, char a, char b) {
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (; to - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)));
        if (hits != 0)
            return from + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    for (; from < to; ++from)
        if (*from == a || *from == b)
            return from;
    return to;
}

ProfileLineBounds ProfileLineAt(std::string_view text, std::size_t start) {
    const char* data = text.data();
    const std::size_t end = static_cast<std::size_t>(FindProfileLineEnd(data + start, data + text.size()) - data);
    if (end == text.size())
        return {text.size(), text.size()};
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    return {end, end + (crlf ? 2 : 1)};
}

std::vector<std::string> SplitProfileLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const ProfileLineBounds line = ProfileLineAt(text, pos);
        lines.emplace_back(text.substr(pos, line.contentEnd - pos));
        pos = line.next;
    }
    return lines;
}

namespace {

// Large enough that a scan of a big file costs few system calls.
constexpr std::size_t kReadBlock = 256 * 1024;

}  // namespace

ProfileLineReader::ProfileLineReader(std::string_view path)
    : fd_(OpenFileForReading(path)), block_(fd_ >= 0 ? ReadBufferSizeFor(fd_, kReadBlock) : 0) {}

ProfileLineReader::~ProfileLineReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ProfileLineReader::appendText(std::string_view bytes) {
    if (encoding_ == ProfileEncoding::Bytes) {
        buffer_.append(bytes);
        return;
    }
    raw_.append(bytes);
    const std::size_t units = raw_.size() / 2;
    const std::size_t at = buffer_.size();
    buffer_.resize(at + units);
    for (std::size_t i = 0; i < units; ++i) {
        const auto unit = static_cast<char32_t>(static_cast<unsigned char>(raw_[2 * i]) |
                                                (static_cast<unsigned char>(raw_[2 * i + 1]) << 8));
        char c = '?';
        UnicodeToAnsiChar(unit, c);
        buffer_[at + i] = c;
    }
    raw_.erase(0, 2 * units);  // an odd last byte waits for its pair; at the end it is no character
}

// Reads one more block after the text not yet handed out; false at the end
// of the file or on an error.
bool ProfileLineReader::fill() {
    if (eof_)
        return false;
    buffer_.erase(0, begin_);
    begin_ = 0;
    // Plain bytes are read straight into the text; anything else waits in
    // raw_ until it is known how to turn it into text.
    const bool direct = started_ && encoding_ == ProfileEncoding::Bytes;
    std::string& into = direct ? buffer_ : raw_;
    const std::size_t at = into.size();
    into.resize(at + block_);
    ssize_t n = 0;
    do {
        n = ::read(fd_, into.data() + at, block_);
    } while (n < 0 && errno == EINTR);
    into.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) {
        if (n < 0) {
            SetLastErrorFromErrno(errno);
            failed_ = true;
        }
        eof_ = true;
        return false;
    }
    if (started_ && !direct)
        appendText({});
    return true;
}

// Reads enough to know the encoding by the file's first two bytes.
void ProfileLineReader::start() {
    while (raw_.size() < kUtf16LEMark.size() && fill()) {
    }
    started_ = true;
    if (std::string_view(raw_).starts_with(kUtf16LEMark)) {
        encoding_ = ProfileEncoding::Utf16LE;
        raw_.erase(0, kUtf16LEMark.size());
        appendText({});  // the units read so far
        return;
    }
    buffer_.append(raw_);
    raw_.clear();
}

bool ProfileLineReader::next(std::string_view& line) {
    if (fd_ < 0)
        return false;
    if (!started_)
        start();
    std::size_t scanned = 0;  // text after begin_ known to hold no line end
    for (;;) {
        const char* from = buffer_.data() + begin_;
        const char* to = buffer_.data() + buffer_.size();
        const char* end = FindProfileLineEnd(from + scanned, to);
        // A CR that ends the text read so far may be the first half of CR LF.
        if (end != to && (*end == '\n' || end + 1 != to || eof_)) {
            const std::size_t length = static_cast<std::size_t>(end - from);
            const bool crlf = *end == '\r' && end + 1 != to && end[1] == '\n';
            line = std::string_view(from, length);
            begin_ += length + (crlf ? 2 : 1);
            return true;
        }
        if (end == to && eof_) {
            if (from == to)
                return false;
            line = std::string_view(from, static_cast<std::size_t>(to - from));
            begin_ = buffer_.size();
            return true;
        }
        scanned = static_cast<std::size_t>(end - from);
        fill();
    }
}

}  // namespace qs
