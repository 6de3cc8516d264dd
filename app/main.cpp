// The program's entry: answers --help and --version, starts up, and runs the
// mode the command line asks for. The unattended build ("/run=") runs in its
// window on a desktop and in the console without one; the other modes need
// a desktop.
#include "app/WindowModes.h"
#include "engine/BuildDriver.h"
#include "engine/ConsoleUiHost.h"
#include "engine/ProjectBuildOrder.h"
#include "engine/StartUp.h"
#include "engine/UnattendedBuild.h"
#include "platform/StopSignals.h"
#include "services/DeveloperLogger.h"

#include <dlfcn.h>

#include <exception>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: quillstack [file | /open=file | /edit=file | /read=file | /run=file [switches]]\n"
    "\n"
    "  file            show a script's title, logo and description\n"
    "  /open=file      the same\n"
    "  /edit=file      open a script in the script editor\n"
    "  /read=file      show a script's source text\n"
    "  /run=file       build a project folder, a project file or one .script\n"
    "                  unattended, in a small window on a desktop, else in\n"
    "                  the console; switches:\n"
    "                  /target=folder /source=folder /iso=file /title=text\n"
    "                  /log=file (write the HTML build log) /debug /beep\n"
    "                  /showlog (open the written log) /x=n /y=n\n"
    "                  /transparency=0..255 (the window's place and opacity;\n"
    "                  accepted and unused in the console)\n"
    "  --help          show this text\n"
    "  --version       show the program's version\n"
    "\n"
    "Exit status of /run=: 0 no error line was logged, 1 error lines were\n"
    "logged, 2 stopped (Ctrl+C) or the build could not start.\n"
    "The program folder is QUILLSTACK_HOME when set, else the program's own folder.\n";

const char* ModeName(qs::AppMode mode) {
    switch (mode) {
    case qs::AppMode::Editor:
        return "The script editor (/edit=)";
    case qs::AppMode::Read:
        return "The script reader (/read=)";
    case qs::AppMode::Open:
        return "The script window (/open=)";
    default:
        return "The main window";
    }
}

int RunConsoleBuild(qs::ProgramContext& program, qs::ConsoleUiHost& ui) {
    qs::BuildDriver driver(program.services, program.log, program.settings);
    // The first Ctrl+C, SIGTERM or SIGHUP stops the build as the Stop
    // button does; a second one ends the program at once.
    qs::CatchStopSignals();
    ui.onPump = [&driver] {
        if (driver.Running() && qs::TakeStopSignal())
            driver.Stop_Process();
    };
    const qs::ProjectWalk walk = [&program](const std::string& projectFile) {
        return qs::ProjectBuildOrder(projectFile, program.state, program.ui);
    };
    return qs::RunUnattended(program, driver, program.choice.params, walk, std::cerr);
}

bool DisplayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

/// The window modes' entry in the window library beside the executable,
/// or null (with the reason on standard error) when it cannot be loaded.
qs::WindowModesEntry LoadWindowModes(const std::string& executablePath) {
    // A bare name would have the loader search its own folders, which hold
    // no window library of this program.
    if (!executablePath.starts_with('/')) {
        std::fprintf(stderr, "The windows cannot be shown: the program's own folder is not known.\n");
        return nullptr;
    }
    const std::string folder = executablePath.substr(0, executablePath.find_last_of('/') + 1);
    const std::string library = folder + qs::kWindowLibraryName;
    // Loaded for good: the windows' code runs until the program ends.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? dlsym(handle, qs::kWindowModesEntry) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "The windows cannot be shown: %s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<qs::WindowModesEntry>(entry);
}

/// An error that ends the program at once still shows the lines logged
/// before it, though the console writes them in large pieces.
void FlushOutputOnTerminate() {
    static const std::terminate_handler previous = std::set_terminate([] {
        std::fflush(stdout);
        if (previous)
            previous();
        std::abort();
    });
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quillstack %s\n", QS_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }

    qs::StartUpInput input;
    input.executablePath = qs::ExecutablePath(argv[0]);
    input.home = std::getenv("QUILLSTACK_HOME");
    input.params.assign(argv + 1, argv + argc);
    const bool display = DisplayPresent();
    if (display) {
        // Without its window library the program still builds in the console.
        if (const qs::WindowModesEntry runWindowModes = LoadWindowModes(input.executablePath))
            return runWindowModes(argc, argv, input);
    }

    // Log lines go out in large writes (the console host hands them on
    // within a tenth of a second).
    std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
    FlushOutputOnTerminate();
    qs::ConsoleUiHost ui;
    qs::ProgramContext program(ui);
    qs::StartUp(program, input, std::cerr);

    int status = qs::kExitStopped;
    if (program.state.Mode == qs::AppMode::Unattended) {
        status = RunConsoleBuild(program, ui);
    } else {
        std::fprintf(stderr, "%s needs %s.\n", ModeName(program.state.Mode),
                     display ? "the window library" : "a display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        if (argc == 1)
            std::fputs(kUsage, stderr);
    }
    status = qs::FinishProgram(program, status);
    qs::DisableDeveloperLog();
    return status;
}
