// The text of an ini file as the system's profile functions see it, for them
// and for the engine's ini editing, so that every ini command finds the same
// lines in a file:
//  - A file that begins with the UTF-16LE mark FF FE holds UTF-16LE text.
//    Each of its 16-bit units is seen as one Windows-1252 byte ("?" for a
//    character that has none, surrogates included), so an offset into the
//    text is also an offset into the file's units, and an edit at some
//    offsets keeps every other unit of the file as it was.
//  - Any other file is seen byte for byte (a UTF-8 mark stays part of the text).
//  - Lines end with CR LF, LF or a lone CR.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs {

enum class ProfileEncoding : unsigned char { Bytes, Utf16LE };

/// Text[from, to) replaced by `insert` (engine text, Windows-1252).
struct ProfileEdit {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string insert;
};

class ProfileText {
public:
    /// The text of a file's bytes.
    static ProfileText Decode(std::string bytes);

    ProfileEncoding encoding() const { return encoding_; }
    /// The text as the profile functions see it (the mark of UTF-16LE left out).
    const std::string& text() const { return text_; }
    /// The text, taken out of a decoded file that is no longer needed.
    std::string takeText() && { return std::move(text_); }
    /// False when some character of a UTF-16LE file has no Windows-1252 byte
    /// (or the file ends in an odd byte), so the text alone cannot give the
    /// file back.
    bool lossless() const { return lossless_; }
    /// The file's bytes as read.
    const std::string& bytes() const { return encoding_ == ProfileEncoding::Bytes ? text_ : bytes_; }

    /// The file's bytes with the edits made (ascending and not overlapping);
    /// every byte outside them stays as it was, an odd last byte included.
    std::string Apply(const std::vector<ProfileEdit>& edits) const;

private:
    ProfileEncoding encoding_ = ProfileEncoding::Bytes;
    bool lossless_ = true;
    std::string text_;
    std::string bytes_;  ///< UTF-16LE only: the file as read
};

/// Engine text (Windows-1252) as the bytes of an encoding, without a mark.
std::string EncodeProfileText(ProfileEncoding encoding, std::string_view text);
/// The mark a file of the encoding begins with.
std::string_view ProfileMark(ProfileEncoding encoding);

/// Where the line that begins at `start` ends: `contentEnd` before its line
/// end (CR LF, LF or a lone CR), `next` after it (the text's size for a last
/// line without one).
struct ProfileLineBounds {
    std::size_t contentEnd = 0;
    std::size_t next = 0;
};
ProfileLineBounds ProfileLineAt(std::string_view text, std::size_t start);

/// The lines of a text, without their line ends; a line end at the very end
/// opens no further line, and an empty text has no lines.
std::vector<std::string> SplitProfileLines(std::string_view text);

/// The position of the first byte in [from, to) that is `a` or `b`, or `to`:
/// a scan of sixteen bytes a step, for searches through large files.
const char* FindEitherByte(const char* from, const char* to, char a, char b);
/// The position of the first CR or LF in [from, to), or `to`.
inline const char* FindProfileLineEnd(const char* from, const char* to) { return FindEitherByte(from, to, '\r', '\n'); }

/// The lines of a file as SplitProfileLines gives those of its text, read
/// forward in blocks, so that a reader looking for one line of a large file
/// holds no more than a block (and the line) and can stop once it has it.
class ProfileLineReader {
public:
    /// Opens the path as written. When it cannot be opened (missing, no
    /// access, not a regular file) the reader yields no lines and the last
    /// error tells why.
    explicit ProfileLineReader(std::string_view path);
    ~ProfileLineReader();
    ProfileLineReader(const ProfileLineReader&) = delete;
    ProfileLineReader& operator=(const ProfileLineReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    /// True when reading stopped on an error; the last error is set.
    bool failed() const { return failed_; }
    /// The file's encoding, known once the first line has been asked for.
    ProfileEncoding encoding() const { return encoding_; }

    /// The next line without its line end, valid until the next call; false
    /// at the end of the file.
    bool next(std::string_view& line);

private:
    bool fill();
    void appendText(std::string_view bytes);
    void start();

    int fd_ = -1;
    std::size_t block_ = 0;  ///< bytes read at a time
    ProfileEncoding encoding_ = ProfileEncoding::Bytes;
    bool started_ = false;
    bool eof_ = false;
    bool failed_ = false;
    std::string raw_;     ///< bytes read and not yet text (a UTF-16LE half unit)
    std::string buffer_;  ///< text read and not yet handed out, from begin_
    std::size_t begin_ = 0;
};

}  // namespace qs
