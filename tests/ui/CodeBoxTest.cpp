// The code box: its file in the project folder, and its run through the build driver.
#include "app/CodeBox.h"
#include "app/ToolsPageRules.h"
#include "editor/ScriptHighlighter.h"
#include "engine/NodeData.h"
#include "engine/ScriptLogger.h"
#include "ui/ToolsTestSupport.h"

#include <QPlainTextEdit>
#include <QMenu>
#include <QTextDocument>

#include <memory>

namespace qs::test {
namespace {

// Builds a CodeBox over the fixture's program and project folder; each Open replaces the box held
// by the previous call.
class CodeBoxTest : public ToolsFixture {
protected:
    CodeBox& Open(CodeBox::RunBuild run = {}) {
        box = std::make_unique<CodeBox>(program, std::move(run));
        box->SetProjectFolder(projectDir);
        box->show();
        // A predicate that never holds makes ProcessEventsUntil just pump events for the given
        // span, so the loading triggered by show() completes before the test looks.
        ProcessEventsUntil([] { return false; }, 20);
        return *box;
    }
    // The editor holds "\n" line breaks, while the tests below expect "\r\n" in the file on disk.
    std::string Shown() const { return box->Editor()->toPlainText().toStdString(); }

    std::unique_ptr<CodeBox> box;
};

TEST_F(CodeBoxTest, WithoutAFileTheDefaultTextIsShownAndAHiddenEditIsSaved) {
    Open();
    EXPECT_EQ(Shown(), "[main]\nTitle=CodeBox test\nDescription=Running custom commands\n\n[variables]\n\n[process]\n\n");
    EXPECT_NE(box->Editor()->document()->findChild<ScriptHighlighter*>(), nullptr);
    // Showing the default text does not create the file; only a hide after an edit writes it.
    EXPECT_FALSE(std::filesystem::exists(projectDir + "/CodeBox.txt"));

    box->Editor()->setPlainText("[process]\nEcho,mine");
    box->hide();
    EXPECT_EQ(readFile(projectDir + "/CodeBox.txt"), "[process]\r\nEcho,mine");
    box->show();
    EXPECT_EQ(Shown(), "[process]\nEcho,mine");
}

TEST_F(CodeBoxTest, AnUnchangedTextIsNotWrittenAndAnotherProjectLoadsItsOwnFile) {
    Write("Projects/P/CodeBox.txt", "[process]\r\nEcho,p\r\n");
    Write("Projects/Q/script.project", "[Main]\r\nTitle=Q\r\n");
    Write("Projects/Q/CodeBox.txt", "[process]\r\nEcho,q\r\n");
    Open();
    EXPECT_EQ(Shown(), "[process]\nEcho,p\n");
    // Switching to Q loads Q's file; P's file keeps its bytes because its text was never changed.
    box->SetProjectFolder(temp.file("Projects/Q"));
    EXPECT_EQ(Shown(), "[process]\nEcho,q\n");
    EXPECT_EQ(readFile(projectDir + "/CodeBox.txt"), "[process]\r\nEcho,p\r\n");
    box->hide();
    EXPECT_EQ(readFile(temp.file("Projects/Q/CodeBox.txt")), "[process]\r\nEcho,q\r\n");
}

TEST_F(CodeBoxTest, AnEmptyFileGetsTheDefaultTextAndBinaryBytesRoundTrip) {
    Write("Projects/P/CodeBox.txt", "");
    Open();
    EXPECT_EQ(Shown().rfind("[main]\nTitle=CodeBox test", 0), 0u);

    const std::string odd = std::string("[process]\r\nEcho,caf\xE9 \x81\r\n", 20);
    Write("Projects/P/CodeBox.txt", odd);
    // Hiding and showing again reloads the file that was rewritten while the box was open.
    box->hide();
    box->show();
    // MakeMeDirty forces the next hide to save without touching the text, so the write-back must
    // reproduce the loaded bytes exactly.
    box->CodeBox_MakeMeDirty();
    box->hide();
    EXPECT_EQ(readFile(projectDir + "/CodeBox.txt"), odd);
}

TEST_F(CodeBoxTest, RunSavesTheTextAndRunsItThroughTheBuildDriver) {
    Write("quillstack.ini", "");
    ReadSettings();
    BuildDriver driver(program.services, program.log, program.settings);
    std::vector<std::string> ran;
    // The callback receives the path of the saved file and runs it as a code-box request through a
    // real BuildDriver; its return value tells whether the build started.
    CodeBox::RunBuild run = [&](const std::string& file) {
        ran.push_back(file);
        ProjectConfig project;
        ReadProjectConfig(project, projectFile, program.state);
        return driver.RunScript(CodeBoxRequest(project, file)).started;
    };
    Open(run);
    box->Editor()->setPlainText("[main]\nTitle=Scratch\n[process]\nSet,%x%,\"from the box\"\nEcho,%x%");
    program.state.WarningsSuppressed = true;
    ASSERT_TRUE(box->CodeBox_RunScript());
    // Running clears the suppressed-warnings flag that was set just before.
    EXPECT_FALSE(program.state.WarningsSuppressed);
    ASSERT_EQ(ran, std::vector<std::string>{projectDir + "/CodeBox.txt"});
    EXPECT_EQ(readFile(ran[0]), "[main]\r\nTitle=Scratch\r\n[process]\r\nSet,%x%,\"from the box\"\r\nEcho,%x%");

    // The log is searched for the Echo output and for the script's title, which the run's footer
    // carries.
    bool echoed = false, footer = false;
    for (std::size_t i = 0; i < program.log.Count(); ++i) {
        const std::string& text = program.log[i].text;
        echoed = echoed || text.find("from the box") != std::string::npos;
        footer = footer || text.find("Scratch") != std::string::npos;
    }
    EXPECT_TRUE(echoed);
    EXPECT_TRUE(footer);
    // The text was saved for the run, so the box no longer counts as changed.
    EXPECT_FALSE(box->Changed());
}

TEST_F(CodeBoxTest, AFileThatCannotBeReadIsReportedAndNeverReplaced) {
    // A folder in the file's place cannot be read, even by root.
    const std::string file = projectDir + "/CodeBox.txt";
    // A file written below CodeBox.txt/ turns CodeBox.txt into a folder.
    Write("Projects/P/CodeBox.txt/keep", "mine");
    int runs = 0;
    // The callback always returns true, so the run count alone shows whether it was called.
    Open([&runs](const std::string&) { return ++runs > 0; });
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].rfind("error: Could not read " + file, 0), 0u) << ui.events[0];
    // The editor stays empty and read-only, so a later hide has nothing to write over the folder.
    EXPECT_EQ(Shown(), "") << "no default text that a leave would save";
    EXPECT_TRUE(box->Editor()->isReadOnly());

    box->CodeBox_MakeMeDirty();
    // Even with a forced change, Run refuses without calling the callback and repeats the error.
    EXPECT_FALSE(box->CodeBox_RunScript());
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(ui.Has("error: Could not read " + file));
    box->hide();
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_EQ(readFile(file + "/keep"), "mine");

    // Readable again: loaded and editable as usual.
    std::filesystem::remove_all(file);
    Write("Projects/P/CodeBox.txt", "[process]\r\nEcho,back\r\n");
    // Once the path is a readable file again, show() reloads it and lifts the read-only state.
    box->show();
    EXPECT_EQ(Shown(), "[process]\nEcho,back\n");
    EXPECT_FALSE(box->Editor()->isReadOnly());
    EXPECT_TRUE(box->CodeBox_RunScript());
    EXPECT_EQ(runs, 1);
}

TEST_F(CodeBoxTest, RunWhileItsBuildRunsIsRefusedAndSaidSo) {
    int runs = 0;
    bool again = true;
    // The first call runs Run again from inside the callback, as a second click would while the
    // build is running; that nested call must return false.
    Open([&](const std::string&) {
        // A click on Run while the first build pumps the window's messages.
        if (++runs == 1)
            again = box->CodeBox_RunScript();
        return true;
    });
    EXPECT_TRUE(box->CodeBox_RunScript());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(again);
    EXPECT_TRUE(ui.Has("info: This project is running, please wait until it is completed."));
    ui.events.clear();
    // The busy state ends with the first build, so a later run goes through.
    EXPECT_TRUE(box->CodeBox_RunScript()) << "the next run after the build is not refused";
    EXPECT_EQ(runs, 2);
}

TEST_F(CodeBoxTest, TheCommandMenuInsertsItsTemplateAtTheCaret) {
    Open();
    box->Editor()->moveCursor(QTextCursor::End);
    // findChildren searches recursively, so leaf actions inside submenus count too; the first leaf
    // that carries template text in its data is taken.
    QAction* first = nullptr;
    for (QAction* action : box->CommandMenu()->findChildren<QAction*>())
        if (!action->menu() && !action->data().toString().isEmpty() && !first)
            first = action;
    ASSERT_NE(first, nullptr);
    first->trigger();
    // The caret was moved to the end, so the inserted template must end the text.
    EXPECT_TRUE(box->Editor()->toPlainText().endsWith(first->data().toString()));
    EXPECT_TRUE(box->Changed());
}

}  // namespace
}  // namespace qs::test
