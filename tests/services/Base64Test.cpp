/*
 * Tests the Base64 service on fixed pairs, against the system's base64 tool on random data, and
 * through its counted stream encoder and its piecewise decoder. The encoder writes no "=" padding,
 * and the decoder carries leftover bits from one Write call to the next and skips line breaks.
 */
#include "services/Base64.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

namespace qs {
namespace {

using test::RandomBytes;

/// What coreutils' base64 makes of the bytes, without its padding and line breaks.
std::string CoreutilsBase64(const std::string& bytes, const test::ScopedTempDir& dir) {
    // If popen fails, the result is empty, so the comparison fails rather than passing.
    const std::string input = dir.file("input.bin");
    test::writeFile(input, bytes);
    std::string command = "base64 '" + input + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    // The tool pads with "=" and breaks its lines, so removing both leaves the form the encoder
    // writes.
    std::erase_if(out, [](char c) { return c == '=' || c == '\n' || c == '\r'; });
    return out;
}

TEST(Base64Test, EncodesWithoutPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"a", "YQ"},         {"ab", "YWI"},      {"abc", "YWJj"},
        {"abcd", "YWJjZA"}, {"abcde", "YWJjZGU"}, {"\xff\xff\xfe", "///+"}, {std::string(1, '\0'), "AA"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(plain), encoded) << plain;
        EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
    }
    // 3068 bytes are 1022 groups of three (4088 characters) plus 2 more bytes, which give 3
    // characters without padding, for 4091 in all.
    EXPECT_EQ(Base64Encode(std::string(3068, 'x')).size(), 4091u);
}

TEST(Base64Test, MatchesCoreutilsOnRandomData) {
    test::ScopedTempDir dir;
    for (size_t size : {1u, 2u, 3u, 57u, 1000u, 65537u, 200000u}) {
        const std::string data = RandomBytes(size, static_cast<unsigned>(size));
        const std::string ours = Base64Encode(data);
        EXPECT_EQ(ours, CoreutilsBase64(data, dir)) << size;
        EXPECT_EQ(Base64Decode(ours), data) << size;
    }
}

TEST(Base64Test, StreamEncodingHonoursTheCount) {
    // More than one internal block, and not a multiple of three.
    const std::string data = RandomBytes(100001, 7);
    struct Case {
        std::int64_t count;
        size_t expectedBytes;
    };
    // A count of -1 reads to the end, and a count past the end stops at the 100001 bytes there
    // are. The output must match a one-shot encoding of that same prefix, and the return value
    // must be the number of bytes read.
    for (Case c : {Case{-1, data.size()}, Case{0, 0}, Case{5, 5}, Case{49153, 49153},
                   Case{std::int64_t(data.size()) + 10, data.size()}}) {
        std::istringstream in(data);
        std::ostringstream out;
        EXPECT_EQ(Base64Encode(in, out, c.count), c.expectedBytes) << c.count;
        EXPECT_EQ(out.str(), Base64Encode(std::string_view(data).substr(0, c.expectedBytes))) << c.count;
    }
}

TEST(Base64Test, DecoderCarriesBitsAcrossPiecesAndSkipsLineBreaks) {
    std::string out;
    TBase64Decoder decoder(out);
    // "YW" gives 12 bits, which is "a" plus 4 bits carried over. "Jj" then makes "bc", "\r\n" is
    // skipped, and "ZA" gives "d".
    for (const char* piece : {"YW", "Jj\r\n", "ZA"}) decoder.Write(piece);
    EXPECT_EQ(out, "abcd");

    // Any split of a long text gives the same bytes.
    const std::string data = RandomBytes(5000, 3);
    const std::string text = Base64Encode(data);
    std::mt19937 rng(11);
    std::string joined;
    TBase64Decoder pieces(joined);
    for (size_t pos = 0; pos < text.size();) {
        // Piece lengths run from 0 to 8, empty pieces included, so splits fall at every offset
        // within a four-character group.
        size_t len = std::min<size_t>(rng() % 9, text.size() - pos);
        pieces.Write(std::string_view(text).substr(pos, len));
        pos += len;
    }
    EXPECT_EQ(joined, data);
}

TEST(Base64Test, ForeignCharacterEndsOnlyThatPiece) {
    // Decoding stops at "=", at a space and at a NUL. That is why the last string is built with an
    // explicit length of 5, and "YW" alone gives "a".
    EXPECT_EQ(Base64Decode("YWJj=ZZ"), "abc");
    EXPECT_EQ(Base64Decode("YWJj ZGVm"), "abc");
    EXPECT_EQ(Base64Decode(std::string("YW\0Jj", 5)), "a");

    std::string out;
    TBase64Decoder decoder(out);
    decoder.Write("YWJj*garbage");
    decoder.Write("ZA");  // the next piece is decoded again
    EXPECT_EQ(out, "abcd");
}

}  // namespace
}  // namespace qs
