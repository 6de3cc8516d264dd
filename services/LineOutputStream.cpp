/*
 * Cuts a byte stream into lines of a fixed length: Write fills a pending buffer and hands each
 * full line to the virtual WriteLine, and Flush hands on the shorter rest. TStringsOutputStream
 * turns each line into a numbered list entry. Flush must be called after the last Write, or the
 * rest is lost.
 */
#include "services/LineOutputStream.h"

#include "platform/QSException.h"

#include <algorithm>

namespace qs {

// Taking a length of 0 as 1 means every pass of Write's loop consumes at least one byte.
TLineOutputStream::TLineOutputStream(std::size_t lineLength) : lineLength_(std::max<std::size_t>(lineLength, 1)) {
    pending_.reserve(lineLength_);
}

std::size_t TLineOutputStream::Write(const void* buffer, std::size_t count) {
    std::string_view rest(static_cast<const char*>(buffer), count);
    // Whole lines go straight from the caller's buffer when nothing is pending.
    while (!rest.empty()) {
        // With length 4 and nothing pending, writing "abcdefghij" sends "abcd" and "efgh" straight
        // on and leaves "ij" pending.
        if (pending_.empty() && rest.size() >= lineLength_) {
            WriteLine(rest.substr(0, lineLength_));
            rest.remove_prefix(lineLength_);
            continue;
        }
        // Tops the pending line up to full length. With 2 bytes pending and length 4, a 5-byte
        // write takes 2, sends the line, then goes round again for the other 3.
        std::size_t take = std::min(lineLength_ - pending_.size(), rest.size());
        pending_.append(rest.substr(0, take));
        rest.remove_prefix(take);
        if (pending_.size() == lineLength_) {
            WriteLine(pending_);
            pending_.clear();
        }
    }
    return count;
}

void TLineOutputStream::Flush() {
    if (pending_.empty())
        return;
    std::string last;
    // Swapping empties pending_ before WriteLine runs, so a second Flush sends nothing, even when
    // WriteLine throws.
    last.swap(pending_);
    WriteLine(last);
}

std::size_t TLineOutputStream::Read(void*, std::size_t) {
    throw QSException(std::string("Method read not available in class ") + ClassName());
}

TStringsOutputStream::TStringsOutputStream(std::vector<std::string>& lines, std::size_t lineLength)
    : TLineOutputStream(lineLength), lines_(lines) {}

void TStringsOutputStream::WriteLine(std::string_view line) {
    // Built by concatenation, not printf, so NUL bytes in the line survive.
    std::string entry = std::to_string(lineCount_);
    entry += '=';
    entry += line;
    lines_.push_back(std::move(entry));
    // Counts only the line's own characters, not the number or the '='.
    charCount_ += line.size();
    ++lineCount_;
}

}  // namespace qs
