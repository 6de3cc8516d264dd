// Feeds arbitrary text to the Base64 decoder, split into pieces at arbitrary
// places: it never fails, never yields more than six bits a character, and a
// text of the alphabet alone decodes the same in pieces as whole.
#include "services/Base64.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t piece = data[0] + 1u;
    std::string bytes;
    qs::TBase64Decoder decoder(bytes);
    for (std::size_t at = 0; at < text.size(); at += piece)
        decoder.Write(text.substr(at, piece));
    if (bytes.size() * 8 > text.size() * 6)
        std::abort();
    bool plain = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") ==
                 std::string_view::npos;
    if (plain) {
        if (bytes != qs::Base64Decode(text))
            std::abort();
        std::size_t whole = bytes.size() * 8 / 6;  // characters that hold only whole bits of the bytes
        if (qs::Base64Encode(bytes).compare(0, whole, text.substr(0, whole)) != 0)
            std::abort();
    }
    return 0;
}
