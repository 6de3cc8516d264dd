/*
 * Checks the number readers and writers against one table of texts. Each text must parse as a
 * 32-bit and a 64-bit value or be refused: the Try readers report success, and the Def readers
 * fall back to a default on failure. HexToInt is held to its own looser rule. A round trip checks
 * that what IntToStr and IntToHex write parses back to the same value.
 */
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace qs {
namespace {

using namespace std::string_literals;

// nullopt: the text is not a number of that width.
struct ParseCase {
    std::string text;
    // nullopt means TryStrToInt must return false and StrToIntDef must give its default.
    std::optional<std::int64_t> as32;
    // The same rule for TryStrToInt64 and StrToInt64Def.
    std::optional<std::int64_t> as64;
};

// Hexadecimal texts are taken as the bit pattern of the width. "$FFFFFFFF" is -1 as 32 bits but
// 4294967295 as 64 bits, while "$100000000" needs a 33rd bit and fails the 32-bit readers.
const ParseCase kParseCases[] = {
    {"0", 0, 0},
    {"42", 42, 42},
    {"   42", 42, 42},
    {"+7", 7, 7},
    {"-7", -7, -7},
    {"007", 7, 7},
    {"$1F", 31, 31},
    {"$1f", 31, 31},
    {"x1F", 31, 31},
    {"X1F", 31, 31},
    {"0x1F", 31, 31},
    {"0X1f", 31, 31},
    {"-$10", -16, -16},
    {" -0x10", -16, -16},
    {"2147483647", 2147483647, 2147483647},
    {"-2147483648", -2147483647 - 1, -2147483648LL},
    {"2147483648", std::nullopt, 2147483648LL},
    {"-2147483649", std::nullopt, -2147483649LL},
    {"$7FFFFFFF", 2147483647, 2147483647},
    {"$FFFFFFFF", -1, 4294967295LL},         // the bit pattern of the width
    {"$80000000", -2147483647 - 1, 2147483648LL},
    {"$100000000", std::nullopt, 4294967296LL},
    {"$00000000FFFFFFFF", -1, 4294967295LL},  // leading zeros do not overflow
    {"9223372036854775807", std::nullopt, INT64_MAX},
    {"-9223372036854775808", std::nullopt, INT64_MIN},
    {"9223372036854775808", std::nullopt, std::nullopt},
    {"$FFFFFFFFFFFFFFFF", std::nullopt, -1},
    {"$10000000000000000", std::nullopt, std::nullopt},
    {"99999999999999999999999", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {"   ", std::nullopt, std::nullopt},
    {"-", std::nullopt, std::nullopt},
    {"+-1", std::nullopt, std::nullopt},
    {"$", std::nullopt, std::nullopt},
    {"0x", std::nullopt, std::nullopt},
    {"- 1", std::nullopt, std::nullopt},
    {"1 ", std::nullopt, std::nullopt},       // nothing may follow
    {"12abc", std::nullopt, std::nullopt},
    {"1.5", std::nullopt, std::nullopt},
    {"$1G", std::nullopt, std::nullopt},
    {"1F", std::nullopt, std::nullopt},       // hexadecimal needs its prefix
    {"\t1", std::nullopt, std::nullopt},      // only blanks lead
    {"1\0"s, std::nullopt, std::nullopt},
    {"\xB2", std::nullopt, std::nullopt},
};

TEST(Numbers, ReadersAcceptExactlyOneWholeNumber) {
    for (const ParseCase& c : kParseCases) {
        // Starting at 123 catches a reader that reports success without storing the result; on
        // failure the value is not checked.
        std::int32_t v32 = 123;
        EXPECT_EQ(TryStrToInt(c.text, v32), c.as32.has_value()) << "'" << c.text << "'";
        if (c.as32) {
            EXPECT_EQ(v32, *c.as32) << c.text;
        }
        // -99 is not a result of any case in the table, so a wrong fallback and a wrong parse
        // cannot look alike.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.as32 ? *c.as32 : -99) << c.text;

        std::int64_t v64 = 123;
        EXPECT_EQ(TryStrToInt64(c.text, v64), c.as64.has_value()) << "'" << c.text << "'";
        if (c.as64) {
            EXPECT_EQ(v64, *c.as64) << c.text;
        }
        EXPECT_EQ(StrToInt64Def(c.text, -99), c.as64 ? *c.as64 : -99) << c.text;
    }
}

TEST(Numbers, HexToIntRestartsAfterEveryStrayCharacter) {
    // Each character that is not a hex digit restarts the value at 0: "1G2" gives 2, "0A," gives
    // 0, and "0x1F" restarts at the x and gives 31. Only the last 32 bits are kept, so the leading
    // 1 of "123456789" drops out.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"", 0},          {"1F", 31},       {"1f", 31},         {"1G2", 2},          {"FF", 255},
        {"G", 0},         {"0A,", 0},       {"$1F", 31},        {"0x1F", 31},        {"FFFFFFFF", -1},
        {"7FFFFFFF", 2147483647},           {"123456789", 0x23456789},  // wraps at 32 bits
        {"1 2", 2},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(HexToInt(text), expected) << "'" << text << "'";
}

TEST(Numbers, WritersUseDecimalAndUpperCaseHexadecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");

    EXPECT_EQ(IntToHex(std::int32_t{255}, 8), "000000FF");
    EXPECT_EQ(IntToHex(std::int32_t{0xABC}, 2), "ABC");  // never cut
    EXPECT_EQ(IntToHex(std::int32_t{0}, 0), "0");
    // Negative values print their full bit pattern: 8 digits for 32 bits and 16 digits for 64
    // bits.
    EXPECT_EQ(IntToHex(std::int32_t{-1}, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(std::int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(std::int64_t{0x1234}, 16), "0000000000001234");
    EXPECT_EQ(IntToHex(std::int32_t{1}, -5), "1");
    EXPECT_EQ(IntToHex(std::int32_t{1}, 1 << 30).size(), 32u);  // a wild width stays bounded

    // What the writers make, the readers take back.
    for (std::int32_t v : {0, 1, -1, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(StrToIntDef(IntToStr(v), 7), v);
        // Written as eight hex digits after "$", -1 becomes "$FFFFFFFF" and reads back as -1 by
        // the bit-pattern rule.
        EXPECT_EQ(StrToIntDef("$" + IntToHex(v, 8), 7), v);
    }
}

}  // namespace
}  // namespace qs
