#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace qs {

namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F; the five unassigned
// bytes keep their own value so that they survive a round trip.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct FoldTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    constexpr FoldTables() {
        for (int i = 0; i < 256; ++i)
            upper[i] = lower[i] = static_cast<unsigned char>(i);
        auto pair = [this](int up, int low) {
            upper[low] = static_cast<unsigned char>(up);
            lower[up] = static_cast<unsigned char>(low);
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) pair(c, c + 32);
        pair(0x8A, 0x9A);  // S caron
        pair(0x8C, 0x9C);  // OE
        pair(0x8E, 0x9E);  // Z caron
        pair(0x9F, 0xFF);  // Y diaeresis
    }
};

// Made when the program is built: the folding of names is on the path of
// every registry and ini line, which a guarded static would slow.
constexpr FoldTables kFoldTables;

constexpr const FoldTables& Fold() { return kFoldTables; }

unsigned char U(char c) { return static_cast<unsigned char>(c); }

template <typename F>
std::string MapBytes(std::string_view s, F f) {
    std::string out(s);
    for (char& c : out) c = f(c);
    return out;
}

// Byte tables between two single-byte code pages, built once through iconv;
// a byte without a counterpart becomes "?".
std::array<char, 256> BuildCodePageTable(const char* from, const char* to) {
    std::array<char, 256> table{};
    iconv_t cd = iconv_open(to, from);
    for (int i = 0; i < 256; ++i) {
        table[i] = i < 128 ? static_cast<char>(i) : '?';
        if (i < 128 || cd == reinterpret_cast<iconv_t>(-1))
            continue;
        char in = static_cast<char>(i);
        char out[8];
        char* inp = &in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outp - out == 1)
            table[i] = out[0];
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return table;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns its length or 0 when invalid.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    unsigned char b = U(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size())
        return 0;
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
        unsigned char c = U(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AnsiUpper(char c) { return static_cast<char>(Fold().upper[U(c)]); }
char AnsiLower(char c) { return static_cast<char>(Fold().lower[U(c)]); }

std::string AsciiUpperCase(std::string_view s) { return MapBytes(s, AsciiUpper); }
std::string AsciiLowerCase(std::string_view s) { return MapBytes(s, AsciiLower); }
std::string AnsiUpperCase(std::string_view s) { return MapBytes(s, AnsiUpper); }
std::string AnsiLowerCase(std::string_view s) { return MapBytes(s, AnsiLower); }

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

bool SameTextAnsi(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AnsiUpper(a[i]) != AnsiUpper(b[i]))
            return false;
    return true;
}

bool StartsTextAscii(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

bool StartsTextAnsi(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAnsi(text.substr(0, prefix.size()), prefix);
}

bool EndsTextAnsi(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && SameTextAnsi(text.substr(text.size() - suffix.size()), suffix);
}

int CompareTextAnsi(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = U(AnsiUpper(a[i])), cb = U(AnsiUpper(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

size_t FindTextAnsi(std::string_view haystack, std::string_view needle, size_t from) {
    if (needle.empty() || needle.size() > haystack.size() || from > haystack.size() - needle.size())
        return std::string_view::npos;
    const auto& up = Fold().upper;
    const unsigned char first = up[U(needle[0])];
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
        if (up[U(haystack[i])] != first)
            continue;
        size_t k = 1;
        while (k < needle.size() && up[U(haystack[i + k])] == up[U(needle[k])]) ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

bool ContainsTextAnsi(std::string_view haystack, std::string_view needle) {
    return FindTextAnsi(haystack, needle) != std::string_view::npos;
}

std::string ReplaceTextAnsi(std::string_view text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty())
        return std::string(text);
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = FindTextAnsi(text, pattern, pos)) != std::string_view::npos; pos = hit + pattern.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(text.substr(pos));
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty())
        return std::string(text);
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(pattern, pos)) != std::string_view::npos; pos = hit + pattern.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(text.substr(pos));
    return out;
}

std::string_view TrimLeftView(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && U(s[b]) <= ' ') ++b;
    return s.substr(b);
}

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && U(s[b]) <= ' ') ++b;
    while (e > b && U(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }

std::string_view TrimRightView(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && U(s[e - 1]) <= ' ') --e;
    return s.substr(0, e);
}

std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::vector<std::string> SplitString(std::string_view s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == separator) {
            parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string CharToOem(std::string_view ansi) {
    static const auto table = BuildCodePageTable("WINDOWS-1252", "CP850");
    return MapBytes(ansi, [](char c) { return table[U(c)]; });
}

std::string OemToChar(std::string_view oem) {
    static const auto table = BuildCodePageTable("CP850", "WINDOWS-1252");
    return MapBytes(oem, [](char c) { return table[U(c)]; });
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        // Log lines and most file texts are plain ASCII: sixteen bytes without
        // a high bit at once, instead of decoding them one by one. The last few
        // bytes go with the block that ends the text (overlapping bytes
        // checked before, which only makes a block fail and decode).
        if (s.size() >= 16) {
            const size_t at = std::min(i, s.size() - 16);
            std::uint64_t block[2];
            std::memcpy(block, s.data() + at, sizeof block);
            if (((block[0] | block[1]) & 0x8080808080808080ULL) == 0) {
                i = at + 16;
                continue;
            }
        }
        char32_t cp;
        size_t len = DecodeUtf8(s, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
    if (IsValidUtf8(ansi))
        return std::string(ansi);
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 2);
    for (char c : ansi) {
        unsigned char b = U(c);
        AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {  // not UTF-8 after all: keep the byte
            out += utf8[i++];
            continue;
        }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (size_t k = 0; k < kCp1252High.size(); ++k)
            if (kCp1252High[k] == cp)
                mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

char32_t AnsiCharToUnicode(char c) {
    const unsigned char b = U(c);
    return b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char32_t(b);
}

bool UnicodeToAnsiChar(char32_t cp, char& c) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        c = static_cast<char>(cp);
        return true;
    }
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
        if (kCp1252High[k] == cp) {
            c = static_cast<char>(0x80 + k);
            return true;
        }
    }
    return false;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0xFFFD;
        const size_t len = DecodeUtf8(utf8, i, cp);
        i += len == 0 ? 1 : len;
        if (len == 0)
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string AnsiToUtf16Le(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() * 2);
    for (char c : ansi) {
        const char32_t cp = AnsiCharToUnicode(c);
        out += static_cast<char>(cp & 0xFF);
        out += static_cast<char>((cp >> 8) & 0xFF);
    }
    return out;
}

std::string Utf16LeToAnsiBytes(std::string_view utf16le) {
    std::string out;
    out.reserve(utf16le.size() / 2);
    for (size_t i = 0; i + 1 < utf16le.size(); i += 2) {
        char c = '?';
        UnicodeToAnsiChar(static_cast<char32_t>(U(utf16le[i]) | (U(utf16le[i + 1]) << 8)), c);
        out += c;
    }
    return out;
}

}  // namespace qs
