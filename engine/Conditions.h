// The conditions of If lines: the tests of files, folders, sections,
// variables, the registry, the network and processes, the question to the
// user, and the comparisons of two values. The If worker (BlockCommands.cpp)
// splits the line and decides what the outcome does; this unit only answers
// whether a condition holds, where its embedded command stands and how the
// log names the outcome.
#pragma once

#include "engine/CommandLists.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TScriptRunner;

/// The items of an If line after the optional "Not" item is removed.
/// Item 1 is unescaped; item 2 is expanded and unescaped; the others are
/// still escaped as written.
struct IfItems {
    std::vector<std::string> items;
    /// The same items as written, still escaped and unexpanded (existvar looks
    /// up item 2 by the name written, a comparison expands its values once).
    std::vector<std::string> written;

    /// An item as the log shows it: unescaped (items 1 and 2 already are).
    std::string Shown(std::size_t index) const;
};

/// What a condition answered.
struct ConditionOutcome {
    /// The condition's own result, before any "Not".
    bool result = false;
    /// The text the log names the outcome with (the text of the result).
    std::string text;
};

/// True for the ten conditions that follow the word If; the four comparisons
/// stand between two values instead.
bool IsTestCondition(IfCondition condition);

/// Where the embedded command of a test condition stands. Only a question
/// with a whole-number time-out (item 3) moves it.
std::size_t TestCommandIndex(IfCondition condition, const IfItems& line);

/// Evaluates a test condition. The caller has made sure that every item the
/// condition reads, and its command item, exist.
ConditionOutcome EvaluateTest(TScriptRunner& run, IfCondition condition, const IfItems& line);

/// A comparison operator with its "not" prefix taken off.
struct ComparisonOperator {
    /// Equal, EqualX, Smaller or Bigger; nothing for a word that is none of them.
    std::optional<IfCondition> op;
    /// The operator as the log names it: lower case, without "not".
    std::string word;
    /// The operator began with "not".
    bool negated = false;
};

ComparisonOperator ReadComparisonOperator(std::string_view text);

/// Compares item 1 with item 3 (both expanded and unescaped): as numbers
/// when both read as numbers, else by character codes, ignoring case except
/// for EqualX. The text is prefixed with the first value in brackets.
ConditionOutcome EvaluateComparison(TScriptRunner& run, IfCondition op, const IfItems& line);

/// A number as scripts write one: an optional sign, digits with an optional
/// "." fraction and an optional exponent, blanks around allowed. The
/// decimal separator is always "." whatever the user's locale; hexadecimal,
/// "inf" and "nan" are no numbers.
std::optional<double> ReadComparisonNumber(std::string_view text);

}  // namespace qs
