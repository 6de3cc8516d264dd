// The program's entry: answers --help and --version, starts up, and runs the
// mode the command line asks for. The unattended build ("/run=") runs in its
// window on a desktop and in the console without one; the other modes need
// a desktop.
#include "app/DefaultAnswers.h"
#include "app/MainWindow.h"
#include "app/ScriptWindow.h"
#include "app/StopSignals.h"
#include "app/UnattendedWindow.h"
#include "app/WindowsEnd.h"
#include "editor/ScriptEditor.h"
#include "engine/BuildDriver.h"
#include "engine/ConsoleUiHost.h"
#include "engine/ProjectBuildOrder.h"
#include "engine/StartUp.h"
#include "engine/UnattendedBuild.h"
#include "services/DeveloperLogger.h"
#include "widgets/QtUiHost.h"

#include <QApplication>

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

/// A stop signal in the main window or the editor: a build stops as with
/// the Stop button and the windows close, with no question waiting for an
/// answer that nobody may give.
void EndWindowsOnStopSignal() {
    new qs::DefaultDialogAnswers(QCoreApplication::instance());
    qs::StopBuildsAndCloseWindows();
}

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

qs::AppMode ModeOf(const qs::StartUpInput& input) {
    const std::string folder = qs::ProgramFolderFor(input.executablePath, input.home);
    return qs::ChooseAppMode(input.params, folder).mode;
}

int RunBuildWindow(QApplication& application, const qs::StartUpInput& input, qs::StopSignalWatcher& stopSignals) {
    // The window decides when the program ends: not before the build and
    // its log are done, and not while the user looks at the log.
    application.setQuitOnLastWindowClosed(false);
    qs::QtUiHost ui;
    qs::ProgramContext program(ui);
    qs::StartUp(program, input, std::cerr);
    int status = qs::kExitStopped;
    {
        qs::UnattendedWindow window(program, ui);
        QObject::connect(&stopSignals, &qs::StopSignalWatcher::stopRequested, &window, [&window] {
            new qs::DefaultDialogAnswers(QCoreApplication::instance());
            window.StopAndEnd();
        });
        QObject::connect(&window, &qs::UnattendedWindow::finished, &application, [&status](int result) {
            status = result;
            QCoreApplication::exit(result);
        });
        window.show();
        QApplication::exec();
    }
    return qs::FinishProgram(program, status);
}

/// The main window, or the editor alone in its modes.
int RunWindowMode(int argc, char** argv, const qs::StartUpInput& input, qs::StopSignalWatcher& stopSignals) {
    QObject::connect(&stopSignals, &qs::StopSignalWatcher::stopRequested, &EndWindowsOnStopSignal);
    qs::QtUiHost ui;
    qs::ProgramContext program(ui);
    qs::StartUp(program, input, std::cerr);
    int status = 0;
    switch (program.state.Mode) {
    case qs::AppMode::Editor:
    case qs::AppMode::Read:
        status = qs::RunScriptEditor(program, program.choice.file, program.state.Mode, argc, argv);
        break;
    case qs::AppMode::Open:
        status = qs::RunScriptWindow(program, program.choice.file, argc, argv);
        break;
    default:
        status = qs::RunMainWindow(program, argc, argv);
        break;
    }
    return qs::FinishProgram(program, status);
}

int RunWithWindows(int argc, char** argv, const qs::StartUpInput& input) {
    QApplication application(argc, argv);
    application.setApplicationName("Quillstack");
    // Watching from here on, a stop signal that comes while the program
    // starts waits for the event loop instead of killing the program.
    qs::StopSignalWatcher stopSignals;
    const int status = ModeOf(input) == qs::AppMode::Unattended
                           ? RunBuildWindow(application, input, stopSignals)
                           : RunWindowMode(argc, argv, input, stopSignals);
    qs::DisableDeveloperLog();
    return status;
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
    if (DisplayPresent())
        return RunWithWindows(argc, argv, input);

    qs::ConsoleUiHost ui;
    qs::ProgramContext program(ui);
    qs::StartUp(program, input, std::cerr);

    int status = qs::kExitStopped;
    if (program.state.Mode == qs::AppMode::Unattended) {
        status = RunConsoleBuild(program, ui);
    } else {
        std::fprintf(stderr, "%s needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
                     ModeName(program.state.Mode));
        if (argc == 1)
            std::fputs(kUsage, stderr);
    }
    status = qs::FinishProgram(program, status);
    qs::DisableDeveloperLog();
    return status;
}
