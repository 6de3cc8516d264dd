// A main window over a small program folder: one project with scripts of
// three Levels, a folder, a link to a script outside the project, a
// Mandatory script, interface sections and On_Enter/On_Exit sections.
#pragma once

#include "app/MainWindow.h"
#include "app/ProjectTreeView.h"
#include "engine/ScriptLogger.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qs::test {

/// Keeps every line a log list ever held: each build clears the list first.
class LogRecorder : public LogListObserver {
public:
    // Registers with the list at once and unregisters on destruction, so the list must outlive the
    // recorder. A line is copied as soon as it is added, so the copies stay after the list is
    // cleared for the next build.
    explicit LogRecorder(TLogList& list) : list_(list) { list_.AddObserver(this); }
    ~LogRecorder() override { list_.RemoveObserver(this); }
    void LineAdded(std::size_t index) override { lines.push_back(list_[index]); }
    /// Index of the first line holding the text; -1 when none.
    int Find(const std::string& text) const {
        // Linear scan that matches substrings and returns the earliest line, so Find("alpha")
        // finds "running alpha". Lines added to the log later get higher indexes, which lets a
        // test compare the order of two messages.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }
    // Public so a test can read the lines or clear them before a step whose output it wants alone.
    std::vector<LogLine> lines;

private:
    TLogList& list_;
};

/// A headless host that passes the running script on as the Qt host does.
class WindowTestHost : public HeadlessUiHost {
public:
    // Empty until Open copies the window's progress callback into it; before that, ScriptRunning
    // does nothing.
    std::function<void(const std::string&)> scriptRunning;
    void ScriptRunning(const std::string& name) override {
        if (scriptRunning)
            scriptRunning(name);
    }
};

class MainWindowFixture : public ::testing::Test {
protected:
    // BaseDir is stored twice, once with a trailing slash and once without, both inside the
    // temporary folder, so nothing touches a real install. BaseDir and SettingsFile are set before
    // Initial_Language because it takes both as arguments.
    MainWindowFixture() {
        program.state.BaseDir = temp.path().string() + "/";
        program.state.BaseDirNoSlash = temp.path().string();
        program.state.SettingsFile = temp.file("quillstack.ini");
        program.settings = TSettingsFile(program.state.SettingsFile);
        program.state.LanguageName = program.lang.Initial_Language(program.state.BaseDir, program.state.SettingsFile);
        WriteProject();
    }

    // Every file uses CRLF line ends, and paths inside the files use %BaseDir% with backslashes.
    // The full path of each file is kept so tests can read back what the window wrote.
    void WriteProject() {
        projectFile = Write("Projects/P/script.project",
                            "[Main]\r\nTitle=Proj\r\nSourceDir=%BaseDir%\\Source\r\n"
                            "[process]\r\nEcho,project process\r\n");
        scriptA = Write("Projects/P/a.script",
                        "[Main]\r\nTitle=Alpha\r\nDescription=First#$xline\r\nVersion=3\r\nLevel=1\r\nSelected=True\r\n"
                        "[Interface]\r\npTextLabel1=Hello,1,1,10,10,100,18\r\n"
                        "[On_Enter]\r\nEcho,entering alpha\r\n[On_Exit]\r\nEcho,leaving alpha\r\n"
                        "[process]\r\nEcho,running alpha\r\n");
        scriptB = Write("Projects/P/b.script",
                        "[Main]\r\nTitle=Beta\r\nLevel=1\r\nSelected=False\r\n[process]\r\nEcho,running beta\r\n");
        // Gamma lies in the Sub folder so the tree has a folder node; it has On_Enter but no
        // On_Exit section.
        scriptC = Write("Projects/P/Sub/c.script",
                        "[Main]\r\nTitle=Gamma\r\nLevel=2\r\nSelected=True\r\n"
                        "[Interface]\r\npTextLabel1=Hi,1,1,10,10,100,18\r\n"
                        "[On_Enter]\r\nEcho,entering gamma\r\n[process]\r\nEcho,running gamma\r\n");
        // The only script with Mandatory=True, and the only one at Level 3.
        scriptM = Write("Projects/P/m.script",
                        "[Main]\r\nTitle=Must\r\nLevel=3\r\nSelected=True\r\nMandatory=True\r\n"
                        "[Interface]\r\npTextLabel1=Must,1,1,10,10,100,18\r\n[process]\r\nEcho,running must\r\n");
        // Lies under Library, outside Projects/P, and is reached only through L.link below.
        linkTarget = Write("Library/lib.script",
                           "[Main]\r\nTitle=Linked\r\nLevel=2\r\n[process]\r\nEcho,running linked\r\n");
        linkFile = Write("Projects/P/L.link", "[Main]\r\nlink=%BaseDir%\\Library\\lib.script\r\nSelected=True\r\n");
    }

    // Returns the full path under the temporary folder so callers can keep it.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = temp.file(name);
        writeFile(path, text);
        return path;
    }

    /// Makes the window, fills the tree as its first activation does and shows it.
    TForm1& Open() {
        // The callbacks stand in for opening documents, starting programs and quitting, so these
        // only fill the fixture's lists and counter. StartProgram pushes the file and then each
        // argument into one flat list and reports success.
        window = std::make_unique<TForm1>(program);
        window->ProgramFile = temp.file("quillstack");
        window->OpenDocument = [this](const std::string& path) { opened.push_back(path); };
        window->StartProgram = [this](const std::string& file, const std::vector<std::string>& arguments) {
            started.push_back(file);
            started.insert(started.end(), arguments.begin(), arguments.end());
            return true;
        };
        window->TerminateApplication = [this] { ++terminated; };
        window->SetInterfaceHost({[this](const std::string& file, const std::string& section) {
                                      interfaceCalls.push_back("show " + file + " " + section);
                                  },
                                  [this] { interfaceCalls.push_back("save"); },
                                  [this] { interfaceCalls.push_back("clear"); }});
        // Must follow the window's creation, because the callback comes from the window's progress
        // views. From here on, the host's ScriptRunning reaches the window.
        ui.scriptRunning = window->ProgressViews().scriptRunning;
        window->Initial_Settings();
        window->Program_Start();
        window->resize(900, 600);
        window->show();
        // The condition is never true, so events are pumped for the full limit of 50 and pending
        // show and layout events are handled before any test looks at the widgets.
        ProcessEventsUntil([] { return false; }, 50);
        return *window;
    }

    ProjectTreeView& View() { return *window->TreeView(); }

    // Walks every item in iterator order, nested ones too, and returns the first whose column 0
    // matches. When nothing matches it records a failure that does not stop the test and returns
    // null, which Node and Select then pass on.
    QTreeWidgetItem* Item(const QString& text) {
        for (QTreeWidgetItemIterator it(&View()); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        ADD_FAILURE() << "no tree item " << text.toStdString();
        return nullptr;
    }
    TTreeNode* Node(const QString& text) { return View().NodeOf(Item(text)); }
    void Select(const QString& text) { View().setCurrentItem(Item(text)); }

    // Press and release go synchronously through sendEvent, without modifiers, so the key has been
    // handled when Key returns.
    void Key(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
    // The item is scrolled into view first so its tick box rectangle lies inside the viewport.
    // Both events go to the viewport, where item views take mouse input. The release carries
    // NoButton as its button state because no button is held after it.
    void ClickTickBox(const QString& text) {
        QTreeWidgetItem* item = Item(text);
        View().scrollToItem(item);
        const QPoint at = View().TickBoxRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(View().viewport()->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View().viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(View().viewport()->mapToGlobal(at)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View().viewport(), &release);
    }
    // Returns the raw value of Main/Selected, e.g. "True" or "False".
    std::string Selected(const std::string& file) { return IniRead(file, "Main", "Selected"); }
    // Exact whole-string match against the host's recorded events.
    bool HasEvent(const std::string& event) const {
        return std::find(ui.events.begin(), ui.events.end(), event) != ui.events.end();
    }

    // Declaration order matters: ui comes before program, which takes it, and window comes last,
    // so it is destroyed before program and ui.
    ScopedTempDir temp;
    WindowTestHost ui;
    ProgramContext program{ui};
    std::unique_ptr<TForm1> window;
    std::string projectFile, scriptA, scriptB, scriptC, scriptM, linkTarget, linkFile;
    std::vector<std::string> opened, started, interfaceCalls;
    int terminated = 0;
};

}  // namespace qs::test
