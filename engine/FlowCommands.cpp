#include "engine/FlowCommands.h"

#include "engine/CommandTable.h"
#include "engine/LineExpansion.h"
#include "engine/NestingDepth.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "engine/VariableCommands.h"
#include "platform/CommaText.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/ParamEscapes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs {

namespace {

constexpr std::string_view kDefaultExecSection = "Process";
constexpr std::string_view kOutPrefix = "OUT:";
constexpr std::size_t kRunParametersFrom = 3;
constexpr std::size_t kLoopParametersFrom = 5;
constexpr std::size_t kMinRunParameters = 9;

TLogger& FlowLog() {
    static TLogger logger(GetRootLogger(), "Flow");
    return logger;
}

const std::string& Item(const std::vector<std::string>& items, std::size_t index) {
    static const std::string empty;
    return index < items.size() ? items[index] : empty;
}

std::vector<std::string> ItemsFrom(const std::vector<std::string>& items, std::size_t first) {
    if (first >= items.size())
        return {};
    return {items.begin() + static_cast<std::ptrdiff_t>(first), items.end()};
}

// A call this deep is a script calling itself without end; going on would
// only repeat the refusal at every level, so the build stops.
void RefuseNestedCall(TScriptRunner& run, std::string_view verb, std::string_view section, std::string_view file) {
    run.Log(std::string(verb) + " - Calls nested more than " + std::to_string(kMaxNestedCalls) +
                " levels deep; the build stops: [" + std::string(section) + "] " + run.LangLog("!#2029") + " [" +
                std::string(file) + "]",
            LogKind::Error);
    run.State().StopRequested = true;
}

void LogCallEnd(TScriptRunner& run, std::string_view verb, std::string_view section, std::string_view file,
                bool ran) {
    run.Log(std::string(verb) + " - " + run.LangLog(ran ? "!#2130" : "!#2131") + " [" + std::string(section) + "] " +
                run.LangLog("!#2029") + " [" + std::string(file) + "]",
            ran ? LogKind::CallDone : LogKind::Error);
}

bool ShouldEndCalls(const ProgramState& state) {
    return (state.StopRequested || state.ExitScriptRequested) && state.LoadedHiveCount == 0;
}

/// One level of Run parameters for the call's lifetime; Pop() ends it early.
class ParameterLevel {
public:
    explicit ParameterLevel(RunVariables& vars) : vars_(vars) {
        vars_.PushScriptParams();
        depth_ = vars_.ScriptParamsDepth();
    }
    ~ParameterLevel() { Pop(); }
    ParameterLevel(const ParameterLevel&) = delete;
    ParameterLevel& operator=(const ParameterLevel&) = delete;
    /// Pops only the level this call pushed, once.
    void Pop() {
        if (depth_ != 0 && vars_.ScriptParamsDepth() == depth_)
            vars_.PopScriptParams();
        depth_ = 0;
    }

private:
    RunVariables& vars_;
    std::size_t depth_ = 0;
};

/// The caller's block state saved for the call's lifetime; Pop() restores it early.
class BlockLevel {
public:
    explicit BlockLevel(TScriptRunner& run) : run_(run) {
        run_.PushBlockContext();
        depth_ = run_.BlockDepth();
    }
    ~BlockLevel() { Pop(); }
    BlockLevel(const BlockLevel&) = delete;
    BlockLevel& operator=(const BlockLevel&) = delete;
    /// Back to the state saved by this call, once. A block the called lines
    /// opened and never closed is dropped with it, so the caller's block
    /// stack is as it was before the call.
    void Pop() {
        while (depth_ != 0 && run_.BlockDepth() >= depth_)
            run_.PopBlockContext();
        depth_ = 0;
    }

private:
    TScriptRunner& run_;
    std::size_t depth_ = 0;
};

// ---- Run ----------------------------------------------------------------------

struct OutParameter {
    std::size_t number;
    std::string variable;
};

/// Notes the parameters written "OUT:variable" and passes each as the
/// current value of its variable (the "OUT:" dropped from the expanded item).
std::vector<OutParameter> TakeOutParameters(const LineItems& parts, std::vector<std::string>& passed) {
    std::vector<OutParameter> outs;
    if (JoinLineItems(parts.ExpandedItems()).find(std::string(",") + std::string(kOutPrefix)) == std::string::npos)
        return outs;
    for (std::size_t i = kRunParametersFrom; i < parts.writtenItems.size(); ++i) {
        const std::string& written = parts.writtenItems[i];
        if (written.starts_with(kOutPrefix))
            outs.push_back({i - kRunParametersFrom + 1, written.substr(kOutPrefix.size())});
    }
    for (std::string& item : passed)
        if (item.starts_with(kOutPrefix))
            item.erase(0, kOutPrefix.size());
    return outs;
}

void CmdRun(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& file = Item(call.U, 1);
    const std::string& section = Item(call.U, 2);
    NestingLevel nested(run.State().Nesting);
    if (!nested.Entered())
        return RefuseNestedCall(run, "Run", section, file);

    ParameterLevel parameters(run.Vars);
    std::vector<std::string> passed = ItemsFrom(call.parts.ExpandedItems(), kRunParametersFrom);
    const std::vector<OutParameter> outs = TakeOutParameters(call.parts, passed);
    SetRunParams(run, JoinCommaText(passed), 0);
    BlockLevel block(run);
    const bool ran = run.RunLite(file, section);
    LogCallEnd(run, "Run", section, file, ran);

    std::vector<std::string> results;
    for (const OutParameter& out : outs)
        results.push_back(run.Vars.ScriptParams().GetVar("#" + std::to_string(out.number)));
    block.Pop();
    parameters.Pop();
    // Only now: an OUT: variable that is itself a Run parameter ("OUT:#1")
    // belongs to the caller's parameters, not to the ones just dropped.
    for (std::size_t i = 0; i < outs.size(); ++i)
        SetVariable(run, outs[i].variable, results[i], {});
}

// ---- Loop ---------------------------------------------------------------------

/// The counter values of a Loop: whole numbers or lower-case letters.
struct LoopRange {
    bool letters = false;
    std::int64_t first = 0;
    std::int64_t last = -1;

    std::string Text(std::int64_t value) const {
        return letters ? std::string(1, static_cast<char>(value)) : std::to_string(value);
    }
};

LoopRange ReadLoopRange(TScriptRunner& run, std::string_view startItem, std::string_view endItem) {
    const std::string start = AnsiLowerCase(ExpandParameter(startItem, run.Vars));
    const std::string end = ExpandParameter(endItem, run.Vars);
    LoopRange range;
    std::int32_t number = 0;
    if (TryStrToInt(start, number)) {
        range.first = number;
        range.last = StrToIntChecked(end);
        return range;
    }
    const std::string lastText = AnsiLowerCase(end);
    range.letters = true;
    if (start.empty() || lastText.empty())
        return range;  // nothing to count from or to
    range.first = static_cast<unsigned char>(start[0]);
    range.last = static_cast<unsigned char>(lastText[0]);
    return range;
}

void RunLoopPasses(TScriptRunner& run, const LoopRange& range, std::string_view file, std::string_view section) {
    ProgramState& state = run.State();
    for (std::int64_t value = range.first; value <= range.last; ++value) {
        run.Vars.SetResult("#c", range.Text(value));
        run.RunLite(file, section);
        if (state.LoopBreak) {
            state.LoopBreak = false;
            break;
        }
        // A pass over a missing or empty section runs no line, so no line
        // pumps the messages that carry Stop, Ctrl+C or SIGTERM: the pass does.
        run.Ui().PumpMessages();
        // Further passes would run no line and only log their headers.
        if (ShouldEndCalls(state))
            break;
    }
}

/// The loop-running flag, set for a Loop's passes and cleared however they end.
class LoopRunningFlag {
public:
    explicit LoopRunningFlag(ProgramState& state) : state_(state) { state_.LoopRunning = true; }
    ~LoopRunningFlag() { state_.LoopRunning = false; }
    LoopRunningFlag(const LoopRunningFlag&) = delete;
    LoopRunningFlag& operator=(const LoopRunningFlag&) = delete;

private:
    ProgramState& state_;
};

void CmdLoop(CommandCall& call) {
    TScriptRunner& run = call.run;
    ProgramState& state = run.State();
    if (SameTextAscii(Item(call.U, 1), "Break")) {
        state.LoopBreak = true;
        return;
    }
    const std::string& file = Item(call.U, 1);
    const std::string& section = Item(call.U, 2);
    NestingLevel nested(run.State().Nesting);
    if (!nested.Entered())
        return RefuseNestedCall(run, "Loop", section, file);

    state.LoopBreak = false;
    run.Log("Loop [" + section + "]   " + run.LangLog("!#2041") + " [" + file + "]", LogKind::Section);
    const LoopRange range = ReadLoopRange(run, Item(call.U, 3), Item(call.U, 4));
    {
        LoopRunningFlag running(state);
        ParameterLevel parameters(run.Vars);
        SetRunParams(run, JoinCommaText(ItemsFrom(call.parts.ExpandedItems(), kLoopParametersFrom)), 0);
        RunLoopPasses(run, range, file, section);
    }
    run.Log("Loop - " + run.LangLog("!#2130") + " [" + section + "] " + run.LangLog("!#2029") + " [" + file + "]",
            LogKind::CallDone);
}

// ---- Exec ---------------------------------------------------------------------

/// What the called script's run would change for its caller, put back when
/// the call ends however it ends.
class CallerState {
public:
    explicit CallerState(ProgramState& state)
        : state_(state),
          onScriptExit_(state.OnScriptExit),
          scriptStatus_(state.ScriptStatus),
          interfaceSection_(state.InterfaceSection),
          exitScript_(state.ExitScriptRequested),
          singleRun_(state.SingleRunMode) {}
    ~CallerState() {
        state_.OnScriptExit = std::move(onScriptExit_);
        if (!calledFailed_)
            state_.ScriptStatus = std::move(scriptStatus_);
        state_.InterfaceSection = std::move(interfaceSection_);
        state_.ExitScriptRequested = exitScript_;
        state_.SingleRunMode = singleRun_;
    }
    CallerState(const CallerState&) = delete;
    CallerState& operator=(const CallerState&) = delete;

    /// An error, exception or stop that ended the called script becomes the
    /// caller's status, so the caller's script-exit command sees it. An Exit
    /// ("COMMAND" without a stop) ends only the called script: that is a
    /// normal end for the caller.
    void NoteCalledEnd(const std::string& status) {
        const bool endedNormally =
            status == kStatusDone || (status == kStatusCommand && !state_.StopRequested);
        calledFailed_ = !endedNormally;
        if (calledFailed_)
            state_.ScriptStatus = status;
    }

private:
    ProgramState& state_;
    std::string onScriptExit_;
    std::string scriptStatus_;
    std::string interfaceSection_;
    bool exitScript_;
    bool singleRun_;
    bool calledFailed_ = false;
};

RunSettings SettingsOf(const TScriptRunner& run) {
    RunSettings settings;
    settings.targetDir = run.TargetDir;
    settings.sourceDir = run.SourceDir;
    settings.projectTitle = run.ProjectTitle;
    settings.projectFileOrFolder = run.ProjectFile;
    settings.isoFile = run.IsoFile;
    return settings;
}

/// The caller's "%API%" file and "%APIVAR%" section, when both are defined,
/// become build variables of the called script.
void AddApiVariables(TScriptRunner& caller, TScriptRunner& called) {
    const std::string api = ExpandParameter("%API%", caller.Vars);
    const std::string apiVar = ExpandParameter("%APIVAR%", caller.Vars);
    if (api == "%API%" || apiVar == "%APIVAR%")
        return;
    AddVariables(called, DecodeParam(api), DecodeParam(apiVar), kFlagGlobal);
}

bool RunCalledScript(TScriptRunner& run, std::string_view file, std::string_view section,
                     std::string_view parameters) {
    auto called = std::make_unique<TScriptRunner>(run.Services(), run.LogList(), SettingsOf(run));
    called->Commands = run.Commands;
    called->Clock = run.Clock;
    called->Pause = run.Pause;
    SetRunParams(*called, parameters, 0);
    run.LogRunHeader("Exec", section, called->Vars.ScriptParams(), file);
    AddApiVariables(run, *called);
    CallerState caller(run.State());
    run.State().SingleRunMode = true;
    const bool ran = called->RunSection(file, section);
    caller.NoteCalledEnd(called->EndedStatus);
    // The tree is read again after the build, whichever script asked for it.
    run.RescanAfterBuild = run.RescanAfterBuild || called->RescanAfterBuild;
    return ran;
}

void CmdExec(CommandCall& call) {
    const std::string& file = Item(call.U, 1);
    const std::string section = call.U.size() > 2 ? call.U[2] : std::string(kDefaultExecSection);
    Exec(call.run, file, section, JoinCommaText(ItemsFrom(call.parts.ExpandedItems(), kRunParametersFrom)));
}

// ---- Exit, Halt -----------------------------------------------------------------

void CmdExit(CommandCall& call) { CmdExitHalt(call.run, Item(call.U, 1), ExitScope::Script); }
void CmdHalt(CommandCall& call) { CmdExitHalt(call.run, Item(call.U, 1), ExitScope::Process); }

}  // namespace

void SetRunParams(TScriptRunner& run, std::string_view commaText, std::size_t first) {
    const std::string text =
        run.State().SplitRunParameters ? ReplaceTextAnsi(commaText, "#$c", ",") : std::string(commaText);
    const std::vector<std::string> fields = SplitCommaText(text);
    const std::size_t given = fields.size() > first ? fields.size() - first : 0;
    const std::size_t count = std::max(kMinRunParameters, given);
    TVariablesManager& params = run.Vars.ScriptParams();
    for (std::size_t k = 1; k <= count; ++k) {
        const std::string value = ExpandParameter(Item(fields, first + k - 1), run.Vars);
        params.SetVar("#" + std::to_string(k), ReplaceAll(value, " ", "#$s"));
    }
}

bool Exec(TScriptRunner& run, std::string_view file, std::string_view section, std::string_view parameters) {
    NestingLevel nested(run.State().Nesting);
    if (!nested.Entered()) {
        RefuseNestedCall(run, "Exec", section, file);
        return false;
    }
    BlockLevel block(run);
    FlowLog().Info("Calling " + std::string(file) + " [" + std::string(section) +
                   "] with params=" + std::string(parameters));
    const bool ran = RunCalledScript(run, file, section, parameters);
    LogCallEnd(run, "Exec", section, file, ran);
    return ran;
}

void CmdExitHalt(TScriptRunner& run, std::string_view text, ExitScope scope) {
    ProgramState& state = run.State();
    run.Log(text, LogKind::Warning);
    if (scope == ExitScope::Script) {
        state.ExitScriptRequested = true;
    } else {
        state.StopRequested = true;
        state.BuildStatus = kStatusCommand;
    }
    state.ScriptStatus = kStatusCommand;
}

void RegisterFlowCommands(CommandTable& table) {
    table.Add(Cmd::Run, CmdRun);
    table.Add(Cmd::Loop, CmdLoop);
    table.Add(Cmd::Exec, CmdExec);
    table.Add(Cmd::Exit, CmdExit);
    table.Add(Cmd::Halt, CmdHalt);
}

}  // namespace qs
