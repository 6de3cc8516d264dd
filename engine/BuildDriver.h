// The build: the project's own "process" section, then every ticked script
// of the project in tree order, each framed by header and time lines in the
// build log; or one script alone, one section of a script (an interface
// button) or the code box's text. The main window and the unattended build
// drive the engine only through this class.
//
// A build owns its run context from start to end: the stores of the run, the
// build's GLOBAL variables and the project's entry and exit lines live for
// that one build. Everything runs on the caller's thread; the windows stay
// live through the UI host's PumpMessages, from where Stop_Process may be
// called.
#pragma once

#include "engine/ScriptRunner.h"
#include "platform/DateTime.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TLogList;
class TLangMan;
class TSettingsFile;

/// One node of the project tree as a build sees it, in tree order.
struct BuildNode {
    /// "script", "link", "inf", "project" or "Folder".
    std::string Kind;
    /// The script to run; for a link, the script it stands for.
    std::string FileName;
    std::string ProjectFile;
    bool Ticked = false;
    std::string Title;
    /// The name a plugin gives itself; shown instead of the title.
    std::string PluginName;
    std::string Version;
    /// " ( )" not certified, " (+)" valid, " (?)" altered.
    std::string CertificationMark = " ( )";
};

enum class BuildMode { All, One, Extra, CodeBox };
/// "all", "one", "extra", "codebox" (any case); nothing for another word.
std::optional<BuildMode> BuildModeFromName(std::string_view name);

/// Whose log lines a build writes: the main window frames each script with
/// its title, certification mark and version and ends with the project time;
/// the unattended build writes the plain title and no project time.
enum class BuildLogStyle { MainWindow, Unattended };

struct BuildRequest {
    BuildMode mode = BuildMode::All;
    BuildLogStyle style = BuildLogStyle::MainWindow;
    /// Folders, ISO file and title of the build; the project file in projectFileOrFolder.
    RunSettings paths;
    /// All: the project tree in tree order (nodes of other projects are passed over).
    std::vector<BuildNode> nodes;
    /// One and Extra: the script; CodeBox: the code box's file.
    BuildNode script;
    /// Extra: the section of the script to run.
    std::string section;
    /// CodeBox: a line run before the section's lines (empty: none).
    std::string prologue;
};

struct BuildOutcome {
    /// False when another build was running; nothing was touched then.
    bool started = false;
    int scriptsRun = 0;
    bool hadError = false;
    bool hadWarning = false;
    /// Stop_Process was called during the build.
    bool stoppedByUser = false;
    /// A script asked for the project tree to be read again once the build is over.
    bool rescanRequested = false;
    /// The rows of the log's variables table, as the run ended.
    std::vector<std::string> variablesTable;
    /// The HTML log the build wrote (main-window builds); empty when none.
    std::string logFile;
    /// The window should show that file (its "Save automatically" is off).
    bool openLog = false;
};

/// The time a script or the project took, as the log shows it: "2 minutes,
/// 5 seconds and 300 miliseconds", with the words of the log language. Parts
/// that are 0 are left out; a whole hour is written "1 hour", a last part of
/// seconds is followed by " and " even when no milliseconds follow. Hours are
/// counted in full, so a build of more than a day keeps its days.
std::string ElapsedTimeText(std::chrono::milliseconds elapsed, const TLangMan& lang);

/// Whether the log holds an error line.
bool LogHasErrors(const TLogList& log);

class BuildDriver {
public:
    /// The settings file takes [Main] LastLog after a main-window build wrote its log.
    BuildDriver(EngineServices& services, TLogList& log, const TSettingsFile& settings);

    /// Runs the build; see the file comment. The log is cleared first.
    BuildOutcome RunScript(const BuildRequest& request);
    /// The Stop button: logs "STOP", asks for "stoplog.html" when the option
    /// LogStop is on, and stops the build before its next line.
    void Stop_Process();
    bool Running() const { return runner_ != nullptr; }

    /// The last project time line, for the log's summary.
    const std::string& ProjectTimeLine() const { return projectTimeLine_; }

    /// The stopwatch and the wall clock; tests replace them.
    std::function<std::chrono::steady_clock::time_point()> Clock;
    std::function<DateTime()> WallClock;

private:
    void PrepareProject(const BuildRequest& request);
    void RunAll(const BuildRequest& request, int& scriptsRun);
    void RunOne(const BuildRequest& request, int& scriptsRun);
    void RunExtra(const BuildRequest& request);
    void RunCodeBox(const BuildRequest& request);
    void RunProjectProcess();
    void RunNodeFile(const BuildNode& node);
    void LogScriptFooter(const std::string& title, std::chrono::steady_clock::time_point started);
    void RunBuildExitCommand();
    void WriteLogFile(BuildOutcome& outcome);
    bool SameProject(std::string_view projectFile) const;
    std::string ElapsedSince(std::chrono::steady_clock::time_point started) const;
    void Log(std::string_view text, int kind);
    /// An allocation failed: the build stops as after an error, with an error
    /// line when one can still be logged.
    void LogOutOfMemory(const std::string& text);
    /// Keeps room free while a build runs, given back when an allocation
    /// failed and when the build ends, so that its error line, its registry
    /// values and its page can still be written.
    void ReserveMemory();

    EngineServices& services_;
    TLogList& log_;
    std::unique_ptr<char[]> memoryReserve_;
    const TSettingsFile& settings_;
    TScriptRunner* runner_ = nullptr;
    std::string projectFile_;
    std::string projectTimeLine_;
    bool stopLogPending_ = false;
    bool stoppedByUser_ = false;
};

}  // namespace qs
