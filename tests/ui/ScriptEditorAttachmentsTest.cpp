/*
 * Tests the script editor's attachments tab against a script whose attachments are built on disk
 * first. Files are encoded into the script under named folders; the editor shows the folders in
 * one tree and the current folder's files in a list beside it. The fixture's tree and list
 * pointers are only valid after Open, or after the same lookups, because they are fetched once the
 * tab is shown and the script opened. Each test clicks buttons by object name and checks the files
 * on disk and ui.events, where messages and questions appear as prefixed strings. ui.yesNoAnswer,
 * ui.folder, ui.input and ui.file supply the user's answers.
 */
#include "editor/ScriptEditor.h"
#include "platform/CommaText.h"
#include "platform/Path.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"
#include "ui/ScriptEditorTestSupport.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::readFile;
using test::writeFile;

// Builds a script with two attachment folders: Folder holds a text file and 5000 seeded random
// bytes, and Other holds one text file. It also keeps the script's directory for comparing extract
// messages.
class ScriptEditorAttachmentsTest : public test::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        script = Script("scripts/a.script", "[Main]\r\nTitle=T\r\n[Process]\r\nEcho,x\r\n");
        writeFile(dir.file("in/a.txt"), "alpha");
        // RandomBytes with the same size and seed is called again in the extract test, which
        // compares against it, so the content must be reproducible.
        writeFile(dir.file("in/b.bin"), test::RandomBytes(5000, 7));
        writeFile(dir.file("in/c.txt"), "gamma");
        // Each EncodeFiles call is followed by AddAttachmentFolder. The tests expect Folder to be
        // listed before Other, which is the order used here.
        ASSERT_TRUE(EncodeFiles(script, {dir.file("in/a.txt"), dir.file("in/b.bin")}, "Folder"));
        ASSERT_TRUE(AddAttachmentFolder(script, "Folder"));
        ASSERT_TRUE(EncodeFiles(script, {dir.file("in/c.txt")}, "Other"));
        ASSERT_TRUE(AddAttachmentFolder(script, "Other"));
        // Extract messages name this directory, the one the script file lies in.
        scriptDir = ExtractFileDir(script);
    }

    // The tab is shown first, then the script is opened; the widget pointers are looked up
    // afterwards.
    void Open() {
        editor->ShowTab(EditorTab::Attachments);
        editor->OpenScript(script, "");
        tree = Child<QTreeWidget>("trAttachments");
        list = Child<QTreeWidget>("lvAttachments");
    }

    // Returns the names in the list's first column, top to bottom.
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0);
        return rows;
    }

    // Clears any selection first, so only the named rows end up selected.
    void Select(const QStringList& names) {
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (names.contains(list->topLevelItem(i)->text(0)))
                list->topLevelItem(i)->setSelected(true);
    }

    std::string script;
    std::string scriptDir;
    QTreeWidget* tree = nullptr;
    QTreeWidget* list = nullptr;
};

// Opening selects the first folder. The list's second and third columns show the two
// comma-separated values stored for the file under its folder's section in the script.
TEST_F(ScriptEditorAttachmentsTest, FoldersAndFilesAreListedWithTheirSizes) {
    Open();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Folder");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Other");
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(Rows(), (QStringList{"a.txt", "b.bin"}));
    // The expected values are read straight from the script's ini entry, so the check does not
    // depend on how they are computed.
    const std::vector<std::string> sizes = SplitCommaText(IniRead(script, "Folder", "b.bin"));
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), sizes[0]);
    EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), sizes[1]);

    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(Rows(), QStringList{"c.txt"});

    // Switching away from the Attachments tab empties both views.
    editor->ShowTab(EditorTab::Options);
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "leaving the tab clears it";
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

// One file gives a singular message and two files a plural one, each naming the script's directory
// in brackets.
TEST_F(ScriptEditorAttachmentsTest, ExtractToScriptPathReportsTheCount) {
    Open();
    Select({"a.txt"});
    Child<QPushButton>("btnExtractToScriptPath")->click();
    EXPECT_EQ(readFile(dir.file("scripts/a.txt")), "alpha");
    ASSERT_FALSE(ui.events.empty());
    EXPECT_EQ(ui.events.back(), "info: Sucessfully extracted 1 file to:\n[" + scriptDir + "]");

    Select({"a.txt", "b.bin"});
    Child<QPushButton>("btnExtractToScriptPath")->click();
    EXPECT_EQ(readFile(dir.file("scripts/b.bin")), test::RandomBytes(5000, 7));
    EXPECT_EQ(ui.events.back(), "info: Sucessfully extracted 2 files to:\n[" + scriptDir + "]");
}

// Walks the extract button through each case: no selection, a cancelled folder pick, a chosen
// folder, an existing target with the overwrite warning on, and no current folder.
TEST_F(ScriptEditorAttachmentsTest, ExtractAsksForSelectionAndTargetAndHonoursExtractWarn) {
    Open();
    list->clearSelection();
    Child<QPushButton>("btnExtractFiles")->click();
    EXPECT_EQ(ui.events.back(), "info: You have to select at least one file to extract from the list..");

    Select({"a.txt"});
    ui.events.clear();
    Child<QPushButton>("btnExtractFiles")->click();
    // Only the folder question is logged, so nothing was extracted or reported.
    EXPECT_EQ(ui.events, std::vector<std::string>{"pickfolder: Select a folder to extract file"}) << "cancelled";

    std::filesystem::create_directories(dir.file("out"));
    ui.folder = dir.file("out");
    Child<QPushButton>("btnExtractFiles")->click();
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "alpha");

    writeFile(dir.file("out/a.txt"), "mine");
    // Clicking the checkbox turns the overwrite warning on; from then on, the yes/no answer
    // decides whether the existing file is replaced.
    Child<QCheckBox>("chkExtractWarn")->click();
    ui.yesNoAnswer = false;
    Child<QPushButton>("btnExtractFiles")->click();
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "mine") << "the user said No to overwriting";
    // Refusing the overwrite ends in an error event, not a silent skip.
    EXPECT_EQ(ui.events.back().rfind("error: ", 0), 0u);
    ui.yesNoAnswer = true;
    Child<QPushButton>("btnExtractFiles")->click();
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "alpha");

    // With no folder current, the folder message is the last event, even though a file is still
    // selected.
    tree->setCurrentItem(nullptr);
    Child<QPushButton>("btnExtractFiles")->click();
    EXPECT_EQ(ui.events.back(), "info: You have to select a folder from where to extract files from..");
}

// The script is opened on the Source tab so the source view holds the script text, which each
// removal must reload.
TEST_F(ScriptEditorAttachmentsTest, RemovingFilesAndFoldersNeedsYes) {
    editor->ShowTab(EditorTab::Source);
    editor->OpenScript(script, "");
    editor->ShowTab(EditorTab::Attachments);
    tree = Child<QTreeWidget>("trAttachments");
    list = Child<QTreeWidget>("lvAttachments");

    Select({"a.txt"});
    ui.yesNoAnswer = false;
    Child<QPushButton>("btnRemoveFiles")->click();
    // A No answer still shows the question but leaves the attachment in place.
    EXPECT_EQ(ui.events.back(), "yesno: Delete files?");
    EXPECT_TRUE(AttachedFileExists(script, "Folder", "a.txt"));

    ui.yesNoAnswer = true;
    Child<QPushButton>("btnRemoveFiles")->click();
    EXPECT_FALSE(AttachedFileExists(script, "Folder", "a.txt"));
    EXPECT_TRUE(AttachedFileExists(script, "Folder", "b.bin"));
    EXPECT_EQ(Rows(), QStringList{"b.bin"});
    // The removed file's section name must be gone from the reloaded source text.
    EXPECT_FALSE(editor->SourceEditor()->toPlainText().contains("EncodedFile-Folder-a.txt")) << "source reloaded";
    // The progress panel is not left visible after the removal.
    EXPECT_FALSE(Child<QLabel>("pnlProgress")->isVisibleTo(editor.get()));

    // Removing the current folder, Folder, also asks first. With Yes still set, it drops the
    // folder from the script's folder list, the tree and the source text.
    Child<QPushButton>("btnRemoveFolder")->click();
    EXPECT_EQ(ui.events.back(), "yesno: Delete folder?");
    EXPECT_EQ(AttachmentFolders(script), std::vector<std::string>{"Other"});
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Other");
    EXPECT_FALSE(editor->SourceEditor()->toPlainText().contains("[Folder]"));
}

// The script is written by hand with an entry whose name climbs two directories up. Extracting it
// must write nothing outside the script's folder, neither in the temp dir nor in its parent, and
// must log at least one error.
TEST_F(ScriptEditorAttachmentsTest, NamesThatLeaveTheFolderAreRefused) {
    const std::string evil = Script("scripts/evil.script",
                                    "[EncodedFolders]\r\nFolder\r\n[Folder]\r\n..\\..\\evil.txt=4,6\r\n"
                                    "[EncodedFile-Folder-..\\..\\evil.txt]\r\nlines=0\r\n0=AAAAAA\r\n");
    editor->ShowTab(EditorTab::Attachments);
    editor->OpenScript(evil, "");
    list = Child<QTreeWidget>("lvAttachments");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setSelected(true);
    Child<QPushButton>("btnExtractToScriptPath")->click();
    EXPECT_FALSE(std::filesystem::exists(dir.file("evil.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "evil.txt"));
    bool refused = false;
    // Any event with the error prefix counts, since other messages may follow it.
    for (const std::string& event : ui.events)
        refused = refused || event.rfind("error: ", 0) == 0;
    EXPECT_TRUE(refused);
}

// Adding Fresh appends it after the existing folders and makes it current. A name differing only
// in case is not added again, and a name with a path part is refused with an error naming it.
TEST_F(ScriptEditorAttachmentsTest, NewFolderIsAddedOnceAndMustBeAPlainName) {
    Open();
    ui.input = "Fresh";
    Child<QPushButton>("btnNewFolder")->click();
    EXPECT_EQ(AttachmentFolders(script), (std::vector<std::string>{"Folder", "Other", "Fresh"}));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), "Fresh");

    ui.input = "fresh";
    Child<QPushButton>("btnNewFolder")->click();
    ui.input = "../up";
    Child<QPushButton>("btnNewFolder")->click();
    EXPECT_EQ(AttachmentFolders(script), (std::vector<std::string>{"Folder", "Other", "Fresh"}));
    EXPECT_EQ(ui.events.back(), "error: Invalid folder name: ../up");
}

TEST_F(ScriptEditorAttachmentsTest, LogoIsAttachedShownAndCleared) {
    // A 12x7 image lets the test tell the loaded logo from the default pixmap by its size.
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("in/me.png"))));
    editor->ShowTab(EditorTab::Description);
    editor->OpenScript(script, "");
    auto* logo = Child<QLabel>("imgScriptLogo");
    // The label shows this default image again after the logo is cleared.
    const QSize defaultSize = logo->pixmap().size();

    ui.file = dir.file("in/me.png");
    Child<QPushButton>("btnLogoSelect")->click();
    // Selecting a logo attaches the file under the AuthorEncoded section and stores its name in
    // that section's Logo key.
    EXPECT_EQ(IniRead(script, "AuthorEncoded", "Logo"), "me.png");
    EXPECT_TRUE(AttachedFileExists(script, "AuthorEncoded", "me.png"));
    EXPECT_EQ(logo->pixmap().size(), QSize(12, 7));

    // Clearing removes both the Logo value and the attached file.
    Child<QPushButton>("btnLogoClear")->click();
    EXPECT_EQ(IniRead(script, "AuthorEncoded", "Logo"), "");
    EXPECT_FALSE(AttachedFileExists(script, "AuthorEncoded", "me.png"));
    EXPECT_EQ(logo->pixmap().size(), defaultSize);
}

}  // namespace
}  // namespace qs
