// The main window with the pieces it hosts, driven as a user drives them:
// the script page's interface, the log page, the docked editor with its
// highlighter, search and file encoder, the download page and the Tools page.
#include "app/CodeBox.h"
#include "app/DownloadCenter.h"
#include "app/LogViewer.h"
#include "app/MainWindow.h"
#include "app/ProjectTreeView.h"
#include "widgets/ScriptLogo.h"
#include "widgets/QtUiHost.h"
#include "app/ServerIndexPage.h"
#include "editor/FileEncoderWizard.h"
#include "editor/ScriptEditor.h"
#include "editor/SearchReplace.h"
#include "engine/ScriptLogger.h"
#include "engine/SettingsFile.h"
#include "engine/StartUp.h"
#include "services/Md5.h"
#include "services/ScriptIniFile.h"
#include "app/Captions.h"
#include "app/ToolsPages.h"
#include "engine/BuiltinLanguage.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "widgets/InterfaceManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::test {
namespace {

/// The Qt host as the program uses it (views, pumping, the interface's
/// changes from the engine), with its dialogs answered and recorded.
class JoinedTestHost : public QtUiHost {
public:
    // Every dialog adds one entry, in order, with a prefix such as "info: " or "yesno: " that Has
    // can match.
    std::vector<std::string> events;
    // The answer to every yes/no question. It is yes unless a test changes it.
    bool yesNoAnswer = true;
    // Runs after each pump, which lets a test look at the window while a long operation is still
    // going.
    std::function<void()> onPump;

    void ShowInfo(const std::string& text) override { events.push_back("info: " + text); }
    void ShowWarning(const std::string& text) override { events.push_back("warning: " + text); }
    void ShowError(const std::string& text) override { events.push_back("error: " + text); }
    bool AskYesNo(const std::string& text) override {
        events.push_back("yesno: " + text);
        return yesNoAnswer;
    }
    // Records the text and returns the dialog's default answer at once, without waiting.
    bool TimedMessageDialog(DialogType, bool, const std::string& text, int, bool defaultAnswer) override {
        events.push_back("timed: " + text);
        return defaultAnswer;
    }
    // Caption, prompt and initial text are joined with "|", e.g. "input: View log
    // line|Line|<text>". No value is ever returned.
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override {
        events.push_back("input: " + caption + "|" + prompt + "|" + initial);
        return std::nullopt;
    }
    // Set by a test before it clicks a browse button. While unset, PickFile returns no value.
    std::optional<std::string> pickFileAnswer;
    std::optional<std::string> PickFile(const std::string&, const std::string&, const std::string&, bool) override {
        return pickFileAnswer;
    }
    std::optional<std::string> PickFolder(const std::string&, const std::string&) override { return std::nullopt; }
    bool ConfirmDownload(const std::string&, const std::string&) override { return true; }
    // Real Qt events are handled first and then the hook, so the hook sees the window after the
    // queued events have run.
    void PumpMessages() override {
        QtUiHost::PumpMessages();
        if (onPump)
            onPump();
    }
    void Beep(const std::string&) override { events.push_back("beep"); }

    // rfind(prefix, 0) == 0 is a starts-with test, so the event text can be matched by its
    // beginning only.
    bool Has(const std::string& prefix) const {
        for (const std::string& event : events)
            if (event.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

/// Keeps every line a log list ever held: each build clears the list first.
class LogRecorder : public LogListObserver {
public:
    // Same idea as the fixture's recorder, but it keeps only each line's text.
    explicit LogRecorder(TLogList& list) : list_(list) { list_.AddObserver(this); }
    ~LogRecorder() override { list_.RemoveObserver(this); }
    void LineAdded(std::size_t index) override { lines.push_back(list_[index].text); }
    // True when any recorded line holds the text anywhere, not only a whole line.
    bool Has(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    TLogList& list_;
};

// Alpha's interface covers a label, an edit holding "initial", an unticked check box, a control
// whose second field is 0 (tests expect it hidden), and a button naming ButtonSection. That
// section logs pEdit, sets pEdit to "fromscript" and shows pHidden. On_Enter and On_Exit write log
// lines the tests look for.
const char* const kAlpha =
    "[Main]\r\nTitle=Alpha\r\nDescription=First\r\nVersion=3\r\nLevel=1\r\nSelected=True\r\n"
    "[Interface]\r\n"
    "pTextLabel1=\"Alpha options\",1,1,10,10,200,18\r\n"
    "pEdit=Name,1,0,10,40,150,21,initial\r\n"
    "pCheck=Extra,1,3,10,70,150,18,False\r\n"
    "pHidden=Later,0,1,10,130,150,18\r\n"
    "pButton=Run,1,8,10,100,80,25,ButtonSection,True\r\n"
    "[ButtonSection]\r\nEcho,button section ran %pEdit%\r\nSet,%pEdit%,fromscript\r\nVisible,%pHidden%,True\r\n"
    "[On_Enter]\r\nEcho,entering alpha\r\n[On_Exit]\r\nEcho,leaving alpha\r\n"
    "[process]\r\nEcho,running alpha\r\n";

// Beta's interface has one label, pBeta, so a switch from Alpha can be seen as a change of
// controls.
const char* const kBeta =
    "[Main]\r\nTitle=Beta\r\nLevel=1\r\nSelected=True\r\n"
    "[Interface]\r\npBeta=\"Beta options\",1,1,10,10,200,18\r\n"
    "[process]\r\nEcho,running beta\r\n";

// Gamma has no Interface section, so selecting it must leave the interface empty.
const char* const kGamma = "[Main]\r\nTitle=Gamma\r\nLevel=1\r\nSelected=True\r\n[process]\r\nEcho,running gamma\r\n";

class MainWindowJoinedTest : public ::testing::Test {
protected:
    // Same start-up as the main window fixture, but the project here has no SourceDir, and there
    // are three scripts at Level 1.
    MainWindowJoinedTest() {
        program.state.BaseDir = temp.path().string() + "/";
        program.state.BaseDirNoSlash = temp.path().string();
        program.state.SettingsFile = temp.file("quillstack.ini");
        program.settings = TSettingsFile(program.state.SettingsFile);
        program.state.LanguageName = program.lang.Initial_Language(program.state.BaseDir, program.state.SettingsFile);
        Write("Projects/P/script.project", "[Main]\r\nTitle=Proj\r\n[process]\r\nEcho,project process\r\n");
        scriptA = Write("Projects/P/a.script", kAlpha);
        scriptB = Write("Projects/P/b.script", kBeta);
        scriptG = Write("Projects/P/g.script", kGamma);
    }
    // The host's views are cleared before the window goes, so the host holds none of the window's
    // views during its teardown. The window is also reset here, ahead of the other members.
    ~MainWindowJoinedTest() override {
        ui.SetViews({});
        window.reset();
    }

    std::string Write(const std::string& name, const std::string& text) {
        writeFile(temp.file(name), text);
        return temp.file(name);
    }

    // Differs from the fixture's Open: arguments to StartProgram are dropped, the online check
    // always passes, and the host is given the window as owner and its views before
    // Initial_Settings, so dialogs and progress during start-up already reach the window.
    TForm1& Open() {
        window = std::make_unique<TForm1>(program);
        window->ProgramFile = temp.file("quillstack");
        window->OpenDocument = [this](const std::string& path) { opened.push_back(path); };
        window->StartProgram = [this](const std::string& file, const std::vector<std::string>&) {
            started.push_back(file);
            return true;
        };
        window->OnlineTest = [] { return true; };
        ui.SetOwner(window.get());
        ui.SetViews(window->ProgressViews());
        window->Initial_Settings();
        window->Program_Start();
        window->resize(1000, 700);
        window->show();
        ProcessEventsUntil([] { return false; }, 50);
        return *window;
    }

    // Searches the whole widget tree below the window by object name. A miss records a failure
    // that does not stop the test and returns null.
    template <typename T>
    T* Child(const char* name) const {
        auto* found = window->findChild<T*>(name);
        EXPECT_TRUE(found) << "no " << name;
        return found;
    }
    // Unlike Select, returns null without a failure, so tests can assert that an item is absent.
    QTreeWidgetItem* Item(const QString& text) {
        for (QTreeWidgetItemIterator it(window->TreeView()); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    // ASSERT_TRUE in a void helper returns from the helper only; the calling test carries on.
    void Select(const QString& text) {
        QTreeWidgetItem* item = Item(text);
        ASSERT_TRUE(item) << text.toStdString();
        window->TreeView()->setCurrentItem(item);
    }
    // The object name of the page shown in the main stack, e.g. "tshScripts" or "tshEditor".
    QString CurrentPage() const { return window->findChild<QStackedWidget*>("pcMain")->currentWidget()->objectName(); }
    /// An interface control of the script page; null once it has gone.
    template <typename T = QWidget>
    T* Control(const char* name) const {
        ProcessEventsUntil([] { return false; }, 10);  // freed controls go on the next event round
        // Only direct children of the surface match, so parts nested inside a control (such as the
        // box inside a check-box control) are never returned under the control's name.
        auto* surface = window->findChild<QWidget*>("scrInterfaceSurface");
        return surface ? surface->findChild<T*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    }
    // Key code 0 with the character as event text, so widgets insert the character. Each character
    // gets its own press and release.
    static void Type(QWidget* target, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(target, &release);
        }
    }
    // A failed assertion here leaves the helper only, so the calling test still runs its next
    // steps.
    void OpenEditorOn(const QString& title) {
        Select(title);
        Child<QPushButton>("btnEditScript")->click();
        ASSERT_EQ(CurrentPage(), "tshEditor");
    }

    // ui comes before program, which takes it; recorder comes after program because it observes
    // program.log; window is last.
    ScopedTempDir temp;
    JoinedTestHost ui;
    ProgramContext program{ui};
    LogRecorder recorder{program.log};
    std::unique_ptr<TForm1> window;
    std::string scriptA, scriptB, scriptG;
    std::vector<std::string> opened, started;
};

// Values typed into the interface reach the script file only when another script is selected.
// "initial" with "X y" appended becomes initialX y, which the test expects written in quotes (it
// holds a space), while lines nobody touched keep their text.
TEST_F(MainWindowJoinedTest, SelectingAScriptShowsItsControlsAndLeavingItWritesWhatWasSet) {
    Open();
    Select("Alpha");
    auto* edit = Control<QLineEdit>("pEdit");
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isVisibleTo(window.get()));
    EXPECT_EQ(edit->text(), "initial");
    ASSERT_TRUE(Control<QLabel>("pTextLabel1"));
    EXPECT_EQ(Control<QLabel>("pTextLabel1")->text(), "Alpha options");
    ASSERT_TRUE(Control("pHidden"));
    EXPECT_FALSE(Control("pHidden")->isVisibleTo(window.get()));
    EXPECT_TRUE(recorder.Has("entering alpha"));

    // Cursor at the end so typed text is appended to "initial".
    edit->setCursorPosition(edit->text().size());
    Type(edit, "X y");
    // Clicks the real box inside the interface control, which turns its False into True.
    Control<TInterfaceCheckBox>("pCheck")->Box()->click();
    // Nothing is written while the script is shown.
    EXPECT_EQ(IniRead(scriptA, "Interface", "pEdit"), "Name,1,0,10,40,150,21,initial");

    Select("Beta");
    EXPECT_TRUE(recorder.Has("leaving alpha"));
    EXPECT_EQ(IniRead(scriptA, "Interface", "pEdit"), "Name,1,0,10,40,150,21,\"initialX y\"");
    EXPECT_EQ(IniRead(scriptA, "Interface", "pCheck"), "Extra,1,3,10,70,150,18,True");
    EXPECT_EQ(IniRead(scriptA, "Interface", "pTextLabel1"), "\"Alpha options\",1,1,10,10,200,18")
        << "untouched lines stay as they were";
    // Null because Alpha's controls were freed once Beta was shown.
    EXPECT_EQ(Control("pEdit"), nullptr);
    ASSERT_TRUE(Control<QLabel>("pBeta"));
    EXPECT_EQ(Control<QLabel>("pBeta")->text(), "Beta options");

    // A script without an interface shows none.
    Select("Gamma");
    EXPECT_EQ(Control("pBeta"), nullptr);
}

// The button's section runs with the value typed so far, changes the shown controls, and the page
// stays where it is.
TEST_F(MainWindowJoinedTest, AButtonRunsItsSectionAndTheScriptChangesTheShownControls) {
    Open();
    Select("Alpha");
    auto* edit = Control<QLineEdit>("pEdit");
    ASSERT_TRUE(edit);
    edit->setCursorPosition(edit->text().size());
    Type(edit, "Z");

    // The button names ButtonSection, so clicking it runs that section of Alpha.
    Control<QPushButton>("pButton")->click();
    // The section saw the typed value: the interface was saved before it ran.
    EXPECT_TRUE(recorder.Has("button section ran initialZ"));
    EXPECT_EQ(IniRead(scriptA, "Interface", "pEdit"), "Name,1,0,10,40,150,21,initialZ");
    // Stay on page: the script page still shows, with what the script set.
    EXPECT_EQ(CurrentPage(), "tshScripts");
    // The same widget pointer: the page changed the existing control rather than building a new
    // one.
    ASSERT_EQ(Control<QLineEdit>("pEdit"), edit);
    EXPECT_EQ(edit->text(), "fromscript");
    EXPECT_TRUE(Control("pHidden")->isVisibleTo(window.get()));
    // Set without PERMANENT changes what shows, not the file.
    EXPECT_EQ(IniRead(scriptA, "Interface", "pEdit"), "Name,1,0,10,40,150,21,initialZ");

    // The log page shows the section's lines.
    auto* lvLog = Child<QTreeView>("lvLog");
    // Scans every row of the log view's model for the section's line.
    bool shown = false;
    for (int row = 0; row < lvLog->model()->rowCount(); ++row)
        shown = shown || lvLog->model()->index(row, 0).data().toString().contains("button section ran initialZ");
    EXPECT_TRUE(shown);
}

// Play builds the selected script, and the log page then saves, copies and shows its lines.
TEST_F(MainWindowJoinedTest, TheLogPageSavesCopiesAndShowsLinesOfTheLastBuild) {
    Open();
    Select("Alpha");
    Child<QPushButton>("btnPlayScript")->click();
    ASSERT_TRUE(recorder.Has("running alpha"));
    auto* pages = Child<QTabWidget>("pcProject");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Child<QWidget>("tshProjectLog"))));
    EXPECT_FALSE(window->LogView()->Variables().empty()) << "the variables list follows each build";

    // Cleared so the only opened path left is the one from saving the log.
    opened.clear();
    Child<QPushButton>("btnLogSave")->click();
    // The saved page is expected at log.html directly under BaseDir.
    const std::string page = program.state.BaseDir + "log.html";
    ASSERT_TRUE(std::filesystem::exists(page));
    EXPECT_NE(readFile(page).find("running alpha"), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{page}) << "the page opens: View log.html in browser is on";

    auto* lvLog = Child<QTreeView>("lvLog");
    // The loop does not stop at a match, so row ends up on the last matching line.
    int row = -1;
    for (int i = 0; i < lvLog->model()->rowCount(); ++i)
        if (lvLog->model()->index(i, 0).data().toString().contains("running alpha"))
            row = i;
    ASSERT_GE(row, 0);
    lvLog->setCurrentIndex(lvLog->model()->index(row, 0));
    // Assumes row numbers in the view match indexes in program.log.
    const std::string line = program.log[static_cast<std::size_t>(row)].text;
    Child<QAction>("Copytoclipboard1")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), line);
    // Shows the line in the host's input box, with caption "View log line" and prompt "Line".
    Child<QAction>("Openeditwindow1")->trigger();
    EXPECT_TRUE(ui.Has("input: View log line|Line|" + line));
}

// The docked editor shows the interface in design mode, highlights and searches the source, and on
// leaving saves the edit and reloads the script page.
TEST_F(MainWindowJoinedTest, EditOpensTheDockedEditorWhoseSourceIsHighlightedAndLeavingReloadsThePage) {
    Open();
    OpenEditorOn("Alpha");
    TPluginEdit* editor = window->Editor();
    EXPECT_EQ(editor->ScriptFile(), scriptA);
    EXPECT_TRUE(editor->isVisibleTo(window.get()));
    // The Interface tab shows the controls in design mode, hidden ones too.
    QTabWidget* tabs = editor->PageControl();
    // The EditorTab value doubles as the tab index.
    ASSERT_TRUE(tabs->isTabVisible(static_cast<int>(EditorTab::Interface)));
    ASSERT_EQ(editor->ActiveTab(), EditorTab::Interface);
    TInterfaceComponentManager* design = window->EditorInterfaceManager();
    EXPECT_TRUE(design->DesignMode());
    ASSERT_TRUE(design->FindControl("pHidden"));
    EXPECT_TRUE(design->FindControl("pHidden")->isVisibleTo(editor));
    // In design mode even hidden controls are shown, and they sit on the editor's own scroll box,
    // not on the script page.
    EXPECT_EQ(design->FindControl("pHidden")->parentWidget(), editor->InterfaceScrollBox()->widget());

    editor->ShowTab(EditorTab::Source);
    QPlainTextEdit* source = editor->SourceEditor();
    ASSERT_TRUE(source->toPlainText().contains("Echo,running alpha"));
    // The block is found by the character position of the text in the whole document.
    const QTextBlock block = source->document()->findBlock(source->toPlainText().indexOf("Echo,running alpha"));
    // Highlighting may be applied after the text appears, so the test waits up to 2000 for the
    // block to get formats.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !block.layout()->formats().isEmpty(); }, 2000));
    // A range from position 0 that is at least 4 long covers the command word "Echo".
    bool commandFormatted = false;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        commandFormatted = commandFormatted || (range.start == 0 && range.length >= 4 &&
                                                range.format.fontWeight() >= QFont::Bold);
    EXPECT_TRUE(commandFormatted) << "the command word is set in bold";

    // Find Next searches the source view with the program's search text.
    editor->Searches().SearchText = "running";
    Child<QPushButton>("btnSearchNext")->click();
    EXPECT_EQ(source->textCursor().selectedText(), "running");

    // An edit of the interface in the source; leaving edit mode saves it
    // (the auto-save question is answered Yes) and the page shows it.
    QTextCursor cursor = source->document()->find("Alpha options");
    ASSERT_FALSE(cursor.isNull());
    cursor.insertText("Edited options");
    // The yes/no question is answered yes (the default of yesNoAnswer), so the source is saved
    // before the page changes.
    Child<QPushButton>("btnLeaveEditMode5")->click();
    EXPECT_TRUE(ui.Has("yesno: Save source before leaving?"));
    EXPECT_EQ(CurrentPage(), "tshScripts");
    EXPECT_EQ(IniRead(scriptA, "Interface", "pTextLabel1"), "\"Edited options\",1,1,10,10,200,18");
    ASSERT_TRUE(Control<QLabel>("pTextLabel1"));
    EXPECT_EQ(Control<QLabel>("pTextLabel1")->text(), "Edited options");
}

// With no interface, the Interface tab is hidden and the editor opens on Description.
TEST_F(MainWindowJoinedTest, AScriptWithoutInterfaceOpensWithoutTheInterfaceTab) {
    Open();
    OpenEditorOn("Gamma");
    TPluginEdit* editor = window->Editor();
    EXPECT_EQ(editor->ScriptFile(), scriptG);
    EXPECT_FALSE(editor->PageControl()->isTabVisible(static_cast<int>(EditorTab::Interface)));
    EXPECT_EQ(editor->ActiveTab(), EditorTab::Description);
    EXPECT_EQ(editor->findChild<QLineEdit*>("edScriptTitle")->text(), "Gamma");

    // The Options tab's dependency list reaches the selected node at once.
    editor->ShowTab(EditorTab::Options);
    // Setting the text is enough: the node's data and the file are expected to hold the dependency
    // without leaving the editor.
    editor->findChild<QPlainTextEdit*>("memDepends")->setPlainText("b.script");
    EXPECT_EQ(window->SelectedNode()->Data.Depend, "b.script");
    EXPECT_EQ(IniRead(scriptG, "Main", "Depend"), "b.script");
}

// Play in the editor builds only the edited script and keeps the editor open on its current tab.
TEST_F(MainWindowJoinedTest, PlayFromTheEditorRunsTheEditedScriptAloneAndStaysInTheEditor) {
    Open();
    OpenEditorOn("Beta");
    TPluginEdit* editor = window->Editor();
    editor->ShowTab(EditorTab::Source);
    // Cleared so only this run's lines count.
    recorder.lines.clear();
    Child<QPushButton>("btnPlaySource")->click();
    EXPECT_TRUE(recorder.Has("running beta"));
    EXPECT_FALSE(recorder.Has("running alpha"));
    EXPECT_EQ(CurrentPage(), "tshEditor");
    EXPECT_EQ(editor->ActiveTab(), EditorTab::Source);
    EXPECT_TRUE(Child<QLabel>("xLabel")->text().isEmpty());
}

// The designer's guide lines mark the part of an interface that the script
// page shows: they follow that panel as the window lays it out and resizes it.
TEST_F(MainWindowJoinedTest, TheDesignersGuideLinesFollowTheScriptPagesInterfacePanel) {
    Open();
    OpenEditorOn("Alpha");
    QWidget* panel = Child<QScrollArea>("scrInterface")->viewport();
    auto* bottom = Child<QFrame>("_ScrollBottomLine");
    auto* right = Child<QFrame>("_ScrollRightLine");
    // Two window sizes check that the guide lines move with the panel after a resize, not just at
    // the first layout.
    for (const QSize windowSize : {QSize(1000, 700), QSize(1200, 850)}) {
        window->resize(windowSize);
        ProcessEventsUntil([] { return false; }, 50);
        const QSize shown = panel->size();
        SCOPED_TRACE(QString("%1x%2").arg(shown.width()).arg(shown.height()).toStdString());
        EXPECT_GT(shown.width(), 300);
        EXPECT_GT(shown.height(), 200);
        EXPECT_FALSE(bottom->isHidden());
        // The bottom line starts at the panel's lower edge and runs past it by the right line's
        // width, covering the corner. The right line starts at the panel's right edge and is as
        // tall as the panel.
        EXPECT_EQ(bottom->geometry().topLeft(), QPoint(0, shown.height()));
        EXPECT_EQ(bottom->width(), shown.width() + right->width());
        EXPECT_EQ(right->geometry().topLeft(), QPoint(shown.width(), 0));
        EXPECT_EQ(right->height(), shown.height());
    }
}

// "No logo" looks the same on the script page, in the editor's Description
// tab and in an interface picture without a file of its own.
TEST_F(MainWindowJoinedTest, AScriptWithoutLogoShowsOneDefaultLogoEverywhere) {
    // Beta is rewritten before Open with a picture control named none.
    Write("Projects/P/b.script",
          "[Main]\r\nTitle=Beta\r\nLevel=1\r\nSelected=True\r\n"
          "[Interface]\r\npImage1=none,1,5,10,10,64,64\r\n[process]\r\nEcho,running beta\r\n");
    Open();
    Select("Beta");
    // Compared pixel by pixel against the one default logo.
    const QImage expected = DefaultScriptLogo().toImage();
    // A missing label gives a null image, which never equals the logo, so a missing label fails
    // the check.
    auto imageOf = [](const QLabel* label) { return label ? label->pixmap().toImage() : QImage(); };
    auto* page = window->findChild<QWidget*>("tshProjectScript");
    ASSERT_TRUE(page);
    EXPECT_EQ(imageOf(page->findChild<QLabel*>("imgScriptLogo")), expected) << "the script page";
    EXPECT_EQ(imageOf(Control<QLabel>("pImage1")), expected) << "the interface picture named none";

    OpenEditorOn("Beta");
    window->Editor()->ShowTab(EditorTab::Description);
    EXPECT_EQ(imageOf(window->Editor()->findChild<QLabel*>("imgScriptLogo")), expected) << "the Description tab";
}

// The Attachments tab starts empty, the Add button opens the encoder, and a finished run fills the
// folder and file lists and reloads the source.
TEST_F(MainWindowJoinedTest, AddOpensTheFileEncoderAndItsRunRefreshesTheAttachments) {
    Open();
    OpenEditorOn("Beta");
    TPluginEdit* editor = window->Editor();
    editor->ShowTab(EditorTab::Attachments);
    EXPECT_EQ(editor->findChild<QTreeWidget*>("trAttachments")->topLevelItemCount(), 0);

    editor->findChild<QPushButton*>("btnAddFiles")->click();
    FileEncoderWizard* wizard = window->EncoderWizard();
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(wizard->isVisible());

    const std::string note = Write("note.txt", "a note to attach");
    wizard->addFile(QString::fromStdString(note));
    // Encodes the added file and then closes the wizard; the attachment lists are checked only
    // after the close.
    wizard->EncodeFiles_Start();
    wizard->Program_Close();
    EXPECT_FALSE(wizard->isVisible());

    auto* folders = editor->findChild<QTreeWidget*>("trAttachments");
    ASSERT_EQ(folders->topLevelItemCount(), 1);
    ASSERT_TRUE(folders->currentItem());
    auto* files = editor->findChild<QTreeWidget*>("lvAttachments");
    ASSERT_EQ(files->topLevelItemCount(), 1);
    EXPECT_EQ(files->topLevelItem(0)->text(0), "note.txt");
    EXPECT_TRUE(editor->SourceEditor()->toPlainText().contains("note.txt")) << "the source is read again";
}

// A loopback server serves the index and one script. The onPump hook looks at the window while it
// is busy, first while the server is listed and then while the download runs.
TEST_F(MainWindowJoinedTest, TheDownloadPageIsBusyWhileItFetchesAndTheTreeShowsWhatCame) {
    const std::string body = "[Main]\r\nTitle=Fetched\r\nVersion=2\r\nLevel=1\r\nSelected=True\r\n[process]\r\n";
    // The index entry holds the body's MD5 and its size, so both follow the served body and would
    // need changing with it.
    const std::string index = "[Info]\r\nTitle=Loopback\r\n[Updates]\r\nP=Folder\r\n[Updates\\P]\r\n"
                              "new.script=P/new.script," + StringMD5(body) + ",2,Fetched,,Me,,#" +
                              std::to_string(body.size()) + ",1\r\n";
    LoopbackHttpServer server({{"/updates.ini", index}, {"/P/new.script", body}});
    const std::string entry = "localhost:" + std::to_string(server.port());
    // The loopback server is made both the selected server and the only one in the list.
    TSettingsFile(program.state.SettingsFile).WriteWebServerSelected({entry});
    TSettingsFile(program.state.SettingsFile).WriteWebServers({entry});

    Open();
    // The defaults are the values of an idle page, so a sample that never got taken fails the busy
    // checks.
    struct BusyLook {
        bool downloadButton = true, profiles = true, servers = true, serverTools = true, busyImage = false;
        bool closed = true;
    };
    std::vector<BusyLook> looks;
    // Samples only while the download page is busy, and at most four times. Each sample also tries
    // to close the window and records whether the close was allowed.
    ui.onPump = [&] {
        if (!window->Downloads()->Busy() || looks.size() > 3)
            return;
        BusyLook look;
        look.downloadButton = Child<QPushButton>("DownloadButton")->isEnabled();
        look.profiles = Child<QComboBox>("DownloadProfilesCombo")->isEnabled();
        look.servers = Child<QListWidget>("WebServers")->isEnabled();
        look.serverTools = Child<QWidget>("DownloadToolBar")->isEnabled();
        look.busyImage = Child<QLabel>("DownloadInProgressImage")->isVisibleTo(window.get());
        look.closed = window->close();
        looks.push_back(look);
    };

    // Listing the server also pumps, so looks fills here already.
    Child<QToolButton>("ToolButton13")->click();
    EXPECT_EQ(CurrentPage(), "tshDownload");
    auto* tree = Child<QTreeWidget>("DownloadProjectTree");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Loopback");
    ASSERT_FALSE(looks.empty()) << "listing a server is busy time";

    looks.clear();
    // Cleared first so only samples taken during the download are checked. The hook is removed at
    // once so later pumps add nothing.
    Child<QPushButton>("DownloadButton")->click();
    ui.onPump = nullptr;
    ASSERT_FALSE(looks.empty());
    for (const BusyLook& look : looks) {
        EXPECT_FALSE(look.downloadButton);
        EXPECT_FALSE(look.profiles);
        EXPECT_FALSE(look.servers);
        EXPECT_FALSE(look.serverTools);
        EXPECT_TRUE(look.busyImage);
        EXPECT_FALSE(look.closed) << "closing is refused while a transfer runs";
    }
    EXPECT_TRUE(ui.Has("beep"));
    EXPECT_TRUE(window->isVisible());

    // The download is in place, the project tree shows it and the scripts page is back.
    EXPECT_EQ(readFile(program.state.BaseDir + "Projects/P/new.script"), body);
    EXPECT_TRUE(Item("Fetched"));
    EXPECT_EQ(CurrentPage(), "tshScripts");
    // Passes if either the button is enabled again or the tree still holds entries.
    EXPECT_TRUE(Child<QPushButton>("DownloadButton")->isEnabled() || tree->topLevelItemCount() > 0);
    EXPECT_FALSE(Child<QLabel>("DownloadInProgressImage")->isVisibleTo(window.get()));
}

// With the network off, showing the download centre leaves the scripts page and shows exactly one
// info message: the language row !#1048.
TEST_F(MainWindowJoinedTest, TheDownloadButtonIsRefusedWithTheNetworkSwitchedOff) {
    program.state.options.NetworkEnabled = false;
    Open();
    window->DowloadCenter_Show();
    EXPECT_EQ(CurrentPage(), "tshScripts");
    EXPECT_EQ(ui.events, std::vector<std::string>{"info: " + program.lang.Lang("!#1048")});
}

// The Tools button opens the Tools page, whose tabs hold the server index page.
TEST_F(MainWindowJoinedTest, TheToolsPageHoldsTheServerIndexInItsTabs) {
    Open();
    Child<QToolButton>("ToolButton18")->click();
    EXPECT_EQ(CurrentPage(), "tshTools");
    auto* tools = Child<QTabWidget>("pcTools");
    const int serverTab = tools->indexOf(window->ServerIndex());
    ASSERT_GE(serverTab, 0);
    tools->setCurrentIndex(serverTab);
    EXPECT_TRUE(window->ServerIndex()->isVisibleTo(window.get()));

    // Creating the updates index is expected to write Projects/updates.ini under BaseDir.
    window->ServerIndex()->Tools_Create_Updates();
    EXPECT_TRUE(std::filesystem::exists(program.state.BaseDir + "Projects/updates.ini"));

    Child<QPushButton>("btnToolsClose")->click();
    EXPECT_EQ(CurrentPage(), "tshScripts");
}

// With the code box on, its run builds the project's CodeBox.txt, whichever node is selected.
TEST_F(MainWindowJoinedTest, TheCodeBoxRunsItsOwnFileAsABuildOfTheProject) {
    program.state.options.EnableCodeBox = true;
    // The code box's file lies in the project folder next to the scripts.
    Write("Projects/P/CodeBox.txt", "[process]\r\nEcho,from the code box\r\n");
    Open();
    Select("Gamma");
    ASSERT_TRUE(window->CodeBoxPage());
    auto* pages = Child<QTabWidget>("pcProject");
    pages->setCurrentWidget(Child<QWidget>("tshProjectCodeBox"));
    ASSERT_TRUE(window->CodeBoxPage()->isVisible());
    Child<QPushButton>("btnCodeBoxRun")->click();
    EXPECT_TRUE(recorder.Has("from the code box"));
    EXPECT_FALSE(recorder.Has("running gamma")) << "the selected script is not what the code box runs";

    // With the project's own node selected the code box runs all the same.
    recorder.lines.clear();
    Select("Proj");
    pages->setCurrentWidget(Child<QWidget>("tshProjectCodeBox"));
    Child<QPushButton>("btnCodeBoxRun")->click();
    EXPECT_TRUE(recorder.Has("from the code box"));
}

// The script creates later.script with its own commands and then asks for a rescan. The tree must
// read the folder again and keep Rescanner selected.
TEST_F(MainWindowJoinedTest, AScriptThatAsksForARescanGetsTheTreeReadAgain) {
    Write("Projects/P/r.script", "[Main]\r\nTitle=Rescanner\r\nLevel=1\r\nSelected=True\r\n[process]\r\n"
                                 "FileCreateBlank,%ScriptDir%\\later.script\r\n"
                                 "IniWrite,%ScriptDir%\\later.script,Main,Title,Later\r\n"
                                 "IniWrite,%ScriptDir%\\later.script,Main,Level,1\r\nSystem,RESCANSCRIPTS\r\n");
    Open();
    Select("Rescanner");
    ASSERT_EQ(Item("Later"), nullptr);
    window->RunScript(BuildMode::One, "", false);
    // The new item may appear only after later event rounds, so the test waits up to 3000.
    EXPECT_TRUE(ProcessEventsUntil([this] { return Item("Later") != nullptr; }, 3000)) << "the tree was not read again";
    ASSERT_TRUE(window->TreeView()->currentItem());
    EXPECT_EQ(window->TreeView()->currentItem()->text(0), "Rescanner") << "the selection stays";
}

// The project's variables name the API file (%API%), its main section (%APIDEF%) and a subsection
// (%APISUBDEF%). The menu gets Hello from the API section, ignores the line without an equals
// sign, and gets More as a submenu holding Bye.
TEST_F(MainWindowJoinedTest, TheProjectsApiFileFillsTheEditorsCommandMenu) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=Proj\r\n[Variables]\r\n%API%=" + temp.file("api.ini") +
                                           "\r\n%APIDEF%=API\r\n%APISUBDEF%=More\r\n");
    Write("api.ini", "[API]\r\nHello=Echo,Hello there\r\nno equals sign\r\n[More]\r\nBye=Echo,Bye\r\n");
    Write("Projects/Q/script.project", "[Main]\r\nTitle=Other\r\n");
    Write("Projects/Q/q.script", "[Main]\r\nTitle=Quiet\r\nLevel=1\r\nSelected=True\r\n[process]\r\n");
    Open();
    Select("Alpha");
    QMenu* commands = window->Editor()->TemplateMenu();
    const auto findMenu = [](QMenu* menu, const QString& title) -> QMenu* {
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == title)
                return action->menu();
        return nullptr;
    };
    QMenu* api = findMenu(commands, "API");
    ASSERT_TRUE(api);
    QStringList items;
    for (QAction* action : api->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Hello", "More"}));
    QMenu* more = findMenu(api, "More");
    ASSERT_TRUE(more);
    ASSERT_EQ(more->actions().size(), 1);
    EXPECT_EQ(more->actions().front()->text(), "Bye");

    auto* source = window->Editor()->SourceEditor();
    source->clear();
    // With the source cleared first, triggering Hello must insert its command text.
    api->actions().front()->trigger();
    EXPECT_TRUE(source->toPlainText().contains("Echo,Hello there"));

    // Another project has no API: its entries go.
    const int withApi = commands->actions().size();
    Select("Quiet");
    EXPECT_EQ(findMenu(commands, "API"), nullptr);
    EXPECT_EQ(commands->actions().size(), withApi - 2);
}

// The edit-description button opens the editor on the Description tab with the script's title.
TEST_F(MainWindowJoinedTest, EditDescriptionOpensTheEditorOnTheDescriptionTab) {
    Open();
    Select("Beta");
    Child<QPushButton>("tbEditDescription")->click();
    ASSERT_EQ(CurrentPage(), "tshEditor");
    EXPECT_EQ(window->Editor()->ActiveTab(), EditorTab::Description);
    EXPECT_EQ(Child<QLineEdit>("edScriptTitle")->text(), "Beta");
}

// Only destruction is tested here: no expectation follows the reset.
TEST_F(MainWindowJoinedTest, AWindowDestroyedOnItsNetworkPageLeavesNothingBehind) {
    Open();
    Child<QToolButton>("ToolButton18")->click();
    Child<QTabWidget>("pcTools")->setCurrentWidget(Child<QWidget>("tshNetwork"));
    ASSERT_TRUE(Child<QWidget>("tshProxy")->isVisible());
    window.reset();  // under the sanitizers, a page saving into freed parts would show here
}

// A trip to Tools and back keeps the typed value on screen and writes it to the script.
TEST_F(MainWindowJoinedTest, ToolsAndBackKeepWhatWasTypedIntoTheInterface) {
    Open();
    Select("Alpha");
    auto* edit = Control<QLineEdit>("pEdit");
    ASSERT_TRUE(edit);
    edit->setCursorPosition(edit->text().size());
    Type(edit, "Q");
    Child<QToolButton>("ToolButton18")->click();
    Child<QPushButton>("btnToolsClose")->click();
    auto* again = Control<QLineEdit>("pEdit");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), "initialQ");
    EXPECT_EQ(IniRead(scriptA, "Interface", "pEdit"), "Name,1,0,10,40,150,21,initialQ");
}

// The toolbar action is reached through the button's toolBarAction property. Ticking the option
// must flip its visibility, whatever it was before.
TEST_F(MainWindowJoinedTest, TheToolsOptionsShowAndHideTheToolbarButtons) {
    Open();
    auto* refresh = Child<QToolButton>("ToolButton19");
    auto* action = refresh->property("toolBarAction").value<QAction*>();
    ASSERT_TRUE(action);
    const bool before = action->isVisible();
    Child<QToolButton>("ToolButton18")->click();
    Child<QCheckBox>("chkRefreshButton")->click();
    EXPECT_NE(action->isVisible(), before);
}

// Leaving through the toolbar must save the source as leaving the editor's tab does; the question
// is answered yes here.
TEST_F(MainWindowJoinedTest, LeavingTheEditorByTheToolbarSavesAsLeavingItsTabWould) {
    program.state.options.AutoSave = 2;  // ask
    ui.yesNoAnswer = true;
    Open();
    OpenEditorOn("Alpha");
    TPluginEdit* editor = window->Editor();
    editor->ShowTab(EditorTab::Source);
    editor->SourceEditor()->appendPlainText("; my edit");
    ASSERT_TRUE(editor->SourceModified());
    Child<QToolButton>("ToolButton18")->click();
    EXPECT_EQ(CurrentPage(), "tshTools");
    EXPECT_NE(readFile(scriptA).find("; my edit"), std::string::npos);
}

// Edits of title, version and description in the editor are written when Tools opens, and the tree
// and script page show them after returning.
TEST_F(MainWindowJoinedTest, EditsOfTheHeaderInTheEditorShowInTheTreeAndOnTheScriptPage) {
    Open();
    Select("Beta");
    Child<QPushButton>("tbEditDescription")->click();
    ASSERT_EQ(CurrentPage(), "tshEditor");
    auto* title = Child<QLineEdit>("edScriptTitle");
    title->setFocus();
    title->setCursorPosition(title->text().size());
    Type(title, "X");
    auto* version = Child<QLineEdit>("edScriptVersion");
    // Selects the whole version so typing 7 replaces it.
    version->selectAll();
    Type(version, "7");
    auto* description = Child<QPlainTextEdit>("edScriptDescription");
    description->moveCursor(QTextCursor::End);
    Type(description, "Told");
    // Away by the toolbar and back, as a user would.
    Child<QToolButton>("ToolButton18")->click();
    ASSERT_EQ(CurrentPage(), "tshTools");
    ASSERT_EQ(IniRead(scriptB, "Main", "Title"), "BetaX") << "the editor wrote the header";
    Child<QPushButton>("btnToolsClose")->click();

    EXPECT_TRUE(Item("BetaX")) << "the tree shows the new title";
    EXPECT_FALSE(Item("Beta"));
    EXPECT_EQ(Child<QLabel>("lblScriptTitle")->text(), "BetaX");
    // The script page shows the version with a "v." prefix.
    EXPECT_EQ(Child<QLabel>("lblScriptVersion")->text(), "v.7");
    EXPECT_TRUE(Child<QLabel>("lblScriptDescription")->text().contains("Told"));
}

// A BMP written to the temporary folder is picked through pickFileAnswer. The banner shows it at
// once at its own 40x30 size, and "no logo" brings back the built-in banner's size.
TEST_F(MainWindowJoinedTest, ACustomLogoChosenOrRemovedShowsAtOnce) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(temp.file("logo.bmp")), "BMP"));
    Open();
    auto* banner = Child<QLabel>("imgQuillstackLogo");
    const QSize builtIn = banner->pixmap().size();
    ASSERT_FALSE(banner->pixmap().isNull());

    Child<QToolButton>("ToolButton18")->click();
    ui.pickFileAnswer = temp.file("logo.bmp");
    Child<QPushButton>("btnLogoBrowse")->click();
    EXPECT_EQ(banner->pixmap().size(), QSize(40, 30)) << "the chosen picture is the banner at once";
    EXPECT_EQ(banner->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));

    Child<QPushButton>("btnNoLogo")->click();
    EXPECT_EQ(banner->pixmap().size(), builtIn) << "no logo: the built-in banner at once";
}

// With CheckRules=1, Play on a source folder without setup.inf shows the source page with the
// rules' Text and builds nothing. A folder holding setup.inf lets Play build, and CheckRules=0
// skips the check even for the bad folder.
TEST_F(MainWindowJoinedTest, PlayWithRulesThatRefuseTheSourceShowsTheSourcePageAndBuildsNothing) {
    const std::string projectFile = temp.file("Projects/P/script.project");
    Write("Source/ok/setup.inf", "x");
    writeFile(projectFile, "[Main]\r\nTitle=Proj\r\nSourceDir=%BaseDir%\\Source\\bad\r\n"
                           "[Path_Rules]\r\nCheckRules=1\r\nNeedFiles1=setup.inf\r\nText=Pick the CD\r\n");
    // Source/bad exists but is empty, so it fails NeedFiles1.
    std::filesystem::create_directories(temp.file("Source/bad"));
    Open();
    Select("Alpha");
    Child<QToolButton>("tbProjectPlay")->click();
    EXPECT_EQ(CurrentPage(), "tshSource");
    EXPECT_FALSE(recorder.Has("running alpha")) << "nothing was built";
    EXPECT_EQ(Child<QLabel>("lblSourceHelp")->text(), "Pick the CD");

    // A folder the rules accept is stored; Play then builds.
    ui.yesNoAnswer = true;
    // Closing the source page; the project file is then rewritten to point at the folder that
    // holds setup.inf.
    Child<QPushButton>("btnSourceClose")->click();
    writeFile(projectFile, "[Main]\r\nTitle=Proj\r\nSourceDir=%BaseDir%\\Source\\ok\r\n"
                           "[Path_Rules]\r\nCheckRules=1\r\nNeedFiles1=setup.inf\r\n");
    Child<QToolButton>("tbProjectPlay")->click();
    EXPECT_TRUE(recorder.Has("running alpha"));

    // Rules switched off: the folder is not checked.
    writeFile(projectFile, "[Main]\r\nTitle=Proj\r\nSourceDir=%BaseDir%\\Source\\bad\r\n"
                           "[Path_Rules]\r\nCheckRules=0\r\nNeedFiles1=setup.inf\r\n");
    recorder.lines.clear();
    Child<QToolButton>("tbProjectPlay")->click();
    EXPECT_TRUE(recorder.Has("running alpha"));
    EXPECT_NE(CurrentPage(), "tshSource");
}

/// The row texts of the built-in table by number.
std::map<QString, QString> BuiltinRows() {
    std::map<QString, QString> rows;
    std::vector<std::string> lines;
    TLangMan::LoadDefaultLanguage(lines);
    for (const std::string& line : lines)
        rows[QString::fromStdString(line.substr(0, 6))] = ToQString(line.substr(7));
    return rows;
}

// Pieces other windows' code fills keep captions of their own.
bool OwnCaption(const QObject* object) {
    for (const QObject* up = object; up; up = up->parent()) {
        const QString name = up->objectName();
        if (name == "tshEditor" || name == "tshDownload" || name == "tshProxy" || name == "tshServerIndex" ||
            name == "LogViewer" || name == "CodeBox" || name == "scrInterfaceSurface" || name == "log_box" ||
            up->inherits("qs::LogViewer") || up->inherits("qs::ServerIndexPage") || up->inherits("qs::DownloadPage"))
            return false;
    }
    return true;
}

TEST_F(MainWindowJoinedTest, EveryCaptionOfTheWindowHasTheNumberOfTheRowItShows) {
    Open();
    const std::map<QString, QString> rows = BuiltinRows();
    // ASSERT inside the lambda returns from the lambda only, so the checks carry on with the next
    // object. mid(2) drops the two leading characters of the row number, leaving the digits
    // checked against 1000 to 1620.
    auto check = [&](const QObject* object, const QString& text, const QString& id, const char* what) {
        if (text.isEmpty() || !OwnCaption(object))
            return;
        const std::string where = object->objectName().toStdString() + " " + what + " '" + text.toStdString() + "'";
        ASSERT_FALSE(id.isEmpty()) << where << " has no number";
        const auto row = rows.find(id);
        ASSERT_NE(row, rows.end()) << where << ": no row " << id.toStdString();
        EXPECT_EQ(row->second, text) << where;
        const int number = id.mid(2).toInt();
        EXPECT_TRUE(number >= 1000 && number <= 1620) << where << " " << id.toStdString();
    };
    int captions = 0;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Buttons of tab bars and Qt's own qt_ widgets carry no program captions.
        if (button->inherits("QTabBar") || button->parent()->inherits("QTabBar") || button->objectName().startsWith("qt_"))
            continue;
        check(button, button->text(), CaptionId(button), "caption");
        check(button, button->toolTip(), HintId(button), "hint");
        // Counts buttons with text, so the test fails if too few captions were found.
        captions += !button->text().isEmpty();
    }
    // Only actions placed in menus are checked; separators have no text.
    for (QAction* action : window->findChildren<QAction*>())
        if (!action->isSeparator() && action->parent()->inherits("QMenu"))
            check(action, action->text(), CaptionId(action), "menu item");
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            check(tabs->widget(i), tabs->tabText(i), TabId(tabs->widget(i)), "tab");
    EXPECT_GT(captions, 40);
}

TEST_F(MainWindowJoinedTest, ChoosingALanguageRecaptionsTheWindowAndBackAgain) {
    // The language file holds only some rows, in the same !#NNNN=text form. Rows it lacks keep
    // English, e.g. btnNextScript stays "Next".
    Write("Projects/Tools/Languages/Deutsch.txt",
          "!#1105=Zurueck\r\n!#1401=Start\r\n!#1113=Das Projekt bauen\r\n!#1117=Ausfuehren\r\n"
          "!#1102=Pfade\r\n!#1124=Einstellungen\r\n!#1141=Bei Fehlern anhalten\r\n!#1162=Ein\r\n"
          "!#1136=Dateien einer gueltigen Quelle\r\n!#1188=Nummer\r\n");
    Open();
    auto* pages = window->Tools();
    ASSERT_TRUE(pages);
    auto* project = Child<QTabWidget>("pcProject");
    auto* tools = Child<QTabWidget>("pcTools");
    auto tabText = [](QTabWidget* tabs, const char* page) {
        return tabs->tabText(tabs->indexOf(tabs->findChild<QWidget*>(page)));
    };
    auto menuItem = [this](const char* name) { return Child<QAction>(name)->text(); };
    auto* autoSave = Child<QComboBox>("cbAutoSaveEdit");

    pages->Languages()->Language_FindFiles();  // writes _default.txt, to come back to
    ASSERT_TRUE(pages->Languages()->Language_Click("Deutsch"));
    EXPECT_EQ(Child<QPushButton>("btnPrevScript")->text(), "Zurueck");
    EXPECT_EQ(Child<QPushButton>("btnPlayScript")->text(), "Start");
    EXPECT_EQ(Child<QToolButton>("tbProjectPlay")->text(), "Start");
    EXPECT_EQ(Child<QToolButton>("tbProjectPlay")->toolTip(), "Das Projekt bauen");
    EXPECT_EQ(menuItem("Run1"), "Ausfuehren");
    EXPECT_EQ(tabText(project, "tshProjectPaths"), "Pfade");
    EXPECT_EQ(tabText(tools, "tshToolsOptions"), "Einstellungen");
    EXPECT_EQ(Child<QCheckBox>("chkErrorStop")->text(), "Bei Fehlern anhalten");
    EXPECT_EQ(autoSave->itemText(0), "Ein");
    EXPECT_EQ(Child<QLabel>("lblNeedFiles1")->text(), "Dateien einer gueltigen Quelle");
    EXPECT_EQ(Child<QTableWidget>("grdLanguage")->horizontalHeaderItem(0)->text(), "Nummer");
    EXPECT_EQ(Child<QPushButton>("btnNextScript")->text(), "Next") << "a row the language lacks keeps English";

    // Back to the built-in texts: every caption reads English again.
    ASSERT_TRUE(pages->Languages()->Language_Click("_default"));
    EXPECT_EQ(Child<QPushButton>("btnPrevScript")->text(), "Previous");
    EXPECT_EQ(Child<QToolButton>("tbProjectPlay")->toolTip(), "Run the selected project");
    EXPECT_EQ(menuItem("Run1"), "Run");
    EXPECT_EQ(tabText(project, "tshProjectPaths"), "Paths");
    EXPECT_EQ(autoSave->itemText(0), "On");
    EXPECT_EQ(Child<QTableWidget>("grdLanguage")->horizontalHeaderItem(0)->text(), "Number");
}

}  // namespace
}  // namespace qs::test
