/*
 * Exercises the script editor window against real script files in a temporary folder: opening a
 * script and its project, the Description tab that loads the [Main] header and writes it back when
 * the tab is left, the Options tab that writes each change at once, and the hooks the window calls
 * for play, interface, leaving edit mode and opening contacts. Every test shares the fixture's
 * program state, language table, settings file and headless host, whose recorded events show any
 * message the editor raised. Most tests show a tab before opening the script and then switch tabs
 * to make the editor write, so the order of ShowTab and OpenScript calls matters.
 */
#include "editor/ScriptEditor.h"

#include "engine/LanguageManager.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"
#include "ui/ScriptEditorTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::EditorFixture;
using test::readFile;
using test::writeFile;

// A complete CRLF header used by several tests: "#$x" in Description stands for a line break,
// Level=13 selects list entry 13, and the comment line under [Process] must survive any rewrite
// byte for byte.
constexpr const char* kHeader =
    "[Main]\r\nTitle=Old title\r\nDescription=one#$xtwo\r\nDate=2020\r\nVersion=3\r\nAuthor=Ann\r\n"
    "Contact=ann@example.org\r\nCredits=Bob\r\nLevel=13\r\nDownload_Level=2\r\nMandatory=True\r\n\r\n"
    "[Process]\r\n; keep this comment\r\nEcho,hello\r\n";

/// Types into a line edit the way a user does, so it counts as modified.
void Type(QLineEdit* edit, const QString& text) {
    // Selecting first makes insert replace the whole old text instead of adding to it.
    edit->selectAll();
    edit->insert(text);
}

class ScriptEditorTest : public EditorFixture {};

// A failed open leaves the script and project already open in place, whether or not a project path
// was passed.
TEST_F(ScriptEditorTest, OpeningAMissingScriptThrowsAndKeepsTheOpenOne) {
    const std::string script = Script("a.script", kHeader);
    writeFile(dir.file("script.project"), "[Main]\r\nTitle=P\r\n");
    editor->OpenScript(script, dir.file("script.project"));
    EXPECT_THROW(editor->OpenScript(dir.file("missing.script"), dir.file("script.project")), EFileNotFoundException);
    EXPECT_THROW(editor->OpenScript(dir.file("missing.script"), ""), EFileNotFound);
    EXPECT_EQ(editor->ScriptFile(), script);
    EXPECT_EQ(editor->ProjectFile(), dir.file("script.project"));

    // An existing script with a project path that does not exist opens, but the project path is
    // cleared rather than kept.
    editor->OpenScript(script, dir.file("nowhere.project"));
    EXPECT_EQ(editor->ProjectFile(), "") << "a project file that does not exist is not kept";
}

TEST_F(ScriptEditorTest, DescriptionLoadsTheHeader) {
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(Script("a.script", kHeader), "");
    EXPECT_EQ(Child<QLineEdit>("edScriptTitle")->text(), "Old title");
    // The stored "#$x" sequence comes back as a line break in the description box.
    EXPECT_EQ(Child<QPlainTextEdit>("edScriptDescription")->toPlainText(), "one\ntwo");
    EXPECT_EQ(Child<QLineEdit>("edScriptVersion")->text(), "3");
    EXPECT_EQ(Child<QLineEdit>("edScriptAuthor")->text(), "Ann");
    EXPECT_EQ(Child<QComboBox>("cbScriptLevel")->currentText(), "-3") << "Level is the list position";
    EXPECT_EQ(Child<QComboBox>("cbScriptProfile")->currentText(), "Complete");
    // Mandatory=True in the header is what checks chkProtected.
    EXPECT_TRUE(Child<QCheckBox>("chkProtected")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("chkNoWarn")->isChecked());
}

// Header fields are written in a fixed order when the tab is left, and the invalid version "1.2"
// stops the writing there: Title and Date before it reach the file, while Author and Level after
// it keep their old values.
TEST_F(ScriptEditorTest, InvalidVersionKeepsTheTabAndOnlyTheFieldsBeforeItAreWritten) {
    const std::string script = Script("a.script", kHeader);
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(script, "");
    Type(Child<QLineEdit>("edScriptTitle"), "New title");
    Type(Child<QLineEdit>("edScriptDate"), "2024");
    Type(Child<QLineEdit>("edScriptVersion"), "1.2");
    Type(Child<QLineEdit>("edScriptAuthor"), "Zed");
    Child<QComboBox>("cbScriptLevel")->setCurrentIndex(4);

    // Switching tabs is how the Description page is written; here the write fails at the version,
    // so the tab change is refused.
    editor->ShowTab(EditorTab::Source);
    EXPECT_EQ(editor->ActiveTab(), EditorTab::Description) << "the change is refused";
    EXPECT_EQ(editor->PageControl()->currentIndex(), static_cast<int>(EditorTab::Description));
    const std::string bytes = readFile(script);
    EXPECT_NE(bytes.find("Title=New title\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Date=2024\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Author=Ann\r\n"), std::string::npos) << "fields after the version stay unwritten";
    EXPECT_NE(bytes.find("Version=3\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Level=13\r\n"), std::string::npos);
    EXPECT_TRUE(ui.events.empty()) << "the veto shows no message";

    // Leaving edit mode with the same fault tells the user and stays in edit mode.
    int left = 0;
    // Counts calls so the test can prove a refused leave never reaches the hook.
    editor->hooks.onLeaveEditMode = [&] { ++left; };
    // Unlike the silent tab veto, this button reports the same fault through the host as an error
    // event.
    Child<QPushButton>("btnLeaveEditMode2")->click();
    EXPECT_EQ(left, 0);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0], "error: Invalid script version");

    // With a valid version the next tab change writes every remaining field and the switch goes
    // through.
    Type(Child<QLineEdit>("edScriptVersion"), "4");
    editor->ShowTab(EditorTab::Source);
    EXPECT_EQ(editor->ActiveTab(), EditorTab::Source);
    EXPECT_EQ(IniRead(script, "Main", "Version"), "4");
    EXPECT_EQ(IniRead(script, "Main", "Author"), "Zed");
    EXPECT_EQ(IniRead(script, "Main", "Level"), "4");
    EXPECT_EQ(IniRead(script, "Main", "Title"), "New title") << "written once, not again";
}

TEST_F(ScriptEditorTest, AnAnsiScriptsTitleThatLooksLikeUtf8KeepsItsBytes) {
    // Windows-1252 throughout ("\xE9" alone is no UTF-8), yet the title holds
    // the bytes C3 A9, which UTF-8 would read as one character.
    const std::string script = Script("a.script", "[Main]\r\nTitle=Caf\xC3\xA9\r\nAuthor=Ren\xE9\r\n");
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(script, "");
    auto* title = Child<QLineEdit>("edScriptTitle");
    // Each stored byte is shown as one character, so C3 and A9 appear as U+00C3 and U+00A9 rather
    // than being joined into one.
    EXPECT_EQ(title->text(), QString::fromUtf16(u"Caf\u00C3\u00A9"));
    Type(title, title->text() + "!");
    editor->ShowTab(EditorTab::Source);
    // Writing maps each character back to one byte, so the two original bytes return unchanged
    // with the typed "!" after them.
    EXPECT_EQ(IniRead(script, "Main", "Title"), "Caf\xC3\xA9!");
    // Author was never edited, so its single high byte stays as it was.
    EXPECT_EQ(IniRead(script, "Main", "Author"), "Ren\xE9");
}

// A typed line break is stored as "#$X", and reading the description back turns it into CRLF:
// "first\nsecond" becomes "first#$Xsecond" in the file.
TEST_F(ScriptEditorTest, DescriptionWithLineBreaksIsStoredEncoded) {
    const std::string script = Script("a.script", kHeader);
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(script, "");
    auto* description = Child<QPlainTextEdit>("edScriptDescription");
    description->selectAll();
    description->insertPlainText("first\nsecond");
    editor->ShowTab(EditorTab::Options);
    EXPECT_EQ(IniRead(script, "Main", "Description"), "first#$Xsecond");
    EXPECT_EQ(ReadDescription(script), "first\r\nsecond");
}

// Level and Download_Level reach the file only for the script-like extensions in the table,
// whatever their case, and only when a list entry was chosen.
TEST_F(ScriptEditorTest, LevelsAreWrittenOnlyForScriptLikeFilesAndOnlyWhenChosen) {
    struct Case {
        const char* name;
        bool writes;
    };
    const Case cases[] = {{"x.script", true}, {"x.LINK", true}, {"x.project", true}, {"x.inf", true},
                          {"x.txt", false},   {"noext", false}, {"x.scr", true}};
    for (const Case& c : cases) {
        const std::string script = Script(c.name, "[Main]\r\nTitle=T\r\n");
        // Each round must show Description again, since the previous round left the editor on
        // Options.
        editor->ShowTab(EditorTab::Description);
        editor->OpenScript(script, "");
        Child<QComboBox>("cbScriptLevel")->setCurrentIndex(13);
        Child<QComboBox>("cbScriptProfile")->setCurrentIndex(3);
        editor->ShowTab(EditorTab::Options);
        EXPECT_EQ(IniRead(script, "Main", "Level"), c.writes ? "13" : "") << c.name;
        EXPECT_EQ(IniRead(script, "Main", "Download_Level"), c.writes ? "3" : "") << c.name;
        // WritesLevelKeys must agree with what the editor actually wrote for the same name.
        EXPECT_EQ(WritesLevelKeys(script), c.writes) << c.name;
    }

    // Just looking at the header leaves the file as it was, comments included.
    const std::string script = Script("look.script", kHeader);
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(script, "");
    editor->ShowTab(EditorTab::Options);
    // Opening and leaving the tab without edits rewrites nothing, so the file still matches
    // kHeader exactly, comment line included.
    EXPECT_EQ(readFile(script), kHeader);

    // A stored level without a list entry is kept.
    const std::string odd = Script("odd.script", "[Main]\r\nLevel=25\r\n; note\r\n");
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(odd, "");
    // Level 25 has no list entry, so the combo shows no selection and the stored value is left in
    // the file.
    EXPECT_EQ(Child<QComboBox>("cbScriptLevel")->currentIndex(), -1);
    editor->ShowTab(EditorTab::Options);
    EXPECT_EQ(readFile(odd), "[Main]\r\nLevel=25\r\n; note\r\n");
}

// Options changes are written the moment they happen, with no tab change needed.
TEST_F(ScriptEditorTest, OptionsWriteListsAndFlagsAtOnce) {
    const std::string script = Script("a.script", "[Main]\r\nTitle=T\r\nDepend=\"x y.script\",z.script\r\n");
    std::vector<std::pair<std::string, std::string>> told;
    editor->hooks.onDependsChanged = [&](const std::string& key, const std::string& value) {
        told.emplace_back(key, value);
    };
    editor->ShowTab(EditorTab::Options);
    editor->OpenScript(script, "");
    auto* depends = Child<QPlainTextEdit>("memDepends");
    // Quotes around an entry are dropped and commas split the Depend value into one line per
    // script.
    EXPECT_EQ(depends->toPlainText(), "x y.script\nz.script");
    EXPECT_TRUE(told.empty()) << "loading writes nothing";

    depends->setPlainText("a b.script\nc.script\n");
    // Entries containing a blank are quoted again and the trailing empty line is dropped: "a
    // b.script\nc.script\n" becomes "\"a b.script\",c.script".
    EXPECT_EQ(IniRead(script, "Main", "Depend"), "\"a b.script\",c.script");
    ASSERT_FALSE(told.empty());
    // The hook receives the key and the exact value written to the file.
    EXPECT_EQ(told.back(), (std::pair<std::string, std::string>{"Depend", "\"a b.script\",c.script"}));

    Child<QPlainTextEdit>("memDisable")->setPlainText("old,one.script");
    // An entry containing a comma is quoted, so it stays one entry rather than splitting in two.
    EXPECT_EQ(IniRead(script, "Main", "Disable"), "\"old,one.script\"");

    // No Mandatory key was loaded, so the first click checks the box and writes True; the second
    // click writes False.
    Child<QCheckBox>("chkProtected")->click();
    EXPECT_EQ(IniRead(script, "Main", "Mandatory"), "True");
    Child<QCheckBox>("chkProtected")->click();
    EXPECT_EQ(IniRead(script, "Main", "Mandatory"), "False");
    Child<QCheckBox>("chkNoWarn")->click();
    EXPECT_EQ(IniRead(script, "Main", "NoWarning"), "True");
}

TEST_F(ScriptEditorTest, MD5ButtonShowsTheDigestOfTheScriptFile) {
    const std::string script = Script("a.script", "abc");
    editor->ShowTab(EditorTab::Options);
    editor->OpenScript(script, "");
    Child<QPushButton>("btnCalculateMD5")->click();
    // The expected value is the standard MD5 digest of the three bytes "abc".
    EXPECT_EQ(Child<QLineEdit>("edMD5")->text(), "900150983cd24fb0d6963f7d28e17f72");
}

// This checkbox updates both the in-memory options and the program's settings file, not the
// script.
TEST_F(ScriptEditorTest, ExtractWarnIsStoredInTheSettings) {
    editor->OpenScript(Script("a.script", "[Main]\r\n"), "");
    Child<QCheckBox>("chkExtractWarn")->click();
    EXPECT_TRUE(state.options.ExtractWarn);
    EXPECT_EQ(IniRead(settings.FileName(), "Main", "ExtractWarn"), "True");
    Child<QCheckBox>("chkExtractWarn")->click();
    EXPECT_FALSE(state.options.ExtractWarn);
    EXPECT_EQ(IniRead(settings.FileName(), "Main", "ExtractWarn"), "False");
}

TEST_F(ScriptEditorTest, ButtonsFollowTheModeAndTheAutoSaveSetting) {
    struct Case {
        AppMode mode;
        int autoSave;
        bool saveVisible;
        bool leaveVisible;
    };
    // Each row is mode, AutoSave, save button shown, leave buttons shown: save shows in Normal
    // only when AutoSave is nonzero, and the leave buttons show only in Normal mode.
    const Case cases[] = {{AppMode::Normal, 0, false, true}, {AppMode::Normal, 1, true, true},
                          {AppMode::Normal, 2, true, true},  {AppMode::Editor, 1, true, false},
                          {AppMode::Read, 1, false, false},  {AppMode::Read, 2, false, false}};
    for (const Case& c : cases) {
        state.Mode = c.mode;
        state.options.AutoSave = c.autoSave;
        // A fresh window per case, because FormShow reads the mode and AutoSave as they stand when
        // it runs.
        TPluginEdit window(state, lang, settings, ui);
        window.FormShow();
        EXPECT_EQ(!window.findChild<QPushButton*>("btnSaveEditor")->isHidden(), c.saveVisible)
            << static_cast<int>(c.mode) << " " << c.autoSave;
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(!window.findChild<QPushButton*>(QString("btnLeaveEditMode%1").arg(i))->isHidden(),
                      c.leaveVisible);
    }
}

TEST_F(ScriptEditorTest, TabTextsComeFromTheLanguageTable) {
    const QTabWidget* pages = editor->PageControl();
    EXPECT_EQ(pages->tabText(0), "Interface-Editor");
    EXPECT_EQ(pages->tabText(4), "Source");
    // Before any header is loaded the profile combo shows its default entry, "Recommended".
    EXPECT_EQ(Child<QComboBox>("cbScriptProfile")->currentText(), "Recommended") << "until a header is loaded";
}

// EditorActive is true only while the Source tab is shown, and the designer-frame hook fires on
// each tab change made after it is set: two changes here give 2.
TEST_F(ScriptEditorTest, EditorActiveFollowsTheSourceTabAndLeavingEditMode) {
    const std::string script = Script("a.script", kHeader);
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    EXPECT_TRUE(state.EditorActive);
    int frames = 0;
    editor->hooks.onDisableDesignerFrame = [&] { ++frames; };
    editor->ShowTab(EditorTab::Options);
    EXPECT_FALSE(state.EditorActive);
    editor->ShowTab(EditorTab::Source);
    EXPECT_TRUE(state.EditorActive);
    EXPECT_EQ(frames, 2);

    int left = 0;
    editor->hooks.onLeaveEditMode = [&] { ++left; };
    // Leaving edit mode calls the hook once and also clears EditorActive.
    Child<QPushButton>("btnLeaveEditMode5")->click();
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(state.EditorActive);
}

TEST_F(ScriptEditorTest, InterfaceTabAndPlayUseTheirHooks) {
    const std::string script = Script("a.script", kHeader);
    std::vector<std::string> calls;
    editor->hooks.onInterfaceLoad = [&] { calls.push_back("load"); };
    editor->hooks.onInterfaceSave = [&] { calls.push_back("save"); };
    editor->hooks.onPlay = [&](const std::string& file) { calls.push_back("play " + file); };
    editor->ShowTab(EditorTab::Interface);
    editor->OpenScript(script, "");
    state.WarningsSuppressed = true;
    Child<QPushButton>("btnPlaySource")->click();
    // Opening on the Interface tab loads it; Play then saves, plays the script file, and saves
    // once more while ending on the Source tab.
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "save", "play " + script, "save"}));
    // Playing clears a warning suppression left over from before.
    EXPECT_FALSE(state.WarningsSuppressed);
    EXPECT_EQ(editor->ActiveTab(), EditorTab::Source);
    ASSERT_NE(editor->InterfaceScrollBox(), nullptr);
    EXPECT_EQ(editor->InterfaceScrollBox()->objectName(), "scrInterfaceEdit");
}

TEST(ScriptEditorContactTest, OnlyWebAndMailAddressesAreOpened) {
    const std::pair<const char*, const char*> cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"https://example.org/forum?t=1", "https://example.org/forum?t=1"},
        {"http://example.org", "http://example.org"},
        {"ann@example.org", "mailto:ann@example.org"},
        {"  mailto:ann@example.org ", "mailto:ann@example.org"},
        {"", ""},
        {"/usr/bin/xterm", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"evil.desktop", ""},
        {"ftp://example.org", ""},
    };
    for (const auto& [contact, url] : cases)
        EXPECT_EQ(ContactUrl(contact).toString(), url) << contact;
}

// The first click opens the header's contact; after "/bin/sh" is typed the second click opens
// nothing, so only one URL is recorded.
TEST_F(ScriptEditorTest, ContactButtonOpensTheAddressThroughTheHook) {
    std::vector<QUrl> opened;
    editor->hooks.openUrl = [&](const QUrl& url) { opened.push_back(url); };
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(Script("a.script", kHeader), "");
    Child<QPushButton>("btnContact")->click();
    Type(Child<QLineEdit>("edScriptContact"), "/bin/sh");
    Child<QPushButton>("btnContact")->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "mailto:ann@example.org");
}

}  // namespace
}  // namespace qs
