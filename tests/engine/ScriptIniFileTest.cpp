#include "services/ScriptIniFile.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/QSException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

class ScriptIniFileTest : public ::testing::Test {
protected:
    std::string make(const std::string& bytes, const std::string& name = "a.script") {
        std::string path = dir.file(name);
        writeFile(path, bytes);
        return path;
    }
    Lines section(const std::string& file, const std::string& name, bool raw) {
        Lines list{"left over"};
        ReadSection(file, name, list, raw);
        return list;
    }
    ScopedTempDir dir;
};

// Keys must start the line and touch "=", the value is taken as it stands, an
// empty value gives the default, and a second [Main] is not consulted.
TEST_F(ScriptIniFileTest, KeyLinesAndValues) {
    auto f = make("[main]\r\nKey=  a b  \r\n Key2=x\r\nKey3 =y\r\nkey4=\r\n[Main]\r\nKey=late\r\n");
    EXPECT_EQ(IniRead(f, "Main", "key", "d"), "  a b  ");
    EXPECT_EQ(IniRead(f, "Main", "Key2", "d"), "d");
    EXPECT_EQ(IniRead(f, "Main", "Key3", "d"), "d");
    EXPECT_EQ(IniRead(f, "Main", "key4", "d"), "d");
    EXPECT_TRUE(KeyExists(f, "Main", "key4"));
    EXPECT_FALSE(KeyExists(f, "Main", "Key2"));
    EXPECT_EQ(IniReadLast(f, "Main", "Key"), "  a b  ");

    EXPECT_EQ(section(f, "Main", true), (Lines{"Key=  a b  ", " Key2=x", "Key3 =y", "key4="}));
    EXPECT_EQ(section(f, "Main", false), (Lines{"Key=  a b  ", " Key2=x", "Key3 =y", "key4=", "Key=late"}));
}

TEST_F(ScriptIniFileTest, IniReadLastTakesTheLastLineEvenWhenEmpty) {
    auto f = make("[S]\nk=1\nK=2\nk=\n[T]\nk=3\n");
    EXPECT_EQ(IniReadLast(f, "s", "k"), "");
    EXPECT_EQ(IniRead(f, "s", "k"), "1");
    auto g = make("[S]\nk=1\nk=2\n", "b.script");
    EXPECT_EQ(IniReadLast(g, "S", "K"), "2");
    EXPECT_EQ(IniReadLast(g, "S", "missing"), "");
}

// Headers are read as the profile functions read them: a line that begins
// with "[" after trimming is a header and ends the section before it; it names
// the trimmed text up to its first "]" (case folded beyond ASCII); one without
// "]" names no section.
TEST_F(ScriptIniFileTest, HeaderRules) {
    auto f = make("[A]\r\nk=1\r\n[B] ;c\r\nk=2\r\n [C]\t\r\nk=3\r\n[Process]x\r\nEcho,1\r\n[\xC9t\xE9]\r\nk=4\r\n"
                  "  [D\r\nk=5\r\n[ E ]\r\nk=6\r\n");
    struct Case {
        const char* section;
        bool exists;           // SectionExists
        const char* read;      // IniRead of "k"
        const char* readLast;  // IniReadLast of "k"
    };
    const Case cases[] = {
        {"A", true, "1", "1"},
        {"a", true, "1", "1"},
        {"B", true, "2", "2"},  // a comment after the bracket
        {"C", true, "3", "3"},  // blanks around the header
        {"process", true, "", ""},
        {"\xC9T\xC9", true, "4", "4"},  // Windows-1252 case folding; "[D" ends the section
        {"\xC9t\xE9", true, "4", "4"},
        {"D", false, "", ""},
        {"E", true, "6", "6"},
        {"Missing", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(SectionExists(f, c.section), c.exists);
        EXPECT_EQ(IniRead(f, c.section, "k"), c.read);
        EXPECT_EQ(IniReadLast(f, c.section, "k"), c.readLast);
    }
    EXPECT_EQ(section(f, "Process", true), (Lines{"Echo,1"}));
    EXPECT_EQ(UnreadableHeaders(f), (Lines{"[D"}));
}

TEST_F(ScriptIniFileTest, ReadSectionRawAndJoined) {
    auto f = make("[Process]\r\n; note\r\n\r\n  Echo,a  \r\n[Empty]\r\n[Other]\r\nx\r\n"
                  "[process]\r\n   \r\nEcho,b\r\n\t;c\r\n");
    EXPECT_EQ(section(f, "Process", true), (Lines{"; note", "", "  Echo,a  "}));
    EXPECT_EQ(section(f, "Process", false), (Lines{"  Echo,a  ", "Echo,b"}));
    EXPECT_TRUE(section(f, "Empty", true).empty());
    EXPECT_TRUE(section(f, "Empty", false).empty());
    EXPECT_TRUE(section(f, "Nowhere", false).empty());
}

TEST_F(ScriptIniFileTest, MissingFileReadsAsEmptyButReadSectionRaises) {
    std::string f = dir.file("missing.script");
    EXPECT_EQ(IniRead(f, "Main", "k", "d"), "d");
    EXPECT_EQ(IniReadLast(f, "Main", "k"), "");
    EXPECT_FALSE(KeyExists(f, "Main", "k"));
    EXPECT_FALSE(KeyExists("", "Main", "k"));
    EXPECT_FALSE(SectionExists(f, "Main"));
    EXPECT_EQ(ReadDescription(f), "");
    Lines list{"stale"};
    try {
        ReadSection(f, "Main", list, true);
        FAIL() << "no exception";
    } catch (const EFileNotFound& e) {
        EXPECT_EQ(e.code(), ERROR_FILE_NOT_FOUND);
        EXPECT_NE(std::string(e.what()).find("missing.script"), std::string::npos);
    }
    EXPECT_TRUE(list.empty());
    EXPECT_THROW(ReadSection(dir.path().string(), "Main", list, true), EInOutError);  // a folder
}

// Lines are bytes: NUL and high bytes survive, a last line needs no line end,
// LF-only files read like CR LF files, and very long lines are whole.
TEST_F(ScriptIniFileTest, BytesAndLineShapes) {
    std::string longValue(300000, 'v');
    auto f = make("[Main]\nnul=a\0b\nhigh=\xE4\xFF\r\nlong="s + longValue + "\n[Tail]\nlast=end");
    EXPECT_EQ(IniRead(f, "Main", "nul"), "a\0b"s);
    EXPECT_EQ(IniRead(f, "Main", "high"), "\xE4\xFF");
    EXPECT_TRUE(IniRead(f, "Main", "long") == longValue);
    EXPECT_EQ(IniRead(f, "Tail", "last"), "end");
    EXPECT_EQ(section(f, "Tail", true), (Lines{"last=end"}));
}

TEST_F(ScriptIniFileTest, LeadingUtf8ByteOrderMarkIsSkipped) {
    auto f = make("\xEF\xBB\xBF[Main]\r\nTitle=x\r\n");
    EXPECT_EQ(IniRead(f, "Main", "Title"), "x");
    ASSERT_TRUE(IniWriteString(f, "Main", "Version", "2"));
    EXPECT_EQ(readFile(f), "[Main]\r\nTitle=x\r\nVersion=2\r\n\r\n");
}

TEST_F(ScriptIniFileTest, WriteNormalisesTheWholeFile) {
    auto f = make("; top\r\n[ Main ]\r\n  Title = A \r\n\r\n;c\r\n[process]\r\n  Echo,a = b\r\nEcho,x\r\n");
    ASSERT_TRUE(IniWriteString(f, "main", "Version", "2"));
    EXPECT_EQ(readFile(f), "[Main]\r\nTitle=A\r\nVersion=2\r\n\r\n[process]\r\nEcho,a=b\r\nEcho,x\r\n\r\n");
}

// The first matching section and key line change, in the caller's spelling;
// repeated sections stay apart; a missing section goes to the end.
TEST_F(ScriptIniFileTest, WriteReplacesFirstMatchAndKeepsRepeatedSections) {
    auto f = make("[Main]\nA=1\na=2\n[Other]\nx\n[MAIN]\nA=3\n");
    ASSERT_TRUE(IniWriteString(f, "Main", "a", "new"));
    ASSERT_TRUE(IniWriteString(f, "Added", "k", "v"));
    EXPECT_EQ(readFile(f), "[Main]\r\na=new\r\na=2\r\n\r\n[Other]\r\nx\r\n\r\n[MAIN]\r\nA=3\r\n\r\n"
                           "[Added]\r\nk=v\r\n\r\n");
    EXPECT_EQ(IniRead(f, "Main", "A"), "new");
}

// A header without "]" ends the section for the reader; the writer keeps it and
// the lines after it, and puts a new key before it, where the reader finds it.
// A key that stands only after it is not one of the section's keys.
TEST_F(ScriptIniFileTest, WriteKeepsAHeaderWithoutBracketAndWritesBeforeIt) {
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"a new key", "[Main]\r\nTitle=T\r\n[Notes\r\nold=1\r\n[Other]\r\nx=1\r\n",
         "[Main]\r\nTitle=T\r\nKey=v\r\n[Notes\r\nold=1\r\n\r\n[Other]\r\nx=1\r\n\r\n"},
        {"a key that stands only after the header", "[Main]\r\n[Main\0 x=1\r\nKey=hidden\r\n"s,
         "[Main]\r\nKey=v\r\n[Main\0 x=1\r\nKey=hidden\r\n\r\n"s},
        {"a key before the header", "[Main]\r\nKey=old\r\n  [Notes = a\r\nKey=hidden\r\n",
         "[Main]\r\nKey=v\r\n[Notes=a\r\nKey=hidden\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = make(c.before);
        ASSERT_TRUE(IniWriteString(f, "Main", "Key", "v"));
        EXPECT_EQ(readFile(f), c.after);
        EXPECT_EQ(IniRead(f, "Main", "Key"), "v");
        ASSERT_TRUE(IniWriteString(f, "Main", "Key", "v"));
        EXPECT_EQ(readFile(f), c.after) << "a second identical write changes nothing";
    }

    // The in-memory ini's own lookups see the section as the reader does.
    MemIni ini;
    for (const char* line : {"[S]", "a=1", "[T", "a=2", "b=3"}) ini.addLine(line);
    EXPECT_EQ(ini.readValue("S", "b", "none"), "none");
    EXPECT_FALSE(ini.deleteKey("S", "b"));
    EXPECT_TRUE(ini.deleteKey("S", "a"));
    EXPECT_EQ(ini.readValue("S", "a", "none"), "none");
    EXPECT_EQ(ini.text(), "[S]\r\n[T\r\na=2\r\nb=3\r\n\r\n");
}

TEST_F(ScriptIniFileTest, WriteCreatesNewFileButNotMissingFolder) {
    std::string f = dir.file("new.script");
    ASSERT_TRUE(IniWriteString(f, "S", "k", "v"));
    EXPECT_EQ(readFile(f), "[S]\r\nk=v\r\n\r\n");

    std::string lost = dir.file("no/such/folder/x.script");
    EXPECT_FALSE(IniWriteString(lost, "S", "k", "v"));
    EXPECT_FALSE(FileExists(lost));
}

TEST_F(ScriptIniFileTest, WriteToReadOnlyFileRaisesAndKeepsTheFile) {
    const std::string original = "; keep me\r\n[Main]\r\n Title = A \r\n";
    auto f = make(original);
    ASSERT_TRUE(SetFileAttributes(f, FILE_ATTRIBUTE_READONLY));
    try {
        IniWriteString(f, "Main", "Title", "B");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), ERROR_ACCESS_DENIED);
        std::string message = e.what();
        EXPECT_NE(message.find("a.script"), std::string::npos);
        EXPECT_NE(message.find(SysErrorMessage(ERROR_ACCESS_DENIED)), std::string::npos);
    }
    EXPECT_EQ(readFile(f), original);
}

// Every kind of line break is stored as "#$X" on one line and read back as CR
// LF; the reader also takes a hand-written lower-case escape.
TEST_F(ScriptIniFileTest, DescriptionRoundTrip) {
    const std::tuple<std::string, std::string> cases[] = {
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb\n\nc", "a\r\nb\r\n\r\nc"},
        {"one line", "one line"},
    };
    std::string f = dir.file("d.script");
    for (const auto& [text, readBack] : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(WriteDescription(f, text));
        EXPECT_EQ(ReadDescription(f), readBack);
        EXPECT_EQ(section(f, "Main", false).size(), 1u);
    }
    ASSERT_TRUE(WriteDescription(f, "a\r\nb"));
    EXPECT_EQ(readFile(f), "[Main]\r\nDescription=a#$Xb\r\n\r\n");

    auto g = make("[Main]\r\nDescription=x#$xy\r\n", "hand.script");
    EXPECT_EQ(ReadDescription(g), "x\r\ny");
}

TEST_F(ScriptIniFileTest, LineBreaksInAnyValueStayOnTheKeyLine) {
    std::string f = dir.file("v.script");
    ASSERT_TRUE(IniWriteString(f, "S", "k", "a\nStray=1"));
    EXPECT_EQ(IniRead(f, "S", "k"), "a#$XStray=1");
    EXPECT_FALSE(KeyExists(f, "S", "Stray"));
}

TEST_F(ScriptIniFileTest, EnsureSettingsFileCreatesAnEmptyPrivateFileOnce) {
    std::string f = dir.file("quillstack.ini");
    ASSERT_TRUE(EnsureSettingsFile(f));
    EXPECT_EQ(readFile(f), "");
    auto perms = std::filesystem::status(f).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    writeFile(f, "[Main]\r\nx=1\r\n");
    ASSERT_TRUE(EnsureSettingsFile(f));
    EXPECT_EQ(readFile(f), "[Main]\r\nx=1\r\n");
    EXPECT_FALSE(EnsureSettingsFile(dir.file("gone/quillstack.ini")));
}

// Section names come through the profile rules (trimmed) and are added once,
// whatever their case.
TEST_F(ScriptIniFileTest, AddIniSectionNamesAddsNewNamesOnly) {
    std::string f = make("[Main]\r\n[ process ]\r\nEcho,x\r\n[MAIN]\r\n[Extra]\r\n");
    Lines list{"Process"};
    AddIniSectionNames(f, list);
    EXPECT_EQ(list, (Lines{"Process", "Main", "Extra"}));
    AddIniSectionNames(dir.file("missing.script"), list);
    EXPECT_EQ(list.size(), 3u);
}

TEST(ReplaceAllTextTest, Cases) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"aXa", "x", "xx", "axxa"},  // a replacement is not searched again
        {"abc", "", "z", "abc"},
        {"", "a", "b", ""},
        {"Stra\xDF" "e \xC4PFEL \xE4pfel", "\xE4pfel", "Obst", "Stra\xDF" "e Obst Obst"},
        {"aaaa", "aa", "b", "bb"},
    };
    for (const auto& [text, pattern, replacement, expected] : cases)
        EXPECT_EQ(ReplaceAllText(text, pattern, replacement), expected) << text << " / " << pattern;
}

}  // namespace
}  // namespace qs
