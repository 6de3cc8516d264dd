/*
 * Holds what file-style commands share once they have run: trailing option words are cut from a
 * line and merged with the run's warning settings, a FileResult becomes one log line whose kind
 * follows its state, and the outcome is stored as %ExitCode% in both variable stores.
 */
#include "engine/FileResult.h"

#include "engine/CommandLists.h"
#include "engine/ScriptRunner.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace qs {

int WarningKind(bool noWarn) { return noWarn ? LogKind::Success : LogKind::Warning; }

TrailingFlags ParseTrailingFlags(TScriptRunner& run, std::span<const std::string> items, std::size_t& count) {
    TrailingFlags flags;
    // Commands starting with "Reg" stop at SHOW or NOREC, which then stay ordinary items.
    const bool registryCommand = !items.empty() && StartsTextAscii(items[0], "Reg");
    count = items.size();
    // Item 0 is the command word and never an option.
    while (count > 1) {
        // From the end back: for "FileCopy a b SHOW nowarn" count goes 5, 4, 3 and stops at "b",
        // leaving three items.
        const std::string& word = items[count - 1];
        if (SameTextAscii(word, kFlagNoWarn))
            flags.NoWarn = true;
        else if (SameTextAscii(word, kFlagPreserve))
            flags.Preserve = true;
        else if (!registryCommand && SameTextAscii(word, kFlagShow))
            flags.Show = true;
        else if (!registryCommand && SameTextAscii(word, kFlagNoRec))
            flags.Recurse = false;
        else
            break;
        --count;
    }
    ProgramState& state = run.State();
    // ForceWarning wins over every source of NoWarn: the line's word, the script's and the
    // project's setting.
    flags.NoWarn = (flags.NoWarn || state.NoWarning || state.ProjectNoWarning) && !run.Opts().ForceWarning;
    // Once any line suppresses warnings the mark is set; nothing here clears it.
    state.WarningsSuppressed = state.WarningsSuppressed || flags.NoWarn;
    return flags;
}

TrailingFlags ParseTrailingFlags(TScriptRunner& run, std::vector<std::string>& items) {
    std::size_t count = 0;
    const TrailingFlags flags = ParseTrailingFlags(run, std::span<const std::string>(items), count);
    items.resize(count);
    return flags;
}

void SetExitCode(TScriptRunner& run, std::string_view value) {
    run.Vars.ScriptVars.SetVar("%ExitCode%", value);
    // Both the written and the expanded store get the value, so either one sees the new code.
    run.Vars.ScriptVarsOri.SetVar("%ExitCode%", value);
}

std::string ExitCodeOf(const FileResult& result) {
    if (result.state == FileState::Failed)
        return IntToStr(result.errorCode);
    // Other states negate their number: Done gives "0", Preserved "-1", NoMatch "-4".
    return IntToStr(-static_cast<int>(result.state));
}

void LogFileResult(TScriptRunner& run, std::string_view source, std::string_view target, std::string_view command,
                   const FileResult& result, bool noWarn) {
    const std::string cmd(command);
    const std::string operands =
        " [" + std::string(source) + "] " + run.LangLog("!#2051") + " [" + std::string(target) + "]";
    switch (result.state) {
        case FileState::Done:
            run.Log(cmd + " - " + run.LangLog("!#2050") + operands, LogKind::Success);
            break;
        case FileState::Preserved:
        case FileState::Overwritten:
        case FileState::ReadOnly:
            run.Log(cmd + " - " + run.LangLog("!#2047") + operands + result.extra, WarningKind(noWarn));
            break;
        case FileState::NoMatch:
            // A no-match line has no status text of its own; extra carries it.
            run.Log(cmd + operands + result.extra, WarningKind(noWarn));
            break;
        case FileState::Failed: {
            std::string text = cmd + " - " + run.LangLog("!#2052") + operands;
            if (result.errorCode != 0)
                text += ": " + SysErrorMessage(result.errorCode);
            run.Log(text, LogKind::Error);
            break;
        }
    }
    SetExitCode(run, ExitCodeOf(result));
}

}  // namespace qs
