/*
 * Drives the log viewer against a TLogList in a temporary program folder, with a headless host
 * that records messages and an injected opener and clock, so nothing is launched and save names
 * are predictable. The viewer's list model mirrors the log row by row, at once or in batches while
 * a build runs. The tests also cover copying lines to the clipboard, saving the log as an HTML
 * page, and the tree that groups lines by kind. Each test builds a fresh fixture, so the log,
 * settings and temp folder never carry over between tests.
 */
#include "app/LogViewer.h"

#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "widgets/QtText.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;

// Fixed time stamps that differ only in the second, so time-stamped save names can be predicted.
DateTime At(int second) { return EncodeDateTime(2024, 3, 7, 14, 5, second); }

class LogViewerTest : public ::testing::Test {
protected:
    // The opener only records paths and the clock returns now, so tests can see what would open
    // and move time by hand.
    LogViewerTest() {
        state.BaseDir = temp.path().string() + "/";
        viewer.OpenDocument = [this](const std::string& path) { opened.push_back(path); };
        viewer.Clock = [this] { return now; };
        viewer.resize(800, 500);
    }

    QTreeView* List() { return viewer.findChild<QTreeView*>("lvLog"); }
    QTreeWidget* Tree() { return viewer.findChild<QTreeWidget*>("tvLog"); }
    QPushButton* Button(const char* name) { return viewer.findChild<QPushButton*>(name); }

    // A press is followed by a matching release so the view sees a whole click; a double-click
    // event is sent alone.
    void ClickAt(QWidget* target, QPoint point, QEvent::Type type = QEvent::MouseButtonPress) {
        const QPointF local(point);
        const QPointF global(target->mapToGlobal(point));
        QMouseEvent press(type, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        if (type == QEvent::MouseButtonPress) {
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
        }
    }
    // Clicks the centre of the row's rectangle, in viewport coordinates.
    void ClickRow(int row) { ClickAt(List()->viewport(), List()->visualRect(List()->model()->index(row, 0)).center()); }
    void PressKeys(QWidget* target, Qt::KeyboardModifiers modifiers) {
        // Always the C key; only the modifiers change between calls.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_C, modifiers, "c");
        QCoreApplication::sendEvent(target, &key);
    }
    // Keeps only host events that begin with "info: " and strips those six characters.
    std::vector<std::string> Infos() const {
        std::vector<std::string> infos;
        for (const std::string& event : ui.events)
            if (event.starts_with("info: "))
                infos.push_back(event.substr(6));
        return infos;
    }

    ScopedTempDir temp;
    ProgramState state;
    // Members initialise in declaration order, so state, settings, ui and log all exist before
    // viewer takes them by reference.
    TLangMan lang{state.options};
    TSettingsFile settings{temp.file("quillstack.ini")};
    HeadlessUiHost ui;
    TLogList log;
    LogViewer viewer{log, state, lang, settings, ui};
    // Starts at second 9, which is why the first time-stamped name below ends in 09.
    DateTime now = At(9);
    std::vector<std::string> opened;
};

TEST_F(LogViewerTest, ShowsEveryLineWithItsKindAndFollowsTheBuild) {
    log.Add("Echo - hello", LogKind::Success);
    log.Add("caf\xE9 \x80", LogKind::Warning);
    // Built with an explicit length of 8, so the embedded NUL stays part of the line.
    log.Add(std::string("nul\0byte", 8), LogKind::Error);
    viewer.show();

    QAbstractItemModel* model = List()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // Bytes that are not valid UTF-8 must show as the characters of a single-byte code page, not
    // as replacement marks.
    EXPECT_EQ(model->index(1, 0).data().toString(), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(model->index(2, 0).data().toString(), QString::fromUtf16(u"nul\u0000byte", 8));
    EXPECT_EQ(model->index(2, 0).data(LogListModel::KindRole).toInt(), LogKind::Error);
    EXPECT_EQ(model->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), LookOfLogKind(LogKind::Error).colour);
    EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // A row past the end returns an invalid variant instead of failing.
    EXPECT_FALSE(model->index(7, 0).data().isValid());

    // Lines logged while the window shows come in and scroll into view.
    for (int i = 0; i < 200; ++i)
        log.Add("line " + std::to_string(i), LogKind::Plain);
    // With no build running, all 200 new lines must be in the model and scrolled into view after
    // one pass of the event loop.
    QApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 203);
    const QModelIndex last = model->index(202, 0);
    EXPECT_EQ(last.data().toString(), "line 199");
    EXPECT_TRUE(List()->viewport()->rect().intersects(List()->visualRect(last))) << "the view follows the build";

    // Clearing empties the model at once, with no event loop pass.
    log.Clear();
    EXPECT_EQ(model->rowCount(), 0);
    log.Add("next build", LogKind::ScriptHeader);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(LogViewerTest, ABuildsLinesComeIntoViewInBatchesAndAllAtItsEnd) {
    log.Add("before the build", LogKind::Success);
    viewer.show();
    QAbstractItemModel* model = List()->model();
    // Counts rowsInserted signals, which is how the test sees how many batches arrive.
    int insertions = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });

    // Lines logged between two passes of the event loop come in as one batch,
    // which the view follows.
    viewer.SetBuildRunning(true);
    // While a build runs, new lines are held back from the model until the event loop runs.
    for (int i = 0; i < 500; ++i)
        log.Add("line " + std::to_string(i), LogKind::Plain);
    EXPECT_EQ(model->rowCount(), 1) << "no row waits for the view while the build goes on";
    EXPECT_EQ(insertions, 0);
    // All 500 held lines arrive in one insertion.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return model->rowCount() == 501; }));
    EXPECT_EQ(insertions, 1);
    const QModelIndex last = model->index(500, 0);
    EXPECT_EQ(last.data().toString(), "line 499");
    EXPECT_TRUE(List()->viewport()->rect().intersects(List()->visualRect(last))) << "the view follows the build";

    // The build's end shows what still waits at once; after it, each line at once.
    log.Add("last line", LogKind::Success);
    // Ending the build flushes the waiting line at once: 502 rows with no pass of the event loop.
    viewer.SetBuildRunning(false);
    EXPECT_EQ(model->rowCount(), 502);
    EXPECT_EQ(model->index(501, 0).data().toString(), "last line");
    log.Add("after the build", LogKind::Success);
    EXPECT_EQ(model->rowCount(), 503);
    // Three insertions: the batch, the flush at the build's end, and the single line after it.
    EXPECT_EQ(insertions, 3);

    // A log cleared while lines wait starts again from nothing.
    viewer.SetBuildRunning(true);
    log.Add("waiting", LogKind::Plain);
    // Clearing also drops the held line, so only "fresh" arrives.
    log.Clear();
    log.Add("fresh", LogKind::Plain);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return model->rowCount() == 1; }));
    EXPECT_EQ(model->index(0, 0).data().toString(), "fresh");
    viewer.SetBuildRunning(false);
}

// Only Error-kind lines count; Ignored and Warning lines leave HasErrors false.
TEST_F(LogViewerTest, HasErrorsOnlyForErrorLines) {
    EXPECT_FALSE(viewer.HasErrors());
    log.Add("Run - failed, ignored", LogKind::Ignored);
    log.Add("careful", LogKind::Warning);
    EXPECT_FALSE(viewer.HasErrors()) << "errors written as ignored lines are no errors";
    log.Add("Halt", LogKind::Error);
    EXPECT_TRUE(viewer.HasErrors());
}

TEST_F(LogViewerTest, CopiesTheSelectedLineByDoubleClickAndCtrlC) {
    log.Add("first", LogKind::Success);
    log.Add("second <line> \xE9", LogKind::Comment);
    viewer.show();
    QApplication::clipboard()->setText("untouched");

    // Nothing selected: nothing copied, nothing said.
    PressKeys(List(), Qt::ControlModifier);
    // Called directly too, to show that the method alone also copies nothing without a selection.
    viewer.CopySelectedLine(true);
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    EXPECT_TRUE(ui.events.empty());

    ClickRow(1);
    // A double-click copies the row and reports kCopiedText exactly once.
    ClickAt(List()->viewport(), List()->visualRect(List()->model()->index(1, 0)).center(),
            QEvent::MouseButtonDblClick);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("second <line> \xC3\xA9"));
    EXPECT_EQ(Infos(), std::vector<std::string>{LogViewer::kCopiedText});

    ClickRow(0);
    PressKeys(List(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("second <line> \xC3\xA9")) << "Ctrl+Shift+C";
    PressKeys(List(), Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "first");
    EXPECT_EQ(Infos().size(), 1u) << "Ctrl+C copies without a message";

    // The variables list copies the same way.
    viewer.SetVariables({"<tr><td>%a%</td><td>1</td></tr>"});
    auto* variables = viewer.findChild<QListWidget*>("lvVariables");
    ASSERT_NE(variables, nullptr);
    EXPECT_FALSE(variables->isVisible());
    variables->setCurrentRow(0);
    PressKeys(variables, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "<tr><td>%a%</td><td>1</td></tr>");
}

TEST_F(LogViewerTest, SavesTheLogAsAPageThroughTheHtmlWriter) {
    // An empty log writes nothing.
    Button("btnLogSave")->click();
    EXPECT_FALSE(std::filesystem::exists(temp.file("log.html")));
    EXPECT_TRUE(opened.empty());

    log.Add("Echo - <b>bold</b> & more", LogKind::Success);
    viewer.SetVariables({"<tr><td>%Marker%</td><td>kept</td></tr>"});
    Button("btnLogSave")->click();
    const std::string page = readFile(temp.file("log.html"));
    // Line text is HTML-escaped, while variable rows go into the page unchanged.
    EXPECT_NE(page.find("Echo - &lt;b&gt;bold&lt;/b&gt; &amp; more"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>%Marker%</td><td>kept</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("[078]"), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{state.BaseDir + "log.html"});
    // The saved path is stored as the last log.
    EXPECT_EQ(settings.ReadLastLog(""), state.BaseDir + "log.html");

    // Saving again overwrites the same page.
    log.Add("second save", LogKind::Success);
    EXPECT_EQ(viewer.SaveLog(), state.BaseDir + "log.html");
    EXPECT_NE(readFile(temp.file("log.html")).find("second save"), std::string::npos);

    // With time stamps each save within another second makes its own page.
    state.options.LogTimeStamp = true;
    // With time stamps the name carries the clock down to the second, so moving the clock one
    // second gives a new file and keeps the first one.
    EXPECT_EQ(viewer.SaveLog(), state.BaseDir + "log_20240307_140509.html");
    now = At(10);
    EXPECT_EQ(viewer.SaveLog(), state.BaseDir + "log_20240307_140510.html");
    EXPECT_TRUE(std::filesystem::exists(temp.file("log_20240307_140509.html")));
    EXPECT_EQ(settings.ReadLastLog(""), state.BaseDir + "log_20240307_140510.html");

    // In the main window with "view in browser" off, the folder is shown instead.
    opened.clear();
    // Hosted in the main window with browser view off, the folder path, without its trailing
    // slash, is opened instead of the page.
    viewer.SetHostedByMainWindow(true);
    state.options.ViewLogInBrowser = false;
    viewer.SaveLog();
    EXPECT_EQ(opened, std::vector<std::string>{temp.path().string()});
}

TEST_F(LogViewerTest, SaveIntoAFolderThatCannotTakeThePageTellsTheUser) {
    // The folder does not exist: SaveLog returns an empty path, reports exactly one error and
    // opens nothing.
    state.BaseDir = temp.file("missing/") + "";
    log.Add("line", LogKind::Success);
    EXPECT_EQ(viewer.SaveLog(), "");
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_TRUE(ui.events[0].starts_with("error: ")) << ui.events[0];
    EXPECT_TRUE(opened.empty());
}

// With nothing remembered, log.html in the program folder is used; a remembered path that no
// longer exists opens nothing.
TEST_F(LogViewerTest, ViewLastLogOpensTheRememberedPageOnlyWhenItExists) {
    Button("btnLogLast")->click();
    EXPECT_TRUE(opened.empty()) << "no log.html in the program folder yet";
    test::writeFile(temp.file("log.html"), "<html></html>");
    Button("btnLogLast")->click();
    EXPECT_EQ(opened, std::vector<std::string>{state.BaseDir + "log.html"});

    settings.WriteLastLog(temp.file("gone.html"));
    opened.clear();
    Button("btnLogLast")->click();
    EXPECT_TRUE(opened.empty());
}

TEST_F(LogViewerTest, TreeGroupsTheLinesAndLeadsToThem) {
    viewer.show();
    // WasShown turns true on show even when the tree stays hidden.
    EXPECT_FALSE(Tree()->isVisible()) << "an empty log hides the tree";
    EXPECT_TRUE(viewer.WasShown());
    viewer.hide();

    log.Add("Script A", LogKind::ScriptHeader);
    log.Add("Echo - one", LogKind::Success);
    log.Add("Echo - two", LogKind::Success);
    log.Add("Halt", LogKind::Error);
    viewer.show();
    ASSERT_TRUE(Tree()->isVisible());
    std::vector<QString> groups;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        groups.push_back(Tree()->topLevelItem(i)->text(0));
    // Groups show their counts, and kinds with no lines get no group.
    EXPECT_EQ(groups, (std::vector<QString>{"Scripts (1)", "Processed (2)", "Errors (1)"}));

    // Refresh takes lines logged since.
    log.Add("careful", LogKind::Warning);
    // Refresh rebuilds the groups from the whole log, and the new Warnings group comes between
    // Processed and Errors.
    Button("btnLogRefresh")->click();
    ASSERT_EQ(Tree()->topLevelItemCount(), 4);
    EXPECT_EQ(Tree()->topLevelItem(2)->text(0), "Warnings (1)");

    // A row of the tree selects its line; a group selects nothing.
    QTreeWidgetItem* processed = Tree()->topLevelItem(1);
    processed->setExpanded(true);
    QApplication::processEvents();
    // The second child of Processed is "Echo - two", which is row 2 of the list.
    ClickAt(Tree()->viewport(), Tree()->visualItemRect(processed->child(1)).center());
    QModelIndexList selected = List()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 2);

    ClickAt(Tree()->viewport(), Tree()->visualItemRect(Tree()->topLevelItem(0)).center());
    selected = List()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 2) << "clicking a group leaves the selection";
}

}  // namespace
}  // namespace qs
