#include "engine/LineExpansion.h"

#include "engine/FoldedByte.h"
#include "engine/VariablesManager.h"
#include "platform/Text.h"

#include <bitset>

namespace qs {

namespace {

constexpr std::string_view kLanguageMarker = "$#";
constexpr size_t kLanguageReferenceSize = 6;  // "$#" and four characters

bool IsNumberReference(std::string_view afterMarker) {
    // A reference cut short by the end of the text counts as a number, so it
    // is looked up (and vanishes, as no text has such an id).
    return afterMarker.empty() || static_cast<unsigned char>(afterMarker.front()) <= '9';
}

std::bitset<256> FoldedBytes(std::string_view text) {
    std::bitset<256> bytes;
    for (char c : text) bytes.set(FoldedUpper(c));
    return bytes;
}

/// False when a byte of the name is nowhere in the text, so the name cannot occur.
bool MayOccur(std::string_view name, const std::bitset<256>& textBytes) {
    for (char c : name)
        if (!textBytes.test(FoldedUpper(c)))
            return false;
    return true;
}

// Each store is one pass in row order: a value that names a later row is
// expanded again by that row, one that names an earlier row stays. Every
// line passes every row: the bytes of the line rule most rows out before
// the line is searched for them.
std::string ExpandRows(std::string text, const VariableRows& rows, char marker) {
    std::bitset<256> textBytes = FoldedBytes(text);
    bool hasMarker = text.find(marker) != std::string::npos;
    for (const auto& [name, value] : rows) {
        if (MayOccur(name, textBytes) && FindTextAnsi(text, name) != std::string::npos) {
            text = ReplaceTextAnsi(text, name, value);
            textBytes = FoldedBytes(text);
            hasMarker = text.find(marker) != std::string::npos;
        }
        if (!hasMarker)
            break;
    }
    return text;
}

/// One of the scope's row lists. The rows are asked for only where no store
/// stands behind them: a store lists its rows by position only after closing
/// the gaps its deletions left, which a line has no need to wait for.
using RowsOf = const VariableRows& (ExpansionScope::*)() const;

// An indexed store gives the same result as the row-by-row pass (one pass in
// row order, see TVariablesManager::Expand) at a cost that follows the text.
void ExpandStore(std::string& text, const ExpansionScope& scope, RowsOf rows, const TVariablesManager* store,
                 char marker) {
    if (store)
        store->ExpandInPlace(text, std::string_view(&marker, 1));
    else
        text = ExpandRows(std::move(text), (scope.*rows)(), marker);
}

}  // namespace

// One left-to-right scan over the text as written. Inserted language texts are
// never scanned again: language files are edited by users, and a text that
// refers to itself (or a cycle of texts) must neither hang the build nor grow
// without bound. A reference that is no number is kept exactly as written and
// only its "$#" is stepped over, so a reference starting inside it is still
// found and real "#$" escapes of the line are never touched.
std::string ExpandLanguageReferences(std::string_view text, const ExpansionScope& scope) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(kLanguageMarker, pos)) != std::string_view::npos;) {
        out.append(text.substr(pos, hit - pos));
        std::string_view reference = text.substr(hit, kLanguageReferenceSize);
        std::string_view number = reference.substr(kLanguageMarker.size());
        if (IsNumberReference(number)) {
            out += scope.LangLog("!#" + std::string(number));
            pos = hit + reference.size();
        } else {
            out.append(kLanguageMarker);
            pos = hit + kLanguageMarker.size();
        }
    }
    out.append(text.substr(pos));
    return out;
}

namespace {

// Searched for its first byte, which is rare in lines.
bool HasLanguageMarker(std::string_view text) {
    for (size_t hit = text.find(kLanguageMarker[0]); hit != std::string_view::npos;
         hit = text.find(kLanguageMarker[0], hit + 1))
        if (text.substr(hit).starts_with(kLanguageMarker))
            return true;
    return false;
}

bool AnyNameOccurs(std::string_view text, const ExpansionScope& scope, RowsOf rows, const TVariablesManager* store) {
    if (store)
        return store->AnyNameOccurs(text);
    for (const auto& row : (scope.*rows)())
        if (FindTextAnsi(text, row.first) != std::string_view::npos)
            return true;
    return false;
}

}  // namespace

// Each step of ExpandParameter changes the text only where a reference or a
// name of its store occurs; with none in the text, no step finds any later.
bool ExpandsToItself(std::string_view text, const ExpansionScope& scope) {
    if (HasLanguageMarker(text))
        return false;
    if (text.find('#') != std::string_view::npos &&
        AnyNameOccurs(text, scope, &ExpansionScope::RunParameters, scope.RunParameterStore()))
        return false;
    if (text.find('%') == std::string_view::npos)
        return true;
    return !AnyNameOccurs(text, scope, &ExpansionScope::ScriptVariables, scope.ScriptVariableStore()) &&
           !AnyNameOccurs(text, scope, &ExpansionScope::InterfaceValues, scope.InterfaceValueStore());
}

std::string ExpandParameter(std::string_view text, const ExpansionScope& scope) {
    std::string result(text);
    if (result.find(kLanguageMarker) != std::string::npos)
        result = ExpandLanguageReferences(result, scope);
    if (result.find('#') != std::string::npos)
        ExpandStore(result, scope, &ExpansionScope::RunParameters, scope.RunParameterStore(), '#');
    if (result.find('%') != std::string::npos)
        ExpandStore(result, scope, &ExpansionScope::ScriptVariables, scope.ScriptVariableStore(), '%');
    if (result.find('%') != std::string::npos)
        ExpandStore(result, scope, &ExpansionScope::InterfaceValues, scope.InterfaceValueStore(), '%');
    return result;
}

std::string MacroValue(std::string_view word, const ExpansionScope& scope) {
    if (word.empty())
        return {};
    if (std::string value = scope.GlobalMacro(word); !value.empty())
        return value;
    return scope.ScriptMacro(word);
}

std::string LookupMacro(std::string_view word, const ExpansionScope& scope) {
    std::string value = MacroValue(word, scope);
    return value.empty() ? std::string(word) : value;
}

}  // namespace qs
