#include "engine/LinePipeline.h"

#include "engine/LineExpansion.h"
#include "engine/SplitSub.h"
#include "platform/CommaText.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"

#include <array>

namespace qs {

namespace {

// What a byte means to the line pipeline, as bits.
enum ByteRole : unsigned char {
    kControl = 1,
    kBlank = 2,
    kComma = 4,
    kQuote = 8,
    kReference = 16,    // may start a reference to expand ('#', '%')
    kEscapeStart = 32,  // may start an escape to undo ('#', '@')
};
// Joined, an item holding one of these must be quoted to split back.
constexpr unsigned char kNeedsQuotes = kControl | kComma | kQuote;
// Split again, an item holding one of these would not come back as it stands.
constexpr unsigned char kNotPlain = kControl | kBlank | kComma | kQuote;

constexpr std::array<unsigned char, 256> kByteRoles = [] {
    std::array<unsigned char, 256> roles{};
    for (int c = 0; c < ' '; ++c) roles[c] = kControl;
    roles[' '] = kBlank;
    roles[','] = kComma;
    roles['"'] = kQuote;
    roles['#'] = kReference | kEscapeStart;
    roles['%'] = kReference;
    roles['@'] = kEscapeStart;
    return roles;
}();

unsigned char RolesOf(std::string_view item) {
    unsigned char roles = 0;
    for (char c : item) roles |= kByteRoles[static_cast<unsigned char>(c)];
    return roles;
}

/// JoinLineItems into `out`, also giving the roles of the items' bytes. Items
/// holding a double quote are quoted too: a macro item such as x"y left bare
/// would pair its quote with the quotes of a later item when the line is split
/// again, swallowing the comma between them.
void JoinItems(const std::vector<std::string>& items, std::string& out, unsigned char& allRoles) {
    size_t length = items.size();
    for (const std::string& item : items) length += item.size();
    out.clear();
    out.reserve(length);
    allRoles = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        const unsigned char roles = RolesOf(items[i]);
        allRoles |= roles;
        if (roles & kNeedsQuotes)
            out += QuotedString(items[i]);
        else
            out += items[i];
    }
}

// A macro value keeps its items apart with "#$c" and may not hold a blank
// (blanks would end an item of the comma text).
std::vector<std::string> MacroItems(std::string_view value) {
    std::string text = ReplaceTextAnsi(value, "#$c", ",");
    text = ReplaceAll(text, " ", "#$s");
    return SplitCommaText(text);
}

bool IsOutMarker(std::string_view item) { return SameTextAscii(item, "OUT:"); }

}  // namespace

std::string JoinLineItems(const std::vector<std::string>& items) {
    std::string out;
    unsigned char roles = 0;
    JoinItems(items, out, roles);
    return out;
}

bool SubstituteMacro(std::vector<std::string>& items, const ExpansionScope& scope) {
    if (items.empty())
        return false;
    const std::string value = MacroValue(items[0], scope);
    if (value.empty() || value == items[0])
        return false;
    const std::vector<std::string> macro = MacroItems(value);
    const size_t macroParameterCount = macro.empty() ? 0 : macro.size() - 1;

    std::vector<std::string> parameters;
    for (size_t i = 1; i < macro.size(); ++i)
        parameters.push_back(ExpandParameter(macro[i], scope));
    parameters.insert(parameters.end(), std::make_move_iterator(items.begin() + 1),
                      std::make_move_iterator(items.end()));

    std::vector<std::string> result{macro.empty() ? std::string() : macro[0]};
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i < macroParameterCount && IsOutMarker(parameters[i]) && i + 1 < parameters.size()) {
            result.push_back(parameters[i] + parameters[i + 1]);
            ++i;
        } else {
            result.push_back(std::move(parameters[i]));
        }
    }
    items = std::move(result);
    return true;
}

namespace {

/// The items as written and their joined text; returns the roles of the
/// items' bytes. Most lines hold no blank, quote or control byte: their items
/// are their pieces as written, and joined again they are the line itself.
unsigned char FillWrittenForms(std::string_view trimmed, const ExpansionScope& scope, LineItems& parts) {
    const unsigned char lineRoles = RolesOf(trimmed);
    const bool plainLine = !(lineRoles & (kControl | kBlank | kQuote));
    if (plainLine)
        SplitPlainText(trimmed, ',', parts.writtenItems);
    else
        SplitParameters(trimmed, ',', parts.writtenItems);
    const bool substituted = SubstituteMacro(parts.writtenItems, scope);
    if (plainLine && !substituted) {
        parts.writtenText.assign(trimmed);
        return static_cast<unsigned char>(lineRoles & ~kComma);
    }
    unsigned char roles = 0;
    JoinItems(parts.writtenItems, parts.writtenText, roles);
    return roles;
}

/// The expanded items and their unescaped text, from the written forms whose
/// bytes have the given roles.
void FillExpandedForms(unsigned char roles, const ExpansionScope& scope, LineItems& parts) {
    // Every reference, variable and run parameter holds '#' or '%': a line
    // without them expands to itself, and so does one where none occurs.
    const bool mayExpand = (roles & kReference) && !ExpandsToItself(parts.writtenText, scope);
    const std::string expanded = mayExpand ? ExpandParameter(parts.writtenText, scope) : std::string();
    // Splitting the joined items again gives them back unchanged when nothing
    // was expanded and no item needed quoting or trimming.
    const bool unchanged = !mayExpand || expanded == parts.writtenText;
    const bool plainItems = unchanged && !(roles & kNotPlain);
    parts.expandedAsWritten = plainItems;
    if (!plainItems)
        SplitParameters(mayExpand ? std::string_view(expanded) : std::string_view(parts.writtenText), ',',
                        parts.expanded);
    // Items without the start of an escape are their own text.
    parts.itemsAsExpanded = plainItems && !(roles & kEscapeStart);
    if (parts.itemsAsExpanded)
        return;
    const std::vector<std::string>& escaped = parts.ExpandedItems();
    parts.unescaped.clear();
    parts.unescaped.reserve(escaped.size());
    for (const std::string& item : escaped)
        parts.unescaped.push_back(DecodeParam(item));
}

}  // namespace

LineItems BuildLineItems(std::string_view line, const ExpansionScope& scope) {
    LineItems result;
    BuildLineItems(line, scope, result);
    return result;
}

// Every field is set by the steps below; the strings the lists already hold
// take the new items, so a line of the usual kind allocates nothing.
void BuildLineItems(std::string_view line, const ExpansionScope& scope, LineItems& parts) {
    const std::string_view trimmed = TrimLeftView(line);
    parts.ignored = trimmed.empty();
    if (parts.ignored) {
        parts.writtenItems.clear();
        parts.writtenText.clear();
        parts.expandedAsWritten = true;
        parts.itemsAsExpanded = true;
        return;
    }
    FillExpandedForms(FillWrittenForms(trimmed, scope, parts), scope, parts);
}

}  // namespace qs
