// The Tools tabs driven as a user drives them, over a temporary program folder.
#include "app/ServerIndexPage.h"
#include "app/ToolsPageRules.h"
#include "app/ToolsPages.h"
#include "convert/PluginToScript.h"
#include "engine/LanguageManager.h"
#include "engine/ScriptFunctions.h"
#include "services/ScriptAttachments.h"
#include "ui/ToolsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeWidget>

#include <memory>

namespace qs::test {
namespace {

// Opens ToolsPages with a host whose callbacks record what the pages ask for in the vectors below,
// instead of acting on the system.
class ToolsPagesTest : public ToolsFixture {
protected:
    // Each call replaces any earlier pages; the picker returns pickedFiles as it stands at call
    // time.
    ToolsPages& Open() {
        ToolsHost host;
        host.programFile = base + "quillstack";
        host.setCaption = [this](const QString& caption) { captions.push_back(caption.toStdString()); };
        host.setLogo = [this](const std::string& logo) { logos.push_back(logo); };
        host.showCodeBox = [this](bool shown) { codeBoxShown.push_back(shown); };
        host.networkEnabledChanged = [this](bool enabled) { network.push_back(enabled); };
        host.languageChanged = [this] { ++languageChanges; };
        host.registerFileTypes = [this](const FileTypeChoice& choice) {
            registered.push_back(choice);
            // Returning true lets the register button report success, as the file-type test
            // expects.
            return true;
        };
        host.unregisterFileTypes = [] { return true; };
        host.pickFiles = [this](const std::string& title, const std::string&) {
            pickTitles.push_back(title);
            return pickedFiles;
        };
        // Flattens each start request into one list: the program first, then its arguments.
        host.startProgram = [this](const std::string& file, const std::vector<std::string>& arguments) {
            started.push_back(file);
            started.insert(started.end(), arguments.begin(), arguments.end());
            return true;
        };
        // The host is moved in, so the fixture keeps no copy of its callbacks.
        pages = std::make_unique<ToolsPages>(program, std::move(host));
        pages->resize(900, 700);
        pages->show();
        return *pages;
    }
    void ShowTab(QWidget* tab) {
        pages->Tabs()->setCurrentWidget(tab);
        // The condition never holds, so this pumps events up to the limit, letting work started by
        // the tab switch finish before the test inspects the tab.
        ProcessEventsUntil([] { return false; }, 20);
    }
    // setText does not emit textEdited, which Qt sends only for user edits, so it is emitted by
    // hand to reach the page's handlers as typing would.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // Records of host callbacks, in call order, compared whole by the tests.
    std::unique_ptr<ToolsPages> pages;
    std::vector<std::string> captions, logos, pickTitles, pickedFiles, started;
    std::vector<bool> codeBoxShown, network;
    std::vector<FileTypeChoice> registered;
    int languageChanges = 0;
};

// --- Options -------------------------------------------------------------------

TEST_F(ToolsPagesTest, EveryOptionBoxShowsItsStoredKeyAndWritesItBackWhenClicked) {
    // One row per option box: object name, ini key, stored value, whether the box should show
    // checked, the value one click should write, and the state field the click must flip.
    struct Row {
        const char* box;
        const char* key;
        const char* stored;
        bool shownChecked;
        const char* written;  // after one click; null: stored only when the window closes
        bool Options::*option;
    } rows[] = {
        {"chkErrorStop", "ErrorStop", "False", false, "True", &Options::ErrorStop},
        {"chkForceWarning", "ForceWarning", "True", true, "False", &Options::ForceWarning},
        {"chkParamCount", "ParameterCount", "False", false, "True", &Options::ParameterCount},
        {"chkSyntax", "SyntaxWarn", "0", false, "1", &Options::SyntaxWarn},
        {"chkLogOriginal", "LogOriginal", "true", true, "False", &Options::LogOriginal},
        {"chkLogComment", "LogComment", "FALSE", false, "True", &Options::LogComment},
        {"cbViewLogAfterProcess", "ViewLogAfterProcess", "1", true, "0", &Options::ViewLogAfterProcess},
        {"CheckBox6", "ViewLogInBrowser", "0", false, "1", &Options::ViewLogInBrowser},
        {"chkTimeStamp", "LogTimeStamp", "1", true, "0", &Options::LogTimeStamp},
        {"chkAutoSave", "LogAuto", "0", false, "1", &Options::LogAuto},
        {"chkStop", "LogStop", "1", true, "0", &Options::LogStop},
        {"chkShowVariables", "ShowVariables", "0", false, "1", &Options::ShowVariables},
        {"chkRefreshButton", "Enable_RefreshButton", "True", true, "False", &Options::EnableRefreshButton},
        {"CheckBox8", "RegisterExtensions", "1", true, "0", &Options::RegisterExtensions},
        {"chkCodeBox", "Enable_CodeBox", "True", true, nullptr, &Options::EnableCodeBox},
        {"chkAdvLaunch", "Run_External", "True", true, nullptr, &Options::RunExternal},
        {"chkAskDownload", "AskForDownload", "True", true, nullptr, &Options::AskForDownload},
        {"chkTimeout", "UseTimeout", "True", true, nullptr, &Options::UseTimeout},
        {"chkRename", "RenameCurrent", "True", true, nullptr, &Options::RenameCurrent},
    };
    // All keys share one [Main] section and mix word and digit spellings and letter cases, so each
    // reading must ignore case and accept either form.
    std::string ini = "[Main]\r\n";
    for (const Row& row : rows)
        ini += std::string(row.key) + "=" + row.stored + "\r\n";
    Write("quillstack.ini", ini);
    ReadSettings();
    Open();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        auto* box = Find<QCheckBox>(*pages, row.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), row.shownChecked);
        box->click();
        // The state flips at once for every row; rows without a written value keep the stored text
        // until the window closes, and the rest write back in their key's own style, words or
        // digits, whatever case was stored.
        EXPECT_EQ(program.state.options.*row.option, !row.shownChecked);
        EXPECT_EQ(Setting("Main", row.key), row.written ? row.written : row.stored);
    }
    // Only the code box row reaches showCodeBox, once, with false, because that box started
    // checked.
    EXPECT_EQ(codeBoxShown, std::vector<bool>{false});
}

TEST_F(ToolsPagesTest, LogEnglishAutoSaveTimeoutAndOnlineHostFollowTheirControls) {
    Write("quillstack.ini", "[Main]\r\nAutoSave=0\r\nValueTimeout=30\r\nWebCheckDomain=example.test\r\n");
    ReadSettings();
    Open();
    auto* english = Find<QCheckBox>(*pages, "chkLogEnglish");
    // LogEnglish is absent from the ini, so the box shows checked by default and one click writes
    // False.
    EXPECT_TRUE(english->isChecked());
    english->click();
    EXPECT_EQ(Setting("Main", "LogEnglish"), "False");

    auto* autoSave = Find<QComboBox>(*pages, "cbAutoSaveEdit");
    EXPECT_EQ(autoSave->currentIndex(), 0);
    autoSave->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to trigger the save.
    emit autoSave->activated(1);
    EXPECT_EQ(Setting("Main", "Autosave"), "1");
    EXPECT_EQ(program.state.options.AutoSave, 1);

    auto* timeout = Find<QSpinBox>(*pages, "UpDown1");
    EXPECT_EQ(timeout->value(), 30);
    // setValue emits valueChanged by itself, so no manual signal is needed here.
    timeout->setValue(45);
    EXPECT_EQ(program.state.options.ValueTimeout, 45);

    auto* online = Find<QLineEdit>(*pages, "txtOnline");
    EXPECT_EQ(online->text(), "example.test");
    Type(online, "localhost:8080");
    EXPECT_EQ(Setting("Main", "WebCheckDomain"), "localhost:8080");
    EXPECT_EQ(program.state.options.WebCheckDomain, "localhost:8080");
}

TEST_F(ToolsPagesTest, DisablingTheNetworkHidesTheServerIndexTab) {
    Write("quillstack.ini", "[Main]\r\nDisableNetwork=True\r\n");
    ReadSettings();
    Open();
    QTabWidget* tabs = pages->Tabs();
    // DisableNetwork=True hides this tab at start; unchecking the box enables the network, shows
    // the tab, and calls the host once with true.
    const int serverTab = tabs->indexOf(pages->ServerIndex());
    auto* disable = Find<QCheckBox>(*pages, "CheckBox_disablenetwork");
    EXPECT_TRUE(disable->isChecked());
    EXPECT_FALSE(tabs->isTabVisible(serverTab));
    disable->click();
    EXPECT_TRUE(program.state.options.NetworkEnabled);
    EXPECT_TRUE(tabs->isTabVisible(serverTab));
    EXPECT_EQ(network, std::vector<bool>{true});
}

TEST_F(ToolsPagesTest, CustomTitleSetsTheCaptionAndClearingItDeletesTheKey) {
    Open();
    // A typed title leads the caption; clearing it removes the Title key, which Setting reports as
    // <missing>, and the caption returns to its plain form.
    Type(Find<QLineEdit>(*pages, "Edit8"), "X");
    EXPECT_EQ(Setting("Custom", "Title"), "X");
    Type(Find<QLineEdit>(*pages, "Edit8"), "");
    EXPECT_EQ(Setting("Custom", "Title"), "<missing>");
    EXPECT_EQ(captions, (std::vector<std::string>{"X (Powered by Quillstack 078)", "Quillstack [078]"}));
}

TEST_F(ToolsPagesTest, CustomLogoMustBeAKnownPictureBelowTheProgramFolder) {
    Write("quillstack.ini", "[Custom]\r\nTitle=Mine\r\n");
    // Only this path is used; it lies outside the program folder, so the first pick is refused for
    // its location even though it is a gif.
    const std::string outside = ScopedTempDir().file("l.gif");
    // The three browse clicks take these answers in order: the outside file, a png refused as
    // unsupported, and a gif in a subfolder, stored relative to the program folder while the host
    // gets the full path.
    ui.files = {outside, base + "l.png", base + "sub/l.gif"};
    Open();
    for (int i = 0; i < 3; ++i)
        Click(*pages, "btnLogoBrowse");
    EXPECT_TRUE(ui.Has("error: Please select a image on the same folder as the program or a related subfolder"));
    EXPECT_TRUE(ui.Has("error: Image format not supported!"));
    EXPECT_TRUE(ui.Has("pickfile: Select new logo.."));
    EXPECT_EQ(Setting("Custom", "Logo"), "sub/l.gif");
    EXPECT_EQ(Find<QLineEdit>(*pages, "Edit7")->text(), "sub/l.gif");

    // Clearing the logo box deletes only the Logo key, keeps Title, and sends an empty logo to the
    // host.
    Type(Find<QLineEdit>(*pages, "Edit7"), "");
    EXPECT_EQ(Setting("Custom", "Logo"), "<missing>");
    EXPECT_EQ(Setting("Custom", "Title"), "Mine");
    EXPECT_EQ(logos, (std::vector<std::string>{base + "sub/l.gif", ""}));
}

TEST_F(ToolsPagesTest, FileTypeBoxesAreStoredAtOnceAndRegisterWithTheChosenProgram) {
    Open();
    auto* other = Find<QAbstractButton>(*pages, "optOtherProgram");
    auto* program3 = Find<QLineEdit>(*pages, "Edit3");
    // The program box stays disabled until the other-program option is chosen.
    EXPECT_FALSE(program3->isEnabled());
    other->click();
    EXPECT_TRUE(program3->isEnabled());
    Type(program3, "%BaseDir%\\editor");
    Type(Find<QLineEdit>(*pages, "Edit2"), "-o \"%1\"");
    EXPECT_EQ(Setting("Main", "RegisterExtensionsWith"), "%BaseDir%\\editor");
    // Quotes in the arguments are stored escaped as #$q, while the choice handed to
    // registerFileTypes carries them plain.
    EXPECT_EQ(Setting("Main", "RegisterExtensionsDouble"), "-o #$q%1#$q");

    Click(*pages, "btnRegisterFileTypes");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_FALSE(registered[0].openWithThisProgram);
    EXPECT_EQ(registered[0].otherProgram, "%BaseDir%\\editor");
    EXPECT_EQ(registered[0].openArguments, "-o \"%1\"");
    EXPECT_EQ(registered[0].programFile, base + "quillstack");
    EXPECT_TRUE(ui.Has("info: Added the new settings!"));
    Click(*pages, "btnUnregisterFileTypes");
    EXPECT_TRUE(ui.Has("info: Removed all settings"));
}

// --- Create script ---------------------------------------------------------------

TEST_F(ToolsPagesTest, CreatingANamedScriptWritesTheDefaultTextIntoTheChosenFolder) {
    Open();
    ShowTab(pages->CreateScript());
    auto* folders = Find<QTreeWidget>(*pages, "tvCreateFolders");
    ASSERT_GT(folders->topLevelItemCount(), 0);
    // The folder tree starts on the project folder P, so the new script lands in projectDir.
    EXPECT_EQ(folders->currentItem()->text(0), "P");
    Type(Find<QLineEdit>(*pages, "edtScriptName"), "foo");
    Click(*pages, "btnCreateScript");
    const std::string file = projectDir + "/foo.script";
    EXPECT_EQ(readFile(file), JoinLinesCrLf(DefaultNewScriptLines()));
    EXPECT_TRUE(ui.Has("info: Created script [" + file +
                       "]\n\nPlease close the tools tab and press the Refresh button on top to view changes."));
    // A successful create empties the name box.
    EXPECT_TRUE(Find<QLineEdit>(*pages, "edtScriptName")->text().isEmpty());
}

TEST_F(ToolsPagesTest, CreateRefusesAnEmptyNameAndAsksBeforeReplacingAScript) {
    Open();
    ShowTab(pages->CreateScript());
    Click(*pages, "btnCreateScript");
    EXPECT_TRUE(ui.Has("error: Please write a valid filename!"));

    const std::string file = Write("Projects/P/old.script", "[Main]\r\nTitle=Keep me\r\n");
    // The typed name may already end in .script; answering No to the overwrite question leaves the
    // old file byte for byte.
    ui.yesNoAnswer = false;
    Type(Find<QLineEdit>(*pages, "edtScriptName"), "old.script");
    Click(*pages, "btnCreateScript");
    EXPECT_EQ(readFile(file), "[Main]\r\nTitle=Keep me\r\n");
    EXPECT_TRUE(ui.Has("yesno: The file [" + file + "] already exists. Overwrite it?"));
}

TEST_F(ToolsPagesTest, AttachedFilesFollowTheScriptAndComeBackWhole) {
    const std::string payload = RandomBytes(5000, 7);
    const std::string data = Write("data/blob.bin", payload);
    const std::string dropped = Write("data/dropped.txt", "x");
    // The same file picked twice is listed once, so three picks give two entries; the second one,
    // dropped.txt, is then selected and deleted.
    pickedFiles = {data, dropped, data};
    Open();
    ShowTab(pages->CreateScript());
    Click(*pages, "btnCreateAddFiles");
    EXPECT_EQ(pickTitles, std::vector<std::string>{"Add Files.."});
    auto* files = Find<QListWidget>(*pages, "lstCreateFiles");
    ASSERT_EQ(files->count(), 2);
    emit files->itemClicked(files->item(1));
    Click(*pages, "btnCreateDeleteFiles");
    ASSERT_EQ(files->count(), 1);

    Type(Find<QLineEdit>(*pages, "edtScriptName"), "withfile");
    Click(*pages, "btnCreateScript");
    const std::string script = projectDir + "/withfile.script";
    const std::string text = readFile(script);
    // Attaching rewrites the script in the normalised form of the ini writer.
    EXPECT_EQ(text.rfind("[main]\r\nTitle=My Program\r\n", 0), 0u);
    EXPECT_NE(text.find("[EncodedFolders]\r\nFolder\r\n"), std::string::npos);
    EXPECT_NE(text.find("[" + EncodedFileSection("Folder", "blob.bin") + "]"), std::string::npos);
    // The attachment list is emptied once the script is made, and ExtractFile restores the 5000
    // random bytes unchanged from the Folder entry.
    EXPECT_EQ(files->count(), 0);
    ASSERT_TRUE(ExtractFile(script, "Folder", "blob.bin", temp.file("out")));
    EXPECT_EQ(readFile(temp.file("out/blob.bin")), payload);
}

TEST_F(ToolsPagesTest, TemplatesArePreviewedInsertedOrStartedAsWizards) {
    Write("Projects/Tools/Templates/Basic.script", "[process]\r\nEcho,from template\r\n");
    Write("Projects/Tools/Templates/wizard.exe", "binary");
    Open();
    ShowTab(pages->CreateScript());
    auto* tabs = Find<QTabWidget>(*pages, "pcCreateScript");
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(Find<QWidget>(*pages, "tshTemplates"))));
    auto* templates = Find<QTreeWidget>(*pages, "tvTemplates");
    auto item = [templates](const QString& name) {
        return templates->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    // A script template is previewed; Add Snippet inserts its text at the cursor, here at the end,
    // directly after the existing text, with the file's CRLF line ends read back as LF.
    pages->CreateScript()->Template_OnMouseUp(item("Basic.script"));
    EXPECT_TRUE(Find<QTextBrowser>(*pages, "txtTemplatePreview")->toPlainText().contains("Echo,from template"));
    auto* editor = Find<QPlainTextEdit>(*pages, "memCreateScript");
    editor->moveCursor(QTextCursor::End);
    Click(*pages, "btnAddSnippet");
    EXPECT_TRUE(editor->toPlainText().endsWith("unpack[process]\nEcho,from template\n"));

    // A program template needs a script name first; once one is typed, it is started with the
    // program folder and the full path of the new script as arguments.
    pages->CreateScript()->Template_OnMouseUp(item("wizard.exe"));
    EXPECT_TRUE(ui.Has("info: Please type a location and filename for the new script before continuing.."));
    EXPECT_TRUE(started.empty());
    Type(Find<QLineEdit>(*pages, "edtScriptName"), "made");
    pages->CreateScript()->Template_OnMouseUp(item("wizard.exe"));
    EXPECT_EQ(started, (std::vector<std::string>{temp.file("Projects/Tools/Templates/wizard.exe"), base,
                                                 projectDir + "/made.script"}));
}

TEST_F(ToolsPagesTest, AProgramTemplateStartsOnlyWhenTheUserSaysYes) {
    const std::string wizard = Write("Projects/Tools/Templates/Sub/wizard.exe", "binary");
    Open();
    ShowTab(pages->CreateScript());
    Type(Find<QLineEdit>(*pages, "edtScriptName"), "made");
    QTreeWidgetItem* item = Find<QTreeWidget>(*pages, "tvTemplates")
                                ->findItems("wizard.exe", Qt::MatchExactly | Qt::MatchRecursive)
                                .value(0);
    ASSERT_TRUE(item);

    // For a program template in a subfolder the user is asked first: No starts nothing, Yes starts
    // it with the same kind of arguments.
    ui.yesNoAnswer = false;
    pages->CreateScript()->Template_OnMouseUp(item);
    EXPECT_TRUE(ui.Has("yesno: Start the program " + wizard + "?"));
    EXPECT_TRUE(started.empty());

    ui.yesNoAnswer = true;
    pages->CreateScript()->Template_OnMouseUp(item);
    EXPECT_EQ(started, (std::vector<std::string>{wizard, base, projectDir + "/made.script"}));

    // The wizard writes the new script itself: it gets the host path, in the
    // case the folders have on disk.
    std::filesystem::create_directories(projectDir + "/Parts");
    started.clear();
    Type(Find<QLineEdit>(*pages, "edtScriptName"), "PARTS\\made");
    pages->CreateScript()->Template_OnMouseUp(item);
    EXPECT_EQ(started, (std::vector<std::string>{wizard, base, projectDir + "/Parts/made.script"}));
}

TEST_F(ToolsPagesTest, TheTemplatesTabIsHiddenWithoutATemplatesFolder) {
    Open();
    ShowTab(pages->CreateScript());
    auto* tabs = Find<QTabWidget>(*pages, "pcCreateScript");
    // With no Templates folder under Projects/Tools, the templates tab is hidden.
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(Find<QWidget>(*pages, "tshTemplates"))));
}

// --- Convert ---------------------------------------------------------------------

TEST_F(ToolsPagesTest, AConvertedPluginIsSavedAsAScript) {
    const std::string inf = Write("plugins/tool.inf", "[PEBuilder]\r\nName=\"My Tool\"\r\n");
    pickedFiles = {inf};
    Open();
    ShowTab(pages->ConvertFiles());
    Click(*pages, "btnConvertAdd");
    EXPECT_EQ(pickTitles, std::vector<std::string>{"Add VexaPE plugin (*.inf) files.."});
    // Convert fills the output box from the picked plugin file.
    Click(*pages, "btnConvert");
    EXPECT_TRUE(Find<QPlainTextEdit>(*pages, "memConvertOutput")->toPlainText().contains("Title=My Tool"));

    ui.files = {temp.file("out/tool")};
    std::filesystem::create_directories(temp.file("out"));
    // Saving under a name without an extension appends .script; the file must equal ConvertInf's
    // lines joined with CRLF.
    Click(*pages, "btnConvertSave");
    std::vector<std::string> expected;
    ConvertInf(inf, expected, true);
    EXPECT_EQ(readFile(temp.file("out/tool.script")), JoinLinesCrLf(expected));
}

TEST_F(ToolsPagesTest, TextFilesConvertIntoLinesThatRecreateThem) {
    const std::string text = Write("notes.txt", "one\r\ntwo, three\r\n");
    pickedFiles = {text};
    Open();
    ShowTab(pages->ConvertFiles());
    // Type index 1 switches the page to text files, which also changes the picker title.
    Find<QComboBox>(*pages, "cbConvertType")->setCurrentIndex(1);
    Click(*pages, "btnConvertAdd");
    EXPECT_EQ(pickTitles, std::vector<std::string>{"Add *.txt files.."});
    Click(*pages, "btnConvert");
    std::vector<std::string> expected;
    ASSERT_TRUE(TextFileToScriptLines(text, expected));
    QStringList lines;
    for (const std::string& line : expected)
        lines << QString::fromStdString(line);
    // The output box holds the lines of TextFileToScriptLines for the same file, joined with LF.
    EXPECT_EQ(Find<QPlainTextEdit>(*pages, "memConvertOutput")->toPlainText(), lines.join('\n'));
    auto* list = Find<QListWidget>(*pages, "lstConvertFiles");
    list->setCurrentRow(0);
    Click(*pages, "btnConvertRemove");
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ToolsPagesTest, DroppedFilesJoinTheListOnlyWhenTheyAreOfTheChosenType) {
    Open();
    ShowTab(pages->ConvertFiles());
    auto* list = Find<QListWidget>(*pages, "lstConvertFiles");
    auto* drop = qobject_cast<FileDropList*>(list);
    ASSERT_TRUE(drop);
    auto* type = Find<QComboBox>(*pages, "cbConvertType");
    // Extension matching ignores case and needs a dot, so /d/inf is refused, and the list shows
    // file names without their folder.
    const QStringList dropped{"/d/a.inf", "/d/B.INF", "/d/c.txt", "/d/d.exe", "/d/inf"};
    const struct {
        int type;
        QStringList listed;
    } cases[] = {{0, {"a.inf", "B.INF"}}, {1, {"c.txt"}}};
    for (const auto& c : cases) {
        // The list is cleared between cases so each type's result is checked alone.
        list->clear();
        type->setCurrentIndex(c.type);
        emit drop->filesDropped(dropped);
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        EXPECT_EQ(listed, c.listed) << c.type;
    }
}

// --- Language editor -------------------------------------------------------------------

TEST_F(ToolsPagesTest, TheLanguageEditorListsLanguagesAppliesTheChosenOneAndSavesAnEditedRow) {
    Write("Projects/Tools/Languages/German.txt", "!#1620=Sprache\r\n!#1401=Spielen\r\n");
    ReadSettings();
    Open();
    ShowTab(pages->Languages());
    auto* list = Find<QListWidget>(*pages, "lstLanguages");
    ASSERT_EQ(list->count(), 2);
    // Opening the page creates _default.txt and selects it, so two languages are listed.
    EXPECT_EQ(list->currentItem()->text(), "_default");
    EXPECT_TRUE(std::filesystem::exists(temp.file("Projects/Tools/Languages/_default.txt")));

    // Selecting German updates the state, the stored Language key and the loaded strings, renames
    // this tab from the string !#1620, and notifies the host.
    list->setCurrentItem(list->findItems("German", Qt::MatchExactly).value(0));
    EXPECT_EQ(program.state.LanguageName, "German");
    EXPECT_EQ(Setting("Main", "Language"), "German");
    EXPECT_EQ(program.lang.Lang("!#1401"), "Spielen");
    EXPECT_EQ(pages->Tabs()->tabText(pages->Tabs()->indexOf(pages->Languages())), "Sprache");
    EXPECT_GE(languageChanges, 1);

    auto* grid = Find<QTableWidget>(*pages, "grdLanguage");
    int row = -1;
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 0)->text() == "!#1401")
            row = i;
    ASSERT_GE(row, 0);
    // The value holds its own equals sign; saving and reading back keep it whole.
    grid->item(row, 1)->setText("Abspielen = los");
    Click(*pages, "btnLanguageSave");
    const std::string file = temp.file("Projects/Tools/Languages/German.txt");
    EXPECT_NE(readFile(file).find("!#1401=Abspielen = los\r\n"), std::string::npos);
    EXPECT_EQ(program.lang.Lang("!#1401"), "Abspielen = los");
    EXPECT_TRUE(ui.Has("info: Saved changes to " + file + "!"));
}

TEST_F(ToolsPagesTest, ANewLanguageIsSavedUnderItsCleanedName) {
    ReadSettings();
    // The two answers serve the two New clicks in order.
    ui.inputs = {"My:Lang.txt", "::"};
    Open();
    ShowTab(pages->Languages());
    Click(*pages, "btnLanguageNew");
    EXPECT_TRUE(ui.Has("input: Language"));
    const std::string file = temp.file("Projects/Tools/Languages/MyLang.txt");
    // The colon and the .txt ending are removed from the typed name, and the cleaned name becomes
    // the stored and selected language.
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Setting("Main", "Language"), "MyLang");
    EXPECT_EQ(Find<QListWidget>(*pages, "lstLanguages")->currentItem()->text(), "MyLang");
    EXPECT_NE(readFile(file).find("!#1620=Language\r\n"), std::string::npos);

    Click(*pages, "btnLanguageNew");
    // A name of only colons cleans to nothing and is refused without creating a file.
    EXPECT_TRUE(ui.Has("error: Please write a valid filename!"));
    EXPECT_FALSE(std::filesystem::exists(temp.file("Projects/Tools/Languages/.txt")));
}

}  // namespace
}  // namespace qs::test
