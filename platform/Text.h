// Byte-string text helpers. Engine text is 8-bit as read from files and is
// taken to be Windows-1252 wherever letters are folded or shown.
//
// Two case-insensitive flavours exist on purpose:
//  - "Ascii" functions fold only A-Z/a-z (header and key matching of scripts);
//  - "Ansi" functions fold with one Windows-1252 table (the user's locale),
//    which never changes a string's length, so positions found in a folded
//    copy are valid in the original.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

char AsciiUpper(char c);
char AsciiLower(char c);
char AnsiUpper(char c);
char AnsiLower(char c);

std::string AsciiUpperCase(std::string_view s);
std::string AsciiLowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

bool SameTextAscii(std::string_view a, std::string_view b);
bool SameTextAnsi(std::string_view a, std::string_view b);
bool StartsTextAscii(std::string_view text, std::string_view prefix);
bool StartsTextAnsi(std::string_view text, std::string_view prefix);
bool EndsTextAnsi(std::string_view text, std::string_view suffix);
/// Ordering that ignores case by the Windows-1252 table (negative, 0, positive).
int CompareTextAnsi(std::string_view a, std::string_view b);

/// Position of the first occurrence of needle at or after `from`, ignoring
/// case by the Windows-1252 table; npos when absent or when needle is empty.
size_t FindTextAnsi(std::string_view haystack, std::string_view needle, size_t from = 0);
bool ContainsTextAnsi(std::string_view haystack, std::string_view needle);

/// Replaces every occurrence of pattern, ignoring case by the Windows-1252
/// table, scanning left to right and never searching a replacement again.
/// An empty pattern returns the text unchanged.
std::string ReplaceTextAnsi(std::string_view text, std::string_view pattern, std::string_view replacement);
/// Exact (case-sensitive) replace-all with the same left-to-right rule.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

/// Trimming as the script language does it: blanks and control characters
/// (every byte up to and including 0x20) go.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
/// The same trimming as a view into the text, for callers that need no copy.
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);

/// Whether the text holds a CR or an LF.
bool HasLineBreak(std::string_view s);

/// Splits at every occurrence of the separator (an empty text gives one empty piece).
std::vector<std::string> SplitString(std::string_view s, char separator);

/// Windows-1252 <-> CP850 (the console code page), byte for byte.
std::string CharToOem(std::string_view ansi);
std::string OemToChar(std::string_view oem);

/// Text crossing to the window layer: valid UTF-8 stays, anything else is read
/// as Windows-1252. The five unassigned bytes map to U+0081.. so they round-trip.
std::string AnsiToUtf8(std::string_view ansi);
bool IsValidUtf8(std::string_view s);
/// UTF-8 back to Windows-1252; characters without a Windows-1252 byte become "?".
std::string Utf8ToAnsi(std::string_view utf8);

/// The character of one Windows-1252 byte, by the table AnsiToUtf8 uses, so
/// that each of the 256 bytes has a character of its own.
char32_t AnsiCharToUnicode(char c);
/// The Windows-1252 byte of a character, when it has one.
bool UnicodeToAnsiChar(char32_t cp, char& c);
/// UTF-8 as UTF-16; a byte that is no part of a valid sequence reads as U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
/// UTF-16 as UTF-8; an unpaired surrogate is written as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
/// Windows-1252 bytes as UTF-16LE, byte for byte (a zero byte gives a zero
/// unit), as the system's single-byte calls widen registry strings.
std::string AnsiToUtf16Le(std::string_view ansi);
/// UTF-16LE units back to Windows-1252, unit for unit (zero units stay);
/// characters without a Windows-1252 byte, surrogates included, become "?";
/// an odd last byte is dropped.
std::string Utf16LeToAnsiBytes(std::string_view utf16le);

}  // namespace qs
