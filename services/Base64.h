// Base64 as attached files are stored in scripts: the standard alphabet,
// six bits per character, and no "=" padding; the last two or four bits of
// the data fill one more character from the left.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace qs {

std::string Base64Encode(std::string_view bytes);
/// Encodes count bytes of the input (-1: up to its end) onto the output. A
/// shorter input is encoded as far as it goes. Returns the bytes encoded.
std::uint64_t Base64Encode(std::istream& input, std::ostream& output, std::int64_t count = -1);

/// Decodes Base64 text handed over in pieces, appending the bytes to a string.
/// Bits left over at the end of one piece carry into the next, so the text
/// may be split anywhere. CR and LF are skipped; any other character outside
/// the alphabet (the "=" of padded text too) ends the decoding of that piece.
class TBase64Decoder {
public:
    explicit TBase64Decoder(std::string& output) : output_(output) {}

    void Write(std::string_view text);
    /// Forgets carried bits (fewer than eight, which never make a byte).
    void Reset() { bits_ = 0; bitCount_ = 0; }

private:
    std::string& output_;
    std::uint32_t bits_ = 0;
    unsigned bitCount_ = 0;
};

/// The bytes of a whole Base64 text, decoded with the rules above.
std::string Base64Decode(std::string_view text);

}  // namespace qs
