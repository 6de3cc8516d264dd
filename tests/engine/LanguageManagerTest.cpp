#include "engine/LanguageManager.h"

#include "engine/BuiltinLanguage.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;
using Rows = std::vector<std::string>;

constexpr const char* kGerman =
    "!#2045=Keine passende Datei gefunden\r\n"
    "!#2051=nach:\r\n"
    "!#2147=Datei existiert:\r\n";

class LanguageManagerTest : public ::testing::Test {
protected:
    std::string languageFile(const std::string& name, const std::string& bytes) {
        std::string path = LanguageFilePath(base(), name);
        writeFile(path, bytes);
        return path;
    }
    std::string base() const { return dir.path().string() + "/"; }
    std::string settings(const std::string& bytes) {
        std::string path = dir.file("Quillstack.ini");
        writeFile(path, bytes);
        return path;
    }
    std::string builtinText(const std::string& id) {
        TLangMan english(options);
        english.LoadDefaultLanguage();
        return english.Lang(id);
    }

    ScopedTempDir dir;
    Options options;
    TLangMan lang{options};
};

TEST_F(LanguageManagerTest, NothingLoadedGivesEmptyTexts) {
    EXPECT_EQ(lang.Lang("!#2045"), "");
    EXPECT_EQ(lang.LangLog("!#2045"), "");
    Rows rows{"left over"};
    lang.GetList(rows, LangTable::Active);
    EXPECT_TRUE(rows.empty());
}

// The name ends at the first "="; the first row of a name wins; names match
// ignoring case; a text starting "!#" shows only its number.
TEST_F(LanguageManagerTest, LookupRules) {
    lang.SetList({"!#2000=first", "!#2000=second", "!#2001=a=b==c", "!#1000=!#1000 Play", "!#1001=!#12",
                  "no equals sign", "!#2002=", "=nameless", "!#abcd=letters"},
                 LangTable::Active);
    EXPECT_EQ(lang.Lang("!#2000"), "first");
    EXPECT_EQ(lang.Lang("!#2001"), "a=b==c");
    EXPECT_EQ(lang.Lang("!#1000"), "!#1000");
    EXPECT_EQ(lang.Lang("!#1001"), "!#12");
    EXPECT_EQ(lang.Lang("!#2002"), "");
    EXPECT_EQ(lang.Lang("!#ABCD"), "letters");
    EXPECT_EQ(lang.Lang("!#9999"), "");
    EXPECT_EQ(lang.Lang("no equals sign"), "");
    EXPECT_EQ(lang.Lang("!#200"), "");
}

TEST_F(LanguageManagerTest, LogEnglishChoosesTheTableOfTheLog) {
    lang.LoadDefaultLanguage();
    ASSERT_TRUE(lang.ReadList(languageFile("German", kGerman), LangTable::Active));

    options.LogEnglish = true;
    EXPECT_EQ(lang.Lang("!#2045"), "Keine passende Datei gefunden");
    EXPECT_EQ(lang.LangLog("!#2045"), "No matching file found");

    options.LogEnglish = false;
    EXPECT_EQ(lang.Lang("!#2045"), "Keine passende Datei gefunden");
    EXPECT_EQ(lang.LangLog("!#2045"), "Keine passende Datei gefunden");
    EXPECT_EQ(lang.LangLog("!#2050"), "");  // not translated, not completed
}

// The log remembers the texts it asked for: it must still get what a fresh
// lookup gives after each change of a table (a new table may take the place
// in memory of the one it replaces) and of the option that picks the table.
TEST_F(LanguageManagerTest, LogLookupsFollowEveryChangeOfTheTables) {
    const Rows ids = {"!#2000", "!#2001", "!#1000", "!#abcd", "!#ABCD", "!#9999", "!#200", "", "!#12000", "x"};
    lang.SetList({"!#2000=english"}, LangTable::Default);
    for (int round = 0; round < 40; ++round) {
        const std::string text = "text " + std::to_string(round);
        lang.SetList({"!#2000=" + text, "!#2001=" + text + "=b", "!#1000=!#1000 " + text, "!#abcd=" + text},
                     LangTable::Active);
        options.LogEnglish = round % 3 == 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string& id : ids) {
                const std::string fresh = options.LogEnglish ? (id == "!#2000" ? "english" : "") : lang.Lang(id);
                EXPECT_EQ(lang.LangLog(id), fresh) << "round " << round << " id " << id;
            }
        }
        EXPECT_EQ(lang.LangLog("!#2000"), options.LogEnglish ? "english" : text);
    }
}

// After LoadDefaultLanguage both tables are one; loading or setting one of
// them afterwards must not change the other.
TEST_F(LanguageManagerTest, SharedDefaultTableIsNeverChangedThroughTheOther) {
    lang.LoadDefaultLanguage();
    EXPECT_EQ(lang.Lang("!#2050"), "Copied");
    lang.ReadList(languageFile("German", kGerman), LangTable::Active);
    EXPECT_EQ(lang.LangLog("!#2050"), "Copied");

    lang.LoadDefaultLanguage();
    lang.SetList({"!#2050=Kopiert"}, LangTable::Active);
    EXPECT_EQ(lang.LangLog("!#2050"), "Copied");
    lang.SetList({"!#2050=Copie"}, LangTable::Default);
    EXPECT_EQ(lang.Lang("!#2050"), "Kopiert");
}

// Missing, unreadable and special files leave the table empty without blocking.
TEST_F(LanguageManagerTest, ReadListOfMissingOrUnreadableFiles) {
    lang.SetList({"!#2045=old"}, LangTable::Active);
    EXPECT_FALSE(lang.ReadList(dir.file("missing.txt"), LangTable::Active));
    EXPECT_EQ(lang.Lang("!#2045"), "");

    std::filesystem::create_directory(dir.file("folder.txt"));
    lang.SetList({"!#2045=old"}, LangTable::Active);
    EXPECT_FALSE(lang.ReadList(dir.file("folder.txt"), LangTable::Active));
    EXPECT_EQ(lang.Lang("!#2045"), "");

    ASSERT_EQ(::mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    EXPECT_FALSE(lang.ReadList(dir.file("pipe.txt"), LangTable::Active));
}

// LF and CR LF files read alike, a last line without an end counts, a UTF-8
// mark does not hide the first row, and odd bytes come through as they are.
TEST_F(LanguageManagerTest, ReadListLineForms) {
    const std::string odd = std::string("caf\xE9 \0 x", 8);
    ASSERT_TRUE(lang.ReadList(languageFile("x", "\xEF\xBB\xBF!#1000=a\n!#1001=b\r\n!#1002=" + odd), LangTable::Active));
    EXPECT_EQ(lang.Lang("!#1000"), "a");
    EXPECT_EQ(lang.Lang("!#1001"), "b");
    EXPECT_EQ(lang.Lang("!#1002"), odd);

    ASSERT_TRUE(lang.ReadList(languageFile("long", "!#1000=" + std::string(200000, 'x')), LangTable::Active));
    EXPECT_EQ(lang.Lang("!#1000").size(), 200000u);
}

TEST_F(LanguageManagerTest, SaveListWritesCrLfRowsAndReadsBack) {
    const Rows rows{"!#1000=a=b", "junk line", "!#1001=\xE4"};
    lang.SetList(rows, LangTable::Default);
    const std::string file = dir.file("out.txt");
    ASSERT_TRUE(lang.SaveList(file, LangTable::Default));
    EXPECT_EQ(readFile(file), "!#1000=a=b\r\njunk line\r\n!#1001=\xE4\r\n");

    TLangMan other(options);
    ASSERT_TRUE(other.ReadList(file, LangTable::Active));
    Rows back;
    other.GetList(back, LangTable::Active);
    EXPECT_EQ(back, rows);

    EXPECT_FALSE(lang.SaveList(dir.file("no/such/folder/out.txt"), LangTable::Default));
}

TEST_F(LanguageManagerTest, DefaultLanguageIntoAListAndExported) {
    Rows rows{"left over"};
    TLangMan::LoadDefaultLanguage(rows);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().substr(0, 7), "!#1000=");
    EXPECT_EQ(lang.Lang("!#2050"), "");  // the list form leaves the tables alone

    // A hand-edited _default.txt is replaced by the program's own copy.
    const std::string file = languageFile("_default", "!#2050=edited by hand\r\n");
    ASSERT_TRUE(TLangMan::ExportDefaultLanguage(file));
    EXPECT_EQ(readFile(file), std::string(BuiltinLanguageBytes()));
    EXPECT_FALSE(TLangMan::ExportDefaultLanguage(dir.file("no/such/folder/_default.txt")));
}

// Start-up reads [Main] Language and loads the English and the chosen tables.
TEST_F(LanguageManagerTest, InitialLanguage) {
    languageFile("_default", "!#2045=English from file\r\n");
    languageFile("German", kGerman);

    EXPECT_EQ(lang.Initial_Language(base(), settings("[Main]\r\nLanguage=German\r\n")), "German");
    EXPECT_EQ(lang.LangLog("!#2045"), "English from file");
    EXPECT_EQ(lang.Lang("!#2045"), "Keine passende Datei gefunden");

    EXPECT_EQ(lang.Initial_Language(base(), settings("[Main]\r\nOther=1\r\n")), "_default");
    EXPECT_EQ(lang.Lang("!#2045"), "English from file");
    EXPECT_EQ(lang.Initial_Language(base(), settings("[Main]\r\nLanguage=\r\n")), "_default");
    EXPECT_EQ(lang.Initial_Language(base(), dir.file("missing.ini")), "_default");

    // Both tables are completed from the built-in copy: a number the files
    // lack still has its text, and a chosen language without a file shows
    // the English texts rather than empty ones.
    EXPECT_EQ(lang.LangLog("!#2026"), builtinText("!#2026"));
    EXPECT_EQ(lang.Lang("!#2026"), builtinText("!#2026"));
    EXPECT_EQ(lang.Initial_Language(base(), settings("[Main]\r\nLanguage=Klingon\r\n")), "Klingon");
    EXPECT_EQ(lang.Lang("!#2045"), builtinText("!#2045"));
    EXPECT_EQ(lang.LangLog("!#2045"), "English from file");
    EXPECT_EQ(lang.Lang("!#2049"), builtinText("!#2049"));
}

// A fresh program folder has no _default.txt yet: the built-in copy stands in,
// so neither the windows nor the log show empty texts.
TEST_F(LanguageManagerTest, InitialLanguageWithoutDefaultFileUsesTheBuiltInCopy) {
    EXPECT_EQ(lang.Initial_Language(base(), settings("")), "_default");
    EXPECT_EQ(lang.Lang("!#2045"), "No matching file found");
    EXPECT_EQ(lang.LangLog("!#2045"), "No matching file found");

    languageFile("German", kGerman);
    EXPECT_EQ(lang.Initial_Language(base(), settings("[Main]\r\nLanguage=german\r\n")), "german");
    EXPECT_EQ(lang.Lang("!#2045"), "Keine passende Datei gefunden");
    EXPECT_EQ(lang.LangLog("!#2045"), "No matching file found");
}

TEST_F(LanguageManagerTest, CompletionFillsUntranslatedNumbers) {
    const std::string file = languageFile("German", std::string(kGerman) + "!#2050=\r\n\r\n!#2045=Andere Zeile\r\n");
    ASSERT_TRUE(lang.LoadCompletedLanguage(file));
    EXPECT_EQ(lang.Lang("!#2045"), "Keine passende Datei gefunden");  // the file's first row still wins
    EXPECT_EQ(lang.Lang("!#2051"), "nach:");
    EXPECT_EQ(lang.Lang("!#2049"), builtinText("!#2049"));  // missing in the file
    EXPECT_EQ(lang.Lang("!#2050"), builtinText("!#2050"));  // empty in the file
    EXPECT_EQ(lang.Lang("!#2168"), "Sucessfuly changed the value of");

    Rows rows;
    lang.GetList(rows, LangTable::Active);
    Rows builtin;
    TLangMan::LoadDefaultLanguage(builtin);
    std::erase_if(builtin, [](const std::string& row) { return row.back() == '='; });
    EXPECT_EQ(rows.size(), builtin.size() + 1);  // the second !#2045 row stays, behind the first
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const std::string& a, const std::string& b) { return a.substr(0, 6) < b.substr(0, 6); }));
    for (const std::string& row : rows) EXPECT_NE(row.back(), '=') << row;
}

TEST_F(LanguageManagerTest, CompletionWithLanguageDebugShowsBareNumbers) {
    options.LanguageDebug = true;
    ASSERT_TRUE(lang.LoadCompletedLanguage(languageFile("German", kGerman)));
    EXPECT_EQ(lang.Lang("!#2045"), "Keine passende Datei gefunden");
    EXPECT_EQ(lang.Lang("!#2049"), "!#2049");

    Rows rows;
    lang.GetList(rows, LangTable::Active);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "!#2049=!#2049 " + builtinText("!#2049")), rows.end());
    // A number without a built-in text still gets its debug row.
    EXPECT_EQ(lang.Lang("!#2156"), "!#2156");
}

TEST_F(LanguageManagerTest, CompletionOfAMissingFileIsTheBuiltInTable) {
    EXPECT_FALSE(lang.LoadCompletedLanguage(dir.file("missing.txt")));
    Rows rows, builtin;
    lang.GetList(rows, LangTable::Active);
    TLangMan::LoadDefaultLanguage(builtin);
    std::erase_if(builtin, [](const std::string& row) { return row.back() == '='; });
    EXPECT_EQ(rows, builtin);
}

TEST_F(LanguageManagerTest, ListingLanguageFiles) {
    const std::string folder = LanguageFolder(base());
    EXPECT_EQ(ListLanguageFiles(folder), (Rows{"_default"}));

    writeFile(folder + "German.txt", "");
    writeFile(folder + "french.TXT", "");
    writeFile(folder + "notes.doc", "");
    std::filesystem::create_directories(folder + "dir.txt");
    EXPECT_EQ(ListLanguageFiles(folder), (Rows{"french", "German", "_default"}));

    writeFile(folder + "_Default.txt", "");
    EXPECT_EQ(ListLanguageFiles(folder), (Rows{"french", "German", "_Default"}));
}

}  // namespace
}  // namespace qs
