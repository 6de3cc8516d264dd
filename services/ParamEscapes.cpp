#include "services/ParamEscapes.h"

#include "platform/Text.h"

namespace qs {

namespace {

// The text an escape at the start of the text stands for; nullptr when the
// text does not start with an escape.
const char* EscapedText(std::string_view text) {
    if (text.size() < 3 || !text.starts_with("#$"))
        return nullptr;
    switch (AsciiLower(text[2])) {
        case 'q': return "\"";
        case 'c': return ",";
        case 'x': return "\r\n";
        case 's': return " ";
        case 'p': return "%";
        default: return nullptr;
    }
}

std::string EscapeLineCharacters(std::string_view text, bool blanks) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case '"': out += "#$q"; break;
            case ',': out += "#$c"; break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                out += "#$x";
                break;
            case '\n': out += "#$x"; break;
            case ' ':
                if (blanks)
                    out += "#$s";
                else
                    out += ' ';
                break;
            case '%': out += "#$p"; break;
            default: out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string EncodeParam(std::string_view text) { return EscapeLineCharacters(text, true); }

std::string EncodeComma(std::string_view text) {
    return ReplaceAll(text, ",", "#$c");
}

std::string EncodeOutsideText(std::string_view text) {
    // "##$" is the escape of a literal "#$"; protecting it first keeps a
    // "#$q" in a folder name from being read as a quote.
    return EscapeLineCharacters(ReplaceAll(text, "#$", "##$"), false);
}

std::string EncodeItemSeparators(std::string_view text) {
    return ReplaceAll(ReplaceAll(text, "\"", "#$q"), ",", "#$c");
}

// One left-to-right scan over the text as written; the output is never
// scanned again. This equals replacing escape by escape (literal "##$" first,
// then q, c, x, s, p, then the comma guard): the text an escape stands for
// holds no '#', '$' or '@', so no replacement forms a new escape, and no two
// escapes can overlap. Scanning once also means the literal "##$" needs no
// stand-in byte while the others are replaced, so every other byte of the
// input (NUL, 0x01, ...) comes through untouched.
std::string DecodeParam(std::string_view text) {
    // Every escape starts with '#' or '@': the text up to the next one is copied as it stands.
    auto nextEscapeStart = [text](size_t from) {
        while (from < text.size() && text[from] != '#' && text[from] != '@') ++from;
        return from;
    };
    size_t i = nextEscapeStart(0);
    // Most items hold no escape at all and are their own text.
    if (i == text.size())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, i));
    while (i < text.size()) {
        const size_t next = nextEscapeStart(i);
        out.append(text.substr(i, next - i));
        i = next;
        if (i == text.size())
            break;
        std::string_view rest = text.substr(i);
        if (rest.starts_with("##$")) {
            out += "#$";
            i += 3;
        } else if (const char* plain = EscapedText(rest)) {
            out += plain;
            i += 3;
        } else if (rest.starts_with(kCommaGuard)) {
            out += ',';
            i += kCommaGuard.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string StripEnclosingChar(std::string_view text, char enclosing) {
    if (text.size() >= 2 && text.front() == enclosing && text.back() == enclosing)
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

}  // namespace qs
