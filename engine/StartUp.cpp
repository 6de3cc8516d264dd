/*
 * Works out where the program lives and prepares the ProgramContext before any script runs, then
 * writes the registry back at exit. StartUp fixes the program folder and settings file first,
 * because the developer log, the registry file, the language and the system detection all read
 * from them. The registry is opened before the theme flag is read from it, and the mode choice
 * comes last. ExecutablePath and ProgramFileOfCommand find the executable path that StartUp
 * receives as input. FinishProgram is the other end: it saves the registry and may turn a success
 * status into a failure.
 */
#include "engine/StartUp.h"

#include "engine/ProgramUtilities.h"
#include "engine/UiHost.h"
#include "platform/FileRegistryBackend.h"
#include "platform/FileSystem.h"
#include "platform/HiveRegistryBackend.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/SystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace qs {

namespace {

// Parameter prefixes of unattended runs. BeginsWithSwitch tests them alongside kModeSwitches, so a
// first parameter such as "/debug" is never taken for a file to open.
constexpr std::string_view kUnattendedSwitches[] = {"/target=", "/source=", "/iso=",   "/title=",
                                                    "/log=",    "/showlog", "/debug",  "/beep",
                                                    "/x=",      "/y=",      "/transparency="};

// A function-level static, so the "Main" logger is built on the first call and shared by every
// later call.
TLogger& MainLog() {
    static TLogger logger(GetRootLogger(), "Main");
    return logger;
}

// Each parameter is followed by "\r\n": ["/run=a.qs", "/beep"] gives "/run=a.qs\r\n/beep\r\n". The
// mode search runs over this text, and the debug log shows it.
std::string ParameterText(const std::vector<std::string>& params) {
    std::string text;
    for (const std::string& param : params)
        text += param + "\r\n";
    return text;
}

// The account of the effective user id comes first. The USER variable is used only when that
// lookup fails, and an empty name when both fail.
std::string UserName() {
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

// Unlike UserName, the HOME variable wins here and the account's home folder is only the fallback.
// A trailing delimiter on HOME is dropped, so "/home/u/" becomes "/home/u".
std::string UserProfileFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return ExcludeTrailingPathDelimiter(home);
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// Copies the detected system into the built-in host values. The temporary folder loses its
// trailing delimiter, like the profile folder.
void FillHostValues(HostValues& host, const DetectedSystem& system) {
    host.WindowsDir = system.WindowsDir;
    host.SystemDir = system.SystemDir;
    host.ProgramFilesDir = system.ProgramFilesDir;
    host.ProgramFiles64Dir = system.ProgramFiles64Dir;
    host.Wow64 = system.RunningUnderWow64;
    host.Wow64Dir = system.Wow64Directory;
    host.ProcessorType = system.ProcessorType;
    host.HostOS = system.WindowsName;
    host.TempDir = ExcludeTrailingPathDelimiter(ProgramTempFolder());
    host.UserProfile = UserProfileFolder();
    host.UserName = UserName();
}

// Needs the program registry to be open. The flag is set only when the value exists and is exactly
// "1", so a missing key and "0" both give false.
bool ThemeActiveInRegistry(Registry& registry) {
    std::optional<std::string> value =
        RegReadValue(registry, "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", "ThemeActive");
    return value && *value == "1";
}

}  // namespace

std::string ProgramFolderFor(std::string_view executablePath, const char* home) {
    if (home && *home) {
        std::error_code error;
        // A relative home is made absolute against the current folder and normalized: with the
        // current folder "/w", "q/../app" gives "/w/app/". When absolute() fails, home is kept as
        // given.
        std::filesystem::path folder = std::filesystem::absolute(home, error);
        return IncludeTrailingPathDelimiter(error ? std::string(home) : folder.lexically_normal().string());
    }
    std::string folder = ExtractFilePath(executablePath);
    // An executable path with no folder part yields "./". The result therefore ends with a
    // delimiter, which StartUp relies on when it cuts the last character for BaseDirNoSlash.
    return folder.empty() ? std::string("./") : IncludeTrailingPathDelimiter(folder);
}

std::string SettingsFileFor(std::string_view programFolder, std::string_view executablePath) {
    // For "/opt/qs/" and "/opt/qs/quillstack" this gives "/opt/qs/quillstack.ini".
    return std::string(programFolder) + ExtractFileName(executablePath) + ".ini";
}

std::string ProgramFileOfCommand(std::string_view command, std::string_view searchPath) {
    std::error_code error;
    std::filesystem::path file(command);
    if (command.find('/') == std::string_view::npos) {
        // Started by name: the shell took the first program of that name on
        // its search path, not a file of that name in the current folder.
        file.clear();
        // The loop runs while start <= size, so an empty PATH, or one ending in ":", still yields
        // an empty folder, which stands for the current folder. For example, "/usr/bin::/bin" is
        // searched as "/usr/bin", ".", "/bin". Each pass moves start past the ":" it found, so the
        // last segment ends the loop.
        for (std::size_t start = 0; start <= searchPath.size();) {
            const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
            const std::string_view folder = searchPath.substr(start, end - start);
            start = end + 1;
            const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / command;
            // The candidate must be a regular file the process may execute. A folder, or a file of
            // the same name without execute permission, is passed over.
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
                file = candidate;
                break;
            }
        }
        if (file.empty())
            return {};
    }
    // A link to the program leads to its own folder, where its files lie.
    const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
    // A path that cannot be made absolute or canonical gives an empty result, the same as a name
    // not found on the search path.
    return error ? std::string() : real.string();
}

std::string ExecutablePath(const char* argv0) {
    std::error_code error;
    // This link names the running file with links resolved. Where it cannot be read, the command
    // line is searched instead.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self.string();
    // Without argv0 the search runs for the name "quillstack". When nothing is found the command
    // itself is returned, so the result is never empty.
    const std::string command = argv0 ? argv0 : "quillstack";
    const char* searchPath = std::getenv("PATH");
    const std::string found = ProgramFileOfCommand(command, searchPath ? searchPath : "");
    return found.empty() ? command : found;
}

bool BeginsWithSwitch(std::string_view parameter) {
    for (std::string_view known : kModeSwitches)
        if (StartsTextAscii(parameter, known))
            return true;
    for (std::string_view known : kUnattendedSwitches)
        if (StartsTextAscii(parameter, known))
            return true;
    return false;
}

ModeChoice ChooseAppMode(const std::vector<std::string>& params, std::string_view programFolder) {
    ModeChoice choice;
    choice.params = params;
    if (params.empty())
        return choice;

    // searched holds all parameters joined, so a mode switch anywhere on the line counts, not only
    // in the first parameter.
    std::string searched = ParameterText(params);
    const std::string& first = params.front();
    if (!BeginsWithSwitch(first)) {
        std::string file;
        // Existence is checked both as given and below the program folder, but the rewritten
        // parameter keeps the name as written. The program-folder lookup for choice.file below
        // repeats it.
        if (FileExists(first))
            file = first;
        else if (!IsAbsolutePath(first) && FileExists(std::string(programFolder) + first))
            file = std::string(programFolder) + first;
        if (!file.empty()) {
            choice.params.front() = "/open=" + first;
            // The file's own path is no switch: only its prefix counts.
            std::vector<std::string> rest(params.begin() + 1, params.end());
            // Example: ["setup.qs", "/debug"], with setup.qs present, becomes ["/open=setup.qs",
            // "/debug"] with searched "/open=\r\n/debug\r\n". Open is then chosen even when the
            // file's path contains "/run=".
            searched = "/open=\r\n" + ParameterText(rest);
        }
    }
    // kModes pairs with kModeSwitches by position, so both arrays must keep the same order. The
    // first switch found in that order wins, so "/run=" beats "/open=" when both appear.
    constexpr AppMode kModes[] = {AppMode::Unattended, AppMode::Editor, AppMode::Read, AppMode::Open};
    for (std::size_t i = 0; i < std::size(kModeSwitches); ++i) {
        if (FindTextAnsi(searched, kModeSwitches[i]) != std::string::npos) {
            choice.mode = kModes[i];
            break;
        }
    }
    // The file is always cut from the first parameter, whichever parameter held the switch, and a
    // first parameter of six characters or fewer leaves it empty. For ["/edit=a.qs"] the file is
    // "a.qs", or the program folder plus "a.qs" when only that one exists.
    if (choice.mode != AppMode::Normal && choice.params.front().size() > 6) {
        choice.file = choice.params.front().substr(6);
        if (!FileExists(choice.file) && !IsAbsolutePath(choice.file) &&
            FileExists(std::string(programFolder) + choice.file))
            choice.file = std::string(programFolder) + choice.file;
    }
    return choice;
}

void OpenProgramRegistry(Registry& registry, const std::string& programFolder, std::ostream& errors) {
    std::string error;
    // The backend reports problems through error but is installed either way, so the registry has
    // a store even when the file cannot be used.
    registry.ReplaceStore(MakeFileRegistryBackend(programFolder + kRegistryFileName, &error));
    registry.SetHiveOpener(OpenHiveRegistryBackend);
    if (!error.empty()) {
        errors << error << "\n";
        MainLog().Error(error);
    }
}

ProgramContext::ProgramContext(UiHost& host) : ui(host) {}

void StartUp(ProgramContext& program, const StartUpInput& input, std::ostream& errors) {
    ProgramState& state = program.state;
    state.BaseDir = ProgramFolderFor(input.executablePath, input.home);
    // BaseDir always ends with a delimiter, so this drops exactly that character: "/opt/qs/" gives
    // "/opt/qs".
    state.BaseDirNoSlash = state.BaseDir.substr(0, state.BaseDir.size() - 1);
    state.SettingsFile = SettingsFileFor(state.BaseDir, input.executablePath);
    program.settings = TSettingsFile(state.SettingsFile);
    // Script paths may name drive letters; the table must be in place first.
    program.settings.LoadDriveTable();

    // The log is enabled before anything else is logged. When the settings ask for it, the version
    // line and every later start-up message land in it.
    EnableDeveloperLog(program.settings.ReadDebugLogEnabled(), state.BaseDir + kDeveloperLogFileName, errors);
    MainLog().Info(std::string("Quillstack ") + QS_VERSION_TEXT + " - ");
    // The registry must be open before ThemeActiveInRegistry reads from it below.
    OpenProgramRegistry(program.registry, state.BaseDir, errors);

    // The process is not bound to one processor: builds run on one thread
    // anyway, and every program a build starts would inherit the binding.
    state.ThemeActive = ThemeActiveInRegistry(program.registry);
    program.settings.Read(state.options, program.window);
    // The language comes after the options are read, since lang was built on state.options.
    state.LanguageName = program.lang.Initial_Language(state.BaseDir, state.SettingsFile);

    // DetectSystem reads the settings file, so it has to follow the settings path being fixed.
    state.System = DetectSystem(state.SettingsFile, state.BaseDir);
    // Killed runs cannot remove their temporary folders; the next run does.
    RemoveStaleProgramTempFolders();
    FillHostValues(program.globals.Host, state.System);

    if (!input.params.empty())
        MainLog().Debug("Parameters: \r\n" + ParameterText(input.params));
    // The mode choice comes last and only records the mode; StartUp itself does not act on it.
    program.choice = ChooseAppMode(input.params, state.BaseDir);
    state.Mode = program.choice.mode;
}

int FinishProgram(ProgramContext& program, int status) {
    // An empty string from SaveProgramRegistry means the save succeeded, and the status passes
    // through unchanged.
    const std::string failure = SaveProgramRegistry(program.registry, program.state.BaseDir);
    if (failure.empty())
        return status;
    MainLog().Error(failure);
    program.ui.ShowError(failure);
    // A failed save turns status 0 into 1 but keeps any other status, so an earlier error code is
    // not hidden.
    return status == 0 ? 1 : status;
}

}  // namespace qs
