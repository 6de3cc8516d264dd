#include "engine/SplitSub.h"

#include "platform/Text.h"

#include <algorithm>

namespace qs {

namespace {

constexpr char kQuote = '"';
constexpr std::string_view kQuoteEscape = "#$q";
constexpr std::string_view kBlankEscape = "#$s";

// Commas between an opening and its closing quote must survive the cut at the
// delimiter. Quotes pair up in order of appearance; an opening quote without a
// partner guards nothing. What follows the last quote is trimmed, which can
// glue a closing quote to the word after it ("a"  b becomes "a"b).
std::string GuardQuotedCommas(std::string_view text) {
    if (text.find(kQuote) == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        size_t open = text.find(kQuote, pos);
        if (open == std::string_view::npos)
            break;
        size_t close = text.find(kQuote, open + 1);
        out.append(text.substr(pos, open + 1 - pos));
        if (close == std::string_view::npos) {
            pos = open + 1;
            break;
        }
        for (char c : text.substr(open + 1, close - open - 1)) {
            if (c == ',')
                out.append(kCommaGuard);
            else
                out += c;
        }
        out += kQuote;
        pos = close + 1;
    }
    bool anyQuote = pos > 0;
    out.append(anyQuote ? Trim(text.substr(pos)) : std::string(text.substr(pos)));
    return out;
}

// The outer quote pair goes; blanks and remaining quotes become escapes. Each
// rule is judged on the trimmed piece as written, before its quotes went.
std::string CleanPiece(std::string_view rawPiece) {
    const std::string piece = Trim(rawPiece);
    if (std::none_of(piece.begin(), piece.end(), [](char c) { return c == ' ' || c == kQuote; }))
        return piece;
    std::string result = piece;
    if (piece.size() >= 2 && piece.front() == kQuote && piece.back() == kQuote)
        result = piece.substr(1, piece.size() - 2);
    if (piece.find(' ') != std::string::npos)
        result = ReplaceAll(result, " ", kBlankEscape);
    if (piece.find("\"\"") != std::string::npos)
        result = ReplaceAll(result, "\"\"", kQuoteEscape);
    if (piece.find(kQuote) != std::string::npos)
        result = ReplaceAll(result, "\"", kQuoteEscape);
    return result;
}

}  // namespace

void SplitParameters(std::string_view text, char delimiter, std::vector<std::string>& list) {
    list.clear();
    const std::string guarded = GuardQuotedCommas(text);
    const std::string_view rest(guarded);
    list.reserve(static_cast<size_t>(std::count(rest.begin(), rest.end(), delimiter)) + 1);
    size_t start = 0;
    for (size_t cut; (cut = rest.find(delimiter, start)) != std::string_view::npos; start = cut + 1)
        list.push_back(CleanPiece(rest.substr(start, cut - start)));
    list.push_back(CleanPiece(rest.substr(start)));
}

std::vector<std::string> SplitParameters(std::string_view text, char delimiter) {
    std::vector<std::string> list;
    SplitParameters(text, delimiter, list);
    return list;
}

}  // namespace qs
