// The language editor over a temporary program folder: what it writes into
// the language files, byte for byte.
#include "app/ToolsPages.h"
#include "ui/ToolsTestSupport.h"

#include <QListWidget>
#include <QTableWidget>

#include <filesystem>
#include <memory>

namespace qs::test {
namespace {

class LanguagePageTest : public ToolsFixture {
protected:
    // Settings are read before the page is built so it starts from them; the predicate never
    // holds, so the event loop simply runs until the limit.
    LanguagePage& Open() {
        ReadSettings();
        page = std::make_unique<LanguagePage>(program, host);
        page->show();
        ProcessEventsUntil([] { return false; }, 20);
        return *page;
    }
    // A hide and show cycle, so any work the page does when it is shown runs a second time.
    void Reshow() {
        page->hide();
        page->show();
        ProcessEventsUntil([] { return false; }, 20);
    }
    QListWidget* List() { return Find<QListWidget>(*page, "lstLanguages"); }
    QTableWidget* Grid() { return Find<QTableWidget>(*page, "grdLanguage"); }
    void Choose(const std::string& language) {
        // Exact match; the ASSERT requires exactly one list entry with that name.
        const auto found = List()->findItems(ToQString(language), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        List()->setCurrentItem(found.front());
    }
    // Scans column 0 for the key and returns the column 1 cell beside it, or null when the key is
    // absent.
    QTableWidgetItem* TextOf(const QString& number) {
        for (int i = 0; i < Grid()->rowCount(); ++i)
            if (Grid()->item(i, 0)->text() == number)
                return Grid()->item(i, 1);
        return nullptr;
    }
    std::string LanguageFile(const std::string& language) {
        return temp.file("Projects/Tools/Languages/" + language + ".txt");
    }

    ToolsHost host;
    std::unique_ptr<LanguagePage> page;
};

// Checks that an edit reaches the file on save and survives a reshow in three places: the file,
// the grid and the language manager.
TEST_F(LanguagePageTest, AnEditOfTheDefaultLanguageOutlivesShowingThePageAgain) {
    Open();
    const std::string file = LanguageFile("_default");
    ASSERT_TRUE(std::filesystem::exists(file)) << "a missing _default.txt is written from the built-in texts";
    ASSERT_EQ(List()->currentItem()->text(), "_default");
    QTableWidgetItem* text = TextOf("!#1401");
    ASSERT_TRUE(text);
    text->setText("My own play");
    Click(*page, "btnLanguageSave");
    // Rows are written as key=text with a CR LF ending.
    ASSERT_NE(readFile(file).find("!#1401=My own play\r\n"), std::string::npos);

    Reshow();
    EXPECT_NE(readFile(file).find("!#1401=My own play\r\n"), std::string::npos);
    ASSERT_TRUE(TextOf("!#1401"));
    EXPECT_EQ(TextOf("!#1401")->text(), "My own play");
    EXPECT_EQ(program.lang.Lang("!#1401"), "My own play");
}

// Each case writes a file in one encoding, loads it, checks the grid decoded it, saves without
// edits, and requires every original row back byte for byte.
TEST_F(LanguagePageTest, SavingKeepsTheBytesOfTheLanguageFileInItsOwnEncoding) {
    struct Case {
        const char* what;
        std::string language;
        std::string rows;  // each row kept byte for byte by a load and a save
        const char* shown;  // !#1401 as the grid shows it
    };
    const Case cases[] = {
        {"UTF-8 Cyrillic", "Russian", "!#1401=\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C\r\n"
                                      "!#1620=\xD0\xAF\xD0\xB7\xD1\x8B\xD0\xBA\r\n", "Играть"},
        {"Windows-1252", "German", "!#1401=\xDC" "ben\r\n!#1620=Sprache \xE9t\xE9\r\n", "Üben"},
        // A field that happens to be valid UTF-8 in a Windows-1252 file stays two characters.
        {"Windows-1252 with a UTF-8-looking field", "French", "!#1401=\xC3\xA9t\r\n!#1620=\xE9t\xE9\r\n", "Ã©t"},
        // A file name that is not UTF-8 is the language's own name.
        {"non-UTF-8 file name", "Sv\xE9nska", "!#1401=Spela\r\n", "Spela"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is written before Open, so the page finds it when it lists languages.
        Write("Projects/Tools/Languages/" + c.language + ".txt", c.rows);
        Open();
        Choose(c.language);
        ASSERT_EQ(program.state.LanguageName, c.language);
        ASSERT_TRUE(TextOf("!#1401"));
        EXPECT_EQ(TextOf("!#1401")->text(), QString::fromUtf8(c.shown));
        Click(*page, "btnLanguageSave");
        const std::string saved = readFile(LanguageFile(c.language));
        // Splits the rows at each CR LF and keeps the terminator in each row, so line endings are
        // compared too; end is set in the condition before it is used.
        for (size_t start = 0, end; (end = c.rows.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string row = c.rows.substr(start, end + 2 - start);
            EXPECT_NE(saved.find(row), std::string::npos) << row;
        }
        EXPECT_TRUE(ui.Has("info: Saved changes to " + LanguageFile(c.language) + "!"));
        // Only _default.txt, written on open, and this language's file may exist; a name
        // re-spelled while decoding would add a third file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.file("Projects/Tools/Languages")),
                                std::filesystem::directory_iterator()),
                  2)
            << "no second file under another spelling of the name";
        // The file is removed and the page reset, so the next case starts with only _default and a
        // fresh page.
        std::filesystem::remove(LanguageFile(c.language));
        page.reset();
    }
}

// The same edit goes into a single-byte file and a UTF-8 file, and each must be saved in its own
// file's form, as the two expected byte strings show.
TEST_F(LanguagePageTest, AnEditIsSavedInTheFormOfTheFile) {
    Write("Projects/Tools/Languages/German.txt", "!#1401=\xDC" "ben\r\n");
    Write("Projects/Tools/Languages/Russian.txt", "!#1401=\xD0\x98\r\n");
    Open();
    Choose("German");
    TextOf("!#1401")->setText("Über €");
    Click(*page, "btnLanguageSave");
    EXPECT_NE(readFile(LanguageFile("German")).find("!#1401=\xDC" "ber \x80\r\n"), std::string::npos);
    Choose("Russian");
    TextOf("!#1401")->setText("Über €");
    Click(*page, "btnLanguageSave");
    EXPECT_NE(readFile(LanguageFile("Russian")).find("!#1401=\xC3\x9C" "ber \xE2\x82\xAC\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
