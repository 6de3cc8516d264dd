// The project paths page over project files of either encoding and with file
// names that are not UTF-8: what it writes, and where.
#include "app/PathsPage.h"
#include "ui/ToolsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

namespace qs::test {
namespace {

// Each call to Open replaces the page, so the unique_ptr destroys the previous one; widgets looked
// up before an Open belong to a page that no longer exists.
class PathsPageProjectFileTest : public ToolsFixture {
protected:
    void Open(const std::vector<std::pair<std::string, std::string>>& projects) {
        page = std::make_unique<PathsPage>(program);
        page->SetProjects(projects);
        auto* tree = Find<QTreeWidget>(*page, "tvPaths");
        // Making the first top-level item current chooses the first listed project, so the first
        // pair passed to Open is the project that the later edits go to.
        tree->setCurrentItem(tree->topLevelItem(0));
    }
    // setText alone does not emit textEdited, which Qt keeps for user edits. Emitting it by hand
    // makes the page react as if the text were typed, so the checks that follow can read the value
    // straight from the project file.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    std::unique_ptr<PathsPage> page;
};

TEST_F(PathsPageProjectFileTest, EditsKeepTheOtherBytesOfTheProjectFileInItsOwnEncoding) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // once the middle source is removed, the target typed and the rules saved
                            // (the blank lines are the profile writer's own layout)
    };
    const Case cases[] = {
        {"Windows-1252",
         "[Main]\r\nTitle=\xDC\r\nSourceDir=%BaseDir%\\\xDC" "bung,/mnt/cd,/other\r\nTargetDir=x\r\n"
         "[Path_Rules]\r\nNeedFiles1=d\xE9j\xE0.txt\r\nText=Ins\xE9rez\r\n",
         "[Main]\r\nTitle=\xDC\r\nSourceDir=%BaseDir%\\\xDC" "bung,/other\r\nTargetDir=Ziel\xFC\x80\r\n\r\n"
         "[Path_Rules]\r\nNeedFiles1=d\xE9j\xE0.txt\r\nText=Ins\xE9rez\r\nCheckRules=0\r\nNeedFiles2=\r\n\r\n"},
        {"Windows-1252 with a UTF-8-looking entry",
         "[Main]\r\nTitle=\xDC\r\nSourceDir=/\xC3\xA9,/mnt/cd,/other\r\n",
         "[Main]\r\nTitle=\xDC\r\nSourceDir=/\xC3\xA9,/other\r\nTargetDir=Ziel\xFC\x80\r\n\r\n"
         "[Path_Rules]\r\nCheckRules=0\r\nNeedFiles1=\r\nNeedFiles2=\r\nText=\r\n\r\n"},
        {"UTF-8",
         "[Main]\r\nTitle=\xC3\x9C\r\nSourceDir=/\xD0\x98,/mnt/cd,/other\r\n[Path_Rules]\r\nText=\xD0\xAF\r\n",
         "[Main]\r\nTitle=\xC3\x9C\r\nSourceDir=/\xD0\x98,/other\r\nTargetDir=Ziel\xC3\xBC\xE2\x82\xAC\r\n\r\n"
         "[Path_Rules]\r\nText=\xD0\xAF\r\nCheckRules=0\r\nNeedFiles1=\r\nNeedFiles2=\r\n\r\n"},
    };
    // Each case rewrites the same project file and builds a new page over it, so nothing carries
    // over from one encoding to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("Projects/P/script.project", c.before);
        Open({{"Proj", projectFile}});
        auto* source = Find<QComboBox>(*page, "cmbSource");
        // The comma-separated SourceDir gives three entries. Index 1 is the middle one, so
        // removing it leaves the first and last entries in their order, as each expected text
        // shows.
        ASSERT_EQ(source->count(), 3);
        source->setCurrentIndex(1);
        Click(*page, "btnSourceRemove");
        // The same typed target appears as different bytes in the expected texts. The value is
        // written in the encoding the file was judged to be in, while every untouched value keeps
        // its bytes.
        Type(Find<QLineEdit>(*page, "edtTarget"), "Zielü€");
        // Saving the rules keeps rule keys already present where they are and appends the missing
        // ones, such as CheckRules=0 and empty NeedFiles values.
        Click(*page, "btnSaveRules");
        EXPECT_EQ(readFile(projectFile), c.after);
    }
}

TEST_F(PathsPageProjectFileTest, AProjectFileNameThatIsNotUtf8IsWrittenWhereItIs) {
    const std::string file = Write("Projects/Pr\xF6j/script.project", "[Main]\r\nTitle=P\r\nTargetDir=old\r\n");
    Open({{"Proj", file}});
    EXPECT_EQ(page->ProjectFile(), file);
    EXPECT_EQ(Find<QLineEdit>(*page, "edtTarget")->text(), "old");
    Type(Find<QLineEdit>(*page, "edtTarget"), "new");
    // Only typing reached the file here; no save button was pressed.
    EXPECT_EQ(IniRead(file, "main", "TargetDir"), "new");
    // The raw file-name bytes must reach the file system unchanged. This checks that no second
    // directory under a re-encoded name was created next to the real one.
    EXPECT_FALSE(std::filesystem::exists(temp.file("Projects/Pr\xC3\xB6j")));
}

TEST_F(PathsPageProjectFileTest, AProjectStillListedAfterARefreshStaysChosen) {
    const std::string other = Write("Projects/Q/script.project", "[Main]\r\nTitle=Q\r\n");
    Open({{"Proj", projectFile}, {"Q", other}});
    // The refresh lists the same two projects in reverse order. The choice follows the project
    // file, not its position, so the current item and the later write both stay with Proj.
    page->SetProjects({{"Q", other}, {"Proj", projectFile}});
    EXPECT_EQ(page->ProjectFile(), projectFile);
    ASSERT_TRUE(Find<QTreeWidget>(*page, "tvPaths")->currentItem());
    EXPECT_EQ(Find<QTreeWidget>(*page, "tvPaths")->currentItem()->text(0), "Proj");
    Type(Find<QLineEdit>(*page, "edtTarget"), "/out2");
    EXPECT_EQ(IniRead(projectFile, "main", "TargetDir"), "/out2");
}

TEST_F(PathsPageProjectFileTest, AProjectThatIsNoLongerListedIsNeitherShownNorWritten) {
    const std::string other = Write("Projects/Q/script.project", "[Main]\r\nTitle=Q\r\n");
    Write("Projects/P/script.project", "[Main]\r\nTitle=Proj\r\nSourceDir=/cd\r\nTargetDir=/out\r\n");
    Open({{"Proj", projectFile}, {"Q", other}});
    ASSERT_EQ(page->ProjectFile(), projectFile);

    // The file is deleted before the refresh, so any later write to it would show up as the file
    // existing again.
    std::filesystem::remove(projectFile);
    page->SetProjects({{"Q", other}});
    // Once the chosen project is no longer listed, the page has no current project and its fields
    // are empty.
    EXPECT_EQ(page->ProjectFile(), "");
    EXPECT_EQ(Find<QTreeWidget>(*page, "tvPaths")->currentItem(), nullptr);
    EXPECT_EQ(Find<QComboBox>(*page, "cmbSource")->count(), 0);
    EXPECT_EQ(Find<QLineEdit>(*page, "edtTarget")->text(), "");
    // Edits and a save with nothing chosen must go nowhere. The removed file must not come back,
    // and the other project's file must keep its exact bytes.
    Type(Find<QLineEdit>(*page, "edtTarget"), "/stray");
    Type(Find<QLineEdit>(*page, "edtIso"), "/stray.iso");
    Click(*page, "btnSaveRules");
    EXPECT_FALSE(std::filesystem::exists(projectFile));
    EXPECT_EQ(readFile(other), "[Main]\r\nTitle=Q\r\n");
}

}  // namespace
}  // namespace qs::test
