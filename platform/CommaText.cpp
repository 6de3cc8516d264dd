/*
 * Splits and joins comma text. SplitCommaText moves one cursor through the text: it skips blanks,
 * then reads either a quoted field up to its closing quote or a bare field up to a blank or the
 * delimiter, then steps over one delimiter or NUL. JoinCommaText quotes, through QuotedString,
 * each field holding a character the split would treat as an end.
 */
#include "platform/CommaText.h"

namespace qs {

namespace {
// NUL is not a blank here, so skipBlanks stops on it and the split loop steps over exactly one.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::vector<std::string> SplitCommaText(std::string_view text, char delimiter, char quote) {
    std::vector<std::string> fields;
    size_t p = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] { while (p < n && IsBlank(text[p])) ++p; };
    skipBlanks();
    while (p < n) {
        std::string field;
        // A quote with no closing quote takes the rest of the text. Example: "a""b",c splits to
        // a"b and c.
        if (text[p] == quote) {
            // Quoted field: runs to the next single quote; a doubled quote is one quote.
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += text[p++];
            }
        } else {
            size_t start = p;
            while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != delimiter) ++p;
            field.assign(text.substr(start, p - start));
        }
        fields.push_back(std::move(field));
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // Only a delimiter in the very last byte adds an empty field: "a," gives a and an
            // empty field, while "a, " gives just a.
            if (p + 1 == n)
                fields.emplace_back();
            ++p;
            skipBlanks();
        } else if (p < n && text[p] == '\0') {
            ++p;  // a NUL byte separates like a blank
            skipBlanks();
        }
    }
    return fields;
}

std::string QuotedString(std::string_view s, char quote) {
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

std::string JoinCommaText(const std::vector<std::string>& fields, char delimiter, char quote) {
    // Joined plainly, a single empty field would be empty text, which splits to no fields at all.
    // An empty vector still gives empty text.
    if (fields.size() == 1 && fields[0].empty())
        return std::string(2, quote);
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        bool needsQuotes = false;
        for (char c : f)
            if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter) {
                needsQuotes = true;
                break;
            }
        if (i > 0)
            out += delimiter;
        out += needsQuotes ? QuotedString(f, quote) : f;
    }
    return out;
}

}  // namespace qs
