#include "ui/MainWindowFixture.h"

#include "platform/FileSystem.h"
#include "widgets/QtText.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace qs::test {
namespace {

class MainWindowTest : public MainWindowFixture {
protected:
    // These helpers look widgets up by object name, so they depend on the names the window gives
    // its children.
    QString Text(const char* label) { return window->findChild<QLabel*>(label)->text(); }
    QWidget* Page() { return window->findChild<QStackedWidget*>("pcMain")->currentWidget(); }
    void Click(const char* button) { window->findChild<QAbstractButton*>(button)->click(); }
    // Returns the first-column texts of an item's children in tree order; when Item finds no node
    // with that text, the list is empty.
    std::vector<std::string> Children(const QString& text) {
        std::vector<std::string> names;
        QTreeWidgetItem* item = Item(text);
        for (int i = 0; item && i < item->childCount(); ++i)
            names.push_back(item->child(i)->text(0).toStdString());
        return names;
    }
};

TEST_F(MainWindowTest, TreeShowsTheProjectInBuildOrderWithTicksAndImages) {
    Open();

    ASSERT_EQ(View().topLevelItemCount(), 1);
    EXPECT_EQ(View().topLevelItem(0)->text(0), "Proj");
    // Build order places the folder Sub after the loose scripts Alpha, Beta and Linked, and Must
    // last; Gamma sits under Sub.
    EXPECT_EQ(Children("Proj"), (std::vector<std::string>{"Alpha", "Beta", "Linked", "Sub", "Must"}));
    EXPECT_EQ(Children("Sub"), (std::vector<std::string>{"Gamma"}));

    EXPECT_EQ(Item("Alpha")->checkState(0), Qt::Checked);
    EXPECT_EQ(Item("Beta")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Item("Proj")->checkState(0), Qt::Checked);
    // kImageRole keeps the image index on the item, and the non-null icon shows that the index was
    // also turned into a picture.
    EXPECT_EQ(Item("Alpha")->data(0, ProjectTreeView::kImageRole).toInt(), kImageScript);
    EXPECT_EQ(Item("Must")->data(0, ProjectTreeView::kImageRole).toInt(), kImageMandatory);
    EXPECT_EQ(Item("Sub")->data(0, ProjectTreeView::kImageRole).toInt(), kImageFolder);
    EXPECT_EQ(Item("Proj")->data(0, ProjectTreeView::kImageRole).toInt(), kImageProject);
    EXPECT_FALSE(Item("Alpha")->icon(0).isNull());

    // The first fill selects the project and shows its folder page; no
    // section of a script runs while the tree fills.
    EXPECT_EQ(window->SelectedNode(), Node("Proj"));
    EXPECT_EQ(window->findChild<QTabWidget*>("pcProject")->currentWidget()->objectName(), "tshProjectFolder");
    EXPECT_EQ(window->findChild<QListWidget*>("lstFolderItems")->count(), 5);
    // An empty log proves that no section ran while the tree filled. FirstFill is already false
    // once Open returns.
    EXPECT_TRUE(program.log.Empty());
    EXPECT_FALSE(window->FirstFill());
    EXPECT_EQ(window->windowTitle(), "Quillstack [078]");
}

TEST_F(MainWindowTest, LastProjectOfTheSettingsIsSelectedAndAnEmptyTreeOpensTheDownloadPage) {
    Write("Projects/Q/script.project", "[Main]\r\nTitle=Other\r\n");
    Write("Projects/Q/q.script", "[Main]\r\nTitle=Q1\r\nLevel=1\r\n");
    // Last_Project holds a folder name; here the lowercase q has to select the project stored in
    // folder Q, titled Other.
    Write("quillstack.ini", "[Main]\r\nLast_Project=q\r\n");
    Open();
    EXPECT_EQ(window->SelectedNode(), Node("Other"));
    EXPECT_TRUE(Item("Other")->isExpanded());
    EXPECT_FALSE(Item("Proj")->isExpanded());
    // The window is destroyed before Open, so the second fill starts from a fresh window.
    window.reset();

    // With no Projects folder the tree has no top-level items, and the main stack shows the
    // download page.
    std::filesystem::remove_all(temp.file("Projects"));
    Open();
    EXPECT_EQ(View().topLevelItemCount(), 0);
    EXPECT_EQ(Page()->objectName(), "tshDownload");
}

// Both the Space key and a tick-box click toggle the node and write Selected= into the script
// file; Selected reads that key back.
TEST_F(MainWindowTest, SpaceAndTickBoxClicksWriteThroughToTheFiles) {
    Open();
    Select("Beta");
    Key(&View(), Qt::Key_Space);
    EXPECT_EQ(Selected(scriptB), "True");
    EXPECT_EQ(Item("Beta")->checkState(0), Qt::Checked);

    ClickTickBox("Beta");
    EXPECT_EQ(Selected(scriptB), "False");
    EXPECT_EQ(Item("Beta")->checkState(0), Qt::Unchecked);

    // A link ticks its own file, never the script it stands for.
    ClickTickBox("Linked");
    EXPECT_EQ(Selected(linkFile), "False");
    // The target script has no Selected key written, so reading it gives an empty string.
    EXPECT_EQ(Selected(linkTarget), "");

    // A Mandatory script stays ticked, with a beep.
    Select("Must");
    Key(&View(), Qt::Key_Space);
    EXPECT_EQ(Selected(scriptM), "True");
    EXPECT_TRUE(HasEvent("beep: "));
}

// Expanding sets the ColExp guard. The next tick click only clears it: Beta starts unticked and
// still reads "False" after that first click. Only the second click toggles it to "True".
TEST_F(MainWindowTest, FirstTickClickAfterExpandingOrCollapsingOnlyClearsTheGuard) {
    Open();
    EXPECT_FALSE(View().ColExp());
    Select("Sub");
    Key(&View(), Qt::Key_Right);
    EXPECT_TRUE(Item("Sub")->isExpanded());
    EXPECT_TRUE(View().ColExp());
    ClickTickBox("Beta");
    EXPECT_EQ(Selected(scriptB), "False");
    EXPECT_FALSE(View().ColExp());
    ClickTickBox("Beta");
    EXPECT_EQ(Selected(scriptB), "True");
}

TEST_F(MainWindowTest, SelectingAScriptShowsItsPageAndRunsExitThenEnterSections) {
    // LogRecorder lets the test search the log by position, so the order of the Exit and Enter
    // sections can be compared.
    LogRecorder log(program.log);
    Open();

    Select("Alpha");
    EXPECT_EQ(Text("lblScriptTitle"), "Alpha");
    EXPECT_EQ(Text("lblScriptDescription"), "First\nline");
    EXPECT_EQ(Text("lblScriptVersion"), "v.3");
    EXPECT_EQ(window->ShownFile(), scriptA);
    EXPECT_EQ(window->findChild<QTabWidget*>("pcProject")->currentWidget()->objectName(), "tshProjectScript");
    EXPECT_NE(std::find(interfaceCalls.begin(), interfaceCalls.end(), "show " + scriptA + " Interface"),
              interfaceCalls.end());
    EXPECT_NE(log.Find("Processing section: [On_Enter] in file: [Alpha]"), -1);
    EXPECT_NE(log.Find("entering alpha"), -1);
    // "running alpha" comes from the process section, so its absence shows that selecting a script
    // does not process it.
    EXPECT_EQ(log.Find("running alpha"), -1);

    interfaceCalls.clear();
    Select("Gamma");
    // Leaving Alpha must log its On_Exit before Gamma's On_Enter; both indexes are required to
    // exist before they are compared.
    const int leftAlpha = log.Find("[On_Exit] in file: [Alpha]");
    const int enteredGamma = log.Find("[On_Enter] in file: [Gamma]");
    ASSERT_NE(leftAlpha, -1);
    ASSERT_NE(enteredGamma, -1);
    EXPECT_LT(leftAlpha, enteredGamma);
    EXPECT_NE(log.Find("leaving alpha"), -1);
    // The old interface is saved and freed before the new one shows.
    ASSERT_GE(interfaceCalls.size(), 3u);
    EXPECT_EQ(interfaceCalls[0], "save");
    EXPECT_EQ(interfaceCalls.back(), "show " + scriptC + " Interface");
    // A section run stays on the script page.
    EXPECT_EQ(Page()->objectName(), "tshScripts");
}

// Beta's file is deleted after the tree was filled, so the node remains. Its title still comes
// from the tree, but no interface is shown.
TEST_F(MainWindowTest, MissingScriptFileShowsAnEmptyInterface) {
    Open();
    TTreeNode* beta = Node("Beta");
    ASSERT_TRUE(DeleteFile(scriptB));
    interfaceCalls.clear();
    window->SelectNode(beta);
    EXPECT_EQ(Text("lblScriptTitle"), "Beta");
    for (const std::string& call : interfaceCalls)
        EXPECT_EQ(call.rfind("show", 0), std::string::npos) << call;
}

TEST_F(MainWindowTest, PlayRunsTheTickedScriptsOfTheProjectIntoTheLog) {
    Open();
    std::vector<std::string> shown;
    // onPump samples the progress labels on each pump while the build runs and records a text only
    // when it differs from the last one. It also requires the play button to be disabled
    // throughout.
    ui.onPump = [&] {
        const std::string text = Text("Label1").toStdString() + " " + Text("lblProgressCount").toStdString();
        if (window->BuildRunning() && (shown.empty() || shown.back() != text))
            shown.push_back(text);
        EXPECT_FALSE(window->findChild<QToolButton*>("tbProjectPlay")->isEnabled());
    };
    Click("tbProjectPlay");
    ui.onPump = nullptr;
    // The progress page follows the scripts as they run.
    for (const char* step : {"Alpha [a.script] 1", "Linked [lib.script] 2", "Gamma [c.script] 3", "Must [m.script] 4"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), step), shown.end()) << step << " in " << ::testing::PrintToString(shown);

    const auto has = [this](const std::string& text) {
        for (const LogLine& line : program.log.Lines())
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Finished processing script: Alpha"));
    EXPECT_TRUE(has("Finished processing script: Linked"));
    EXPECT_TRUE(has("Finished processing script: Gamma"));
    EXPECT_TRUE(has("Finished processing script: Must"));
    // Beta is unticked, so its title must not appear anywhere in the log.
    EXPECT_FALSE(has("Beta"));
    EXPECT_TRUE(has("Project time:"));
    EXPECT_FALSE(window->BuildRunning());
    EXPECT_EQ(Page()->objectName(), "tshScripts");
    EXPECT_TRUE(window->findChild<QToolButton*>("tbProjectPlay")->isEnabled());
    // The progress list held the project and its four ticked scripts.
    EXPECT_EQ(Text("lblProgressAll"), "4");
}

TEST_F(MainWindowTest, StopEndsTheBuildAndClosingOrEscapeDuringItAreRefused) {
    Open();
    bool closed = true;
    int pumps = 0;
    ui.onPump = [&] {
        // Because of the short-circuit, pumps only counts pumps during the build. The actions
        // therefore run once, on the build's second pump.
        if (!window->BuildRunning() || ++pumps != 2)
            return;
        EXPECT_EQ(Page()->objectName(), "tshProgress");
        closed = window->close();
        Key(&View(), Qt::Key_Escape);
        window->findChild<QAbstractButton*>("ScriptExecuteStopButton")->click();
    };
    Click("tbProjectPlay");
    ui.onPump = nullptr;

    // Close returned false during the build. Escape only beeped, with terminate never called. Stop
    // logged a STOP warning, and Must never finished.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(HasEvent("beep: "));
    EXPECT_EQ(terminated, 0);
    bool stopLine = false;
    for (const LogLine& line : program.log.Lines())
        stopLine = stopLine || (line.text == "STOP" && line.kind == LogKind::Warning);
    EXPECT_TRUE(stopLine);
    EXPECT_EQ(program.log.Lines().end(),
              std::find_if(program.log.Lines().begin(), program.log.Lines().end(), [](const LogLine& line) {
                  return line.text.find("Finished processing script: Must") != std::string::npos;
              }));

    // Idle again: closing writes the settings, Last_Project among them.
    EXPECT_TRUE(window->close());
    // Last_Project is written as the folder name of the open project, P.
    EXPECT_EQ(IniRead(program.state.SettingsFile, "Main", "Last_Project"), "P");
}

// Choices that cannot be saved at closing (a read-only settings file) are
// reported; the window closes all the same and the file keeps its bytes.
TEST_F(MainWindowTest, SettingsThatCannotBeSavedAtClosingAreReported) {
    Open();
    // The settings file is rewritten and then left readable only by its owner, after Open, so only
    // the save at closing meets the denial.
    writeFile(program.state.SettingsFile, "[Main]\r\nX=1\r\n");
    std::filesystem::permissions(program.state.SettingsFile, std::filesystem::perms::owner_read);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(HasEvent("warning: The settings could not be saved in " + program.state.SettingsFile +
                    ": Access is denied."));
    EXPECT_EQ(readFile(program.state.SettingsFile), "[Main]\r\nX=1\r\n");
}

// Escape while idle ends the program at once, which the fixture counts in terminated. No settings
// are written, and a later close still succeeds without creating the file.
TEST_F(MainWindowTest, EscapeEndsTheProgramWithoutWritingTheSettings) {
    Open();
    Key(&View(), Qt::Key_Escape);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(FileExists(program.state.SettingsFile));
}

TEST_F(MainWindowTest, F2RenamesAScriptIntoItsFileButNotAFolder) {
    Open();
    Select("Alpha");
    // F2 opens an inline QLineEdit in the viewport, and Return commits the text typed into it.
    Key(&View(), Qt::Key_F2);
    auto* editor = View().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("New title");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &enter);
    // The edit is committed and its editor removed through queued events.
    const QPointer<QLineEdit> closing(editor);
    ProcessEventsUntil([&] {
        for (QTreeWidgetItemIterator it(&View()); *it; ++it)
            if ((*it)->text(0) == "New title")
                return closing.isNull() && Text("lblScriptTitle") == "New title";
        return false;
    });
    // The new title is written into the script file and into the node's data, not only into the
    // tree text.
    EXPECT_EQ(IniRead(scriptA, "main", "Title"), "New title");
    EXPECT_EQ(Node("New title")->Data.Title, "New title");
    EXPECT_EQ(Text("lblScriptTitle"), "New title");

    Select("Sub");
    Key(&View(), Qt::Key_F2);
    // F2 on a folder opens no editor, so the viewport holds no QLineEdit.
    EXPECT_EQ(View().viewport()->findChildren<QLineEdit*>().size(), 0);
}

TEST_F(MainWindowTest, DeleteAsksWithTheExactTextsAndRemovesFilesOnYesOnly) {
    Open();
    // Deleting a folder asks with the number of files inside it: Sub holds only Gamma, hence "1
    // files". Answering No leaves the file on disk.
    Select("Sub");
    ui.yesNoAnswer = false;
    Key(&View(), Qt::Key_Delete);
    EXPECT_EQ(ui.events.back(), "yesno: 1 files will be removed. Continue?");
    EXPECT_TRUE(FileExists(scriptC));

    ui.yesNoAnswer = true;
    Key(&View(), Qt::Key_Delete);
    EXPECT_FALSE(FileExists(scriptC));
    // After Gamma's file is removed with Yes, Sub leaves the tree along with it.
    EXPECT_EQ(Children("Proj"), (std::vector<std::string>{"Alpha", "Beta", "Linked", "Must"}));

    // A link deletes only its own file, not the script it stands for.
    Select("Linked");
    Key(&View(), Qt::Key_Delete);
    EXPECT_EQ(ui.events.back(), "yesno: script will be deleted. Continue?");
    EXPECT_FALSE(FileExists(linkFile));
    EXPECT_TRUE(FileExists(linkTarget));

    // yesNoAnswer is still true, so Beta's file goes without a check of the question text.
    Select("Beta");
    Key(&View(), Qt::Key_Delete);
    EXPECT_FALSE(FileExists(scriptB));
    EXPECT_EQ(Children("Proj"), (std::vector<std::string>{"Alpha", "Must"}));
}

// Q1 is ticked and has an interface, but it belongs to the project Other. Must is rewritten
// without an [Interface] section. From Alpha, Next skips unticked Beta and interface-less Linked
// to reach Gamma. At either end of the eligible scripts, the selection stays put.
TEST_F(MainWindowTest, PreviousAndNextGoToTickedScriptsWithAnInterfaceWithinTheProject) {
    Write("Projects/Q/script.project", "[Main]\r\nTitle=Other\r\n");
    Write("Projects/Q/q.script",
          "[Main]\r\nTitle=Q1\r\nLevel=1\r\nSelected=True\r\n[Interface]\r\nx=a,1,1,1,1,1,1\r\n");
    writeFile(scriptM, "[Main]\r\nTitle=Must\r\nLevel=3\r\nSelected=True\r\n[process]\r\n");
    Open();
    Select("Alpha");
    Click("btnNextScript");  // Beta is unticked, Linked has no interface
    EXPECT_EQ(window->SelectedNode(), Node("Gamma"));
    Click("btnNextScript");  // Must has none either, and Q1 is another project's
    EXPECT_EQ(window->SelectedNode(), Node("Gamma"));
    Click("btnPrevScript");
    EXPECT_EQ(window->SelectedNode(), Node("Alpha"));
    Click("btnPrevScript");
    EXPECT_EQ(window->SelectedNode(), Node("Alpha"));
}

TEST_F(MainWindowTest, PlayRefusesAMissingSourceFolderAndLaunchesTheExternalBuildWhenAsked) {
    // SourceDir points at a folder that was never created. Play then shows an info message, runs
    // nothing and switches to the paths tab.
    writeFile(projectFile, "[Main]\r\nTitle=Proj\r\nSourceDir=" + temp.file("nowhere/src") + "\r\n");
    Open();
    Click("tbProjectPlay");
    EXPECT_TRUE(HasEvent("info: You need to select a valid Source for your project"));
    EXPECT_TRUE(program.log.Empty());
    EXPECT_EQ(window->findChild<QTabWidget*>("pcProject")->currentWidget()->objectName(), "tshProjectPaths");
    window.reset();

    // This second project file has no SourceDir and sets ShowSourceTab=False. With RunExternal,
    // Play starts the program file with "/run=" and the project file, and logs nothing itself.
    writeFile(projectFile, "[Main]\r\nTitle=Proj\r\nShowSourceTab=False\r\n");
    program.state.options.RunExternal = true;
    Open();
    Click("tbProjectPlay");
    EXPECT_EQ(started, (std::vector<std::string>{temp.file("quillstack"), "/run=" + projectFile}));
    EXPECT_TRUE(program.log.Empty());
}

// The script play button runs Beta even though it is unticked, and it runs no other script.
TEST_F(MainWindowTest, ScriptPlayRunsTheSelectedScriptAlone) {
    Open();
    Select("Beta");
    Click("btnPlayScript");
    bool beta = false, alpha = false;
    for (const LogLine& line : program.log.Lines()) {
        beta = beta || line.text.find("running beta") != std::string::npos;
        alpha = alpha || line.text.find("running alpha") != std::string::npos;
    }
    EXPECT_TRUE(beta);
    EXPECT_FALSE(alpha);
    EXPECT_EQ(window->findChild<QTabWidget*>("pcProject")->currentWidget()->objectName(), "tshProjectScript");
}

TEST_F(MainWindowTest, PagesOtherPartsFillAreThere) {
    Open();
    for (const char* name : {"scrInterface", "tshProjectLog", "tshDownload", "tshTools", "tshEditor", "tshSource",
                             "tshProjectCodeBox", "tshProjectPaths", "tshProgress", "tvProgress"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    // ToolButton18 switches to the tools page, where Play does nothing. Program_OpenProject with a
    // null argument brings back the scripts page.
    Click("ToolButton18");
    EXPECT_EQ(Page()->objectName(), "tshTools");
    Click("tbProjectPlay");  // Play does nothing on the tools page
    EXPECT_TRUE(program.log.Empty());
    window->Program_OpenProject(nullptr);
    EXPECT_EQ(Page()->objectName(), "tshScripts");
}


TEST_F(MainWindowTest, RestoreParametersAndRefreshKeepTheSelectedNode) {
    // The restore parameters name the project file and Gamma's script, so Gamma is selected and
    // shown as soon as the window opens.
    program.choice.params = {"restore", "2", "script", projectFile, scriptC};
    Open();
    EXPECT_EQ(window->SelectedNode(), Node("Gamma"));
    EXPECT_EQ(Text("lblScriptTitle"), "Gamma");

    Write("Projects/P/n.script", "[Main]\r\nTitle=Newcomer\r\nLevel=1\r\n");
    // The refresh button stays hidden until EnableRefreshButton is set and Initial_Settings
    // applies it. Its visibility is awaited through queued events.
    EXPECT_FALSE(window->findChild<QToolButton*>("ToolButton19")->isVisible());
    program.state.options.EnableRefreshButton = true;
    window->Initial_Settings();
    EXPECT_TRUE(ProcessEventsUntil([this] { return window->findChild<QToolButton*>("ToolButton19")->isVisible(); }));
    // Refresh reads the newly written script into the tree and keeps Gamma selected.
    Click("ToolButton19");
    EXPECT_EQ(window->SelectedNode(), Node("Gamma"));
    EXPECT_NE(Item("Newcomer"), nullptr);
}

TEST_F(MainWindowTest, PopupMenuRunsTheSelectedScriptAndOpensItsFolder) {
    Open();
    Select("Gamma");
    // Run1 runs only the selected Gamma, and OpenScriptFolder1 hands the folder holding Gamma's
    // file to the fixture's opener.
    window->findChild<QAction*>("Run1")->trigger();
    bool gamma = false, alpha = false;
    for (const LogLine& line : program.log.Lines()) {
        gamma = gamma || line.text.find("running gamma") != std::string::npos;
        alpha = alpha || line.text.find("running alpha") != std::string::npos;
    }
    EXPECT_TRUE(gamma);
    EXPECT_FALSE(alpha);
    window->findChild<QAction*>("OpenScriptFolder1")->trigger();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), temp.file("Projects/P/Sub"));
}

TEST_F(MainWindowTest, InterfaceButtonSectionStaysOnPageAndCannotDisturbARunningBuild) {
    writeFile(scriptA, "[Main]\r\nTitle=Alpha\r\nLevel=1\r\nSelected=True\r\n"
                       "[Interface]\r\nx=a,1,1,1,1,1,1\r\n[Fill]\r\nEcho,filling\r\n[process]\r\nEcho,running alpha\r\n");
    program.state.options.ViewLogAfterProcess = true;
    Open();
    Select("Alpha");
    bool nested = true;
    std::size_t linesBefore = 0;
    std::vector<std::string> runningLog;
    // A button section's run counts as a running build. On the first pump with log lines, the log
    // is snapshotted and a nested RunButtonSection is attempted, which must return false. The
    // linesBefore check keeps this to a single attempt.
    ui.onPump = [&] {
        if (!window->BuildRunning() || linesBefore != 0 || program.log.Empty())
            return;
        linesBefore = program.log.Count();
        for (const LogLine& line : program.log.Lines()) runningLog.push_back(line.text);
        nested = window->RunButtonSection("Fill", true);
    };
    EXPECT_TRUE(window->RunButtonSection("Fill", true));
    ui.onPump = nullptr;
    EXPECT_FALSE(nested);
    // The refused run left the running build's log as it was.
    ASSERT_GE(program.log.Count(), linesBefore);
    ASSERT_FALSE(runningLog.empty());
    // Every line logged before the refused run is still at the same index with the same text.
    for (std::size_t i = 0; i < runningLog.size(); ++i) EXPECT_EQ(program.log[i].text, runningLog[i]);
    bool filled = false;
    for (const LogLine& line : program.log.Lines())
        filled = filled || line.text.find("filling") != std::string::npos;
    EXPECT_TRUE(filled);
    EXPECT_EQ(Page()->objectName(), "tshScripts");
    // The button's run does not switch to the log, and the option is kept.
    EXPECT_NE(window->findChild<QTabWidget*>("pcProject")->currentWidget()->objectName(), "tshProjectLog");
    EXPECT_TRUE(program.state.options.ViewLogAfterProcess);

    // Play, unlike the button section, follows ViewLogAfterProcess and switches to the log tab.
    Click("tbProjectPlay");
    EXPECT_EQ(window->findChild<QTabWidget*>("pcProject")->currentWidget()->objectName(), "tshProjectLog");
}

TEST_F(MainWindowTest, LogWrittenOnStopIsOpenedAfterTheBuild) {
    // With LogStop set, Stop_Process is called on the first pump of the build. The stop log
    // appears in the temporary folder and is passed to the opener once the build ends.
    program.state.options.LogStop = true;
    Open();
    ui.onPump = [&] {
        if (window->BuildRunning())
            window->Stop_Process();
    };
    Click("tbProjectPlay");
    ui.onPump = nullptr;
    EXPECT_TRUE(FileExists(temp.file("stoplog.html")));
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), temp.file("stoplog.html"));
}

}  // namespace
}  // namespace qs::test
