// Program-wide state: the flags, statuses, modes and options that the
// build driver, the engine and the windows share. One object holds all of it
// so a build (or a test) can start from the initial values with Reset().
#pragma once

#include "engine/BlockContext.h"
#include "engine/NestingDepth.h"
#include "services/SystemInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace qs {

class TVariablesManager;

/// The program's mode, chosen from the command line at start-up.
enum class AppMode : unsigned char { Normal = 0, Unattended = 1, Editor = 2, Read = 3, Open = 4 };

/// The user's options. Read from and written to the settings file; the
/// values here are the built-in initial ones.
struct Options {
    bool ErrorStop = true;
    bool ForceWarning = false;
    bool SyntaxWarn = true;
    bool ParameterCount = false;
    bool ExtractWarn = false;
    bool LogOriginal = false;
    bool LogComment = true;
    bool LogEnglish = true;
    bool AskForDownload = false;
    bool UseTimeout = false;
    int ValueTimeout = 15;
    bool NetworkEnabled = true;
    // Log-file options of the build driver and the log writer.
    bool ShowVariables = true;
    bool LogTimeStamp = false;
    bool LogAuto = false;
    bool LogStop = false;
    bool ViewLogAfterProcess = false;
    bool ViewLogInBrowser = true;
    // Other options of the main window.
    bool ShowSourceTab = true;
    bool RunExternal = false;
    bool Mandatory = true;
    int AutoSave = 2;
    bool LanguageDebug = false;
    bool EnableCodeBox = false;
    bool EnableRefreshButton = false;
    bool RenameCurrent = false;
    bool SourceIndenting = false;
    bool RegisterExtensions = false;
    std::string WebCheckDomain;
};

/// Status texts of a script and of a whole build.
inline constexpr const char* kStatusDone = "DONE";
inline constexpr const char* kStatusError = "ERROR";
inline constexpr const char* kStatusCommand = "COMMAND";
inline constexpr const char* kStatusException = "EXCEPTION";
inline constexpr const char* kStatusStop = "STOP";

/// The program-wide variables, with their initial values.
struct ProgramState {
    bool StopRequested = false;
    bool ExitScriptRequested = false;
    bool LoopBreak = false;
    bool LoopRunning = false;
    bool SingleRunMode = false;
    bool BuildHadError = false;
    bool BuildHadWarning = false;
    std::string ScriptStatus = kStatusDone;
    std::string BuildStatus = kStatusDone;
    std::string OnScriptExit;
    std::string OnBuildExitCommand;
    std::vector<std::string> ProcessEntryLines;
    std::vector<std::string> ProcessExitLines;
    int LoadedHiveCount = 0;
    bool NoWarning = false;
    bool ProjectNoWarning = false;
    bool WarningsSuppressed = false;
    bool RefreshInterfacePending = false;
    /// Variables added with GLOBAL or PERMANENT; made on first use, kept for one build.
    std::shared_ptr<TVariablesManager> BuildVars;
    AppMode Mode = AppMode::Normal;
    /// Added to the access rights of the registry commands (64-/32-bit view).
    unsigned RegViewFlags = 0;
    /// "System,SplitParameters": Run parameters are split at commas.
    bool SplitRunParameters = false;
    std::string InterfaceSection = "Interface";
    std::string ScriptInterfaceSection = "Interface";
    std::string LanguageInterfaceSection;
    std::string LanguageName = "_default";
    /// The program folder with a trailing "/", and without it.
    std::string BaseDir;
    std::string BaseDirNoSlash;
    std::string SettingsFile;
    bool ThemeActive = false;
    bool EditorActive = false;
    std::string CurrentCodecName;

    /// The emulated host as the start-up's probe found it, with the
    /// redirection switch of the scripts.
    DetectedSystem System;

    /// If/Else/End state of the running build.
    BlockState Block;

    /// The calls, embedded commands and blocks the running build holds open.
    NestingDepth Nesting;

    Options options;

    /// Back to the initial values, keeping the folders, the settings file,
    /// the mode, the detected system and the options (they belong to the
    /// program, not to a build), and the nesting levels (each is given back
    /// by the call or block that still holds it).
    void Reset();
};

/// The program's build tag, "[078]".
std::string GetBuildTag();

}  // namespace qs
