// The small window of "/run=" on a desktop: it runs the build of the command
// line through the same code as the console build, shows which script runs
// and how far it got, asks about errors, and ends the program when the build
// is over unless the user wants to look at the log.
#pragma once

#include "engine/BuildDriver.h"
#include "engine/UnattendedBuild.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;

namespace qs {

struct ProgramContext;
class LogViewer;
class QtUiHost;

/// Where the window stands and how opaque it is, from "/x=", "/y=" and
/// "/transparency="; a value that is no whole number (or, for the
/// transparency, lies outside 0 to 255) is left out.
struct WindowPlacement {
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> alpha;
};
WindowPlacement ReadWindowPlacement(const UnattendedSwitches& run);

/// The question of the Stop button: "Close program?" once the log window has
/// been shown, else "Close?" while it is visible, else "Close without viewing log?".
std::string StopQuestion(bool logVisible, bool logShownBefore);

class UnattendedWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultAlpha = 242;
    static constexpr const char* kErrorsQuestion = "\rErrors occured while processing, view details?";

    /// `ui` is the host the program's engine services talk to; the window
    /// hands it its bars and status label.
    UnattendedWindow(ProgramContext& program, QtUiHost& ui, QWidget* parent = nullptr);
    ~UnattendedWindow() override;

    LogViewer& LogWindow() { return *logViewer_; }
    /// The program's exit status as the console build gives it.
    int ExitStatus() const { return status_; }
    bool BuildRunning() const { return driver_.Running(); }

    /// Opens the "/showlog" page with the desktop's program; tests replace it.
    std::function<void(const std::string& path)> OpenDocument;

signals:
    /// The program should end now, with this status.
    void finished(int status);

public slots:
    /// The Stop button: stops the build and asks whether to close.
    void Stop();
    void ShowLog();
    /// A stop signal: stops the build as Stop does and ends the program as
    /// soon as the build is over, without a question and without waiting
    /// for anyone to look at the log.
    void StopAndEnd();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Run();
    void Starting(const UnattendedSwitches& run, const BuildRequest& request);
    void Built(const BuildOutcome& outcome);
    void AfterRunCheck();
    void StatusChanged(const std::string& text);
    void ShowScript(const std::string& caption, const std::string& scriptFile);
    void ApplyPlacement(const UnattendedSwitches& run);
    void StopBuild();
    void EndProgram();
    bool Drag(QMouseEvent* event, bool pressed);

    ProgramContext& program_;
    QtUiHost& ui_;
    BuildDriver driver_;
    LogViewer* logViewer_ = nullptr;

    UnattendedSwitches run_;
    bool started_ = false;
    std::string logWritten_;
    /// The scripts the build will run, in order, to show each as it starts.
    std::vector<BuildNode> planned_;
    std::size_t nextPlanned_ = 0;
    /// The places in `planned_` of each " [file name]" ending, in order: the
    /// status texts are matched through it, not by a walk of the plan each.
    std::unordered_map<std::string, std::vector<std::size_t>> plannedByEnding_;

    bool firstShow_ = true;
    bool endProgram_ = true;
    bool inRun_ = false;
    bool ending_ = false;
    bool asking_ = false;
    bool stopSignal_ = false;
    int status_ = kExitStopped;
    QPoint dragStartGlobal_;
    QPoint dragStartPos_;

    QLabel* image7_ = nullptr;
    QLabel* image2_ = nullptr;
    QLabel* image15_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label31_ = nullptr;
    QLabel* xLabel_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QProgressBar* progressBar2_ = nullptr;
    QPushButton* bitBtn19_ = nullptr;
    QToolBar* toolBar4_ = nullptr;
    QToolButton* btnShowLog_ = nullptr;
};

}  // namespace qs
