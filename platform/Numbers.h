// Whole numbers as scripts and settings write them, read and written by the
// rules the scripts were made for.
//
// Readers accept leading blanks, one "+" or "-", and a hexadecimal prefix
// ("$", "x", "X", "0x" or "0X") after the sign; nothing may follow the digits.
// Decimal text must fit the signed range. Hexadecimal text may use the whole
// unsigned range of the width and is taken as its two's-complement bit
// pattern, so "$FFFFFFFF" reads as -1 (registry numbers are written that way).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qs {

bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);

/// Lenient hexadecimal scan: digits accumulate from the left (wrapping at 32
/// bits); any other character drops what was read so far and the scan goes
/// on, so "1G2" gives 2. An empty text gives 0. Never fails.
std::int32_t HexToInt(std::string_view text);

/// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char c);

std::string IntToStr(std::int64_t value);
/// Upper-case hexadecimal, padded with zeros to at least `digits` (at most 32)
/// characters; a negative value shows its two's-complement pattern of the
/// argument's width.
std::string IntToHex(std::int32_t value, int digits);
std::string IntToHex(std::int64_t value, int digits);

}  // namespace qs
