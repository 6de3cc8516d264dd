// A forward-only reader of a file's lines as raw bytes, for the ini-like text
// files that scripts, projects and settings are. Lines are not transcoded.
//
// Line rules: a line ends at LF and one CR right before the LF is dropped, so
// CR LF and LF files read alike; a last line without a line end is still a
// line; NUL bytes and bytes above 0x7F are kept. A UTF-8 byte-order mark at
// the very start of the file is skipped, because editors on other systems
// add one and it would otherwise hide the first section header.
//
// The file is read in large blocks and never loaded whole: only the current
// block and a line that runs past its end are held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class LineReader {
public:
    /// Opens the path as written (resolved through ResolvePath). When it
    /// cannot be opened (missing, no access, or not a regular file: folders,
    /// pipes and devices are refused) the reader is not open, yields no lines
    /// and the last error tells why.
    explicit LineReader(std::string_view path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    /// True when reading stopped early on an error; the last error is set.
    bool failed() const { return failed_; }

    /// The next line, valid until the next call; false at the end of the file.
    bool next(std::string_view& line);
    /// The next line as an owned copy; false at the end of the file.
    bool next(std::string& line);

    /// Where in the file the next line begins.
    std::uint64_t offset() const { return consumed_ - (end_ - begin_); }
    /// Goes on from a place offset() gave, so that a second look at a part of
    /// a file need not read it from the start. False (the last error set)
    /// when the file cannot be positioned there.
    bool seek(std::uint64_t offset);

private:
    bool fill();
    void close();

    int fd_ = -1;
    bool atStart_ = true;
    bool eof_ = false;
    bool failed_ = false;
    std::vector<char> buffer_;
    size_t begin_ = 0;  ///< first unread byte in the buffer
    size_t end_ = 0;    ///< one past the last valid byte
    std::uint64_t consumed_ = 0;  ///< bytes read from the file so far
};

}  // namespace qs
