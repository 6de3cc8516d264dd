/*
 * Answers the conditions of If lines. Test conditions go through Test to a file, folder, section,
 * variable, registry, network, process or user-question check, while comparisons expand two values
 * and order them as numbers or as text. Each evaluation pairs its result with a log text: TextsOf
 * picks a true/false key pair by condition, and LangLog resolves the key for that result.
 * HasTimeOut is shared by AskQuestion and TestCommandIndex, so a whole number in item 3 both times
 * the question and moves its embedded command from item 3 to item 5. Negation is left to the
 * caller; ReadComparisonOperator only records it.
 */
#include "engine/Conditions.h"

#include "engine/HostQueries.h"
#include "engine/LineExpansion.h"
#include "engine/ProgramUtilities.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <charconv>

namespace qs {

namespace {

struct OutcomeTexts {
    const char* whenTrue;
    const char* whenFalse;
};

// Several conditions share a key pair: the section, variable and registry-section tests share one,
// and so do Equal and EqualX. Question and Online share only the key of their true outcome.
OutcomeTexts TextsOf(IfCondition condition) {
    switch (condition) {
    case IfCondition::Question: return {"!#2148", "!#2158"};
    case IfCondition::ExistFile: return {"!#2147", "!#2149"};
    case IfCondition::ExistDir: return {"!#2153", "!#2154"};
    case IfCondition::ExistSection:
    case IfCondition::ExistVar:
    case IfCondition::ExistRegSection: return {"!#2155", "!#2156"};
    case IfCondition::ExistRegKey: return {"!#2336", "!#2337"};
    case IfCondition::Online: return {"!#2148", "!#2150"};
    case IfCondition::Ping: return {"!#2338", "!#2339"};
    case IfCondition::Runs: return {"!#2340", "!#2341"};
    case IfCondition::Equal:
    case IfCondition::EqualX: return {"!#2159", "!#2160"};
    case IfCondition::Smaller: return {"!#2162", "!#2163"};
    case IfCondition::Bigger: return {"!#2165", "!#2166"};
    }
    // An enumerator not handled above falls through to two empty keys.
    return {"", ""};
}

std::string OutcomeText(const TScriptRunner& run, IfCondition condition, bool result) {
    const OutcomeTexts texts = TextsOf(condition);
    return run.LangLog(result ? texts.whenTrue : texts.whenFalse);
}

/// An item that the condition reads expanded: variables replaced, escapes undone.
std::string Expanded(TScriptRunner& run, std::string_view item) {
    return DecodeParam(ExpandParameter(item, run.Vars));
}

// A time-out needs a fourth item (index 3) that TryStrToInt reads as a 32-bit whole number. For
// example, "10" gives 10 seconds. A missing item or "ten" gives false and leaves *seconds
// untouched.
bool HasTimeOut(const IfItems& line, int* seconds = nullptr) {
    std::int32_t value = 0;
    if (line.items.size() <= 3 || !TryStrToInt(line.items[3], value))
        return false;
    if (seconds)
        *seconds = value;
    return true;
}

// Without a time-out, only normal mode shows a dialog and any other mode answers No. With a
// time-out, item 4 must exist: it is decoded and matched against "True" by SameTextAscii to give
// the default answer, which other modes return without any dialog.
bool AskQuestion(TScriptRunner& run, const IfItems& line) {
    const bool normalMode = run.State().Mode == AppMode::Normal;
    const std::string& question = line.items[2];
    int seconds = 0;
    if (!HasTimeOut(line, &seconds))
        return normalMode && run.Ui().AskYesNo(question);
    const bool defaultAnswer = SameTextAscii(DecodeParam(line.items[4]), "True");
    if (!normalMode)
        return defaultAnswer;
    return run.Ui().TimedMessageDialog(DialogType::Confirmation, true, question, seconds, defaultAnswer);
}

// A file test never takes masks: "a*.txt" asks for a file of that very name.
bool FileTest(TScriptRunner& run, const std::string& path) {
    // An http address counts only when the network option is on and the host reports it reachable.
    // Any other path needs a ready drive and an existing file.
    if (StartsTextAscii(path, "http://"))
        return run.Opts().NetworkEnabled && run.Services().host.AddressReachable(path);
    return IsDriveReady(path) && FileExists(path);
}

// Items 3 and 4 are expanded here only for the conditions that read them. ExistVar looks up the
// written item 2 because items[2] is already expanded. Comparisons reach the default and give
// false; they are answered by EvaluateComparison instead.
bool Test(TScriptRunner& run, IfCondition condition, const IfItems& line) {
    const std::vector<std::string>& L = line.items;
    HostQueries& host = run.Services().host;
    switch (condition) {
    case IfCondition::Question: return AskQuestion(run, line);
    case IfCondition::ExistFile: return FileTest(run, L[2]);
    case IfCondition::ExistDir: return IsDriveReady(L[2]) && DirectoryExists(L[2]);
    case IfCondition::ExistSection: return SectionExists(L[2], Expanded(run, L[3]));
    case IfCondition::ExistVar: return run.Vars.ScriptVars.Exists(line.written[2]);
    case IfCondition::ExistRegSection: return host.RegistryKeyExists(L[2], Expanded(run, L[3]));
    case IfCondition::ExistRegKey: return host.RegistryValueExists(L[2], Expanded(run, L[3]), Expanded(run, L[4]));
    case IfCondition::Online: return host.CheckOnline();
    case IfCondition::Ping: return host.AddressReachable(L[2]);
    case IfCondition::Runs: return host.IsProcessRunning(L[2]);
    default: return false;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns the first index at or after p that holds no digit, or s.size() when digits run to the
// end.
size_t SkipDigits(std::string_view s, size_t p) {
    while (p < s.size() && IsDigit(s[p]))
        ++p;
    return p;
}

// Whole text is sign, mantissa with at least one digit, optional exponent.
bool IsPlainNumber(std::string_view s) {
    size_t p = 0;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        ++p;
    const size_t intStart = p;
    p = SkipDigits(s, p);
    size_t digits = p - intStart;
    if (p < s.size() && s[p] == '.') {
        const size_t fracStart = ++p;
        p = SkipDigits(s, p);
        digits += p - fracStart;
    }
    if (digits == 0)
        return false;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-'))
            ++p;
        const size_t expStart = p;
        p = SkipDigits(s, p);
        if (p == expStart)
            return false;
    }
    return p == s.size();
}

template <typename T>
int Order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Equal, EqualX and any other operator hold only for order 0.
bool Holds(IfCondition op, int order) {
    switch (op) {
    case IfCondition::Smaller: return order < 0;
    case IfCondition::Bigger: return order > 0;
    default: return order == 0;
    }
}

}  // namespace

// An index past the end gives an empty string. Indexes up to 2 are returned as stored, and later
// items are decoded first.
std::string IfItems::Shown(std::size_t index) const {
    if (index >= items.size())
        return {};
    return index <= 2 ? items[index] : DecodeParam(items[index]);
}

bool IsTestCondition(IfCondition condition) {
    switch (condition) {
    case IfCondition::Equal:
    case IfCondition::EqualX:
    case IfCondition::Smaller:
    case IfCondition::Bigger: return false;
    default: return true;
    }
}

// Online reads no operand, so its command is item 2. A timed question keeps its seconds in item 3
// and its default answer in item 4, so its command moves to item 5.
std::size_t TestCommandIndex(IfCondition condition, const IfItems& line) {
    switch (condition) {
    case IfCondition::Online: return 2;
    case IfCondition::Question: return HasTimeOut(line) ? 5 : 3;
    case IfCondition::ExistSection:
    case IfCondition::ExistRegSection: return 4;
    case IfCondition::ExistRegKey: return 5;
    default: return 3;
    }
}

ConditionOutcome EvaluateTest(TScriptRunner& run, IfCondition condition, const IfItems& line) {
    ConditionOutcome outcome;
    outcome.result = Test(run, condition, line);
    outcome.text = OutcomeText(run, condition, outcome.result);
    return outcome;
}

// The text is lowercased before "not" is stripped, so "NotEqual" gives word "equal" with negated
// set. The op is set only when FindIfCondition maps the word to a comparison; a test word such as
// a file test leaves op empty.
ComparisonOperator ReadComparisonOperator(std::string_view text) {
    ComparisonOperator result;
    result.word = AnsiLowerCase(text);
    if (result.word.starts_with("not")) {
        result.word.erase(0, 3);
        result.negated = true;
    }
    std::optional<IfCondition> op = FindIfCondition(result.word);
    if (op && !IsTestCondition(*op))
        result.op = op;
    return result;
}

// Reads the written items so that each value is expanded exactly once. When both values read as
// numbers, "10" against "9" orders as 1, so Bigger holds even though the text "10" sorts before
// "9". "1.0" Equal "1" holds for the same reason.
ConditionOutcome EvaluateComparison(TScriptRunner& run, IfCondition op, const IfItems& line) {
    const std::string value1 = Expanded(run, line.written[1]);
    const std::string value2 = Expanded(run, line.written[3]);
    int order = 0;
    const std::optional<double> number1 = ReadComparisonNumber(value1);
    const std::optional<double> number2 = ReadComparisonNumber(value2);
    if (number1 && number2)
        order = Order(*number1, *number2);
    else if (op == IfCondition::EqualX)
        order = Order(value1, value2);
    else
        order = Order(AnsiLowerCase(value1), AnsiLowerCase(value2));

    ConditionOutcome outcome;
    outcome.result = Holds(op, order);
    outcome.text = " [" + value1 + "] " + OutcomeText(run, op, outcome.result);
    return outcome;
}

// The text is trimmed and checked before parsing, so " +2.5e1 " gives 25. from_chars is then given
// the text without its "+". A value too large for a double, such as "1e999", makes from_chars
// report result_out_of_range, and the result is nullopt.
std::optional<double> ReadComparisonNumber(std::string_view text) {
    std::string s = Trim(text);
    if (!IsPlainNumber(s))
        return std::nullopt;
    // from_chars reads the C format whatever the locale, but takes no "+".
    std::string_view digits = s;
    if (!digits.empty() && digits[0] == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

}  // namespace qs
