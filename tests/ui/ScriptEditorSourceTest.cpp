/*
 * Tests the script editor's Source tab. It covers how a script's bytes load into the text view and
 * are saved back with CR LF line ends in the file's own text form, and when leaving the tab saves
 * according to the AutoSave option. It also covers how a read-only file refuses a save, and how
 * reindenting, templates, the clone-window button and search act on the source. The fixture
 * supplies editor, a recording UI host ui with canned answers, and the shared state, language and
 * settings. One test builds its own TPluginEdit with a real QtUiHost to see a real dialog, and the
 * script templates are checked against the command list without an editor.
 */
#include "editor/ScriptEditor.h"
#include "editor/ScriptTemplates.h"
#include "editor/SearchReplace.h"
#include "engine/CommandLists.h"
#include "platform/CommaText.h"
#include "support/TestSupport.h"
#include "ui/ScriptEditorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "widgets/QtUiHost.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace qs {
namespace {

using test::readFile;

// The title holds one Ansi high byte, so a save must keep the Ansi form. The indented Echo and the
// If...Begin/End block are used to test trimming and reindenting.
constexpr const char* kScript = "[Main]\nTitle=caf\xE9\n[Process]\n  Echo,x\nIf,a,Equal,b,Begin\nEcho,in\nEnd\n";

// Inserts at the end through the cursor, the way typing does, and leaves the caret after the new
// text.
void Append(QPlainTextEdit* edit, const QString& text) {
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    edit->setTextCursor(cursor);
}

// Searches submenus depth-first for the action whose data, not its caption, equals text; returns
// null if none matches.
QAction* FindTemplate(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = FindTemplate(action->menu(), text))
                return found;
        } else if (action->data().toString() == text) {
            return action;
        }
    }
    return nullptr;
}

class ScriptEditorSourceTest : public test::EditorFixture {};

// Loading trims leading spaces from lines, drops the final line end, shows LF line ends and
// decodes the Ansi title. Saving writes CR LF after every line, writes the title's single byte
// again and disables Save.
TEST_F(ScriptEditorSourceTest, SourceLoadsTrimmedAndSavesWithCrLfInItsCharacterSet) {
    const std::string script = Script("a.script", kScript);
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    auto* source = Child<QPlainTextEdit>("SynEdit1");
    auto* save = Child<QPushButton>("btnSaveEditor");
    EXPECT_EQ(source->toPlainText(),
              QString::fromUtf8("[Main]\nTitle=caf\xC3\xA9\n[Process]\nEcho,x\nIf,a,Equal,b,Begin\nEcho,in\nEnd"));
    EXPECT_FALSE(editor->SourceModified());
    EXPECT_FALSE(save->isEnabled());

    Append(source, "\nEcho,new");
    EXPECT_TRUE(editor->SourceModified());
    EXPECT_TRUE(save->isEnabled());
    save->click();
    EXPECT_EQ(readFile(script),
              "[Main]\r\nTitle=caf\xE9\r\n[Process]\r\nEcho,x\r\nIf,a,Equal,b,Begin\r\nEcho,in\r\nEnd\r\nEcho,new\r\n");
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(ScriptEditorSourceTest, OddBytesAndLongLinesSurviveASave) {
    // The explicit length 25 keeps the embedded NUL. The line holds a NUL, two bytes with no
    // mapped character and a lone CR, followed by a 200000-byte line with no line end, which the
    // save must end with CR LF.
    const std::string odd = std::string("[Process]\r\nEcho,a\0b\x81\x9D\rc\r\n", 25) + std::string(200000, 'x');
    const std::string script = Script("odd.script", odd);
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    editor->SaveSource();
    // A lone CR ends a line in the text view, so it comes back as CR LF.
    EXPECT_EQ(readFile(script), std::string("[Process]\r\nEcho,a\0b\x81\x9D\r\nc\r\n", 26) +
                                    std::string(200000, 'x') + "\r\n");
}

TEST_F(ScriptEditorSourceTest, Utf8ScriptsStayUtf8AndUnstorableCharactersAreAskedAbout) {
    // A UTF-8 file is saved as UTF-8, even with a character Windows-1252 lacks. The same addition
    // to an Ansi file raises a question: No leaves the file and the modified flag unchanged, and
    // Yes writes '?' in place of the character.
    const std::string utf8 = Script("u.script", "[Main]\r\nTitle=caf\xC3\xA9\r\n");
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(utf8, "");
    auto* source = Child<QPlainTextEdit>("SynEdit1");
    Append(source, QString::fromUtf16(u"\n\u4E2D"));
    editor->SaveSource();
    EXPECT_EQ(readFile(utf8), "[Main]\r\nTitle=caf\xC3\xA9\r\n\xE4\xB8\xAD\r\n");

    const std::string ansi = Script("a.script", "[Main]\r\nTitle=caf\xE9\r\n");
    editor->OpenScript(ansi, "");
    Append(source, QString::fromUtf16(u"\n\u4E2D"));
    ui.yesNoAnswer = false;
    editor->SaveSource();
    EXPECT_EQ(readFile(ansi), "[Main]\r\nTitle=caf\xE9\r\n") << "refused: nothing written";
    EXPECT_TRUE(editor->SourceModified());
    ui.yesNoAnswer = true;
    editor->SaveSource();
    EXPECT_EQ(readFile(ansi), "[Main]\r\nTitle=caf\xE9\r\n?\r\n");
}

TEST_F(ScriptEditorSourceTest, LeavingTheSourceTabFollowsTheAutoSaveMode) {
    struct Case {
        int mode;
        bool answer;
        bool asked;
        bool written;
    };
    // AutoSave 0 saves without asking, 1 neither asks nor saves, and 2 asks and saves only on Yes.
    // The value 7, outside these, behaves like 1.
    const Case cases[] = {{0, false, false, true}, {1, true, false, false}, {2, true, true, true},
                          {2, false, true, false}, {7, true, false, false}};
    for (const Case& c : cases) {
        const std::string script = Script("auto.script", "[Process]\r\nEcho,a\r\n");
        state.options.AutoSave = c.mode;
        ui.yesNoAnswer = c.answer;
        ui.events.clear();
        editor->ShowTab(EditorTab::Source);
        editor->OpenScript(script, "");
        Append(Child<QPlainTextEdit>("SynEdit1"), "\nEcho,b");
        // Switching to Options is what makes the editor apply the auto-save rule.
        editor->ShowTab(EditorTab::Options);
        EXPECT_EQ(!ui.events.empty(), c.asked) << c.mode;
        if (c.asked) {
            EXPECT_EQ(ui.events.front(), "yesno: Save source before leaving?");
        }
        EXPECT_EQ(readFile(script), c.written ? "[Process]\r\nEcho,a\r\nEcho,b\r\n" : "[Process]\r\nEcho,a\r\n")
            << c.mode;
    }

    // Nothing edited: nothing is asked.
    state.options.AutoSave = 2;
    ui.events.clear();
    editor->ShowTab(EditorTab::Source);
    editor->ShowTab(EditorTab::Options);
    EXPECT_TRUE(ui.events.empty());
}

// A read-only script is the user's decision: saving it fails with a message
// that says why, the file keeps its bytes and mode, no temporary file stays,
// and the edits stay in the editor, unsaved, to be kept some other way.
TEST_F(ScriptEditorSourceTest, AReadOnlyScriptIsNotReplacedBySavingIt) {
    const std::string bytes = "[Main]\r\nTitle=Old\r\n[Process]\r\nEcho,a\r\n";
    const std::string script = Script("ro.script", bytes);
    // perms(0444) replaces the mode with read-only for everyone. AutoSave 0 makes leaving the tab
    // save without a question.
    std::filesystem::permissions(script, std::filesystem::perms(0444), std::filesystem::perm_options::replace);
    state.options.AutoSave = 0;
    auto unchanged = [&] {
        EXPECT_EQ(readFile(script), bytes);
        EXPECT_EQ(std::filesystem::status(script).permissions(), std::filesystem::perms(0444));
        // The temp dir must still hold only the script, so a failed save leaves no temporary file
        // beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  1);
    };
    // Counts error events carrying "Access is denied."; the count rises by one with each failed
    // save.
    auto deniedErrors = [&] {
        return std::count_if(ui.events.begin(), ui.events.end(), [](const std::string& e) {
            return e.starts_with("error: ") && e.find("Access is denied.") != std::string::npos;
        });
    };

    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    Append(Child<QPlainTextEdit>("SynEdit1"), "\nEcho,b");
    Child<QPushButton>("btnSaveEditor")->click();
    EXPECT_EQ(deniedErrors(), 1) << ::testing::PrintToString(ui.events);
    EXPECT_TRUE(editor->SourceModified());
    unchanged();

    // Leaving the tab saves as the option says: it fails the same way and the tab stays.
    editor->ShowTab(EditorTab::Options);
    EXPECT_EQ(deniedErrors(), 2) << ::testing::PrintToString(ui.events);
    EXPECT_TRUE(editor->SourceModified());
    unchanged();

    // The description's fields are written into the same file.
    ui.events.clear();
    // Reopening discards the source edits. Only the title field is then changed and marked
    // modified, so the single error comes from writing the description.
    editor->OpenScript(script, "");
    editor->ShowTab(EditorTab::Description);
    auto* title = Child<QLineEdit>("edScriptTitle");
    title->setText("New");
    title->setModified(true);
    editor->ShowTab(EditorTab::Options);
    EXPECT_EQ(deniedErrors(), 1) << ::testing::PrintToString(ui.events);
    unchanged();
}

TEST_F(ScriptEditorSourceTest, TheAutoSaveQuestionIsARealDialog) {
    // A real QtUiHost is used instead of the recording one, so the question appears as a
    // QMessageBox, which the handler answers Yes.
    QtUiHost host;
    state.options.AutoSave = 2;
    TPluginEdit window(state, lang, settings, host);
    const std::string script = Script("q.script", "[Process]\r\nEcho,a\r\n");
    window.ShowTab(EditorTab::Source);
    window.OpenScript(script, "");
    Append(window.SourceEditor(), "\nEcho,b");
    QString question;
    test::WhenDialogShows([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    window.ShowTab(EditorTab::Options);
    EXPECT_EQ(question, "Save source before leaving?");
    EXPECT_EQ(readFile(script), "[Process]\r\nEcho,a\r\nEcho,b\r\n");
}

// Each click toggles SourceIndenting. When it turns on, lines inside Begin/End get two spaces and
// Save becomes enabled; when it turns off, they are flush again.
TEST_F(ScriptEditorSourceTest, IndentButtonReindentsAndIsRemembered) {
    const std::string script = Script("a.script", kScript);
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    Child<QToolButton>("btnIndent")->click();
    EXPECT_TRUE(state.options.SourceIndenting);
    EXPECT_TRUE(editor->SourceEditor()->toPlainText().endsWith("If,a,Equal,b,Begin\n  Echo,in\nEnd"));
    EXPECT_TRUE(Child<QPushButton>("btnSaveEditor")->isEnabled());

    Child<QToolButton>("btnIndent")->click();
    EXPECT_FALSE(state.options.SourceIndenting);
    EXPECT_TRUE(editor->SourceEditor()->toPlainText().endsWith("If,a,Equal,b,Begin\nEcho,in\nEnd"));
}

TEST_F(ScriptEditorSourceTest, TemplatesGoToTheCaretAndLeaveTheClipboardAlone) {
    const std::string script = Script("a.script", "[Process]\r\nEcho,old\r\n");
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    // The clipboard holds known text first, so the test can tell whether inserting a template went
    // through it.
    QApplication::clipboard()->setText("keep me");
    auto* source = editor->SourceEditor();
    QTextCursor cursor = source->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Selects the whole last line, so the template replaces that selection.
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    source->setTextCursor(cursor);

    // Templates are looked up by their inserted text, which is stored as the action's data.
    QAction* iniWrite = FindTemplate(editor->TemplateMenu(), "IniWrite,Filenam,Section,Key,Value");
    ASSERT_NE(iniWrite, nullptr);
    iniWrite->trigger();
    EXPECT_EQ(source->toPlainText(), "[Process]\nIniWrite,Filenam,Section,Key,Value");
    EXPECT_EQ(QApplication::clipboard()->text(), "keep me");
    EXPECT_TRUE(editor->SourceModified());

    // The second template goes in at the caret, right after the first, with no line end added
    // before it.
    QAction* beep = FindTemplate(editor->TemplateMenu(), "Beep,OK\n");
    ASSERT_NE(beep, nullptr);
    beep->trigger();
    EXPECT_EQ(source->toPlainText(), "[Process]\nIniWrite,Filenam,Section,Key,ValueBeep,OK\n");

    // The code box, when it is the source target, gets the text instead.
    QPlainTextEdit codeBox;
    // SetSourceTarget sends inserted text to another edit; passing null makes the Source tab's
    // editor the target again.
    editor->SetSourceTarget(&codeBox);
    editor->APIClick("Echo,api");
    EXPECT_EQ(codeBox.toPlainText(), "Echo,api");
    editor->SetSourceTarget(nullptr);
    EXPECT_EQ(editor->SourceTarget(), source);
}

// Every template needs a caption. A template with a comma that does not start with '#', '%' or a
// newline counts as a command, and its first comma-separated item must be in the command list;
// more than 150 such templates must exist.
TEST(ScriptTemplatesTest, EveryCommandTemplateStartsWithACommandWord) {
    int commands = 0;
    for (const ScriptTemplate& item : ScriptTemplates()) {
        EXPECT_FALSE(TemplateCaption(item).empty()) << item.text;
        const std::string_view text = item.text;
        if (text.find(',') == std::string_view::npos || text.front() == '#' || text.front() == '%' ||
            text.front() == '\n')
            continue;
        ++commands;
        const std::vector<std::string> items = SplitCommaText(text);
        ASSERT_FALSE(items.empty());
        EXPECT_GE(CommandList().IndexOf(items.front()), 0) << text;
    }
    EXPECT_GT(commands, 150);

    auto has = [](std::string_view text) {
        for (const ScriptTemplate& item : ScriptTemplates())
            if (item.text == text)
                return true;
        return false;
    };
    // These pin exact template texts, including a standalone "#3" that must not carry a trailing
    // '%', and a section template with a newline at each end.
    EXPECT_TRUE(has("#3"));
    EXPECT_FALSE(has("#3%"));
    EXPECT_TRUE(has("If,RUNS,[Path\\]ExeName,Command"));
    EXPECT_TRUE(has("StrFormat,DATE,%var%,\"yyyy-mmm-dd hh:nn am/pm\""));
    EXPECT_TRUE(has("ShellExecuteDelete,Hide,\"Filenam\",\"Parameters\""));
    EXPECT_TRUE(has("\n[Process-...]\n"));
}

// The path holds spaces. The hook stands in for starting a process: it records the program and
// arguments and reads the file at that moment, which shows the source was saved before the start.
TEST_F(ScriptEditorSourceTest, CloneWindowSavesAndStartsAReaderWithThePathAsOneArgument) {
    const std::string script = Script("my dir/x y.script", "[Process]\r\nEcho,a\r\n");
    QString program;
    QStringList arguments;
    std::string fileWhenStarted;
    editor->hooks.startDetached = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        fileWhenStarted = readFile(script);
        return true;
    };
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    Append(editor->SourceEditor(), "\nEcho,b");
    Child<QPushButton>("btnLaunchEditor")->click();
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    // The whole path travels as one /read= argument, not split at its spaces.
    EXPECT_EQ(arguments, QStringList{"/read=" + QString::fromStdString(script)});
    EXPECT_EQ(fileWhenStarted, "[Process]\r\nEcho,a\r\nEcho,b\r\n");
}

// Each of the four search buttons calls hooks.onSearch with its own kind, in click order.
TEST_F(ScriptEditorSourceTest, SearchButtonsReachTheHook) {
    std::vector<SearchKind> asked;
    editor->hooks.onSearch = [&](SearchKind kind) { asked.push_back(kind); };
    for (const char* name : {"btnSearch", "btnSearchNext", "btnSearchPrevious", "btnReplace"})
        Child<QPushButton>(name)->click();
    EXPECT_EQ(asked, (std::vector<SearchKind>{SearchKind::Find, SearchKind::FindNext, SearchKind::FindPrevious,
                                              SearchKind::Replace}));
}

// The search text is the editor's: the Source tab and the code box share it,
// and a second editor starts with none.
TEST_F(ScriptEditorSourceTest, SearchTextIsSharedByTheViewsOfOneEditorOnly) {
    // The SearchText set through Searches is used by Search on whichever edit is the current
    // source target.
    QPlainTextEdit* source = editor->SourceEditor();
    source->setPlainText("alpha beta");
    editor->Searches().SearchText = "beta";
    editor->Search(SearchKind::FindNext);
    EXPECT_EQ(source->textCursor().selectedText(), "beta");

    QPlainTextEdit codeBox;
    codeBox.setPlainText("beta gamma");
    editor->SetSourceTarget(&codeBox);
    editor->Search(SearchKind::FindNext);
    EXPECT_EQ(codeBox.textCursor().selectedText(), "beta");

    // The code box's search goes with the editor, not with the box.
    editor.reset();
    // The second editor starts with an empty search text, so FindNext selects nothing even though
    // its text contains the word searched for before.
    TPluginEdit second(state, lang, settings, ui);
    EXPECT_TRUE(second.Searches().SearchText.isEmpty());
    second.SourceEditor()->setPlainText("beta");
    second.Search(SearchKind::FindNext);
    EXPECT_FALSE(second.SourceEditor()->textCursor().hasSelection());
}

}  // namespace
}  // namespace qs
