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
// glue a closing quote to the word after it ("a"  b becomes "a"b). Only a
// text that holds a quote comes here.
std::string GuardQuotedCommas(std::string_view text) {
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
    out.append(TrimView(text.substr(pos)));
    return out;
}

bool HasBlankOrQuote(std::string_view piece) {
    for (char c : piece)
        if (c == ' ' || c == kQuote)
            return true;
    return false;
}

// The outer quote pair goes; blanks and remaining quotes become escapes. Each
// rule is judged on the trimmed piece as written, before its quotes went.
std::string EscapedPiece(std::string_view piece) {
    if (piece.find(kQuote) == std::string_view::npos)
        return ReplaceAll(piece, " ", kBlankEscape);
    std::string result(piece);
    if (piece.size() >= 2 && piece.front() == kQuote && piece.back() == kQuote)
        result = piece.substr(1, piece.size() - 2);
    if (piece.find(' ') != std::string_view::npos)
        result = ReplaceAll(result, " ", kBlankEscape);
    if (piece.find("\"\"") != std::string_view::npos)
        result = ReplaceAll(result, "\"\"", kQuoteEscape);
    if (piece.find(kQuote) != std::string_view::npos)
        result = ReplaceAll(result, "\"", kQuoteEscape);
    return result;
}

// Most pieces hold neither blank nor quote and become their item as they stand.
void AssignCleanPiece(std::string_view rawPiece, std::string& item) {
    const std::string_view piece = TrimView(rawPiece);
    if (HasBlankOrQuote(piece))
        item = EscapedPiece(piece);
    else
        item.assign(piece);
}

// Cuts the text at the delimiter and lets `assignItem` turn each piece into
// its item. The strings already in the list take the new items, which reuses
// their storage when one list is filled line after line.
template <class AssignItem>
void CutText(std::string_view text, char delimiter, std::vector<std::string>& list, AssignItem assignItem) {
    // Room for an item of every two bytes, up to a bound, instead of a pass
    // that counts the cuts: the list grows as usual beyond that.
    constexpr size_t kItemsAtOnce = 32;
    list.reserve(std::min(text.size() / 2 + 1, kItemsAtOnce));
    size_t count = 0;
    auto put = [&](std::string_view piece) {
        if (count == list.size())
            list.emplace_back();
        assignItem(piece, list[count++]);
    };
    size_t start = 0;
    for (size_t cut; (cut = text.find(delimiter, start)) != std::string_view::npos; start = cut + 1)
        put(text.substr(start, cut - start));
    put(text.substr(start));
    list.resize(count);
}

}  // namespace

void SplitParameters(std::string_view text, char delimiter, std::vector<std::string>& list) {
    // Without a quote there is no comma to guard: the text is cut as it stands.
    if (text.find(kQuote) == std::string_view::npos)
        CutText(text, delimiter, list, AssignCleanPiece);
    else
        CutText(GuardQuotedCommas(text), delimiter, list, AssignCleanPiece);
}

void SplitPlainText(std::string_view text, char delimiter, std::vector<std::string>& list) {
    CutText(text, delimiter, list, [](std::string_view piece, std::string& item) { item.assign(piece); });
}

std::vector<std::string> SplitParameters(std::string_view text, char delimiter) {
    std::vector<std::string> list;
    SplitParameters(text, delimiter, list);
    return list;
}

}  // namespace qs
