/*
 * Runs the script editor through RunScriptEditor with a headless UI host and inspects the window
 * from a zero-delay timer that fires once the event loop runs. Each timer callback finds the
 * visible TPluginEdit among the top-level widgets, reads or acts on it and closes it; closing is
 * what lets RunScriptEditor return so the test can check the result. Read mode is compared with
 * Editor mode, closing with unsaved source edits is checked for its save question, and the
 * standalone editor is checked for opening its own search dialog and file encoder.
 */
#include "editor/FileEncoderWizard.h"
#include "editor/ScriptEditor.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace qs {
namespace {

// Returns the first visible TPluginEdit among the top-level widgets, or null when none is shown.
TPluginEdit* ShownEditor() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<TPluginEdit*>(top); editor && editor->isVisible())
            return editor;
    return nullptr;
}

// Records what RunMode sees before closing the window. The save and play flags start true, so a
// callback that never runs cannot pass the checks that expect them hidden.
struct Seen {
    std::vector<bool> tabsVisible;
    QString text;
    bool saveVisible = true;
    bool playVisible = true;
    std::string projectFile;
};

/// Runs an editor mode until the window shows, looks at it and closes it.
Seen RunMode(AppMode mode, const std::string& file) {
    // A fresh host and program context are made on each call, and the default language is loaded
    // before the editor starts.
    HeadlessUiHost host;
    ProgramContext program(host);
    program.lang.LoadDefaultLanguage();
    Seen seen;
    // The zero timeout runs this once RunScriptEditor's event loop is going and the window is
    // shown; closing the editor at the end lets the run finish.
    QTimer::singleShot(0, [&] {
        TPluginEdit* editor = ShownEditor();
        ASSERT_NE(editor, nullptr);
        for (int i = 0; i < editor->PageControl()->count(); ++i)
            seen.tabsVisible.push_back(editor->PageControl()->isTabVisible(i));
        seen.text = editor->SourceEditor()->toPlainText();
        seen.saveVisible = !editor->findChild<QPushButton*>("btnSaveEditor")->isHidden();
        seen.playVisible = !editor->findChild<QPushButton*>("btnPlaySource")->isHidden();
        seen.projectFile = editor->ProjectFile();
        editor->close();
    });
    // argv is built from writable char arrays and ends with a null entry, as for main.
    char name[] = "quillstack";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunScriptEditor(program, file, mode, 1, argv), 0);
    // Every mode run here leaves the AutoSave option at 1.
    EXPECT_EQ(program.state.options.AutoSave, 1);
    return seen;
}

TEST(ScriptEditorModesTest, ReadModeShowsOnlyTheSourceOfTheScript) {
    test::ScopedTempDir dir;
    const std::string script = dir.file("p/a.script");
    test::writeFile(script, "[Process]\r\nEcho,hi\r\n");
    test::writeFile(dir.file("p/script.project"), "[Main]\r\nTitle=P\r\n");

    const Seen read = RunMode(AppMode::Read, script);
    // Read mode shows only the last of the five tabs and hides Save and Play. The text shows LF
    // line ends with the final line end dropped, and the project file found is script.project
    // beside the script.
    EXPECT_EQ(read.tabsVisible, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(read.text, "[Process]\nEcho,hi");
    EXPECT_FALSE(read.saveVisible);
    EXPECT_FALSE(read.playVisible);
    EXPECT_EQ(read.projectFile, dir.file("p/script.project"));

    const Seen edit = RunMode(AppMode::Editor, script);
    EXPECT_EQ(edit.tabsVisible, (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(edit.saveVisible);

    // A path with no file still opens the window, with an empty source.
    const Seen missing = RunMode(AppMode::Editor, dir.file("p/none.script"));
    EXPECT_EQ(missing.text, "") << "a missing file leaves the window empty";
}

// Runs once answering Yes and once No; the question is asked on close either way. Yes appends the
// typed line, ended by CR LF, to the file, while No leaves the original bytes.
TEST(ScriptEditorModesTest, ClosingTheEditModeWindowAsksToSaveSourceEdits) {
    const std::string original = "[Process]\r\nEcho,hi\r\n";
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        test::ScopedTempDir dir;
        const std::string script = dir.file("a.script");
        test::writeFile(script, original);
        HeadlessUiHost host;
        ProgramContext program(host);
        program.lang.LoadDefaultLanguage();
        QString asked;
        QTimer::singleShot(0, [&] {
            TPluginEdit* editor = ShownEditor();
            ASSERT_NE(editor, nullptr);
            editor->SourceEditor()->appendPlainText("Echo,more");
            // The handler is installed before close() because the question appears while the
            // window is closing.
            test::WhenDialogShows([&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                ASSERT_NE(box, nullptr);
                asked = box->text();
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            editor->close();
        });
        char name[] = "quillstack";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(RunScriptEditor(program, script, AppMode::Editor, 1, argv), 0);
        EXPECT_EQ(asked, "Save source before leaving?");
        EXPECT_EQ(test::readFile(script), yes ? original + "Echo,more\r\n" : original);
    }
}

// The editor alone on its script has no main window around it: its search
// buttons and the attachments' "Add.." open their own windows.
TEST(ScriptEditorModesTest, TheEditorAloneSearchesAndEncodesFilesItself) {
    test::ScopedTempDir dir;
    const std::string script = dir.file("a.script");
    test::writeFile(script, "[Main]\r\nTitle=A\r\n[Process]\r\nEcho,needle\r\n");
    HeadlessUiHost host;
    ProgramContext program(host);
    program.lang.LoadDefaultLanguage();
    QString searchTitle;
    bool encoderShown = false;
    std::string encoderScript;
    QTimer::singleShot(0, [&] {
        TPluginEdit* editor = ShownEditor();
        ASSERT_NE(editor, nullptr);
        // The search dialog is rejected at once. The attachments step is queued on another zero
        // timer so it runs after the dialog's handling has returned.
        test::WhenDialogShows([&](QWidget* dialog) {
            searchTitle = dialog->windowTitle();
            static_cast<QDialog*>(dialog)->reject();
            QTimer::singleShot(0, [&, editor] {
                editor->ShowTab(EditorTab::Attachments);
                editor->findChild<QPushButton*>("btnAddFiles")->click();
                // EncoderWizard returns the wizard opened by the click, or null, which the check
                // below treats as not shown.
                FileEncoderWizard* wizard = editor->EncoderWizard();
                encoderShown = wizard && wizard->isVisible();
                if (wizard)
                    wizard->close();
                editor->close();
            });
        });
        // Clicking Search opens the dialog that the handler above answers.
        editor->findChild<QPushButton*>("btnSearch")->click();
    });
    char name[] = "quillstack";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunScriptEditor(program, script, AppMode::Editor, 1, argv), 0);
    EXPECT_EQ(searchTitle, "Search text");
    EXPECT_TRUE(encoderShown);
}

}  // namespace
}  // namespace qs
