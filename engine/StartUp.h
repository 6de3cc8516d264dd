// The program's start: where its folder and settings file are, the developer
// log, the options, the language, the emulated host, and which of the five
// modes the command line asks for. Everything the start prepares lives in one
// ProgramContext until the program ends; the windows and the console build
// both start from it.
#pragma once

#include "engine/DefaultHostQueries.h"
#include "engine/GlobalVariableStores.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/ScriptLogger.h"
#include "engine/ScriptRunner.h"
#include "engine/SettingsFile.h"
#include "platform/Registry.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class UiHost;

/// The switches of the mode choice, in the order they are tested.
inline constexpr std::string_view kModeSwitches[] = {"/run=", "/edit=", "/read=", "/open="};

/// The program folder with a trailing "/": the folder named by `home` (the
/// environment's QUILLSTACK_HOME) when set and not empty, else the
/// executable's folder.
std::string ProgramFolderFor(std::string_view executablePath, const char* home);
/// The settings file: the program folder + the executable's name + ".ini".
std::string SettingsFileFor(std::string_view programFolder, std::string_view executablePath);
/// The program file a command line's first word started, links followed:
/// the file it names when it holds a "/", else the first executable of that
/// name in the folders of `searchPath` (PATH's form). Empty when none is found.
std::string ProgramFileOfCommand(std::string_view command, std::string_view searchPath);
/// The running executable's path (/proc/self/exe); without /proc the file
/// `argv0` started (ProgramFileOfCommand on PATH), else `argv0` as given.
std::string ExecutablePath(const char* argv0);

/// The mode the command line asks for.
struct ModeChoice {
    AppMode mode = AppMode::Normal;
    /// The parameters, the first one with "/open=" put in front when it was a bare file.
    std::vector<std::string> params;
    /// The editor modes' file: the first parameter from its 7th character on;
    /// a relative name that exists only below the program folder is taken from there.
    std::string file;
};

/// Whether a parameter begins (any case) with one of the program's switches,
/// the unattended ones included.
bool BeginsWithSwitch(std::string_view parameter);

/// The mode choice: a first parameter that does not begin with a switch and
/// names an existing file (as given, or below the program folder) gets
/// "/open=" in front. Then "/run=", "/edit=", "/read=" and "/open=" are looked
/// for, in this order and in any case, anywhere in the parameters; the first
/// found chooses the mode. A bare file chooses "/open=" by its prefix only:
/// a switch-like text inside its path never chooses another mode.
ModeChoice ChooseAppMode(const std::vector<std::string>& params, std::string_view programFolder);

/// What lives from start-up to exit, and the engine services made of it.
struct ProgramContext {
    explicit ProgramContext(UiHost& host);
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    ProgramState state;
    TLangMan lang{state.options};
    GlobalVariableStores globals;
    /// The emulated registry (in memory until start-up puts the program
    /// folder's registry file in as its store).
    Registry registry;
    DefaultHostQueries hostQueries{registry, state};
    UiHost& ui;
    TLogList log;
    EngineServices services{state, ui, lang, globals, registry, hostQueries};
    TSettingsFile settings{""};
    WindowSettings window;
    ModeChoice choice;
};

struct StartUpInput {
    std::string executablePath;
    /// The value of QUILLSTACK_HOME, or null.
    const char* home = nullptr;
    std::vector<std::string> params;
};

/// Puts the host's own keys, kept in the program folder's registry file, into
/// the registry and lets it load hive files. A registry file that cannot be
/// used is reported to `errors` and the developer log; the registry starts empty.
void OpenProgramRegistry(Registry& registry, const std::string& programFolder, std::ostream& errors);

/// The start-up, in this order: program folder and settings file, the drive
/// table, the developer log ("Quillstack.log" in the program folder when the
/// settings ask for it), the version line, the registry (OpenProgramRegistry),
/// the settings' options and the theme flag, the language, the host profile
/// and the built-in host values, the mode choice. Problems that leave the
/// program usable (a developer log that cannot be created, a damaged registry
/// file) are written to `errors`.
void StartUp(ProgramContext& program, const StartUpInput& input, std::ostream& errors);

/// The program's end: the changes of the host's registry keys are written
/// into the registry file. A write that fails is shown through the UI host
/// (a message in the windows, a line in the console) and the developer log,
/// and an exit status that told no error then tells one (1).
int FinishProgram(ProgramContext& program, int status);

}  // namespace qs
