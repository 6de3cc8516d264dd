#include "engine/BlockCommands.h"

#include "engine/CommandTable.h"
#include "engine/Conditions.h"
#include "engine/LineExpansion.h"
#include "engine/NestingDepth.h"
#include "engine/ScriptRunner.h"
#include "platform/CommaText.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"

#include <algorithm>

namespace qs {

namespace {

constexpr std::string_view kNot = "not";

/// What the If worker made of its line.
struct ParsedIf {
    IfItems line;
    bool negated = false;
};

// The words that may follow "Not" without a comma ("If,NotExistFile,...").
bool IsNotJoinedWord(std::string_view word) {
    const std::optional<IfCondition> condition = FindIfCondition(word);
    return condition && IsTestCondition(*condition);
}

// A "Not" written together with its condition gets its own item. The split
// is only made when a condition word follows, so a value such as "Notepad"
// that is compared stays whole.
std::string SeparateNot(std::string text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return text;
    const size_t notStart = comma + 1;
    if (!StartsTextAscii(std::string_view(text).substr(notStart), kNot))
        return text;
    const size_t wordStart = notStart + kNot.size();
    const size_t wordEnd = std::min(text.find(',', wordStart), text.size());
    if (IsNotJoinedWord(std::string_view(text).substr(wordStart, wordEnd - wordStart)))
        text.insert(wordStart, ",");
    return text;
}

// The line as written (after a macro, if any), whose items carry blanks,
// quotes and quoted commas as escapes, so the comma-text split cuts only at
// the line's own commas.
ParsedIf ParseIfLine(std::string_view writtenText) {
    ParsedIf parsed;
    std::vector<std::string>& L = parsed.line.items;
    L = SplitCommaText(SeparateNot(std::string(writtenText)));
    if (L.size() > 1 && SameTextAnsi(L[1], kNot)) {
        L.erase(L.begin() + 1);
        parsed.negated = true;
    }
    return parsed;
}

void ExpandConditionItems(TScriptRunner& run, IfItems& line) {
    std::vector<std::string>& L = line.items;
    line.written = L;
    if (L.size() > 1)
        L[1] = DecodeParam(L[1]);
    if (L.size() > 2)
        L[2] = DecodeParam(ExpandParameter(L[2], run.Vars));
}

// Past the cap a line neither opens a block that runs nor runs its embedded
// command; the build goes on as after any line that failed. The line is not
// quoted last, so the log's page does not take this row for one that opens a
// block.
void LogTooDeep(TScriptRunner& run, std::string_view what, std::string_view line, std::string_view outcome) {
    run.Log(std::string(what) + " - Blocks, calls and embedded commands nested more than " +
                std::to_string(kMaxNesting) + " levels deep: [" + std::string(line) + "] " + std::string(outcome),
            LogKind::Error);
}

void LogSyntaxError(TScriptRunner& run, std::string_view line) {
    run.Log("IF - " + run.LangLog("!#2146") + " [" + std::string(line) + "]", LogKind::Error);
}

// The embedded command keeps its items as written, escapes and all, so an
// item that held a blank or a quoted comma stays one item.
std::string EmbeddedCommandText(const IfItems& line, std::size_t commandIndex) {
    std::vector<std::string> items{line.Shown(commandIndex)};
    items.insert(items.end(), line.items.begin() + static_cast<std::ptrdiff_t>(commandIndex) + 1, line.items.end());
    return JoinLineItems(items);
}

/// The part of the If line that follows the evaluation: the block it may
/// open, its log line and its embedded command.
struct IfOutcome {
    bool effective = false;
    bool recognized = true;
    std::size_t commandIndex = 0;
    std::string text;
};

void ApplyIfOutcome(TScriptRunner& run, std::string_view line, const IfItems& items, const IfOutcome& outcome) {
    BlockState& block = run.State().Block;
    block.lastIfFalse = !outcome.effective;
    const bool opensBlock =
        IsBeginLine(outcome.effective ? items.Shown(outcome.commandIndex) : items.Shown(items.items.size() - 1));
    block.lineOpensBlock = opensBlock;
    if (opensBlock && !run.OpenBlock())
        LogTooDeep(run, "IF", line, "opens a block whose lines are skipped");
    if (outcome.recognized) {
        const bool runs = outcome.effective && block.blockExecutes;
        run.Log("IF - " + outcome.text + " [" + items.Shown(outcome.commandIndex - 1) + "] " + run.LangLog("!#2150") +
                    " [" + std::string(line) + "]",
                runs ? LogKind::Success : LogKind::Ignored);
        if (runs && !opensBlock)
            RunEmbeddedCommand(run, EmbeddedCommandText(items, outcome.commandIndex));
    }
    if (opensBlock)
        block.blockExecutes = block.blockExecutes && outcome.effective;
}

// An If without an item for its embedded command (or Begin) is as malformed
// as one with too few items, whatever its condition gives.
bool HasCommandItem(TScriptRunner& run, std::string_view line, const IfItems& items, std::size_t commandIndex) {
    if (commandIndex < items.items.size())
        return true;
    LogSyntaxError(run, line);
    return false;
}

void CmdIf(CommandCall& call) {
    TScriptRunner& run = call.run;
    run.State().Block.lineOpensBlock = false;
    ParsedIf parsed = ParseIfLine(call.parts.writtenText);
    IfItems& items = parsed.line;
    ExpandConditionItems(run, items);
    const std::vector<std::string>& L = items.items;
    if (L.size() < 2 || (L.size() < 4 && !SameTextAnsi(L[1], "online"))) {
        LogSyntaxError(run, call.line);
        return;
    }

    IfOutcome outcome;
    const std::optional<IfCondition> condition = FindIfCondition(L[1]);
    if (condition && IsTestCondition(*condition)) {
        outcome.commandIndex = TestCommandIndex(*condition, items);
        if (!HasCommandItem(run, call.line, items, outcome.commandIndex))
            return;
        const ConditionOutcome result = EvaluateTest(run, *condition, items);
        outcome.effective = result.result != parsed.negated;
        outcome.text = result.text;
    } else {
        const ComparisonOperator op = ReadComparisonOperator(L[2]);
        if (!op.op) {
            // An unknown comparison is an error and never runs anything, "not" or no "not".
            run.Log("IF - " + run.LangLog("!#2167") + " [" + op.word + "]. " + run.LangLog("!#2150") + " [" +
                        std::string(call.line) + "]",
                    LogKind::Error);
            outcome.recognized = false;
        } else {
            outcome.commandIndex = 4;
            if (!HasCommandItem(run, call.line, items, outcome.commandIndex))
                return;
            const ConditionOutcome result = EvaluateComparison(run, *op.op, items);
            outcome.effective = result.result != (parsed.negated != op.negated);
            outcome.text = result.text;
        }
    }
    ApplyIfOutcome(run, call.line, items, outcome);
}

// An Else that a macro gave reads its command from the line the macro
// became (its items as written, escapes and all, as an If's embedded command
// does); a plain Else line keeps its own text unchanged.
std::string_view ElseLine(const CommandCall& call) {
    if (SameTextAnsi(Trim(call.line.substr(0, call.line.find(','))), "else"))
        return call.line;
    return call.parts.writtenText;
}

// What follows the command word, as written: its quotes, commas and blanks
// reach the embedded command unchanged.
std::string ElseCommandText(std::string_view line) {
    const size_t comma = line.find(',');
    return comma == std::string_view::npos ? std::string() : Trim(line.substr(comma + 1));
}

void CmdElse(CommandCall& call) {
    TScriptRunner& run = call.run;
    BlockState& block = run.State().Block;
    const bool opensBlock = block.lineOpensBlock;
    if (opensBlock && !run.OpenBlock())
        LogTooDeep(run, "ELSE", call.line, "opens a block whose lines are skipped");
    const std::string rest = ElseCommandText(ElseLine(call));
    if (block.lastIfFalse && block.blockExecutes) {
        run.Log("ELSE - " + run.LangLog("!#2148") + " [" + rest + "]", LogKind::Success);
        if (!opensBlock)
            RunEmbeddedCommand(run, rest);
    } else {
        run.Log("ELSE - [" + rest + "]", LogKind::Ignored);
        if (opensBlock)
            block.blockExecutes = false;
    }
    block.lastIfFalse = false;
}

void CmdEnd(CommandCall& call) {
    TScriptRunner& run = call.run;
    const int kind = run.State().Block.blockExecutes ? LogKind::Success : LogKind::Ignored;
    run.Log("[" + Trim(call.line) + "]", kind);
    run.PopBlockContext();
}

}  // namespace

bool IsBeginLine(std::string_view item) {
    return SameTextAnsi(item, "begin");
}

void RunEmbeddedCommand(TScriptRunner& run, std::string_view text) {
    NestingLevel level(run.State().Nesting);
    if (!level.Entered()) {
        LogTooDeep(run, "Embedded command", text, "not run");
        return;
    }
    run.ExecuteLine(text);
    ++run.State().Block.ifCounter;
}

void RegisterBlockCommands(CommandTable& table) {
    table.Add(Cmd::If, CmdIf);
    table.Add(Cmd::Else, CmdElse);
    table.Add(Cmd::End, CmdEnd);
}

}  // namespace qs
