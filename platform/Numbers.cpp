/*
 * Reads whole-number text into 32- or 64-bit signed values and writes values back as decimal or
 * upper-case hexadecimal. TryParse passes the text to ParseMagnitude with the limits of the target
 * width, then turns the unsigned magnitude into the signed result by two's-complement negation;
 * the Try and Def functions are thin wrappers over it. HexToInt and HexDigitValue share
 * DigitValue, and each IntToHex casts its argument to the unsigned type of its own width before
 * ToHex formats the bits.
 */
#include "platform/Numbers.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace qs {

namespace {

int DigitValue(char c, int base) {
    // Characters outside 0-9, A-F and a-f map to 99, which no base here reaches, so the check
    // below turns them into -1; a letter in decimal text fails the same way ('A' in base 10 gives
    // 10, not below 10).
    int d = c >= '0' && c <= '9' ? c - '0'
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : 99;
    return d < base ? d : -1;
}

// Reads sign, prefix and digits into an unsigned magnitude: hexadecimal up to
// hexLimit, decimal up to decLimitPos (one more when negative). False when the
// text is not exactly one such number or the magnitude does not fit.
bool ParseMagnitude(std::string_view text, std::uint64_t hexLimit, std::uint64_t decLimitPos,
                    bool& negative, bool& hex, std::uint64_t& magnitude) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    hex = false;
    if (p < text.size() && (text[p] == '$' || text[p] == 'x' || text[p] == 'X')) {
        hex = true;
        ++p;
    } else if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
        hex = true;
        p += 2;
    }
    const int base = hex ? 16 : 10;
    // A negative decimal may reach one past the positive limit.
    const std::uint64_t limit = hex ? hexLimit : decLimitPos + (negative ? 1 : 0);
    // A sign or prefix with no digits after it, such as "-" or "$", is not a number.
    if (p == text.size())
        return false;
    magnitude = 0;
    for (; p < text.size(); ++p) {
        int d = DigitValue(text[p], base);
        // The check tests magnitude * base + d <= limit without overflowing. For int32 decimal,
        // "2147483648" reaches magnitude 214748364 with digit 8, and (2147483647 - 8) / 10 =
        // 214748363 rejects it. With "-" the limit is 2147483648, (2147483648 - 8) / 10 =
        // 214748364, and the digit is accepted.
        if (d < 0 || magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return false;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    return true;
}

template <typename Int>
bool TryParse(std::string_view text, Int& value) {
    using UInt = std::make_unsigned_t<Int>;
    bool negative = false, hex = false;
    std::uint64_t magnitude = 0;
    // Hexadecimal may use the unsigned maximum of the width, while decimal is held to the signed
    // maximum.
    if (!ParseMagnitude(text, std::numeric_limits<UInt>::max(),
                        static_cast<std::uint64_t>(std::numeric_limits<Int>::max()), negative, hex, magnitude))
        return false;
    // Unsigned arithmetic gives the two's-complement result without overflow.
    UInt bits = static_cast<UInt>(magnitude);
    if (negative)
        bits = static_cast<UInt>(UInt(0) - bits);
    value = static_cast<Int>(bits);
    return true;
}

std::string ToHex(std::uint64_t bits, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The do-while emits at least one digit, so 0 gives "0".
    do {
        out += kDigits[bits & 0xF];
        bits >>= 4;
    } while (bits != 0);
    // The digits are built lowest first and padded before the reversal. ToHex(0xAB, 4) goes "BA",
    // then "BA00", then "00AB". Negative widths pad nothing.
    const size_t width = static_cast<size_t>(std::clamp(digits, 0, 32));
    if (out.size() < width)
        out.append(width - out.size(), '0');
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) { return TryParse(text, value); }

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
    std::int32_t v;
    return TryParse(text, v) ? v : defaultValue;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) { return TryParse(text, value); }

std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue) {
    std::int64_t v;
    return TryParse(text, v) ? v : defaultValue;
}

std::int32_t HexToInt(std::string_view text) {
    std::uint32_t acc = 0;
    for (char c : text) {
        int d = DigitValue(c, 16);
        acc = d < 0 ? 0 : (acc << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(acc);
}

int HexDigitValue(char c) { return DigitValue(c, 16); }

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string IntToHex(std::int32_t value, int digits) {
    // Casting to uint32 first keeps -1 as "FFFFFFFF"; a direct widening to uint64 would
    // sign-extend it to sixteen F's.
    return ToHex(static_cast<std::uint32_t>(value), digits);
}

std::string IntToHex(std::int64_t value, int digits) {
    return ToHex(static_cast<std::uint64_t>(value), digits);
}

}  // namespace qs
