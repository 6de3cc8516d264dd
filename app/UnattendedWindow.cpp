/*
 * Shows a small fixed-size window while an unattended build runs. On its first show it queues Run,
 * which calls RunUnattended with hooks: Starting records the switches and the planned scripts,
 * StatusChanged matches the build's status texts to them to show each script's caption,
 * description and logo, and Built hands the variables to the log viewer and may ask about errors.
 * The window and the separate log viewer both end the program through EndProgram. EndProgram waits
 * while inRun_ is set and emits finished(status_) only once, queued. Stop, StopAndEnd and closing
 * the window all go through StopBuild and the stop flags, which decide whether messages and the
 * log are shown at the end.
 */
#include "app/UnattendedWindow.h"

#include "app/DesktopOpener.h"
#include "app/LogViewer.h"
#include "engine/ProjectBuildOrder.h"
#include "engine/StartUp.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"
#include "widgets/QtText.h"
#include "widgets/QtUiHost.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace qs {

namespace {

// The side, in pixels, of the logo label and of the standard icons drawn into it.
constexpr int kLogoSize = 64;

// The logger is a function-local static, made on first use under the "AutoRun" name.
TLogger& WindowLog() {
    static TLogger logger(GetRootLogger(), "AutoRun");
    return logger;
}

// An empty value means the switch was not given and returns nothing silently. A value that does
// not parse or is out of range is logged and ignored. For example, "/transparency=" with "300" and
// range 0 to 255 logs "Ignored /transparency=300: not a whole number from 0 to 255".
std::optional<int> WholeNumber(const std::string& switchName, const std::string& value, int lowest, int highest) {
    if (value.empty())
        return std::nullopt;
    std::int32_t number = 0;
    if (!TryStrToInt(value, number) || number < lowest || number > highest) {
        WindowLog().Info("Ignored " + switchName + value + ": not a whole number from " + std::to_string(lowest) +
                         " to " + std::to_string(highest));
        return std::nullopt;
    }
    return number;
}

QPixmap StandardPixmap(QStyle::StandardPixmap pixmap) {
    return QApplication::style()->standardIcon(pixmap).pixmap(kLogoSize, kLogoSize);
}

/// Texts of the description keep their line breaks; the label wants "\n".
QString DescriptionText(const std::string& description) {
    QString text = ToQString(description);
    text.replace("\r\n", "\n");
    return text;
}

}  // namespace

// Each of the three values is independently optional. x and y accept the whole int32 range, so
// only text that does not parse is dropped for them.
WindowPlacement ReadWindowPlacement(const UnattendedSwitches& run) {
    WindowPlacement placement;
    placement.left = WholeNumber("/x=", run.left, INT32_MIN, INT32_MAX);
    placement.top = WholeNumber("/y=", run.top, INT32_MIN, INT32_MAX);
    placement.alpha = WholeNumber("/transparency=", run.transparency, 0, 255);
    return placement;
}

// Once the log was shown, the question is always "Close program?". Otherwise the question depends
// on whether the log is visible now.
std::string StopQuestion(bool logVisible, bool logShownBefore) {
    if (logShownBefore)
        return "Close program?";
    return logVisible ? "Close?" : "Close without viewing log?";
}

UnattendedWindow::UnattendedWindow(ProgramContext& program, QtUiHost& ui, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      program_(program), ui_(ui), driver_(program.services, program.log, program.settings) {
    setObjectName("AutoBox");
    // The opener of the written log. It is a member, so it can be swapped for something other than
    // the desktop.
    OpenDocument = OpenWithDesktop;
    BuildControls();
    // Opacity takes 0 to 1, so the alpha in 0 to 255 is divided by 255. A /transparency= switch
    // replaces it later in ApplyPlacement.
    setWindowOpacity(kDefaultAlpha / 255.0);

    // The log viewer is a child of this window but shows as a window of its own, so it is deleted
    // with this window.
    logViewer_ = new LogViewer(program.log, program.state, program.lang, program.settings, ui, this);
    logViewer_->setWindowFlag(Qt::Window);
    ResizeWithinScreen(*logViewer_, QSize(760, 520));
    connect(logViewer_, &LogViewer::closed, this, [this] {
        // The log window is the last thing the user looks at once the build is over.
        if (!BuildRunning())
            EndProgram();
    });

    // The UI host draws build progress and status into these widgets. Every status text also
    // reaches StatusChanged.
    QtUiHost::Views views;
    views.scriptBar = progressBar1_;
    views.buildBar = progressBar2_;
    views.status = xLabel_;
    views.statusChanged = [this](const std::string& text) { StatusChanged(text); };
    ui_.SetViews(std::move(views));
    ui_.SetOwner(this);
}

// Clears the views and the owner, so the UI host keeps no pointers to this window's widgets once
// they are deleted.
UnattendedWindow::~UnattendedWindow() {
    ui_.SetViews({});
    ui_.SetOwner(nullptr);
}

void UnattendedWindow::BuildControls() {
    image7_ = new QLabel(this);
    image7_->setObjectName("Image7");
    image7_->setFixedSize(kLogoSize, kLogoSize);
    // image2_ never shows. It holds the default icon that image7_ falls back to when a script has
    // no usable logo.
    image2_ = new QLabel(this);
    image2_->setObjectName("Image2");
    image2_->setPixmap(StandardPixmap(QStyle::SP_ComputerIcon));
    image2_->hide();
    image7_->setPixmap(image2_->pixmap());
    // The reload icon is shown only from the start of Run until Starting is called, or until Run
    // returns.
    image15_ = new QLabel(this);
    image15_->setObjectName("Image15");
    image15_->setPixmap(StandardPixmap(QStyle::SP_BrowserReload).scaled(24, 24));
    image15_->hide();

    label1_ = new QLabel("Welcome!", this);
    label1_->setObjectName("Label1");
    QFont bold = label1_->font();
    bold.setBold(true);
    label1_->setFont(bold);
    label1_->setWordWrap(true);
    label1_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    label31_ = new QLabel("A project or script is being prepared to run. Please wait until this step is completed.",
                          this);
    label31_->setObjectName("Label31");
    label31_->setWordWrap(true);
    label31_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    xLabel_ = new QLabel(this);
    xLabel_->setObjectName("xLabel");
    progressBar1_ = new QProgressBar(this);
    progressBar1_->setObjectName("ProgressBar1");
    progressBar1_->setTextVisible(false);
    progressBar2_ = new QProgressBar(this);
    progressBar2_->setObjectName("ProgressBar2");
    progressBar2_->setTextVisible(false);
    progressBar2_->setMaximumHeight(8);

    bitBtn19_ = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_BrowserStop), "Stop", this);
    bitBtn19_->setObjectName("BitBtn19");
    bitBtn19_->setToolTip("Stop this process");
    toolBar4_ = new QToolBar(this);
    toolBar4_->setObjectName("ToolBar4");
    btnShowLog_ = new QToolButton(toolBar4_);
    btnShowLog_->setObjectName("btnShowLog");
    btnShowLog_->setText("  Log  ");
    btnShowLog_->setToolTip("Show Log");
    toolBar4_->addWidget(btnShowLog_);

    auto* pictures = new QVBoxLayout;
    pictures->addWidget(image7_);
    pictures->addWidget(image15_, 0, Qt::AlignHCenter);
    pictures->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label1_);
    // The window keeps its size: a description longer than its room scrolls,
    // and the title, the status and the bars above and below keep theirs.
    auto* description = new QScrollArea(this);
    description->setObjectName("Label31Scroll");
    description->setFrameShape(QFrame::NoFrame);
    description->setWidgetResizable(true);
    description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    description->setWidget(label31_);
    description->viewport()->setAutoFillBackground(false);
    label31_->setAutoFillBackground(false);
    texts->addWidget(description, 1);
    texts->addWidget(xLabel_);
    texts->addWidget(progressBar1_);
    texts->addWidget(progressBar2_);
    auto* top = new QHBoxLayout;
    top->addLayout(pictures);
    top->addLayout(texts, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(toolBar4_);
    bottom->addStretch(1);
    bottom->addWidget(bitBtn19_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    setFixedSize(480, 220);

    connect(bitBtn19_, &QPushButton::clicked, this, &UnattendedWindow::Stop);
    connect(btnShowLog_, &QToolButton::clicked, this, &UnattendedWindow::ShowLog);
    // The window has no title bar to drag by: it moves wherever it is pressed.
    for (QWidget* part : std::initializer_list<QWidget*>{image7_, image15_, label1_, label31_, xLabel_,
                                                         progressBar1_, progressBar2_})
        part->installEventFilter(this);
}

void UnattendedWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A later hide and show must not start the build again.
    if (!firstShow_)
        return;
    firstShow_ = false;
    // The build runs from the event loop, never inside the show itself.
    QTimer::singleShot(0, this, &UnattendedWindow::Run);
}

void UnattendedWindow::Run() {
    if (stopSignal_) {
        EndProgram();
        return;
    }
    // The icon is shown and repainted, and messages are pumped, so that it appears before
    // RunUnattended takes over the thread.
    image15_->show();
    repaint();
    ui_.PumpMessages();

    const ProjectWalk walk = [this](const std::string& projectFile) {
        return ProjectBuildOrder(projectFile, program_.state, program_.ui);
    };
    UnattendedHooks hooks;
    hooks.windowed = true;
    hooks.starting = [this](const UnattendedSwitches& run, const BuildRequest& request) { Starting(run, request); };
    hooks.built = [this](const BuildOutcome& outcome) { Built(outcome); };
    hooks.logWritten = [this](const std::string& file) { logWritten_ = file; };
    std::ostringstream errors;
    // While this flag is set, EndProgram only records the wish to end, because the build is still
    // on the stack.
    inRun_ = true;
    {
        // The batching object lives only around RunUnattended. Its scope ends before any error
        // message box opens.
        const LogViewer::BuildRun batching(*logViewer_);
        status_ = RunUnattended(program_, driver_, program_.choice.params, walk, errors, hooks);
    }
    inRun_ = false;
    image15_->hide();
    // Ending on a stop signal, nobody may be there to read a message.
    if (!errors.str().empty() && stopSignal_)
        std::cerr << errors.str();
    else if (!errors.str().empty())
        ui_.ShowError(errors.str());

    // A build that could not start, or asked for a log and had nothing to
    // write, has nothing to show.
    if (!started_ || (run_.writeLog && program_.log.Empty())) {
        EndProgram();
        return;
    }
    // The written log opens only when the switches asked for it, a file was written, and no stop
    // signal came.
    if (run_.showLog && !logWritten_.empty() && !stopSignal_)
        OpenDocument(logWritten_);
    // endProgram_ may have been set by Stop, by a "No" in AfterRunCheck, or by an EndProgram
    // deferred during the run.
    if (endProgram_ || stopSignal_)
        EndProgram();
}

// Called from RunUnattended once the switches and the request are known. It resets the planned
// list that StatusChanged walks through.
void UnattendedWindow::Starting(const UnattendedSwitches& run, const BuildRequest& request) {
    started_ = true;
    run_ = run;
    ApplyPlacement(run);
    setWindowTitle(ToQString(run.title));
    QGuiApplication::setApplicationDisplayName(ToQString(run.title));
    planned_.clear();
    nextPlanned_ = 0;
    if (request.mode == BuildMode::All)
        planned_ = request.nodes;
    else
        planned_.push_back(request.script);
    plannedByEnding_.clear();
    // Indices are pushed in ascending order, which the lower_bound in StatusChanged relies on. For
    // example, nodes a/x.script, b/y.script and c/x.script give " [x.script]" the list {0, 2}.
    for (std::size_t i = 0; i < planned_.size(); ++i)
        if (!planned_[i].FileName.empty())
            plannedByEnding_[" [" + ExtractFileName(planned_[i].FileName) + "]"].push_back(i);
    image15_->hide();
}

void UnattendedWindow::Built(const BuildOutcome& outcome) {
    logViewer_->SetVariables(outcome.variablesTable);
    AfterRunCheck();
}

// Acts only when the log has errors and no stop signal came. A hidden log is shown first so the
// user can see what the question is about.
void UnattendedWindow::AfterRunCheck() {
    if (stopSignal_ || !logViewer_->HasErrors())
        return;
    if (!logViewer_->isVisible()) {
        endProgram_ = false;
        logViewer_->show();
        logViewer_->raise();
    }
    // Ending at "No" waits until the "/log=" page is written: the caller
    // asked for it, and it matters most when there were errors.
    if (ui_.AskYesNo(kErrorsQuestion)) {
        endProgram_ = false;
        logViewer_->RefreshTree();
    } else {
        endProgram_ = true;
    }
}

void UnattendedWindow::StatusChanged(const std::string& text) {
    // The build announces each script as "title [file name]": the first
    // planned script from the next one on whose ending the text has. Each
    // " [" of the text may begin that ending.
    std::size_t found = planned_.size();
    // The loop stops after position 0, because rfind at at - 1 would otherwise wrap around.
    for (std::size_t at = text.rfind(" ["); at != std::string::npos;
         at = at == 0 ? std::string::npos : text.rfind(" [", at - 1)) {
        const auto places = plannedByEnding_.find(text.substr(at));
        if (places == plannedByEnding_.end())
            continue;
        // Takes the first planned index not before nextPlanned_. For example, with {0, 2} and
        // nextPlanned_ = 1, it picks 2 and nextPlanned_ becomes 3. Texts that match no planned
        // script leave the display as it is.
        const auto next = std::lower_bound(places->second.begin(), places->second.end(), nextPlanned_);
        if (next != places->second.end())
            found = std::min(found, *next);
    }
    if (found == planned_.size())
        return;
    nextPlanned_ = found + 1;
    ShowScript(text, planned_[found].FileName);
}

void UnattendedWindow::ShowScript(const std::string& caption, const std::string& scriptFile) {
    label1_->setText(ToQString(caption));
    // A single-script run also puts the script's caption in the application's display name.
    if (run_.singleScript)
        QGuiApplication::setApplicationDisplayName(ToQString(caption));
    label31_->setText(DescriptionText(ReadDescription(scriptFile)));
    QPixmap logo;
    // Falls back to the default icon when the script has no logo bytes or they do not load as a
    // picture.
    if (const std::optional<std::string> bytes = AuthorLogoBytes(scriptFile);
        bytes && logo.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size())))
        image7_->setPixmap(logo.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        image7_->setPixmap(image2_->pixmap());
}

void UnattendedWindow::ApplyPlacement(const UnattendedSwitches& run) {
    const WindowPlacement placement = ReadWindowPlacement(run);
    // A place off the screen would leave the window, and its Stop button, out of reach.
    if (placement.left || placement.top)
        MoveWithinScreen(*this, QPoint(placement.left.value_or(x()), placement.top.value_or(y())));
    if (placement.alpha)
        setWindowOpacity(*placement.alpha / 255.0);
}

void UnattendedWindow::Stop() {
    // Stops a second question while the first one is still open.
    if (asking_)
        return;
    // The build is stopped before the question, so it does not keep running while the user
    // decides.
    StopBuild();
    asking_ = true;
    const bool close = ui_.AskYesNo(StopQuestion(logViewer_->isVisible(), logViewer_->WasShown()));
    asking_ = false;
    if (close) {
        endProgram_ = true;
        // close() leads to closeEvent, which ends the program because endProgram_ is now set.
        this->close();
    } else {
        ShowLog();
        endProgram_ = false;
    }
}

void UnattendedWindow::ShowLog() {
    logViewer_->show();
    logViewer_->raise();
    logViewer_->activateWindow();
}

// Setting stopSignal_ first suppresses the error box and the opening of the log in Run.
void UnattendedWindow::StopAndEnd() {
    stopSignal_ = true;
    StopBuild();
    EndProgram();
}

void UnattendedWindow::StopBuild() {
    ProgramState& state = program_.state;
    // Downloads watch the same flag and give up at once.
    if (driver_.Running() && !state.StopRequested)
        driver_.Stop_Process();
    else
        state.StopRequested = true;
}

void UnattendedWindow::closeEvent(QCloseEvent* event) {
    StopBuild();
    event->accept();
    // With the log window gone too, nothing would be left to end the program.
    if (endProgram_ || !logViewer_->isVisible())
        EndProgram();
}

// Emits finished at most once, through the event queue, so receivers act after the current handler
// returns.
void UnattendedWindow::EndProgram() {
    if (inRun_) {
        // The build unwinds first; the end comes when it is over.
        endProgram_ = true;
        return;
    }
    if (ending_)
        return;
    ending_ = true;
    QMetaObject::invokeMethod(this, [this] { emit finished(status_); }, Qt::QueuedConnection);
}

// A press records the pointer and window positions. A move with the left button shifts the window
// by the pointer's travel. For example, a press at (100,100) with the window at (20,30), then a
// move to (110,95), places the window at (30,25).
bool UnattendedWindow::Drag(QMouseEvent* event, bool pressed) {
    if (pressed) {
        if (event->button() != Qt::LeftButton)
            return false;
        dragStartGlobal_ = event->globalPosition().toPoint();
        dragStartPos_ = pos();
        return true;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return false;
    move(dragStartPos_ + (event->globalPosition().toPoint() - dragStartGlobal_));
    return true;
}

void UnattendedWindow::mousePressEvent(QMouseEvent* event) {
    if (!Drag(event, true))
        QWidget::mousePressEvent(event);
}

void UnattendedWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!Drag(event, false))
        QWidget::mouseMoveEvent(event);
}

// Presses and moves on the filtered parts are consumed when Drag handles them, and passed on
// otherwise.
bool UnattendedWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        return Drag(static_cast<QMouseEvent*>(event), true);
    if (event->type() == QEvent::MouseMove)
        return Drag(static_cast<QMouseEvent*>(event), false);
    return QWidget::eventFilter(watched, event);
}

}  // namespace qs
