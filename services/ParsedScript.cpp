/*
 * Splits the script bytes once into line spans and records every header line plus, under each
 * upper-cased section name, the line after each of its headers. Section lookups then cost one map
 * find, and a section's end is one binary search over the header lines. JoinedSection builds the
 * continuation-joined lines of a section's first occurrence on first request, under a mutex, and
 * caches them by upper-cased name so later callers share the same vector.
 */
#include "services/ParsedScript.h"

#include "platform/Text.h"
#include "services/ScriptIniFile.h"

#include <algorithm>
#include <cstring>

namespace qs {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kContinuation = ",\\";

}  // namespace

ParsedScript::ParsedScript(std::string bytes) : bytes_(std::move(bytes)) {
    const std::size_t size = bytes_.size();
    // The mark is skipped only at the very start, so the first span begins after it and Line(0)
    // never contains it.
    std::size_t pos = std::string_view(bytes_).starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    while (pos < size) {
        const void* lf = std::memchr(bytes_.data() + pos, '\n', size - pos);
        // With no LF left, the rest of the bytes is the last line.
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes_.data()) : size;
        std::size_t length = end - pos;
        // Only one CR is dropped: "a\r\r\n" gives the line "a\r".
        if (length > 0 && bytes_[end - 1] == '\r')
            --length;
        const std::string_view line(bytes_.data() + pos, length);
        // A header with no readable name still goes into headers_, so it ends the section before
        // it, but it opens no entry in bodies_.
        if (TrimView(line).starts_with('[')) {
            headers_.push_back(lines_.size());
            if (const std::optional<std::string_view> name = SectionHeaderName(line))
                bodies_[AnsiUpperCase(*name)].push_back(lines_.size() + 1);
        }
        lines_.push_back({pos, length});
        pos = lf ? end + 1 : size;
    }
    // Capacities are counted rather than sizes, because the reserved memory is what the object
    // holds.
    memorySize_ = bytes_.capacity() + lines_.capacity() * sizeof(LineSpan) + headers_.capacity() * sizeof(std::size_t);
    for (const auto& [name, bodies] : bodies_)
        memorySize_ += sizeof(name) + name.capacity() + sizeof(bodies) + bodies.capacity() * sizeof(std::size_t);
}

std::string_view ParsedScript::Line(std::size_t index) const {
    const LineSpan span = lines_[index];
    return std::string_view(bytes_.data() + span.begin, span.length);
}

std::optional<std::size_t> ParsedScript::FirstBody(std::string_view section) const {
    const auto found = bodies_.find(AnsiUpperCase(section));
    if (found == bodies_.end())
        return std::nullopt;
    // front() has an element because every map entry is created by a push_back.
    return found->second.front();
}

std::vector<std::size_t> ParsedScript::EveryBody(std::string_view section) const {
    const auto found = bodies_.find(AnsiUpperCase(section));
    return found == bodies_.end() ? std::vector<std::size_t>{} : found->second;
}

std::size_t ParsedScript::SectionEnd(std::size_t body) const {
    // headers_ is in ascending order. With headers {0, 5} and body 1, the result is 5. A body is
    // always past its own header, so that header is never found.
    const auto next = std::lower_bound(headers_.begin(), headers_.end(), body);
    return next == headers_.end() ? lines_.size() : *next;
}

std::vector<std::string> ParsedScript::UnreadableHeaders() const {
    std::vector<std::string> found;
    for (const std::size_t header : headers_)
        if (!SectionHeaderName(Line(header)))
            found.emplace_back(TrimView(Line(header)));
    return found;
}

std::shared_ptr<const std::vector<std::string>> ParsedScript::JoinedSection(std::string_view section) const {
    std::string key = AnsiUpperCase(section);
    // The lock is held while the section is built, so concurrent first requests build it only
    // once.
    std::lock_guard lock(joinedMutex_);
    if (const auto known = joined_.find(key); known != joined_.end())
        return known->second;
    auto lines = std::make_shared<std::vector<std::string>>();
    if (const std::optional<std::size_t> body = FirstBody(section)) {
        const std::size_t end = SectionEnd(*body);
        for (std::size_t i = *body; i < end; ++i) {
            std::string line(Line(i));
            // pop_back drops only the backslash and keeps the comma: "a,\" followed by "b" becomes
            // "a,b". A continuation on the section's last line is kept as it is.
            while (line.ends_with(kContinuation) && i + 1 < end) {
                line.pop_back();
                line += Line(++i);
            }
            lines->push_back(std::move(line));
        }
    }
    // A missing section is cached as an empty vector as well.
    return joined_.emplace(std::move(key), std::move(lines)).first->second;
}

}  // namespace qs
