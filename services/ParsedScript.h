// A script file held in memory as the ini reader sees it: its lines (split
// as the line reader splits them) and its section headers, indexed by name,
// so that a lookup costs the length of its own section, not of the file.
//
// The rules are those of services/ScriptIniFile.h: a line that begins with "[" after
// trimming is a header and ends the section before it; it opens the section
// its trimmed text up to the first "]" names (case folded by the
// Windows-1252 table), or none when it has no "]".
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {

class ParsedScript {
public:
    /// Splits the bytes: lines end at LF, one CR before the LF is dropped, a
    /// last line without a line end is a line, and a UTF-8 byte-order mark at
    /// the very start is skipped.
    explicit ParsedScript(std::string bytes);
    ParsedScript(const ParsedScript&) = delete;
    ParsedScript& operator=(const ParsedScript&) = delete;

    std::size_t LineCount() const { return lines_.size(); }
    std::string_view Line(std::size_t index) const;

    /// True when some header opens the section.
    bool HasSection(std::string_view section) const { return FirstBody(section).has_value(); }
    /// The first line after the first header of the section, or nothing.
    std::optional<std::size_t> FirstBody(std::string_view section) const;
    /// The first line after every header of the section, in file order.
    std::vector<std::size_t> EveryBody(std::string_view section) const;
    /// The header line that ends the section whose lines start at `body`, or
    /// LineCount() when the section runs to the end of the file.
    std::size_t SectionEnd(std::size_t body) const;
    /// The header lines that name no section, trimmed.
    std::vector<std::string> UnreadableHeaders() const;

    /// The first occurrence's lines read raw, each line ending in ",\" joined
    /// with the next (the backslash dropped), shared by every caller: the
    /// lines a Run or Loop pass executes. Empty when there is no such section.
    std::shared_ptr<const std::vector<std::string>> JoinedSection(std::string_view section) const;

    /// The memory the parsed file holds: its bytes and the index of its
    /// lines and headers, which for a file of short lines is many times the
    /// bytes (the shared joined sections come on top).
    std::size_t MemorySize() const { return memorySize_; }

private:
    struct LineSpan {
        std::size_t begin;
        std::size_t length;
    };

    std::string bytes_;
    std::vector<LineSpan> lines_;
    /// Every header line, in file order.
    std::vector<std::size_t> headers_;
    /// Upper-cased section name -> the lines after each of its headers.
    std::unordered_map<std::string, std::vector<std::size_t>> bodies_;

    std::size_t memorySize_ = 0;

    mutable std::mutex joinedMutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const std::vector<std::string>>> joined_;
};

}  // namespace qs
