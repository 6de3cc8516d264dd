/*
 * Runs one build at a time on the caller's thread. RunScript refuses to start while runner_ is
 * set, resets the shared program state and the log, then builds a TScriptRunner whose address
 * RunningGuard keeps in runner_ so that the mode workers (RunAll, RunOne, RunExtra, RunCodeBox)
 * and RunBuildExitCommand can reach it. BuildCleanup and RunningGuard undo the per-build state on
 * every way out, including a bad_alloc, which is caught after the memory reserve is given back.
 * After the try block the registry is saved, the outcome is read from the log and the state, and a
 * main-window build may write its HTML log.
 */
#include "engine/BuildDriver.h"

#include "convert/PluginToScript.h"
#include "engine/HtmlBuildLog.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramUtilities.h"
#include "engine/ScriptLogger.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/ScriptIniFile.h"

#include <new>
#include <utility>

namespace qs {

namespace {

// The section run from the project file and from each node's script file.
constexpr std::string_view kProcessSection = "process";

// A function-local static: made on first use as a child of the root logger, then shared by every
// build.
TLogger& DriverLog() {
    static TLogger logger(GetRootLogger(), "Build");
    return logger;
}

/// "1 hour" or "3 hours", then the separator; nothing for 0.
std::string TimePart(long long count, const TLangMan& lang, const char* one, const char* many,
                     std::string_view separator) {
    // For a count of 3 the text is "3 ", the log language's text for the plural key, then the
    // separator; a count of 1 uses the singular key instead.
    if (count == 0)
        return {};
    std::string text = count == 1 ? "1 " + lang.LangLog(one) : std::to_string(count) + " " + lang.LangLog(many);
    return text + std::string(separator);
}

// Only these kinds run, compared ignoring case; "project" and "Folder" nodes are passed over.
bool IsRunnableKind(std::string_view kind) {
    return SameTextAnsi(kind, "script") || SameTextAnsi(kind, "link") || SameTextAnsi(kind, "inf");
}

// A plugin is told by its extension alone, ignoring case.
bool IsPluginFile(std::string_view file) { return EndsTextAnsi(file, ".inf"); }

/// Clears the running build's pointer however the build ends, so a failed
/// build never leaves the driver refusing every later one.
class RunningGuard {
public:
    // Running() is true from here until the destructor; RunScript declares the guard after the
    // runner, so the pointer is cleared before the runner it points to is destroyed.
    RunningGuard(TScriptRunner*& slot, TScriptRunner& runner) : slot_(slot) { slot_ = &runner; }
    ~RunningGuard() { slot_ = nullptr; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    TScriptRunner*& slot_;
};

/// What lives for one build only is dropped however the build ends.
class BuildCleanup {
public:
    explicit BuildCleanup(ProgramState& state) : state_(state) {}
    // Runs when RunScript returns, after the log file is written, so the build's GLOBAL variables
    // and entry and exit lines stay alive for everything RunScript does.
    ~BuildCleanup() {
        state_.BuildVars.reset();
        state_.ProcessEntryLines.clear();
        state_.ProcessExitLines.clear();
        state_.SingleRunMode = false;
    }
    BuildCleanup(const BuildCleanup&) = delete;
    BuildCleanup& operator=(const BuildCleanup&) = delete;

private:
    ProgramState& state_;
};

}  // namespace

// Compared ignoring ASCII case, so "ALL" and "CodeBox" are accepted.
std::optional<BuildMode> BuildModeFromName(std::string_view name) {
    if (SameTextAscii(name, "all"))
        return BuildMode::All;
    if (SameTextAscii(name, "one"))
        return BuildMode::One;
    if (SameTextAscii(name, "extra"))
        return BuildMode::Extra;
    if (SameTextAscii(name, "codebox"))
        return BuildMode::CodeBox;
    return std::nullopt;
}

std::string ElapsedTimeText(std::chrono::milliseconds elapsed, const TLangMan& lang) {
    // A negative span (a clock that went back) counts as 0 ms.
    long long ms = elapsed.count() < 0 ? 0 : elapsed.count();
    // Hours are not taken modulo 24. Example: 125300 ms gives 0 hours, 2 minutes, 5 seconds and
    // 300 ms, so the hours part is empty.
    const long long hours = ms / 3'600'000;
    const long long minutes = ms / 60'000 % 60;
    const long long seconds = ms / 1000 % 60;
    const long long millis = ms % 1000;
    // The seconds part always ends with a log-language word between spaces, even when the
    // milliseconds part is empty; the milliseconds part has no separator.
    std::string text = TimePart(hours, lang, "!#2300", "!#2301", ", ") +
                       TimePart(minutes, lang, "!#2302", "!#2303", ", ") +
                       TimePart(seconds, lang, "!#2304", "!#2305", " " + lang.LangLog("!#2306") + " ") +
                       TimePart(millis, lang, "!#2307", "!#2308", "");
    // A script quicker than a millisecond still gets a time, not an empty text.
    return text.empty() ? "0 " + lang.LangLog("!#2308") : text;
}

// Warnings do not count; only a line of kind Error makes this true.
bool LogHasErrors(const TLogList& log) {
    for (std::size_t i = 0; i < log.Count(); ++i)
        if (log.Kind(i) == LogKind::Error)
            return true;
    return false;
}

// The stopwatch defaults to steady_clock and the wall clock to Now; both can be swapped before a
// build.
BuildDriver::BuildDriver(EngineServices& services, TLogList& log, const TSettingsFile& settings)
    : Clock([] { return std::chrono::steady_clock::now(); }), WallClock(Now), services_(services), log_(log),
      settings_(settings) {}

void BuildDriver::ReserveMemory() {
    // Only address space: the pages are never touched, so they cost no memory
    // unless the build runs out and its end needs them.
    constexpr std::size_t kReserveSize = 16 * 1024 * 1024;
    // With nothrow new a failed reservation leaves the pointer null, and the build runs without a
    // reserve.
    memoryReserve_.reset(new (std::nothrow) char[kReserveSize]);
}

void BuildDriver::LogOutOfMemory(const std::string& text) {
    ProgramState& state = services_.state;
    // Setting the stop flag keeps the runner from executing further lines.
    state.StopRequested = true;
    state.ScriptStatus = kStatusError;
    state.BuildStatus = kStatusError;
    // The build is over: an If it was inside must not turn the line into an ignored one.
    state.Block.ifCounter = 0;
    DriverLog().Error(text);
    // Logging a line allocates too, so it may throw again while memory is short.
    try {
        Log(text, LogKind::Error);
    } catch (const std::bad_alloc&) {
        // Not even the line fits; the outcome still tells the error.
    }
}

void BuildDriver::Log(std::string_view text, int kind) {
    ProgramState& state = services_.state;
    // The If counter goes with the line, so a line logged while it is above 0 is shown as ignored.
    LogProcessLine(LogTarget{log_, state, services_.ui, state.Block.ifCounter}, text, kind);
}

std::string BuildDriver::ElapsedSince(std::chrono::steady_clock::time_point started) const {
    return ElapsedTimeText(std::chrono::duration_cast<std::chrono::milliseconds>(Clock() - started),
                           services_.lang);
}

// An empty project file never matches; resolving both sides lets a relative and an absolute form
// of one file compare equal.
bool BuildDriver::SameProject(std::string_view projectFile) const {
    if (projectFile.empty())
        return false;
    return ResolvePath(projectFile) == ResolvePath(projectFile_);
}

void BuildDriver::Stop_Process() {
    ProgramState& state = services_.state;
    // The STOP line is logged before the flags are set.
    Log(kStatusStop, LogKind::Warning);
    // WriteLogFile reads this: a stop log is written even when LogAuto is off.
    if (state.options.LogStop)
        stopLogPending_ = true;
    state.StopRequested = true;
    state.ScriptStatus = kStatusStop;
    state.BuildStatus = kStatusStop;
    // Set only here, so a stop caused by running out of memory does not count as stopped by the
    // user.
    stoppedByUser_ = true;
}

void BuildDriver::PrepareProject(const BuildRequest& request) {
    ProgramState& state = services_.state;
    state.ProcessEntryLines.clear();
    state.ProcessExitLines.clear();
    const std::string& given = request.paths.projectFileOrFolder;
    // An existing file, or any name ending in ".project", is used as given; otherwise it is taken
    // as a folder, so "C:/P" becomes "C:/P/script.project".
    projectFile_ = FileExists(given) || EndsTextAnsi(given, ".project") ? given : JoinPath(given, "script.project");
    // Only "True", ignoring case, turns NoWarning on; a missing key reads as "False".
    state.ProjectNoWarning = SameTextAnsi(IniRead(projectFile_, "Main", "NoWarning", "False"), "True");
    // Both lists were cleared above, so a project without these sections brings none over from an
    // earlier build.
    if (SectionExists(projectFile_, "OnProcessEntry"))
        ReadSection(projectFile_, "OnProcessEntry", state.ProcessEntryLines, true);
    if (SectionExists(projectFile_, "OnProcessExit"))
        ReadSection(projectFile_, "OnProcessExit", state.ProcessExitLines, true);
}

BuildOutcome BuildDriver::RunScript(const BuildRequest& request) {
    BuildOutcome outcome;
    // A build started from a window while another runs (an interface button
    // pressed during a build) must not wipe the running build's log or flags.
    if (Running())
        return outcome;
    outcome.started = true;

    ProgramState& state = services_.state;
    // The status starts as done; Stop_Process and LogOutOfMemory are what change it during the
    // build.
    state.BuildStatus = kStatusDone;
    PrepareProject(request);
    // Only after the Running check, so a refused request leaves the running build's log alone.
    log_.Clear();
    state.StopRequested = false;
    state.BuildHadError = false;
    state.BuildHadWarning = false;
    state.LoadedHiveCount = 0;
    state.OnBuildExitCommand.clear();
    state.BuildVars.reset();
    stopLogPending_ = false;
    stoppedByUser_ = false;
    projectTimeLine_.clear();

    // Taken before the runner is built, so the project time includes its setup.
    const auto projectStarted = Clock();
    RunSettings settings = request.paths;
    settings.projectFileOrFolder = projectFile_;
    settings.lightMode = false;
    // Declared outside the try, so the per-build state is also dropped after a bad_alloc.
    BuildCleanup cleanup(state);
    // The reserve is taken before the runner exists, so the runner's own allocations cannot use up
    // that room.
    ReserveMemory();
    bool outOfMemory = false;
    try {
        TScriptRunner runner(services_, log_, settings);
        RunningGuard guard(runner_, runner);
        runner.BuildRunning = true;
        DriverLog().Info("Build of " + projectFile_ + " starts");

        int scriptsRun = 0;
        switch (request.mode) {
        case BuildMode::All:
            RunAll(request, scriptsRun);
            break;
        case BuildMode::One:
            RunOne(request, scriptsRun);
            break;
        case BuildMode::Extra:
            RunExtra(request);
            break;
        case BuildMode::CodeBox:
            RunCodeBox(request);
            break;
        }
        outcome.scriptsRun = scriptsRun;
        // Read inside the try, while the runner and its variables still exist.
        outcome.variablesTable = FillVariablesTable(runner.Vars.ScriptVars, state);
        outcome.rescanRequested = runner.RescanAfterBuild;

        const bool singleRun = request.mode == BuildMode::Extra || request.mode == BuildMode::CodeBox;
        // A project time is written only for main-window builds of All or One whose log holds more
        // than 3 lines, and only when at least one script ran.
        if (request.style == BuildLogStyle::MainWindow && log_.Count() > 3 && !singleRun) {
            Log("", LogKind::Plain);
            if (scriptsRun > 0) {
                projectTimeLine_ = services_.lang.LangLog("!#2030") + " " + ElapsedSince(projectStarted);
                Log(projectTimeLine_, LogKind::Time);
            }
        }
        // Only an All build runs the exit command, and it does so while runner_ still points at
        // the live runner.
        if (request.mode == BuildMode::All)
            RunBuildExitCommand();
        runner.BuildRunning = false;
    } catch (const std::bad_alloc&) {
        // What the build held is freed by now; the build ends as after an
        // error, and its registry values and log are still kept below.
        memoryReserve_.reset();
        outOfMemory = true;
        LogOutOfMemory("The build ran out of memory and was stopped");
    }
    // Whatever memory the build left, its end (the registry, the page) has this room.
    memoryReserve_.reset();
    // The values the build wrote reach the registry file when the build ends,
    // and a build whose values could not be kept says so.
    if (const std::string failure = SaveProgramRegistry(services_.registry, state.BaseDir); !failure.empty())
        Log(failure, LogKind::Error);

    // Taken from the log's lines, not from BuildHadError; running out of memory counts even when
    // its error line could not be logged.
    outcome.hadError = outOfMemory || LogHasErrors(log_);
    outcome.hadWarning = state.BuildHadWarning;
    outcome.stoppedByUser = stoppedByUser_;
    if (request.style == BuildLogStyle::MainWindow)
        WriteLogFile(outcome);
    return outcome;
}

void BuildDriver::RunProjectProcess() {
    // A project without a "process" section runs nothing here and changes no status line.
    if (!SectionExists(projectFile_, kProcessSection))
        return;
    services_.ui.SetStatus(services_.lang.Lang("!#2020") + " - " + services_.lang.Lang("!#2021"));
    // Pumping before and after keeps the window live and lets the Stop button reach Stop_Process.
    services_.ui.PumpMessages();
    runner_->RunSection(projectFile_, kProcessSection);
    services_.ui.PumpMessages();
}

void BuildDriver::RunNodeFile(const BuildNode& node) {
    // An ordinary script runs its own "process" section directly.
    if (!IsPluginFile(node.FileName)) {
        runner_->RunSection(node.FileName, kProcessSection);
        return;
    }
    // A plugin runs as the script it converts into, written beside it so
    // that the script's folder is the plugin's; the script goes afterwards.
    const std::string script = ConvertedScriptName(node.FileName);
    // A plugin that cannot be converted gets an error line and is skipped; the build goes on with
    // the next node.
    if (!ConvertPluginToScript(node.FileName, script)) {
        Log("Plugin - could not be converted [" + node.FileName + "]: " + LastErrorText(), LogKind::Error);
        return;
    }
    // The destructor deletes the converted script even when RunSection leaves by an exception.
    struct RemoveWhenDone {
        std::string file;
        ~RemoveWhenDone() { DeleteFile(ResolvePath(file)); }
    } converted{script};
    runner_->RunSection(script, kProcessSection);
}

void BuildDriver::LogScriptFooter(const std::string& title, std::chrono::steady_clock::time_point started) {
    const TLangMan& lang = services_.lang;
    // Each script ends with its time, a done line with its title, then a blank line.
    Log(lang.LangLog("!#2026") + " " + ElapsedSince(started), LogKind::Time);
    Log(lang.LangLog("!#2025") + " " + title, LogKind::Done);
    Log("", LogKind::Plain);
}

void BuildDriver::RunAll(const BuildRequest& request, int& scriptsRun) {
    ProgramState& state = services_.state;
    const TLangMan& lang = services_.lang;
    RunProjectProcess();
    // Skipped nodes still advance the position, so with 10 nodes of which only the last is ticked
    // the bar jumps to 10 of 10.
    const long long total = static_cast<long long>(request.nodes.size());
    long long position = 0;
    for (const BuildNode& node : request.nodes) {
        // Checked before each node; a stop does not cut short the script already running here.
        if (state.StopRequested)
            break;
        ++position;
        if (!IsRunnableKind(node.Kind) || !node.Ticked || !SameProject(node.ProjectFile))
            continue;
        services_.ui.SetProgress(ProgressBar::Build, position, total);
        // A node counts as a plugin by its kind or by its file's extension; only then is a
        // non-empty PluginName shown instead of the title.
        const bool plugin = SameTextAnsi(node.Kind, "inf") || IsPluginFile(node.FileName);
        const std::string title = plugin && !node.PluginName.empty() ? node.PluginName : node.Title;
        const auto started = Clock();
        // The script bar is reset to 0 of 0 before each script.
        services_.ui.SetProgress(ProgressBar::Script, 0, 0);
        Log("", LogKind::Plain);
        if (request.style == BuildLogStyle::MainWindow)
            Log(title + node.CertificationMark + " " + lang.LangLog("!#1478") + " [" + node.Version + "]",
                LogKind::ScriptHeader);
        else
            Log(title, LogKind::ScriptHeader);
        Log("File [" + node.FileName + "] " + lang.LangLog("!#1478") + " [" + node.Version + "]", LogKind::Comment);
        Log("", LogKind::Plain);
        services_.ui.SetStatus(title + " [" + ExtractFileName(node.FileName) + "]");
        RunNodeFile(node);
        LogScriptFooter(title, started);
        // Counts only the nodes that passed the filter above and were run.
        ++scriptsRun;
    }
}

void BuildDriver::RunOne(const BuildRequest& request, int& scriptsRun) {
    ProgramState& state = services_.state;
    const TLangMan& lang = services_.lang;
    const BuildNode& script = request.script;
    const auto started = Clock();
    // Cleared again at the end; BuildCleanup also clears it if the run throws.
    state.SingleRunMode = true;
    RunProjectProcess();
    // The project's process section may have stopped the build.
    if (!state.StopRequested) {
        Log("", LogKind::Plain);
        if (request.style == BuildLogStyle::MainWindow) {
            Log(lang.LangLog("!#2021") + " " + script.Title, LogKind::ScriptHeader);
            Log(lang.LangLog("!#2023") + " [" + script.FileName + "] " + lang.LangLog("!#2024"), LogKind::Comment);
        } else {
            Log(script.Title, LogKind::ScriptHeader);
            Log("File [" + script.FileName + "]", LogKind::Comment);
        }
        Log("", LogKind::Plain);
        services_.ui.SetStatus(script.Title + " [" + ExtractFileName(script.FileName) + "]");
        RunNodeFile(script);
        ++scriptsRun;
        if (request.style == BuildLogStyle::MainWindow) {
            Log(script.Title, LogKind::Done);
            Log("", LogKind::Plain);
            Log(lang.LangLog("!#2026") + " " + ElapsedSince(started), LogKind::Time);
            Log(lang.LangLog("!#2027"), LogKind::Done);
        } else {
            Log("", LogKind::Plain);
        }
    }
    state.SingleRunMode = false;
}

void BuildDriver::RunExtra(const BuildRequest& request) {
    ProgramState& state = services_.state;
    const TLangMan& lang = services_.lang;
    const BuildNode& script = request.script;
    state.SingleRunMode = true;
    const auto started = Clock();
    Log(lang.LangLog("!#2028") + " [" + request.section + "] " + lang.LangLog("!#2029") + " [" + script.Title + "]",
        LogKind::ScriptHeader);
    Log(lang.LangLog("!#2023") + " [" + script.FileName + "] " + lang.LangLog("!#2024") + " [" + script.Version + "]",
        LogKind::Comment);
    Log("", LogKind::Plain);
    services_.ui.PumpMessages();
    RunProjectProcess();
    // The section runs only if the project's process section did not stop the build; the closing
    // lines are logged either way.
    if (!state.StopRequested)
        runner_->RunSection(script.FileName, request.section);
    Log(lang.LangLog("!#2025") + " " + script.Title, LogKind::Done);
    Log("", LogKind::Plain);
    Log(lang.LangLog("!#2026") + " " + ElapsedSince(started), LogKind::Time);
    Log(lang.LangLog("!#2027"), LogKind::Done);
    services_.ui.PumpMessages();
    state.SingleRunMode = false;
}

void BuildDriver::RunCodeBox(const BuildRequest& request) {
    ProgramState& state = services_.state;
    const TLangMan& lang = services_.lang;
    const std::string& file = request.script.FileName;
    state.SingleRunMode = true;
    const auto started = Clock();
    // The title is read from the file's own [Main] section, not from the request.
    const std::string title = IniRead(file, "Main", "Title");
    Log(lang.LangLog("!#2028") + " [process]", LogKind::ScriptHeader);
    Log(lang.LangLog("!#2023") + " [" + file + "] " + lang.LangLog("!#2024") + " [" +
            IniRead(file, "Main", "Version", "1") + "]",
        LogKind::Comment);
    Log("", LogKind::Plain);
    // An empty prologue runs the section alone.
    if (request.prologue.empty())
        runner_->RunSection(file, "Process");
    else
        runner_->RunSectionWithPrologue(file, "Process", request.prologue);
    Log(lang.LangLog("!#2025") + " " + title, LogKind::Done);
    Log("", LogKind::Plain);
    Log(lang.LangLog("!#2026") + " " + ElapsedSince(started), LogKind::Time);
    Log(lang.LangLog("!#2027"), LogKind::Done);
    state.SingleRunMode = false;
}

void BuildDriver::RunBuildExitCommand() {
    ProgramState& state = services_.state;
    if (state.OnBuildExitCommand.empty())
        return;
    // The stop flag is kept and cleared so the exit command still runs after a Stop, then put
    // back.
    const bool stop = state.StopRequested;
    state.StopRequested = false;
    std::string command = state.OnBuildExitCommand;
    // Run and Exec commands get the build status appended as one more item after a comma.
    if (StartsTextAnsi(command, "Run,") || StartsTextAnsi(command, "Exec,"))
        command += "," + state.BuildStatus;
    Log("OnBuildExit [" + command + "]", LogKind::Plain);
    runner_->ExecuteLine(command);
    // Cleared so the command runs once per build; the status goes back to done after it.
    state.OnBuildExitCommand.clear();
    state.BuildStatus = kStatusDone;
    state.StopRequested = stop;
}

void BuildDriver::WriteLogFile(BuildOutcome& outcome) {
    ProgramState& state = services_.state;
    // A log is written only when LogAuto is on or Stop_Process asked for a stop log.
    if (!state.options.LogAuto && !stopLogPending_)
        return;
    // The pending stop log picks the file name and is cleared before writing, so a failed write
    // does not carry it into the next build.
    const std::string file = LogFileName(state, LogFileCaller::BuildDriver, stopLogPending_, WallClock());
    stopLogPending_ = false;
    try {
        // A false return leaves logFile empty, so the outcome names no log.
        if (!WriteHtmlLog(log_, outcome.variablesTable, file, services_.ui, GetBuildTag(), state, services_.lang,
                          WallClock))
            return;
    } catch (const QSException& e) {
        // The build is over either way; the window still has the log list.
        DriverLog().ErrorException("Writing the build log " + file + " failed", e);
        return;
    } catch (const std::bad_alloc&) {
        LogOutOfMemory("The build log " + file + " could not be written: out of memory");
        outcome.hadError = true;
        return;
    }
    outcome.logFile = file;
    // When LogAuto is off the log exists only because of a stop, and the window is asked to show
    // it.
    outcome.openLog = !state.options.LogAuto;
    // Failing to note the last log is only a warning; the log itself was written.
    if (!settings_.WriteLastLog(file))
        Log("Settings - " + file + " could not be noted as the last log in [" + settings_.FileName() +
                "]: " + LastErrorText(),
            LogKind::Warning);
}

}  // namespace qs
