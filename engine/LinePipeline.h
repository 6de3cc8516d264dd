// How one raw script line becomes the items a command receives: left trim,
// split, macro substitution of the command word, expansion of the re-joined
// line, a second split, and unescaping of every item.
#pragma once

#include "engine/ExpansionScope.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct LineItems {
    /// True for a line that is empty after its leading blanks; nothing else is filled.
    bool ignored = true;
    /// The items after macro substitution, before expansion (still escaped);
    /// the syntax check counts these.
    std::vector<std::string> writtenItems;
    /// The same items joined as one line: the line as written, for commands
    /// that read their operands from it.
    std::string writtenText;
    /// The items of the expanded line, still escaped (item 0 is the command word).
    const std::vector<std::string>& ExpandedItems() const { return expandedAsWritten ? writtenItems : expanded; }
    /// The expanded items unescaped: what the command works with.
    const std::vector<std::string>& Items() const { return itemsAsExpanded ? ExpandedItems() : unescaped; }

    // Most lines expand to themselves and hold no escape: their three lists
    // are one, kept once instead of copied twice.
    bool expandedAsWritten = false;
    bool itemsAsExpanded = false;
    std::vector<std::string> expanded;   ///< when the expanded items differ from the written ones
    std::vector<std::string> unescaped;  ///< when the unescaped items differ from the expanded ones
};

/// Storage for the items of a line, lent to one line at a time: the next
/// line fills it again, so that a line of the common kind allocates nothing.
struct LineItemsStorage {
    LineItems items;
    bool lent = false;
};

/// Joins items with commas; an item holding a comma, a double quote or a
/// control character is put in double quotes (inner quotes doubled), so that
/// splitting the result gives the items back.
std::string JoinLineItems(const std::vector<std::string>& items);

/// Replaces the command word (item 0) by its macro when there is one: the
/// macro's first item becomes the command word and its other items, expanded,
/// go before the line's own parameters. A macro item "OUT:" is joined with the
/// item after it. True when the command word was a macro.
bool SubstituteMacro(std::vector<std::string>& items, const ExpansionScope& scope);

/// Sets every field of `parts` anew; the storage it holds is reused.
void BuildLineItems(std::string_view line, const ExpansionScope& scope, LineItems& parts);
LineItems BuildLineItems(std::string_view line, const ExpansionScope& scope);

}  // namespace qs
