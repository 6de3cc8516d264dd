// The project tree view on its own: renaming a node whose file cannot be
// written.
#include "app/ProjectTreeView.h"
#include "engine/ProgramState.h"
#include "engine/ProjectTree.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace qs {
namespace {

// The fixture builds one project holding one script in a temporary directory, with the tree, the
// view and a headless UI host. titleChanges counts every titleChanged the view emits.
class ProjectTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.BaseDir = temp.path().string() + "/";
        test::writeFile(temp.file("Projects/P/script.project"), "[Main]\r\nTitle=Proj\r\n");
        test::writeFile(script, kScript);
        // The files are written before ListProjects and Rebuild so that the tree and the view see
        // them. A test that rewrites the script repeats these calls, as
        // RenamingChangesOnlyTheTitleLine does.
        tree.ListProjects();
        view.Rebuild();
        view.expandAll();
        view.show();
        QObject::connect(&view, &ProjectTreeView::titleChanged, [this](TTreeNode*) { ++titleChanges; });
    }

    // This walks every item depth-first, collapsed or not, and returns the first whose column-0
    // text matches, or null when none does.
    QTreeWidgetItem* Item(const QString& text) {
        for (QTreeWidgetItemIterator it(&view); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }

    // Press and release are sent straight to the target, so the target does not need keyboard
    // focus.
    void Key(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    /// F2 on the item, the new text typed, Enter.
    void Rename(const QString& from, const QString& to) {
        QTreeWidgetItem* item = Item(from);
        ASSERT_NE(item, nullptr) << from.toStdString();
        view.setCurrentItem(item);
        Key(&view, Qt::Key_F2);
        // F2 opens the inline editor as a QLineEdit under the viewport. Finding none afterwards is
        // how the build test tells that renaming was refused.
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(to);
        Key(editor, Qt::Key_Return);
        // The predicate never returns true, so this only pumps events up to its limit, which gives
        // the committed edit and any queued work time to run.
        test::ProcessEventsUntil([] { return false; }, 20);
    }

    static constexpr const char* kScript = "[Main]\r\nTitle=Alpha\r\nLevel=1\r\nSelected=True\r\n";

    // Members are built in declaration order. temp must come before script, whose path it gives,
    // and state and ui must come before tree and view, which take references to them.
    test::ScopedTempDir temp;
    std::string script = temp.file("Projects/P/a.script");
    ProgramState state;
    HeadlessUiHost ui;
    TProjectTree tree{state, ui};
    ProjectTreeView view{tree, ui};
    int titleChanges = 0;
};

TEST_F(ProjectTreeViewTest, RenamingAReadOnlyScriptIsReportedAndKeepsTheOldTitle) {
    ASSERT_TRUE(SetFileAttributes(script, FILE_ATTRIBUTE_READONLY));
    Rename("Alpha", "New title");

    ASSERT_FALSE(ui.events.empty()) << "the failure reaches the user";
    // rfind at position 0 is a starts-with test: the last event must begin with "error: " and must
    // also name the script file.
    EXPECT_EQ(ui.events.back().rfind("error: ", 0), 0u) << ui.events.back();
    EXPECT_NE(ui.events.back().find("a.script"), std::string::npos) << ui.events.back();
    EXPECT_NE(Item("Alpha"), nullptr) << "the item shows the old title again";
    EXPECT_EQ(Item("New title"), nullptr);
    EXPECT_EQ(titleChanges, 0);
    // The refused rename leaves the script's bytes exactly as written.
    EXPECT_EQ(test::readFile(script), kScript);

    // Once the file may be written again the same rename goes through.
    ASSERT_TRUE(SetFileAttributes(script, FILE_ATTRIBUTE_NORMAL));
    ui.events.clear();
    Rename("Alpha", "New title");
    // A rename that succeeds reports nothing at all to the host.
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(IniRead(script, "Main", "Title"), "New title");
    EXPECT_NE(Item("New title"), nullptr);
    EXPECT_EQ(titleChanges, 1);
}

TEST_F(ProjectTreeViewTest, RenamingChangesOnlyTheTitleLine) {
    const std::string text = "; by hand\r\n[Main]\r\nTitle=Alpha\r\nAuthor = Me\r\nLevel=1\r\nSelected=True\r\n\r\n"
                             "[process]\r\n  Echo,x   ; note\r\n";
    test::writeFile(script, text);
    tree.ListProjects();
    view.Rebuild();
    view.expandAll();

    Rename("Alpha", "New title");

    // Only the Title value changes. The leading comment, the spaces around "=", the blank line,
    // the section name's case and the trailing note all survive byte for byte.
    EXPECT_EQ(test::readFile(script),
              "; by hand\r\n[Main]\r\nTitle=New title\r\nAuthor = Me\r\nLevel=1\r\nSelected=True\r\n\r\n"
              "[process]\r\n  Echo,x   ; note\r\n");
    EXPECT_EQ(titleChanges, 1);
}

TEST_F(ProjectTreeViewTest, ScriptFilesAreLeftAloneWhileABuildRuns) {
    // While a build runs, Space, which otherwise toggles the tick as the end of this test shows,
    // and F2 must both leave the script file untouched.
    view.SetBuildRunning(true);
    view.setCurrentItem(Item("Alpha"));
    Key(&view, Qt::Key_Space);
    Key(&view, Qt::Key_F2);
    EXPECT_EQ(view.viewport()->findChild<QLineEdit*>(), nullptr) << "no rename under a build";
    EXPECT_EQ(test::readFile(script), kScript) << "no tick written under a build";

    view.SetBuildRunning(false);
    Key(&view, Qt::Key_Space);
    // Selected starts as True. A single Space after the build turns it False, which also shows
    // that the Space pressed during the build did not toggle it.
    EXPECT_EQ(IniRead(script, "Main", "Selected"), "False");
}

TEST_F(ProjectTreeViewTest, ScriptsShareTheirPictureUntilTheStyleChanges) {
    test::writeFile(temp.file("Projects/P/b.script"), "[Main]\r\nTitle=Beta\r\nLevel=1\r\nSelected=True\r\n");
    tree.ListProjects();
    view.Rebuild();
    // Equal cache keys mean that both items share one icon rather than two equal copies.
    const qint64 alpha = Item("Alpha")->icon(0).cacheKey();
    EXPECT_EQ(Item("Beta")->icon(0).cacheKey(), alpha) << "one picture for every script of a kind";
    EXPECT_NE(Item("Proj")->icon(0).cacheKey(), alpha) << "the project has a picture of its own";
    EXPECT_EQ(TreeImageIcon(kImageScript).cacheKey(), alpha);

    // Another style draws the pictures afresh.
    const QString before = QApplication::style()->name();
    // This switches to a style other than the current one: Fusion when the current style is
    // Windows, and Windows otherwise.
    QApplication::setStyle(before.compare("Windows", Qt::CaseInsensitive) == 0 ? "Fusion" : "Windows");
    const QIcon redrawn = TreeImageIcon(kImageScript);
    // A new key after the style change shows that the cached picture was dropped. The equal key
    // two lines down shows that the redrawn picture is cached again.
    EXPECT_NE(redrawn.cacheKey(), alpha);
    EXPECT_FALSE(redrawn.pixmap(16, 16).isNull());
    EXPECT_EQ(TreeImageIcon(kImageScript).cacheKey(), redrawn.cacheKey());
    // The original style is restored so that later tests in the same process draw as before.
    QApplication::setStyle(before);
}

}  // namespace
}  // namespace qs
