/*
 * Runs the unattended build window end to end. Each test writes a project and scripts into a
 * temporary home, runs the program's start-up with command-line switches, shows an
 * UnattendedWindow, and pumps the event loop until the window emits finished or stays open with
 * its build over. Message boxes are answered by DialogAnswers, which watches for one queued button
 * at a time and keeps each box's text. Stop clicks and stop signals come from a timer that acts
 * only once the build is running and "waiting" has been logged. The checks cover exit status, log
 * lines, written pages, labels, placement and opacity.
 */
#include "app/UnattendedWindow.h"

#include "app/DefaultAnswers.h"
#include "app/LogViewer.h"
#include "engine/StartUp.h"
#include "platform/Path.h"
#include "services/DeveloperLogger.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "widgets/QtUiHost.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

/// The Qt host with a beep the test can count.
class CountingHost : public QtUiHost {
public:
    // Counts beeps so /beep can be checked without sound.
    void Beep(const std::string&) override { ++beeps; }
    int beeps = 0;
};

/// Answers the next message boxes in turn, keeping their texts.
class DialogAnswers {
public:
    // Only the first queued answer arms a watcher; each later one is armed after the box before it
    // is answered, so one watcher is live at a time.
    void Then(QMessageBox::StandardButton button) {
        answers_.push_back(button);
        if (answers_.size() == 1)
            Arm();
    }
    std::vector<std::string> texts;

private:
    // The watcher takes the next modal, popup or visible dialog, waiting up to 20000 ms. A dialog
    // that is not a QMessageBox is left alone.
    void Arm() {
        test::WhenDialogShows([this](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box)
                return;
            texts.push_back(box->text().toStdString());
            const QMessageBox::StandardButton button = answers_.front();
            answers_.erase(answers_.begin());
            // The next watcher is armed before the click, because the click closes this box and
            // lets the code under test go on to its next one.
            if (!answers_.empty())
                Arm();
            box->button(button)->click();
        }, 20000);
    }
    std::vector<QMessageBox::StandardButton> answers_;
};

class UnattendedWindowTest : public ::testing::Test {
protected:
    // The window is released before the developer log is disabled; the remaining members are
    // destroyed afterwards in reverse order.
    ~UnattendedWindowTest() override {
        window.reset();
        DisableDeveloperLog();
    }

    std::string Home() const { return temp.path().string(); }
    std::string Write(const std::string& name, const std::string& text) {
        writeFile(temp.file(name), text);
        return temp.file(name);
    }
    // main holds the [Main] keys as one CR LF separated string; lines become the [process]
    // section, one command per line.
    std::string Script(const std::string& name, const std::string& main, const std::vector<std::string>& lines) {
        std::string text = "[Main]\r\n" + main + "\r\n[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        return Write(name, text);
    }

    /// Starts the program's start-up with the parameters and shows the window.
    void Open(std::vector<std::string> params) {
        // The executable sits in the temp home. input.home points into the member string home,
        // which lives as long as the fixture. Start-up errors go to a local stream and are not
        // checked.
        StartUpInput input;
        input.executablePath = Home() + "/quillstack";
        input.home = home.c_str();
        input.params = std::move(params);
        std::ostringstream errors;
        StartUp(program, input, errors);
        window = std::make_unique<UnattendedWindow>(program, host);
        // Opened documents are recorded instead of launched, and finished's status lands in ended,
        // which RunsToTheEnd waits for.
        window->OpenDocument = [this](const std::string& path) { opened.push_back(path); };
        QObject::connect(window.get(), &UnattendedWindow::finished, [this](int status) { ended = status; });
        window->show();
    }
    /// Waits until the window says the program ends.
    bool RunsToTheEnd(int timeoutMs = 20000) {
        return test::ProcessEventsUntil([this] { return ended.has_value(); }, timeoutMs);
    }
    /// Waits until the build is over and the window stays open. The window
    /// posts the end of the program once the run is over, so with every
    /// posted event delivered the end has either come or will not come.
    bool SettlesOpen() {
        // After the label reads "Done" and no build runs, the posted events are delivered once
        // more, so a pending end has been handled before ended is looked at.
        if (!test::ProcessEventsUntil([this] { return Label("xLabel") == "Done" && !window->BuildRunning(); }, 20000))
            return false;
        QCoreApplication::sendPostedEvents();
        return !ended.has_value() && window->isVisible();
    }
    /// The build runs inside the event loop, so the user's click comes from a
    /// timer that fires while the build waits.
    void PressStopInsideTheWait() {
        // BitBtn19 is the button the Stop tests press.
        InsideTheWait([this] { window->findChild<QPushButton*>("BitBtn19")->click(); });
    }
    // The timer polls every 20 ms and acts only when the window exists, a build is running and
    // "waiting" is logged. It stops and deletes itself before acting, so act runs once.
    void InsideTheWait(std::function<void()> act) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, timer, act = std::move(act)] {
            if (!window || !window->BuildRunning() || !Logged("waiting"))
                return;
            timer->stop();
            timer->deleteLater();
            act();
        });
        timer->start(20);
    }
    // The named label must exist.
    QString Label(const char* name) { return window->findChild<QLabel*>(name)->text(); }
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const LogLine& line : program.log.Lines())
            texts.push_back(line.text);
        return texts;
    }
    bool Logged(const std::string& text) const {
        const std::vector<std::string> texts = LogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    ScopedTempDir temp;
    // Initialised from temp, which is declared earlier and so already exists.
    std::string home = temp.path().string();
    CountingHost host;
    ProgramContext program{host};
    std::unique_ptr<UnattendedWindow> window;
    std::optional<int> ended;
    std::vector<std::string> opened;
    DialogAnswers dialogs;
};

// The project path uses %BaseDir%, and only a.script, which has Selected=True, is built. The page
// goes to out/log.html and is opened once for /showlog. /beep beeps once, and the window sits at
// 33,44 with alpha 128.
TEST_F(UnattendedWindowTest, WholeProjectBuildsTheTickedScriptsWritesTheLogAndEnds) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=Project P\r\n[process]\r\nEcho,project process\r\n");
    Script("Projects/P/a.script", "Title=Alpha\r\nLevel=1\r\nSelected=True\r\nDescription=first#$xsecond",
           {"DirMake,%TargetDir%", "FileCreateBlank,%TargetDir%\\a.txt", "Echo,in a"});
    Script("Projects/P/b.script", "Title=Beta\r\nLevel=2\r\nSelected=False", {"Echo,in b"});
    const std::string logFile = Home() + "/out/log.html";

    Open({"/run=%BaseDir%\\Projects\\P", "/log=" + logFile, "/showlog", "/beep", "/x=33", "/y=44",
          "/transparency=128"});
    ASSERT_TRUE(RunsToTheEnd());

    EXPECT_EQ(*ended, kExitClean);
    EXPECT_EQ(window->ExitStatus(), kExitClean);
    // The target folder takes the project's Title, "Project P".
    EXPECT_TRUE(std::filesystem::exists(temp.file("Target/Project P/a.txt"))) << "named after the project, as Play";
    EXPECT_TRUE(Logged("in a"));
    EXPECT_FALSE(Logged("in b"));
    const std::string page = readFile(logFile);
    EXPECT_NE(page.find("Finished processing script: Alpha"), std::string::npos);
    // The page writes the project line's angle brackets as HTML entities.
    EXPECT_NE(page.find("[078]&lt;Project P&gt;"), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{logFile}) << "/showlog opens the written page";
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(window->LogWindow().Variables().empty()) << "the log window can save the variables again";

    // What the window showed along the way.
    EXPECT_EQ(Label("xLabel"), "Done");
    EXPECT_EQ(Label("Label1"), "Alpha [a.script]");
    // "#$x" in the Description becomes a line break in the label.
    EXPECT_EQ(Label("Label31"), "first\nsecond");
    EXPECT_EQ(window->windowTitle(), "Project P");
    EXPECT_EQ(window->pos(), QPoint(33, 44));
    // Alpha 128 becomes opacity 128/255, about 0.50.
    EXPECT_NEAR(window->windowOpacity(), 128 / 255.0, 0.01);
    EXPECT_FALSE(window->LogWindow().isVisible());
}

// An observer reads both labels as each "in ..." line is logged. This proves the labels already
// show that script, even when two scripts share a file name and a third has brackets in its name.
TEST_F(UnattendedWindowTest, EachScriptIsShownAsItStartsThoughNamesRepeatOrHoldBrackets) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=Project P\r\n");
    Script("Projects/P/A/same.script", "Title=First\r\nLevel=1\r\nSelected=True\r\nDescription=one", {"Echo,in first"});
    Script("Projects/P/B/same.script", "Title=Second\r\nLevel=1\r\nSelected=True\r\nDescription=two",
           {"Echo,in second"});
    Script("Projects/P/C/x [1].script", "Title=Third\r\nLevel=1\r\nSelected=True\r\nDescription=three",
           {"Echo,in third"});
    // What the window shows while each script's own line is logged.
    struct Shown : LogListObserver {
        std::function<void(std::size_t)> added;
        void LineAdded(std::size_t index) override { added(index); }
    } shown;
    std::vector<std::string> seen;
    shown.added = [&](std::size_t index) {
        const std::string text(program.log.Text(index));
        if (text.starts_with("in "))
            seen.push_back(text + ": " + Label("Label1").toStdString() + " / " + Label("Label31").toStdString());
    };
    program.log.AddObserver(&shown);

    Open({"/run=%BaseDir%\\Projects\\P"});
    ASSERT_TRUE(RunsToTheEnd());
    program.log.RemoveObserver(&shown);

    EXPECT_EQ(seen, (std::vector<std::string>{"in first: First [same.script] / one",
                                                     "in second: Second [same.script] / two",
                                                     "in third: Third [x [1].script] / three"}));
}

// A description of many lines scrolls inside its place: the title above it
// keeps its height and the bars below stay where they are.
TEST_F(UnattendedWindowTest, ALongDescriptionLeavesTheTitleWhole) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=Project P\r\n");
    std::string description;
    for (int i = 0; i < 12; ++i)
        description += "A long line of the description that wraps in the window, number " + std::to_string(i) + "#$x";
    // A title long enough to wrap and twelve description lines test the layout; Wait,1 keeps the
    // build running while it is measured.
    Script("Projects/P/a.script", "Title=Alpha with a title long enough to need two lines in the small build window\r\nLevel=1\r\nSelected=True\r\nDescription=" + description,
           {"Wait,1"});
    Open({"/run=%BaseDir%\\Projects\\P"});
    // Waits until the title shows, then processes once more so the layout has settled before
    // measuring.
    ASSERT_TRUE(test::ProcessEventsUntil([this] { return Label("Label1").startsWith("Alpha"); }, 20000))
        << Label("Label1").toStdString() << " / " << Label("xLabel").toStdString();
    QCoreApplication::processEvents();
    auto* title = window->findChild<QLabel*>("Label1");
    auto* status = window->findChild<QWidget*>("xLabel");
    auto* bar = window->findChild<QWidget*>("ProgressBar1");
    // All of a text is drawn when its wrapped lines fit the label's height.
    auto whole = [](QLabel* label) {
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                               Qt::TextWordWrap, label->text());
        return needed.height() <= label->height() && needed.width() <= label->width();
    };
    EXPECT_TRUE(whole(title)) << "the title is cut: " << title->width() << "x" << title->height();
    EXPECT_TRUE(whole(window->findChild<QLabel*>("Label31"))) << "the description is cut; it scrolls instead";
    // The progress bar and status lie inside the window, and the title does not overlap the
    // status.
    EXPECT_TRUE(window->rect().contains(QRect(bar->mapTo(window.get(), QPoint(0, 0)), bar->size())));
    EXPECT_TRUE(window->rect().contains(QRect(status->mapTo(window.get(), QPoint(0, 0)), status->size())));
    const QRect titleAt(title->mapTo(window.get(), QPoint(0, 0)), title->size());
    const QRect statusAt(status->mapTo(window.get(), QPoint(0, 0)), status->size());
    EXPECT_FALSE(titleAt.intersects(statusAt));
    // Lets the Wait end so the run finishes before the fixture is destroyed.
    EXPECT_TRUE(RunsToTheEnd());
}

// Given a script path, the project's process runs first and then the script. The expected lines
// are the process echo, a blank line, the title, the file line with the %BaseDir% path, a blank
// line, the Set report, the echo and a closing blank line.
TEST_F(UnattendedWindowTest, SingleScriptRunsAfterItsProjectsProcessAsInTheConsole) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n[process]\r\nEcho,project process\r\n");
    const std::string script = Script("Projects/P/Sub/one.script", "Title=One", {"Set,%v%,42", "Echo,v=%v%"});

    Open({"/run=" + script, "/transparency=many"});
    ASSERT_TRUE(RunsToTheEnd());

    EXPECT_EQ(*ended, kExitClean);
    const std::vector<std::string> expected = {
        "project process", "", "One", "File [%BaseDir%/Projects/P/Sub/one.script]", "",
        "SetVar - Sucessfuly changed the value of [%v%] to: [42]", "v=42", ""};
    EXPECT_EQ(LogTexts(), expected);
    EXPECT_EQ(Label("Label1"), "One [one.script]");
    // The application display name follows the title label.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "One [one.script]");
    EXPECT_NEAR(window->windowOpacity(), UnattendedWindow::kDefaultAlpha / 255.0, 0.01)
        << "a transparency that is no number is passed over";
}

// Running a missing section halts the script and asks kErrorsQuestion once. Answering No ends the
// run with kExitErrors, yet the log window reports having been shown, and /log still writes a page
// containing "Halt".
TEST_F(UnattendedWindowTest, ErrorsAskWhetherToViewTheLog) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string bad = Script("Projects/P/bad.script", "Title=Bad", {"Run,%ScriptFile%,NoSuchSection"});

    // No: the program ends, and the page asked for is written all the same.
    dialogs.Then(QMessageBox::No);
    Open({"/run=" + bad, "/log=" + Home() + "/log.html"});
    ASSERT_TRUE(RunsToTheEnd());
    EXPECT_EQ(*ended, kExitErrors);
    EXPECT_EQ(dialogs.texts, std::vector<std::string>{UnattendedWindow::kErrorsQuestion});
    EXPECT_TRUE(window->LogWindow().WasShown());
    EXPECT_NE(readFile(Home() + "/log.html").find("Halt"), std::string::npos);
}

// Yes keeps the program open with the log window visible, its tree ending in "Errors (1)". Closing
// that window ends the program with kExitErrors.
TEST_F(UnattendedWindowTest, ViewingTheErrorsKeepsTheProgramUntilTheLogWindowCloses) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string bad = Script("Projects/P/bad.script", "Title=Bad", {"Run,%ScriptFile%,NoSuchSection"});

    dialogs.Then(QMessageBox::Yes);
    Open({"/run=" + bad});
    ASSERT_TRUE(SettlesOpen());
    LogViewer& log = window->LogWindow();
    EXPECT_TRUE(log.isVisible());
    auto* tree = log.findChild<QTreeWidget*>("tvLog");
    ASSERT_TRUE(tree->isVisible());
    EXPECT_EQ(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), "Errors (1)");

    log.close();
    ASSERT_TRUE(RunsToTheEnd());
    EXPECT_EQ(*ended, kExitErrors);
}

// Stop during Wait,30 asks "Close without viewing log?". Yes ends with kExitStopped, with "STOP"
// logged, "after" never reached, no beep despite /beep, and the window hidden.
TEST_F(UnattendedWindowTest, StopEndsTheBuildAndAsksToClose) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A", {"Echo,waiting", "Wait,30", "Echo,after"});

    dialogs.Then(QMessageBox::Yes);
    PressStopInsideTheWait();
    Open({"/run=" + script, "/beep"});
    ASSERT_TRUE(RunsToTheEnd(10000));

    EXPECT_EQ(*ended, kExitStopped);
    EXPECT_EQ(dialogs.texts, std::vector<std::string>{"Close without viewing log?"});
    EXPECT_TRUE(Logged("STOP"));
    EXPECT_FALSE(Logged("after"));
    EXPECT_EQ(host.beeps, 0) << "a stopped build does not beep";
    EXPECT_FALSE(window->isVisible());
}

// No shows the log and keeps the window. A second Stop after the run then asks "Close program?"
// and ends with kExitStopped.
TEST_F(UnattendedWindowTest, StopAnsweredNoShowsTheLogAndKeepsTheProgram) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A", {"Echo,waiting", "Wait,30", "Echo,after"});

    dialogs.Then(QMessageBox::No);
    PressStopInsideTheWait();
    Open({"/run=" + script});
    ASSERT_TRUE(SettlesOpen());
    EXPECT_TRUE(window->LogWindow().isVisible());
    EXPECT_FALSE(Logged("after"));

    // Once the log window has been shown the question changes.
    dialogs.Then(QMessageBox::Yes);
    window->findChild<QPushButton*>("BitBtn19")->click();
    ASSERT_TRUE(RunsToTheEnd());
    EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"Close without viewing log?", "Close program?"}));
    EXPECT_EQ(*ended, kExitStopped);
}

// A stop signal (the program's main hands it to the window): the build stops
// as with Stop, nothing asks, and the program ends once the build is over.
TEST_F(UnattendedWindowTest, AStopSignalEndsTheBuildWithoutAQuestion) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A", {"Echo,waiting", "Wait,30", "Echo,after"});

    // StopAndEnd comes during the wait. The page is still written and holds "STOP", but /showlog
    // opens nothing.
    InsideTheWait([this] { window->StopAndEnd(); });
    Open({"/run=" + script, "/log=" + Home() + "/log.html", "/showlog"});
    ASSERT_TRUE(RunsToTheEnd(10000));

    EXPECT_EQ(*ended, kExitStopped);
    EXPECT_TRUE(Logged("STOP"));
    EXPECT_FALSE(Logged("after"));
    EXPECT_NE(readFile(Home() + "/log.html").find("STOP"), std::string::npos);
    EXPECT_TRUE(opened.empty()) << "a program that is being ended starts no browser";
}

// When the errors question shows, the watcher creates DefaultDialogAnswers and calls StopAndEnd
// while the question waits. The program ends with kExitErrors and the page still holds "Halt".
TEST_F(UnattendedWindowTest, AStopSignalWhileTheErrorsQuestionWaitsEndsTheProgram) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string bad = Script("Projects/P/bad.script", "Title=Bad", {"Run,%ScriptFile%,NoSuchSection"});

    // Its default answer, Yes, would keep the program for the log window.
    std::unique_ptr<DefaultDialogAnswers> answers;
    test::WhenDialogShows([&](QWidget*) {
        answers = std::make_unique<DefaultDialogAnswers>();
        window->StopAndEnd();
    }, 20000);
    Open({"/run=" + bad, "/log=" + Home() + "/log.html"});
    ASSERT_TRUE(RunsToTheEnd());
    EXPECT_EQ(*ended, kExitErrors);
    EXPECT_NE(readFile(Home() + "/log.html").find("Halt"), std::string::npos);
}

// Each case resets the window, ended and the answers, and queues one Ok. A missing script, a
// folder without script.project, and an unknown switch each show their message and end with
// kExitStopped.
TEST_F(UnattendedWindowTest, BuildsThatCannotStartSayWhyAndEnd) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string missing = Home() + "/Projects/P/none.script";
    const struct {
        std::vector<std::string> params;
        std::string message;
    } cases[] = {
        {{"/run=" + missing}, missing + " was not found?"},
        {{"/run=" + Home() + "/Projects/Q"}, Home() + "/Projects/Q/script.project was not found?"},
        {{"/run=" + Home() + "/Projects/P", "/targte=x"}, "Unknown switch: /targte=x\n"},
    };
    for (const auto& c : cases) {
        window.reset();
        ended.reset();
        // A fresh DialogAnswers keeps only this case's message in texts.
        dialogs = DialogAnswers();
        dialogs.Then(QMessageBox::Ok);
        Open(c.params);
        ASSERT_TRUE(RunsToTheEnd()) << c.params.front();
        EXPECT_EQ(*ended, kExitStopped) << c.params.front();
        EXPECT_EQ(dialogs.texts, std::vector<std::string>{c.message});
    }
}

// With no script ticked, only the project's process runs. /debug shows one Ok box whose text ends
// with the ISO path home\ISO\P.iso, and /log still writes the page.
TEST_F(UnattendedWindowTest, ProjectWithoutTickedScriptsStillRunsItsProcessAndDebugShowsTheRun) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n[process]\r\nEcho,project process\r\n");
    Script("Projects/P/a.script", "Title=A\r\nLevel=1\r\nSelected=False", {"Echo,in a"});

    dialogs.Then(QMessageBox::Ok);
    Open({"/run=" + Home() + "/Projects/P", "/debug", "/log=" + Home() + "/log.html"});
    ASSERT_TRUE(RunsToTheEnd());
    EXPECT_EQ(*ended, kExitClean);
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"project process"});
    EXPECT_EQ(Label("xLabel"), "Done");
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(dialogs.texts[0].ends_with("ISO: " + Home() + "\\ISO\\P.iso")) << dialogs.texts[0];
    EXPECT_TRUE(std::filesystem::exists(Home() + "/log.html"));
}

// Nothing is logged, so /log writes no page, /showlog opens nothing, and the exit is clean.
TEST_F(UnattendedWindowTest, AnEmptyLogEndsTheProgramWithoutAPage) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    Open({"/run=" + Home() + "/Projects/P", "/log=" + Home() + "/log.html", "/showlog"});
    ASSERT_TRUE(RunsToTheEnd());
    EXPECT_EQ(*ended, kExitClean);
    EXPECT_FALSE(std::filesystem::exists(Home() + "/log.html"));
    EXPECT_TRUE(opened.empty());
}

// Only whole numbers count. "10", "-20", "0" and "255" pass, while empty, "1e3", "12px", "7x", the
// too large "99999999999", 256 and -1 all give nullopt, so alpha stays within 0 to 255.
TEST(UnattendedWindowSwitchesTest, PlacementTakesWholeNumbersOnly) {
    const struct {
        std::string left, top, transparency;
        std::optional<int> x, y, alpha;
    } cases[] = {
        {"10", "-20", "0", 10, -20, 0},
        {"", "", "255", std::nullopt, std::nullopt, 255},
        {"1e3", "12px", "256", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999", "7x", "-1", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        UnattendedSwitches run;
        run.left = c.left;
        run.top = c.top;
        run.transparency = c.transparency;
        const WindowPlacement placement = ReadWindowPlacement(run);
        EXPECT_EQ(placement.left, c.x) << c.left;
        EXPECT_EQ(placement.top, c.y) << c.top;
        EXPECT_EQ(placement.alpha, c.alpha) << c.transparency;
    }
    // Switch names ignore case, since "/X=5" fills left.
    EXPECT_EQ(ReadUnattendedSwitches({"/X=5", "/y=%BaseDir%\\6", "/Transparency=7"}, "/b/").left, "5");
    // The four calls cover every pair of flags: both false gives the log question, true then false
    // gives "Close?", and any true second flag gives "Close program?".
    EXPECT_EQ(StopQuestion(false, false), "Close without viewing log?");
    EXPECT_EQ(StopQuestion(true, false), "Close?");
    EXPECT_EQ(StopQuestion(true, true), "Close program?");
    EXPECT_EQ(StopQuestion(false, true), "Close program?");
}

// A press at (5,5) on Label31 followed by a move of (30,20) with the left button held moves the
// window from (100,100) to (130,120), the same offset.
TEST_F(UnattendedWindowTest, WindowMovesWhereverItIsDragged) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    Open({"/run=" + Home() + "/Projects/P", "/x=100", "/y=100"});
    ASSERT_TRUE(RunsToTheEnd());
    // The window is shown again after the run has ended.
    window->show();
    QWidget* label = window->findChild<QLabel*>("Label31");
    const QPoint start = label->mapToGlobal(QPoint(5, 5));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(label, &press);
    QMouseEvent drag(QEvent::MouseMove, QPointF(35, 25), QPointF(start + QPoint(30, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &drag);
    EXPECT_EQ(window->pos(), QPoint(130, 120));
}

}  // namespace
}  // namespace qs
