// Write-only streams that cut what is written into lines of a fixed length.
// Attached files are stored in scripts as numbered lines of Base64 text; the
// encoder writes into such a stream and the stream turns it into "n=text"
// lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TLineOutputStream {
public:
    /// Lines hold lineLength characters; a length of 0 is taken as 1.
    explicit TLineOutputStream(std::size_t lineLength);
    virtual ~TLineOutputStream() = default;
    TLineOutputStream(const TLineOutputStream&) = delete;
    TLineOutputStream& operator=(const TLineOutputStream&) = delete;

    /// Collects the bytes and hands on every line that becomes full; returns count.
    std::size_t Write(const void* buffer, std::size_t count);
    std::size_t Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    /// Hands on the partly filled last line, if any. The owner calls it once
    /// writing is done; destruction does not, as the line method may be gone.
    void Flush();
    /// The stream cannot be read; always throws a QSException.
    [[noreturn]] std::size_t Read(void* buffer, std::size_t count);

    std::size_t LineLength() const { return lineLength_; }
    virtual const char* ClassName() const { return "TLineOutputStream"; }

protected:
    /// Receives each full line, and the shorter last one on Flush.
    virtual void WriteLine(std::string_view line) = 0;

private:
    std::size_t lineLength_;
    std::string pending_;
};

/// Adds every line to a list as "<number>=<line>", numbered from 0.
class TStringsOutputStream : public TLineOutputStream {
public:
    TStringsOutputStream(std::vector<std::string>& lines, std::size_t lineLength);

    const char* ClassName() const override { return "TStringsOutputStream"; }
    /// Characters handed on in lines so far (the numbers not counted).
    std::size_t CharCount() const { return charCount_; }
    std::size_t LineCount() const { return lineCount_; }

protected:
    void WriteLine(std::string_view line) override;

private:
    std::vector<std::string>& lines_;
    std::size_t charCount_ = 0;
    std::size_t lineCount_ = 0;
};

}  // namespace qs
