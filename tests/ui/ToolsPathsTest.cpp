// The project paths page and the source page, writing a real project file.
#include "app/PathsPage.h"
#include "app/ToolsPageRules.h"
#include "ui/ToolsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <memory>

namespace qs::test {
namespace {

// Opens a PathsPage on the fixture's program with the single project Proj and selects it, so the
// page loads that project file.
class ToolsPathsTest : public ToolsFixture {
protected:
    PathsPage& Open() {
        page = std::make_unique<PathsPage>(program);
        page->SetProjects({{"Proj", projectFile}});
        page->findChild<QTreeWidget*>("tvPaths")->setCurrentItem(
            page->findChild<QTreeWidget*>("tvPaths")->topLevelItem(0));
        return *page;
    }
    // Asks for section main while the files write [Main], so the lookup ignores section case.
    std::string Main(const char* key) { return IniRead(projectFile, "main", key); }
    void Type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    std::unique_ptr<PathsPage> page;
};

TEST_F(ToolsPathsTest, ChoosingAProjectShowsItsPathsRulesAndDescription) {
    // In stored text #$x stands for a line break and #$s for a space, as the checks below confirm;
    // the quoted SourceDir entry keeps its space and loses its quotes.
    Write("Projects/P/script.project",
          "[Main]\r\nDescription=About#$xthe project\r\nSourceDir=\"%BaseDir%\\My Source\",/mnt/cd\r\n"
          "TargetDir=%BaseDir%\\Target\r\nIsoFile=%BaseDir%\\x.iso\r\n"
          "[Path_Rules]\r\nCheckRules=1\r\nNeedFiles1=a.txt,b.txt\r\nText=Insert#$sthe#$sCD\r\n");
    Open();
    auto* source = Find<QComboBox>(*page, "cmbSource");
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->itemText(0), "%BaseDir%\\My Source");
    EXPECT_EQ(Find<QLineEdit>(*page, "edtTarget")->text(), "%BaseDir%\\Target");
    EXPECT_EQ(Find<QLineEdit>(*page, "edtIso")->text(), "%BaseDir%\\x.iso");
    EXPECT_TRUE(Find<QCheckBox>(*page, "chkCheckRules")->isChecked());
    EXPECT_EQ(Find<QPlainTextEdit>(*page, "memNeedFiles1")->toPlainText(), "a.txt\nb.txt");
    EXPECT_EQ(Find<QPlainTextEdit>(*page, "memRulesText")->toPlainText(), "Insert the CD");
    EXPECT_EQ(Find<QLabel>(*page, "lblPathsDescription")->text(), "About\r\nthe project");
}

TEST_F(ToolsPathsTest, BrowsedFoldersAreWrittenWithPlaceholdersAndTheSourceGoesToTheTop) {
    Open();
    int changes = 0;
    QObject::connect(page.get(), &PathsPage::pathsChanged, [&changes] { ++changes; });
    // Answers in order: a folder under the project becomes %ProjectDir%, one under the program
    // folder becomes %BaseDir%, both with forward slashes; the ISO browse gets Boot.iso appended;
    // the null answer is a cancel.
    ui.folders = {projectDir + "/src", base + "Target/Out", base + "images", std::nullopt};
    Click(*page, "btnSourceBrowse");
    // A browsed source goes in front of the existing entry.
    EXPECT_EQ(Main("SourceDir"), "%ProjectDir%/src,%BaseDir%\\Source");
    EXPECT_TRUE(ui.Has("pickfolder: Select folder.."));
    Click(*page, "btnTargetBrowse");
    EXPECT_EQ(Main("TargetDir"), "%BaseDir%/Target/Out");
    Click(*page, "btnIsoBrowse");
    EXPECT_EQ(Main("IsoFile"), "%BaseDir%/images/Boot.iso");
    Click(*page, "btnSourceBrowse");  // cancelled
    EXPECT_EQ(Main("SourceDir"), "%ProjectDir%/src,%BaseDir%\\Source");
    // The cancel changes nothing and emits no pathsChanged, hence three.
    EXPECT_EQ(changes, 3);

    ui.folders = {base + "Source"};
    Click(*page, "btnSourceBrowse");
    // %BaseDir%/Source and %BaseDir%\Source differ only in the separator, so both are kept;
    // removing index 2 drops the backslash one.
    EXPECT_EQ(Main("SourceDir"), "%BaseDir%/Source,%ProjectDir%/src,%BaseDir%\\Source");
    Find<QComboBox>(*page, "cmbSource")->setCurrentIndex(2);
    Click(*page, "btnSourceRemove");
    EXPECT_EQ(Main("SourceDir"), "%BaseDir%/Source,%ProjectDir%/src");
}

TEST_F(ToolsPathsTest, TypingWritesAtOnceAndClearButtonsEmptyTheKeys) {
    Open();
    Type(Find<QLineEdit>(*page, "edtTarget"), "/srv/target");
    EXPECT_EQ(Main("TargetDir"), "/srv/target");
    Type(Find<QLineEdit>(*page, "edtIso"), "/srv/x.iso");
    EXPECT_EQ(Main("IsoFile"), "/srv/x.iso");
    Type(Find<QComboBox>(*page, "cmbSource")->lineEdit(), "/media/cd rom");
    // A typed source containing a space is written in quotes.
    EXPECT_EQ(Main("SourceDir"), "\"/media/cd rom\"");
    Click(*page, "btnTargetClear");
    Click(*page, "btnIsoClear");
    Click(*page, "btnSourceClear");
    EXPECT_EQ(Main("TargetDir"), "");
    EXPECT_EQ(Main("IsoFile"), "");
    EXPECT_EQ(Main("SourceDir"), "");
    // Clearing touches only the three path keys; Title stays.
    EXPECT_EQ(Main("Title"), "Proj");
}

TEST_F(ToolsPathsTest, SavedRulesAreReadBackAndReported) {
    Open();
    Find<QCheckBox>(*page, "chkCheckRules")->setChecked(true);
    Find<QPlainTextEdit>(*page, "memNeedFiles1")->setPlainText("I386\\txtsetup.sif\n\n  win51 \n");
    Find<QPlainTextEdit>(*page, "memNeedFiles2")->setPlainText("setup.exe");
    Find<QPlainTextEdit>(*page, "memRulesText")->setPlainText("Insert the CD,\nthen browse");
    Click(*page, "btnSaveRules");
    EXPECT_TRUE(ui.Has("info: Sucessfully saved rules for this source!"));
    EXPECT_EQ(IniRead(projectFile, "Path_Rules", "CheckRules"), "1");
    const SourceRules rules = ReadSourceRules(projectFile);
    // Blank lines are dropped and entries trimmed, and line breaks in the rules text come back as
    // CRLF.
    EXPECT_EQ(rules.NeedFiles1, (std::vector<std::string>{"I386\\txtsetup.sif", "win51"}));
    EXPECT_EQ(rules.NeedFiles2, std::vector<std::string>{"setup.exe"});
    EXPECT_EQ(rules.Text, "Insert the CD,\r\nthen browse");
}

TEST_F(ToolsPathsTest, TheSourcePageAcceptsOnlyAFolderTheRulesAccept) {
    Write("Projects/P/script.project",
          "[Main]\r\nSourceDir=%BaseDir%\\Source\r\n[Path_Rules]\r\nCheckRules=1\r\nNeedFiles1=need.txt\r\n"
          "NeedFiles2=other.txt\r\nText=Pick#$sthe#$sCD\r\n");
    Write("bad/unrelated.txt", "x");
    Write("good/other.txt", "x");
    SourcePage source(program);
    std::vector<QString> accepted;
    QObject::connect(&source, &SourcePage::sourceAccepted, [&accepted](const QString& folder) {
        accepted.push_back(folder);
    });
    source.Source_Start(projectFile);
    // Source_Start shows the first SourceDir entry with %BaseDir% expanded to the temporary
    // folder, keeping its backslash.
    EXPECT_EQ(Find<QLineEdit>(source, "edtSourceFolder")->text().toStdString(), temp.path().string() + "\\Source");
    EXPECT_EQ(Find<QLabel>(source, "lblSourceHelp")->text(), "Pick the CD");

    // The bad folder has neither needed file, and the good one has only the NeedFiles2 file yet is
    // accepted, so either list is enough.
    ui.folders = {temp.file("bad"), temp.file("good")};
    Click(source, "btnSourceValidate");
    EXPECT_TRUE(accepted.empty());
    // A refused folder writes nothing to the project.
    EXPECT_EQ(Main("SourceDir"), "%BaseDir%\\Source");
    Click(source, "btnSourceValidate");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].toStdString(), temp.file("good"));
    // The accepted folder is added to the front of SourceDir.
    EXPECT_EQ(Main("SourceDir"), "%BaseDir%/good,%BaseDir%\\Source");
}

}  // namespace
}  // namespace qs::test
