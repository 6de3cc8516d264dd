// The program's window modes, reached from main through the window library's
// one entry (app/WindowModes.h).
#include "app/WindowModes.h"

#include "app/DefaultAnswers.h"
#include "app/MainWindow.h"
#include "widgets/QtUiHost.h"
#include "app/ScriptWindow.h"
#include "app/StopSignals.h"
#include "app/UnattendedWindow.h"
#include "app/WindowsEnd.h"
#include "editor/ScriptEditor.h"
#include "engine/StartUp.h"
#include "engine/UnattendedBuild.h"
#include "services/DeveloperLogger.h"

#include <QApplication>

#include <iostream>

namespace {

/// A stop signal in the main window or the editor: a build stops as with
/// the Stop button and the windows close, with no question waiting for an
/// answer that nobody may give.
void EndWindowsOnStopSignal() {
    new qs::DefaultDialogAnswers(QCoreApplication::instance());
    qs::StopBuildsAndCloseWindows();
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

extern "C" __attribute__((visibility("default"))) int QuillstackRunWindowModes(int argc, char** argv,
                                                                                const qs::StartUpInput& input) {
    return RunWithWindows(argc, argv, input);
}
