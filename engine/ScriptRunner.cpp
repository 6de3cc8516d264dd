#include "engine/ScriptRunner.h"

#include "engine/CommandTable.h"
#include "engine/InterfaceLine.h"
#include "engine/LanguageManager.h"
#include "engine/LineExpansion.h"
#include "engine/NestingDepth.h"
#include "engine/UiHost.h"
#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/ScriptFileCache.h"
#include "services/ParamEscapes.h"
#include "services/HiveFile.h"
#include "services/ScriptIniFile.h"

#include <optional>
#include <thread>
#include <utility>

namespace qs {

namespace {

constexpr std::string_view kProjectFileName = "script.project";
constexpr std::string_view kMainSection = "Main";
constexpr std::string_view kVariablesSection = "Variables";
constexpr std::string_view kDefaultInterface = "Interface";
constexpr std::string_view kDefaultLanguage = "_default";
constexpr std::string_view kProcessSection = "process";

TLogger& RunnerLog() {
    static TLogger logger(GetRootLogger(), "Script");
    return logger;
}

std::string FolderOf(std::string_view path) { return ExcludeTrailingPathDelimiter(ExtractFileDir(path)); }

}  // namespace

TScriptRunner::TScriptRunner(EngineServices& services, TLogList& log, const RunSettings& settings)
    : Vars(services.globals, services.state,
           [&lang = services.lang](std::string_view id) { return lang.LangLog(id); }),
      services_(services),
      log_(log) {
    const std::string& given = settings.projectFileOrFolder;
    // A project file that is not there yet (a script that lies in no project
    // is built with its folder's "script.project") is still a file: its folder
    // is the project folder.
    if (FileExists(given) || EndsTextAnsi(given, ".project")) {
        ProjectFile = given;
        ProjectDir = FolderOf(given);
    } else {
        ProjectDir = ExcludeTrailingPathDelimiter(given);
        ProjectFile = JoinPath(ProjectDir, kProjectFileName);
    }
    SettingsFile = State().SettingsFile;
    Commands = &CommandTable::Instance();
    RegistryHive = std::make_unique<TRegistryHive>();
    Clock = [] { return std::chrono::steady_clock::now(); };
    Pause = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    LightMode = settings.lightMode;

    // A light context has no folders of its own to fill, but its stores still
    // expand against the project's, so the paths are taken either way.
    const HostValues& host = services.globals.Host;
    TempDir = ExcludeTrailingPathDelimiter(host.TempDir);
    WindowsDir = ExcludeTrailingPathDelimiter(host.WindowsDir);
    SystemDir = ExcludeTrailingPathDelimiter(host.SystemDir);
    ProgramFilesDir = ExcludeTrailingPathDelimiter(host.ProgramFilesDir);
    Programs64Dir = ExcludeTrailingPathDelimiter(host.ProgramFiles64Dir);
    TargetDir = settings.targetDir;
    SourceDir = settings.sourceDir;
    ProjectTitle = settings.projectTitle;
    IsoFile = settings.isoFile;
    IsoDir = IsoFile.empty() ? std::string() : FolderOf(IsoFile);
    if (!LightMode)
        State().Block = BlockState{};

    Vars.Project = ProjectPaths{ProjectTitle, ProjectFile, ProjectDir, TargetDir, SourceDir, IsoFile, IsoDir};
    Vars.GlobalMergePending = true;
    Vars.BuildStores();
}

TScriptRunner::~TScriptRunner() {
    // A hive the script left open keeps its changes: they are written now.
    CloseHiveFile();
    Vars.ReleaseStores();
    for (const TScriptBlockContext& saved : blockStack_)
        if (saved.holdsNesting)
            State().Nesting.Leave();
    // The copies of the scripts are kept for the build; a run called by
    // Exec ends inside it, the build's own run outside every call.
    if (State().Nesting.Levels() == 0)
        ForgetScriptFiles();
}

void TScriptRunner::Log(std::string_view text, int kind) {
    LogProcessLine(LogTarget{log_, State(), Ui(), State().Block.ifCounter}, text, kind);
}

std::string TScriptRunner::Lang(std::string_view id) const { return services_.lang.Lang(id); }

void TScriptRunner::PushBlockContext() {
    const BlockState& block = State().Block;
    blockStack_.push_back({block.insideBlock, block.blockExecutes, block.ifCounter, block.lastIfFalse,
                           State().NoWarning});
}

void TScriptRunner::PopBlockContext() {
    if (blockStack_.empty())
        throw QSException("Stack is empty");
    const TScriptBlockContext saved = blockStack_.back();
    blockStack_.pop_back();
    if (saved.holdsNesting)
        State().Nesting.Leave();
    BlockState& block = State().Block;
    block.insideBlock = saved.insideBlock;
    block.blockExecutes = saved.blockExecutes;
    block.ifCounter = saved.ifCounter;
    block.lastIfFalse = saved.lastIfFalse;
    State().NoWarning = saved.noWarning;
}

bool TScriptRunner::OpenBlock() {
    const bool entered = State().Nesting.Enter();
    PushBlockContext();
    blockStack_.back().holdsNesting = entered;
    BlockState& block = State().Block;
    block.insideBlock = true;
    if (!entered)
        block.blockExecutes = false;
    return entered;
}

// A block its script never closed would skip or run the lines of every later
// script; it ends with its script instead. A script left by Exit or a stop
// may leave its block open on purpose, so only a script that ran to its end
// is warned about.
void TScriptRunner::CloseBlocksLeftOpen(std::size_t depth, std::string_view file) {
    if (BlockDepth() <= depth)
        return;
    if (!State().ExitScriptRequested && !State().StopRequested)
        Log("A block opened with Begin was not closed by End; it ends with the script [" + std::string(file) + "]",
            LogKind::Warning);
    while (BlockDepth() > depth)
        PopBlockContext();
}

std::vector<std::string> TScriptRunner::ReadSectionLines(std::string_view file, std::string_view section) {
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    if (!script)
        return {};
    return *script->JoinedSection(section);
}

std::string TScriptRunner::InterfaceSectionOf(std::string_view file) const {
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    return script ? InterfaceSectionOf(*script) : std::string(kDefaultInterface);
}

std::string TScriptRunner::InterfaceSectionOf(const ParsedScript& script) const {
    std::string base = IniRead(script, kMainSection, "Interface", kDefaultInterface);
    const std::string& language = services_.state.LanguageName;
    if (!language.empty() && !SameTextAnsi(language, kDefaultLanguage)) {
        std::string own = base + "-" + language;
        if (script.HasSection(own))
            return own;
    }
    return base;
}

void TScriptRunner::LoadScriptVariables(std::string_view file, const ParsedScript& script) {
    Vars.TempVars.LoadSection(file, kVariablesSection, lmAll);
    Vars.ScriptVarsOri.Clear();
    for (const auto& [name, value] : Vars.TempVars.Rows())
        Vars.ScriptVarsOri.SetVar(name, EncodeComma(StripEnclosingChar(value, '"')));
    Vars.TempVars.Clear();

    ScriptTitle = IniRead(script, kMainSection, "Title", ExtractFileName(file));
    // The file's own names go into lines whatever they hold.
    Vars.ScriptVarsOri.SetVar("%scriptfile%", EncodeOutsideText(file));
    Vars.ScriptVarsOri.SetVar("%scriptdir%", EncodeOutsideText(ScriptDir));
    Vars.ScriptVarsOri.SetVar("%scripttitle%", EncodeOutsideText(ScriptTitle));
}

void TScriptRunner::LoadInterfaceValues(std::string_view file, std::string_view interfaceSection) {
    Vars.InterfaceVars.Clear();
    std::vector<std::string> lines;
    ReadSection(file, interfaceSection, lines, true);
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::optional<std::string> value = InterfaceValue(std::string_view(line).substr(equals + 1));
        if (!value)
            continue;
        std::string name = "%" + line.substr(0, equals) + "%";
        // A value the user typed stays one item of the lines that use it; its
        // own escapes and variable references still work.
        Vars.InterfaceVars.SetVar(name, ExpandParameter(EncodeItemSeparators(*value), Vars));
    }
}

void TScriptRunner::ExpandScriptVariablesAgain() {
    TVariablesManager& vars = Vars.ScriptVars;
    for (std::size_t row = 0; row < vars.Count(); ++row) {
        std::string expanded = ExpandParameter(vars.Values(row), Vars);
        if (expanded != vars.Values(row)) {
            std::string name = vars.Names(row);
            vars.SetVar(name, expanded);
        }
    }
}

void TScriptRunner::RunProjectLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        ExecuteLine(Trim(line));
}

void TScriptRunner::RunScriptExitCommand() {
    ProgramState& state = State();
    if (state.OnScriptExit.empty())
        return;
    const bool stop = state.StopRequested;
    state.StopRequested = false;
    std::string command = state.OnScriptExit;
    if (StartsTextAnsi(command, "Run,"))
        command += "," + state.ScriptStatus;
    Log("OnScriptExit [" + command + "]", LogKind::Plain);
    ExecuteLine(command);
    state.OnScriptExit.clear();
    state.ScriptStatus = kStatusDone;
    state.StopRequested = stop;
}

bool TScriptRunner::HasSection(std::string_view file, std::string_view section) {
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    return HasSection(script.get(), file, section);
}

bool TScriptRunner::HasSection(const ParsedScript* script, std::string_view file, std::string_view section) {
    if (!script)
        return false;
    if (script->HasSection(section))
        return true;
    // A header that names no section may be the one the script meant: without
    // a word the script would silently run nothing.
    for (const std::string& header : script->UnreadableHeaders())
        Log("Section header cannot be read: [" + header + "] " + LangLog("!#2029") + " [" + std::string(file) + "]",
            LogKind::Warning);
    return false;
}

bool TScriptRunner::RunSection(std::string_view file, std::string_view section) {
    RunnerLog().Info("Executing " + std::string(file) + " [" + std::string(section) + "]");
    if (State().Mode == AppMode::Normal)
        Ui().ScriptRunning(ReplaceTextAnsi(ExtractFileName(file), ".script.txt", ""));
    Ui().PumpMessages();
    ProgramState& state = State();
    state.OnScriptExit.clear();
    state.ScriptStatus = kStatusDone;
    EndedStatus = kStatusDone;
    // An Exit of an earlier script must not end this one before its first line.
    state.ExitScriptRequested = false;
    std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    if (!HasSection(script.get(), file, section))
        return false;

    state.InterfaceSection = InterfaceSectionOf(*script);
    ScriptDir = FolderOf(file);
    ScriptFile = file;
    LoadScriptVariables(file, *script);
    // A copy: a Run of the prologue's own sets and clears PrologueLine.
    if (!PrologueLine.empty())
        ExecuteLine(std::string(PrologueLine));
    Vars.ScriptVars.Clear();
    Vars.RebuildVariables();
    LoadInterfaceValues(file, state.InterfaceSection);
    ExpandScriptVariablesAgain();

    // The prologue line may have written into the script: its lines are
    // taken as the file holds them now.
    script = LoadScriptFile(file);
    // Held, not copied: the parsed copy's lines stay as they are while they
    // run, even when the file is read again meanwhile.
    static const std::vector<std::string> kNoLines;
    const std::shared_ptr<const std::vector<std::string>> joined = script ? script->JoinedSection(section) : nullptr;
    const std::vector<std::string>& lines = joined ? *joined : kNoLines;
    Ui().SetStatus("Processing commands..");
    Ui().SetProgress(ProgressBar::Script, 0, static_cast<long long>(lines.size()));
    if (lines.empty())
        return true;

    // The script's own NoWarning holds for all of its lines, not only for the
    // sections it calls with Run; the caller's setting comes back afterwards.
    const bool callerNoWarning = state.NoWarning;
    state.NoWarning = ScriptWantsNoWarnings(*script);
    try {
        RunScriptLines(file, section, lines);
    } catch (...) {
        state.NoWarning = callerNoWarning;
        throw;
    }
    state.NoWarning = callerNoWarning;
    return true;
}

bool TScriptRunner::ScriptWantsNoWarnings(const ParsedScript& script) {
    return SameTextAnsi(IniRead(script, kMainSection, "NoWarning", "False"), "True");
}

void TScriptRunner::RunScriptLines(std::string_view file, std::string_view section,
                                   const std::vector<std::string>& lines) {
    ProgramState& state = State();
    const bool projectLines = SameTextAnsi(section, kProcessSection) && !state.SingleRunMode;
    if (projectLines)
        RunProjectLines(state.ProcessEntryLines);
    const std::size_t blockDepth = BlockDepth();
    RunLines(lines);
    CloseBlocksLeftOpen(blockDepth, file);
    // Exit ends this script's lines only; the exit lines and the script-exit
    // command still run in full.
    state.ExitScriptRequested = false;
    if (projectLines)
        RunProjectLines(state.ProcessExitLines);
    EndedStatus = state.ScriptStatus;
    RunScriptExitCommand();
}

void TScriptRunner::RunLines(const std::vector<std::string>& lines) {
    ProgramState& state = State();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (state.ExitScriptRequested && state.LoadedHiveCount == 0)
            break;
        Ui().SetProgress(ProgressBar::Script, static_cast<long long>(i + 1), static_cast<long long>(lines.size()));
        Ui().PumpMessages();
        // The lines are this section's own copy: nothing the line runs can change them.
        ExecuteLine(TrimView(lines[i]));
        if (state.StopRequested && state.LoadedHiveCount == 0)
            break;
    }
}

bool TScriptRunner::RunSectionWithPrologue(std::string_view file, std::string_view section, std::string_view line) {
    PrologueLine = line;
    bool ran = false;
    try {
        ran = RunSection(file, section);
    } catch (...) {
        PrologueLine.clear();
        throw;
    }
    PrologueLine.clear();
    return ran;
}

std::string TScriptRunner::RunParameterText(const TVariablesManager& params) {
    std::string text;
    for (std::size_t row = 0; row < params.Count(); ++row) {
        if (row > 0)
            text += ',';
        text += "[" + DecodeParam(params.Values(row)) + "]";
    }
    while (text.ends_with(",[]"))
        text.resize(text.size() - 3);
    if (text == "[]")
        text.clear();
    return text;
}

void TScriptRunner::LogRunHeader(std::string_view verb, std::string_view section, const TVariablesManager& params,
                                 std::string_view file) {
    Log(std::string(verb) + " - " + LangLog("!#2040") + " [" + std::string(section) + "]   " + LangLog("!#2041") +
            " [" + std::string(file) + "]",
        LogKind::Section);
    // The log model writes the program folder as "%BaseDir%\" in every line.
    const std::string parameters = RunParameterText(params);
    if (!parameters.empty())
        Log(LangLog("!#2195") + " " + parameters, LogKind::Parameters);
}

void TScriptRunner::LogLoopHeader() {
    const TVariablesManager& params = Vars.ScriptParams();
    std::string text = LangLog("!#2195") + " [" + ExpandParameter("#c", Vars) + "]";
    // Only the numbered parameters count here; the counter is shown apart.
    std::string numbered;
    for (int k = 9; k >= 1; --k) {
        if (!params.GetVar("#" + std::to_string(k)).empty()) {
            for (int j = 1; j <= k; ++j)
                numbered += (j > 1 ? ",[" : "[") + DecodeParam(params.GetVar("#" + std::to_string(j))) + "]";
            break;
        }
    }
    if (!numbered.empty())
        text += " " + numbered;
    Log(text, LogKind::Parameters);
}

bool TScriptRunner::CloseHiveFile() {
    if (qs::CloseHiveFile(*RegistryHive))
        return true;
    Log("Hive,Unload - " + LangLog("!#2127") + " [" + RegistryHive->FileName() + "]: " +
            SysErrorMessage(RegistryHive->ErrorCode()),
        LogKind::Error);
    return false;
}

bool TScriptRunner::RunLite(std::string_view file, std::string_view section) {
    RunnerLog().Info("RunLite " + std::string(file) + " [" + std::string(section) + "]");
    ProgramState& state = State();
    const bool noWarning = state.NoWarning;
    // One look at the file serves the whole call; the lines are shared with
    // every other pass over the same unchanged section.
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    if (!HasSection(script.get(), file, section))
        return false;
    state.InterfaceSection = InterfaceSectionOf(*script);
    const std::shared_ptr<const std::vector<std::string>> shared = script->JoinedSection(section);
    const std::vector<std::string>& lines = *shared;
    state.NoWarning = ScriptWantsNoWarnings(*script);

    if (!lines.empty()) {
        const long long count = static_cast<long long>(lines.size());
        Ui().SetProgress(ProgressBar::Build, 0, count);
        if (state.LoopRunning)
            LogLoopHeader();
        else
            LogRunHeader("Run", section, Vars.ScriptParams(), file);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (state.StopRequested || state.ExitScriptRequested) {
                CloseHiveFile();
                if (state.LoadedHiveCount == 0)
                    break;
            }
            Ui().SetProgress(ProgressBar::Build, static_cast<long long>(i + 1), count);
            Ui().PumpMessages();
            ExecuteLine(Trim(lines[i]));
        }
        Ui().SetProgress(ProgressBar::Build, 0, count);
    }
    state.NoWarning = noWarning;
    return true;
}

}  // namespace qs
