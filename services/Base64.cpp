#include "services/Base64.h"

#include <algorithm>
#include <array>
#include <istream>
#include <ostream>
#include <vector>

namespace qs {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr signed char kSkip = -2;
constexpr signed char kStop = -1;

constexpr std::array<signed char, 256> MakeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto& v : table) v = kStop;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    table['\r'] = kSkip;
    table['\n'] = kSkip;
    return table;
}

constexpr std::array<signed char, 256> kDecode = MakeDecodeTable();

std::size_t EncodedLength(std::size_t bytes) { return (bytes * 8 + 5) / 6; }

/// Encodes whole three-byte groups and then the tail, appending to out.
void EncodeInto(std::string_view in, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t n = in.size();
    std::size_t start = out.size();
    out.resize(start + EncodedLength(n));
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (n - i == 1) {
        *o++ = kAlphabet[p[i] >> 2];
        *o++ = kAlphabet[(p[i] & 3) << 4];
    } else if (n - i == 2) {
        std::uint32_t v = (std::uint32_t(p[i]) << 8) | p[i + 1];
        *o++ = kAlphabet[(v >> 10) & 63];
        *o++ = kAlphabet[(v >> 4) & 63];
        *o++ = kAlphabet[(v & 15) << 2];
    }
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    EncodeInto(bytes, out);
    return out;
}

std::uint64_t Base64Encode(std::istream& input, std::ostream& output, std::int64_t count) {
    // Blocks are a multiple of three bytes, so only the last one has a tail.
    constexpr std::size_t kBlock = 3 * 16384;
    std::vector<char> block(kBlock);
    std::string encoded;
    std::uint64_t done = 0;
    bool toEnd = count < 0;
    for (;;) {
        std::size_t want = kBlock;
        if (!toEnd)
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, std::uint64_t(count) - done));
        std::size_t got = 0;
        // A stream may deliver a block in several reads; keep the blocks whole.
        while (got < want && input) {
            input.read(block.data() + got, static_cast<std::streamsize>(want - got));
            got += static_cast<std::size_t>(input.gcount());
        }
        if (got == 0)
            break;
        encoded.clear();
        EncodeInto(std::string_view(block.data(), got), encoded);
        output.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
        done += got;
        if (got < want)
            break;
    }
    return done;
}

void TBase64Decoder::Write(std::string_view text) {
    for (unsigned char c : text) {
        signed char v = kDecode[c];
        if (v == kSkip)
            continue;
        if (v == kStop)
            return;
        bits_ = (bits_ << 6) | std::uint32_t(v);
        bitCount_ += 6;
        if (bitCount_ >= 8) {
            bitCount_ -= 8;
            output_.push_back(static_cast<char>((bits_ >> bitCount_) & 0xFF));
            bits_ &= (1u << bitCount_) - 1;
        }
    }
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    TBase64Decoder decoder(out);
    decoder.Write(text);
    return out;
}

}  // namespace qs
