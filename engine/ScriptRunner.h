// The run context of a build: the project's folders, the build's log, the
// variable stores of the run and the stack of block contexts. The build
// driver makes one per build; Exec makes a nested one for the script it
// calls. Constructing a runner prepares the run, destroying it releases it.
//
// The runner also executes: RunSection feeds a script's section to
// ExecuteLine, which turns each line into items and dispatches the command
// word to its worker (engine/CommandTable.h).
#pragma once

#include "engine/BlockContext.h"
#include "engine/LanguageManager.h"
#include "engine/LinePipeline.h"
#include "engine/ProgramState.h"
#include "engine/RunVariables.h"
#include "engine/ScriptLogger.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class CommandTable;
class UiHost;
class Registry;
class HostQueries;
class TRegistryHive;
class ParsedScript;

/// What outlives one run and every run uses: the program state and options,
/// the windows (or the headless host), the language texts, the program-wide
/// variable stores, the registry and the host queries of the If conditions.
struct EngineServices {
    ProgramState& state;
    UiHost& ui;
    TLangMan& lang;
    GlobalVariableStores& globals;
    Registry& registry;
    HostQueries& host;
};

/// What a build (or an Exec call) is prepared with.
struct RunSettings {
    std::string targetDir;
    std::string sourceDir;
    std::string projectTitle;
    /// The project's script.project, or its folder.
    std::string projectFileOrFolder;
    std::string isoFile;
    /// A light context borrows paths and controls and makes only the script stores.
    bool lightMode = false;
};

class TScriptRunner {
public:
    /// Prepares a run: project file and folder, the system folders, the stores
    /// (built when not built yet, merged when a merge is pending) and, unless
    /// light, a fresh block state.
    TScriptRunner(EngineServices& services, TLogList& log, const RunSettings& settings);
    /// Releases the run: the next run refills the program and project variables.
    ~TScriptRunner();
    TScriptRunner(const TScriptRunner&) = delete;
    TScriptRunner& operator=(const TScriptRunner&) = delete;

    // The system folders, without trailing separator.
    std::string TempDir, WindowsDir, SystemDir, ProgramFilesDir, Programs64Dir;
    /// The running script's folder (no trailing separator) and file.
    std::string ScriptDir, ScriptFile;
    std::string ProjectFile, ProjectDir;
    std::string SourceDir, TargetDir, IsoDir, IsoFile, ProjectTitle, ScriptTitle;
    std::string SettingsFile;
    bool RescanAfterBuild = false;
    /// The script status the last RunSection's lines ended with, before its
    /// script-exit command set it back to "DONE": what Exec hands its caller.
    std::string EndedStatus;
    bool BuildRunning = false;
    bool LightMode = false;
    /// A line run before a section's lines (RunSectionWithPrologue).
    std::string PrologueLine;

    /// The workers the executor dispatches to; tests may give a table of their own.
    const CommandTable* Commands = nullptr;

    /// The clock and the pause of the commands that wait (Wait); tests
    /// replace them so that nothing really sleeps.
    std::function<std::chrono::steady_clock::time_point()> Clock;
    std::function<void(std::chrono::milliseconds)> Pause;

    /// The variable stores of this run; also what its lines are expanded against.
    RunVariables Vars;

    /// Where the lines of this run keep their items.
    LineItemsStorage LineStorage;

    /// The hive file the Hive command has loaded; closed when the run ends.
    std::unique_ptr<TRegistryHive> RegistryHive;

    EngineServices& Services() { return services_; }
    ProgramState& State() { return services_.state; }
    Options& Opts() { return services_.state.options; }
    UiHost& Ui() { return services_.ui; }
    TLogList& LogList() { return log_; }

    /// Runs one section of a script with the script's own variables and
    /// interface values; false when the file or the section does not exist.
    bool RunSection(std::string_view file, std::string_view section);
    bool RunSectionWithPrologue(std::string_view file, std::string_view section, std::string_view line);
    /// Runs a section with the current Run parameters, without reading the
    /// script's variables (Run and Loop); false when the section does not exist.
    bool RunLite(std::string_view file, std::string_view section);
    /// Executes one script line; see the file comment.
    void ExecuteLine(std::string_view line);
    /// Closes the hive the Hive command opened, writing its changes into its
    /// file; a write that fails is logged as a failed unload. True when no
    /// hive is open afterwards and its changes reached the file.
    bool CloseHiveFile();

    /// Appends a line to the build log (through LogProcessLine).
    void Log(std::string_view text, int kind);
    /// The build-log text of a language id such as "!#2045". (Inline: most
    /// logged lines ask for a few of these.)
    std::string LangLog(std::string_view id) const { return services_.lang.LangLog(id); }
    std::string_view LangLogText(std::string_view id) const { return services_.lang.LangLogText(id); }
    /// The window text of a language id.
    std::string Lang(std::string_view id) const;

    /// Saves the block state on the block stack.
    void PushBlockContext();
    /// Restores the block state saved last; QSException "Stack is empty" when none.
    void PopBlockContext();
    std::size_t BlockDepth() const { return blockStack_.size(); }
    /// Opens a block: saves the block state and marks the run inside a block.
    /// The block takes a nesting level; past the nesting cap it opens as a
    /// block whose lines are skipped, and false is returned.
    bool OpenBlock();

    /// True when the file exists and holds the section; when it does not, a
    /// warning names each of its headers that name no section.
    bool HasSection(std::string_view file, std::string_view section);
    /// The section's lines read raw with continued lines ("...,\") joined.
    static std::vector<std::string> ReadSectionLines(std::string_view file, std::string_view section);
    /// The interface section of a script: the language's own when the file has it.
    std::string InterfaceSectionOf(std::string_view file) const;
    std::string InterfaceSectionOf(const ParsedScript& script) const;

    /// The two log lines of a call (Run, Loop, Exec): the section and file as
    /// kind 12, then the parameters, when there are any, as kind 38.
    void LogRunHeader(std::string_view verb, std::string_view section, const TVariablesManager& params,
                      std::string_view file);
    /// "[p1],[p2],..." of the store's values unescaped, trailing empty ones
    /// dropped; empty when every one is empty.
    static std::string RunParameterText(const TVariablesManager& params);

private:
    /// HasSection of a file already read (nothing when it could not be).
    bool HasSection(const ParsedScript* script, std::string_view file, std::string_view section);
    void LoadScriptVariables(std::string_view file, const ParsedScript& script);
    void LoadInterfaceValues(std::string_view file, std::string_view interfaceSection);
    void ExpandScriptVariablesAgain();
    void RunProjectLines(const std::vector<std::string>& lines);
    void RunLines(const std::vector<std::string>& lines);
    /// A section's lines with the project's entry and exit lines around a
    /// "process" section, then the registered script-exit command.
    void RunScriptLines(std::string_view file, std::string_view section, const std::vector<std::string>& lines);
    static bool ScriptWantsNoWarnings(const ParsedScript& script);
    void RunScriptExitCommand();
    void CloseBlocksLeftOpen(std::size_t depth, std::string_view file);
    void LogLoopHeader();

    EngineServices& services_;
    TLogList& log_;
    std::vector<TScriptBlockContext> blockStack_;
};

}  // namespace qs
