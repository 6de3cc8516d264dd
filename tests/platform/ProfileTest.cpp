/*
 * Tests the settings-file functions, which read and write sections and keys in the manner of the
 * Windows profile calls. Reads trim section and key names and match them without regard to case.
 * They use the first matching section and the first matching key line in it, and strip one
 * enclosing pair of quotes from the value. Writes rewrite the file and keep every line they do not
 * touch, with its line end and its encoding, single-byte or UTF-16LE with a mark. Text that would
 * not read back the same is refused with ERROR_INVALID_PARAMETER. Each test writes a fixture to a
 * temporary folder and compares the bytes after each call.
 */
#include "platform/Profile.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;
using namespace std::string_literals;
using test::Utf16File;

// One file that holds most of the traps of real settings files: keys before
// the first section, comments, a header with blanks and trailing text, quoted
// and half-quoted values, a repeated section, Windows-1252 letters and a last
// line without a line end.
const std::string kReadFixture =
    "orphan=1\r\n"
    "; comment\r\n"
    "  [ Main ] trailing text\r\n"
    "  Title  =  \"Quoted value\"  \r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "mixed=\"a'\r\n"
    "blanks=  a  b  \r\n"
    "empty=\r\n"
    "quotesOnly=\"\"\r\n"
    ";hidden=1\r\n"
    "Echo,no key here\r\n"
    "Title=second\r\n"
    "\r\n"
    "[main]\r\n"
    "late=1\r\n"
    "[\xC4pfel]\r\n"
    "Sorte=Boskop";

// The header '  [ Main ] trailing text' still names 'Main': blanks inside the brackets are trimmed
// and the text after ']' is ignored. Single quotes around 'x' go like double quotes. 'Echo,no key
// here' has no '=', so it holds no key.
TEST(ProfileRead, ValuesFollowTheProfileRules) {
    ScopedTempDir dir;
    const std::string f = dir.file("a.ini");
    writeFile(f, kReadFixture);
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"Main", "Title", "Quoted value"},       // trimmed, quotes stripped, first of two lines
        {"  MAIN ", " tITLE  ", "Quoted value"},  // names trimmed and folded
        {"Main", "single", "x"},
        {"Main", "half", "\"open"},              // only an enclosing pair goes
        {"Main", "mixed", "\"a'"},
        {"Main", "blanks", "a  b"},
        {"Main", "empty", ""},                   // present but empty: not the default
        {"Main", "quotesOnly", ""},
        {"Main", ";hidden", "dflt"},             // comment lines hold no keys
        {"Main", "Echo,no key here", "dflt"},
        {"Main", "orphan", "dflt"},              // lines before the first section
        {"Main", "late", "dflt"},                // only the first occurrence counts
        {"\xE4PFEL", "sorte", "Boskop"},         // Windows-1252 fold, no final line end
        {"Missing", "Title", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileString(f, c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
}

// A missing file, a folder in the file's place and an empty name all give the default for single
// values and empty lists for the enumerations.
TEST(ProfileRead, MissingOrUnreadableFileGivesDefaultsAndNothingElse) {
    ScopedTempDir dir;
    for (const std::string& f : {dir.file("none.ini"), dir.path().string(), std::string()}) {
        EXPECT_EQ(GetPrivateProfileString(f, "S", "k", "d"), "d");
        EXPECT_EQ(GetPrivateProfileInt(f, "S", "k", 7), 7);
        EXPECT_TRUE(GetPrivateProfileSectionNames(f).empty());
        EXPECT_TRUE(GetPrivateProfileSection(f, "S").empty());
        EXPECT_TRUE(GetPrivateProfileKeys(f, "S").empty());
    }
}

// Values are trimmed and unquoted before parsing, so ' -3 ' gives -3 and '$1F' reads as hex: 0x1F
// = 31. Trailing text, an empty value and 99999999999, which is beyond int range, all give the
// default rather than a partial or wrapped number.
TEST(ProfileRead, IntegersFallBackToTheDefault) {
    ScopedTempDir dir;
    const std::string f = dir.file("n.ini");
    writeFile(f, "[N]\nplain=42\nhex=\"$1F\"\nneg= -3 \ntext=12abc\nempty=\nhuge=99999999999\n");
    EXPECT_EQ(GetPrivateProfileInt(f, "n", "plain", -1), 42);
    EXPECT_EQ(GetPrivateProfileInt(f, "n", "hex", -1), 31);
    EXPECT_EQ(GetPrivateProfileInt(f, "n", "neg", -1), -3);
    EXPECT_EQ(GetPrivateProfileInt(f, "n", "text", -1), -1);
    EXPECT_EQ(GetPrivateProfileInt(f, "n", "empty", -1), -1);
    EXPECT_EQ(GetPrivateProfileInt(f, "n", "huge", -1), -1);
    EXPECT_EQ(GetPrivateProfileInt(f, "n", "absent", -1), -1);
}

// Section names come in file order, one per name, so the later [main] adds nothing. The key list
// holds every key line of the first Main section, 'Title' twice. The section lines are those same
// eight key lines, outer blanks trimmed, with the comment and the line without '=' left out.
TEST(ProfileRead, SectionNamesKeysAndLinesInFileOrder) {
    ScopedTempDir dir;
    const std::string f = dir.file("a.ini");
    writeFile(f, kReadFixture);
    EXPECT_EQ(GetPrivateProfileSectionNames(f), (std::vector<std::string>{"Main", "\xC4pfel"}));
    EXPECT_EQ(GetPrivateProfileKeys(f, "main"),
              (std::vector<std::string>{"Title", "single", "half", "mixed", "blanks", "empty", "quotesOnly", "Title"}));
    const auto lines = GetPrivateProfileSection(f, "MAIN");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Title  =  \"Quoted value\"");
    EXPECT_EQ(lines[7], "Title=second");

    writeFile(f, "[b]\n[ a ]\n[B]\n[]\n[c\n");  // "[c" lacks its bracket: no section
    // '[ a ]' gives 'a'. '[B]' repeats 'b' without regard to case, so it is not listed again, and
    // '[]' is a section with an empty name.
    EXPECT_EQ(GetPrivateProfileSectionNames(f), (std::vector<std::string>{"b", "a", ""}));
}

// The UTF-8 byte order mark before the first header is skipped on reading and kept as it was when
// the file is rewritten.
TEST(ProfileRead, ByteOrderMarkDoesNotHideTheFirstSection) {
    ScopedTempDir dir;
    const std::string f = dir.file("bom.ini");
    writeFile(f, "\xEF\xBB\xBF[Main]\r\nk=v\r\n");
    EXPECT_EQ(GetPrivateProfileString(f, "Main", "k", ""), "v");
    ASSERT_TRUE(WritePrivateProfileString(f, "Main", "k2", "w"));
    EXPECT_EQ(readFile(f), "\xEF\xBB\xBF[Main]\r\nk=v\r\nk2=w\r\n");
}

// A settings file edited by hand: comments, blank lines, indentation and the
// odd layout must all survive every kind of write.
const std::string kWriteFixture =
    "; settings\r\n"
    "[Main]\r\n"
    "  X = 10 ; keep\r\n"
    "Echo,free line\r\n"
    "Y=20\r\n"
    "\r\n"
    "; about Proxy\r\n"
    "[Proxy]\r\n"
    "Host=h\r\n"
    "Host=duplicate\r\n"
    "[main]\r\n"
    "X=shadowed\r\n";

// Everything after '=' is replaced, the blank and ' ; keep' included, because an inline ';'
// belongs to the value. The key keeps its spelling and indentation, and the shadowed X in [main]
// stays.
TEST(ProfileWrite, ReplacingAValueChangesOnlyThatValue) {
    ScopedTempDir dir;
    const std::string f = dir.file("s.ini");
    writeFile(f, kWriteFixture);
    ASSERT_TRUE(WritePrivateProfileString(f, " MAIN ", "x", "11"));
    std::string expected = kWriteFixture;
    expected.replace(expected.find(" 10 ; keep"), 10, "11");
    EXPECT_EQ(readFile(f), expected);
    EXPECT_EQ(GetPrivateProfileString(f, "Main", "X", ""), "11");
}

// Z is trimmed and goes right after Y=20, ahead of the blank line and the comment that lead into
// [Proxy]. In a section with no keys, the new key goes directly under its header.
TEST(ProfileWrite, NewKeyGoesAfterTheLastKeyOfItsSection) {
    ScopedTempDir dir;
    const std::string f = dir.file("s.ini");
    writeFile(f, kWriteFixture);
    ASSERT_TRUE(WritePrivateProfileString(f, "main", " Z ", "30"));
    std::string expected = kWriteFixture;
    expected.insert(expected.find("Y=20\r\n") + 6, "Z=30\r\n");
    EXPECT_EQ(readFile(f), expected);

    writeFile(f, "[Empty]\r\n\r\n[Next]\r\n");
    ASSERT_TRUE(WritePrivateProfileString(f, "empty", "k", "v"));
    EXPECT_EQ(readFile(f), "[Empty]\r\nk=v\r\n\r\n[Next]\r\n");
}

// A new section comes after one empty line at the end of the file, under the trimmed name
// 'Custom'. A missing final line end is added first, so 'k=1' is not joined to the new text.
TEST(ProfileWrite, NewSectionIsAppendedAfterAnEmptyLine) {
    ScopedTempDir dir;
    const std::string f = dir.file("s.ini");
    writeFile(f, kWriteFixture);
    ASSERT_TRUE(WritePrivateProfileString(f, " Custom ", "Title", "T"));
    EXPECT_EQ(readFile(f), kWriteFixture + "\r\n[Custom]\r\nTitle=T\r\n");

    writeFile(f, "[A]\r\nk=1");  // no final line end
    ASSERT_TRUE(WritePrivateProfileString(f, "B", "k", "2"));
    EXPECT_EQ(readFile(f), "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");

    writeFile(f, "[A]\r\nk=1");
    ASSERT_TRUE(WritePrivateProfileString(f, "A", "j", "2"));
    EXPECT_EQ(readFile(f), "[A]\r\nk=1\r\nj=2\r\n");
}

// Inserted lines, and the empty line before a new section, use the file's own '\n' ends.
TEST(ProfileWrite, LineFeedFilesStayLineFeedOnly) {
    ScopedTempDir dir;
    const std::string f = dir.file("lf.ini");
    writeFile(f, "[A]\nk=1\n");
    ASSERT_TRUE(WritePrivateProfileString(f, "A", "j", "2"));
    ASSERT_TRUE(WritePrivateProfileString(f, "B", "m", "3"));
    EXPECT_EQ(readFile(f), "[A]\nk=1\nj=2\n\n[B]\nm=3\n");
}

// A new file gets CRLF line ends. When a folder in the path is missing, the write fails with some
// error set and no folder is made.
TEST(ProfileWrite, MissingFileIsCreatedButNotItsFolder) {
    ScopedTempDir dir;
    const std::string f = dir.file("new.ini");
    ASSERT_TRUE(WritePrivateProfileString(f, "S", "k", "v"));
    EXPECT_EQ(readFile(f), "[S]\r\nk=v\r\n");

    const std::string deep = dir.file("no/such/folder/x.ini");
    EXPECT_FALSE(WritePrivateProfileString(deep, "S", "k", "v"));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// Both Host lines in the first [Proxy] go, and nothing else changes.
TEST(ProfileWrite, DeletingAKeyRemovesAllItsLinesInTheFirstSection) {
    ScopedTempDir dir;
    const std::string f = dir.file("s.ini");
    writeFile(f, kWriteFixture);
    ASSERT_TRUE(DeletePrivateProfileKey(f, "proxy", "HOST"));
    std::string expected = kWriteFixture;
    expected.erase(expected.find("Host=h\r\n"), std::string("Host=h\r\nHost=duplicate\r\n").size());
    EXPECT_EQ(readFile(f), expected);
    EXPECT_EQ(GetPrivateProfileString(f, "Proxy", "Host", "gone"), "gone");

    // The shadowed line of the repeated section is not the key that was read.
    ASSERT_TRUE(WritePrivateProfileString(f, "Main", "X", std::nullopt));
    // A null value deletes the key from the first [Main] only: '  X = 10 ; keep' goes and
    // 'X=shadowed' in the later [main] stays.
    EXPECT_NE(readFile(f).find("X=shadowed\r\n"), std::string::npos);
    EXPECT_EQ(readFile(f).find("= 10"), std::string::npos);
}

TEST(ProfileWrite, DeletingASectionRemovesEveryOccurrenceAndNothingElse) {
    ScopedTempDir dir;
    const std::string f = dir.file("s.ini");
    writeFile(f, kWriteFixture);
    // A section runs to the next header, so the comment above [Proxy] goes too.
    ASSERT_TRUE(DeletePrivateProfileSection(f, " MAIN "));
    // Both [Main] and [main] go with all their lines, the blank line and '; about Proxy' among
    // them, while the comment before the first header stays.
    EXPECT_EQ(readFile(f),
              "; settings\r\n"
              "[Proxy]\r\n"
              "Host=h\r\n"
              "Host=duplicate\r\n");
    // The section form of the write call does the same, whatever the value.
    ASSERT_TRUE(WritePrivateProfileString(f, "proxy", std::nullopt, "ignored"));
    EXPECT_EQ(readFile(f), "; settings\r\n");
}

// Deleting from a missing file succeeds without creating it. Deleting a missing key or section
// succeeds and leaves the file unchanged byte for byte.
TEST(ProfileWrite, DeletionsOfWhatIsNotThereChangeNothing) {
    ScopedTempDir dir;
    const std::string missing = dir.file("missing.ini");
    EXPECT_TRUE(DeletePrivateProfileKey(missing, "S", "k"));
    EXPECT_TRUE(DeletePrivateProfileSection(missing, "S"));
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string f = dir.file("s.ini");
    writeFile(f, kWriteFixture);
    EXPECT_TRUE(DeletePrivateProfileKey(f, "Main", "nokey"));
    EXPECT_TRUE(DeletePrivateProfileKey(f, "NoSection", "X"));
    EXPECT_TRUE(DeletePrivateProfileSection(f, "NoSection"));
    EXPECT_EQ(readFile(f), kWriteFixture);
}

// Each case would read back differently. A CR or LF anywhere splits the line, ']' in a section
// name ends the header early, and '=' in a key moves the split between key and value. A key that
// starts with '[' or ';' after trimming reads as a header or a comment. Section deletion checks
// the name too.
TEST(ProfileWrite, TextThatWouldNotReadBackIsRefused) {
    ScopedTempDir dir;
    const std::string f = dir.file("s.ini");
    writeFile(f, kWriteFixture);
    struct Case {
        const char* section;
        std::optional<std::string_view> key;
        std::optional<std::string_view> value;
    };
    const Case cases[] = {
        {"Main", "k", "a\r\nb"}, {"Main", "k", "a\nb"},   {"Main", "k", "a\rb"},
        {"Ma\nin", "k", "v"},     {"Main", "k\n", "v"},    {"A]B", "k", "v"},
        {"Main", "a=b", "v"},     {"Main", " [k", "v"},    {"Main", ";k", "v"},
        {"Main\r", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(WritePrivateProfileString(f, c.section, c.key, c.value)) << c.section;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(readFile(f), kWriteFixture);
}

// The read-only attribute makes the write fail with ERROR_ACCESS_DENIED and leaves the content as
// it was. A folder at the file's path makes the write fail, and the folder stays.
TEST(ProfileWrite, ReadOnlyAndUnreadableFilesFailWithTheLastError) {
    ScopedTempDir dir;
    const std::string f = dir.file("ro.ini");
    writeFile(f, "[S]\r\nk=1\r\n");
    ASSERT_TRUE(SetFileAttributes(f, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileString(f, "S", "k", "2"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(f), "[S]\r\nk=1\r\n");

    // A folder where the file should be is not a missing file to create.
    EXPECT_FALSE(WritePrivateProfileString(dir.path().string(), "S", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

// Only the first '=' splits a line, so a value may hold '=', blanks and backslashes. Writing the
// same key in other case replaces the value in place and keeps the first spelling, 'Path'. An
// empty value is written as 'Empty=' and reads back empty, and high bytes pass through unchanged.
TEST(ProfileWrite, ValuesRoundTripThroughWriteAndRead) {
    ScopedTempDir dir;
    const std::string f = dir.file("r.ini");
    ASSERT_TRUE(WritePrivateProfileString(f, "Main", "Path", "C:\\a b\\c=d.txt"));
    ASSERT_TRUE(WritePrivateProfileString(f, "MAIN", "path", "C:\\x"));  // same key, other spelling
    ASSERT_TRUE(WritePrivateProfileString(f, "Main", "Empty", ""));
    ASSERT_TRUE(WritePrivateProfileString(f, "Main", "High", "\xE9\x81\x9F"));
    EXPECT_EQ(readFile(f), "[Main]\r\nPath=C:\\x\r\nEmpty=\r\nHigh=\xE9\x81\x9F\r\n");
    EXPECT_EQ(GetPrivateProfileString(f, "main", "PATH", "d"), "C:\\x");
    EXPECT_EQ(GetPrivateProfileString(f, "main", "empty", "d"), "");
    EXPECT_EQ(GetPrivateProfileString(f, "main", "high", "d"), "\xE9\x81\x9F");
}

// A line that begins with "[" without any "]" opens no section: it and the
// lines after it stay in the section before, as the system's functions read
// them. The script reader ends that section there, so a write changes or
// adds a key only before it, where both readers find it.
TEST(ProfileWrite, AHeaderWithoutItsBracketStaysALineOfTheSectionBefore) {
    ScopedTempDir dir;
    const std::string f = dir.file("h.ini");
    const std::string fixture = "[A]\r\nk=1\r\n[Old notes\r\nlate=2\r\nk=3\r\n[B]\r\nb=4\r\n";
    writeFile(f, fixture);
    EXPECT_EQ(GetPrivateProfileString(f, "A", "late", "d"), "2");
    EXPECT_EQ(GetPrivateProfileString(f, "Old notes", "late", "d"), "d");
    EXPECT_EQ(GetPrivateProfileSectionNames(f), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(GetPrivateProfileKeys(f, "A"), (std::vector<std::string>{"k", "late", "k"}));

    struct Case {
        const char* key;
        const char* value;
        std::string after;
    };
    // Each write touches only the part of [A] before '[Old notes'. 'k' changes its first line
    // there. 'late' and 'new' are not found there, so they are added just before that line, and
    // 'late=2' and 'k=3' stay. A read then finds the new value first.
    const Case cases[] = {
        {"k", "5", "[A]\r\nk=5\r\n[Old notes\r\nlate=2\r\nk=3\r\n[B]\r\nb=4\r\n"},
        {"late", "6", "[A]\r\nk=1\r\nlate=6\r\n[Old notes\r\nlate=2\r\nk=3\r\n[B]\r\nb=4\r\n"},
        {"new", "7", "[A]\r\nk=1\r\nnew=7\r\n[Old notes\r\nlate=2\r\nk=3\r\n[B]\r\nb=4\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        writeFile(f, fixture);
        ASSERT_TRUE(WritePrivateProfileString(f, "A", c.key, c.value));
        EXPECT_EQ(readFile(f), c.after);
        EXPECT_EQ(GetPrivateProfileString(f, "A", c.key, "d"), c.value);
    }

    // With no key lines before the unbracketed line, the new key goes directly under the header.
    writeFile(f, "[A]\r\n[Old notes\r\n");
    ASSERT_TRUE(WritePrivateProfileString(f, "A", "k", "1"));
    EXPECT_EQ(readFile(f), "[A]\r\nk=1\r\n[Old notes\r\n");
}

// Files whose lines end with a lone CR (or a mix of line ends) are read line
// by line like any other, and a write keeps each line end as it was.
TEST(ProfileLineEnds, LoneCarriageReturnsEndLines) {
    ScopedTempDir dir;
    const std::string f = dir.file("cr.ini");
    const std::string mixed = "[A]\rk=1\r[B]\r\nx=2\n[C]\ry=3";
    writeFile(f, mixed);
    EXPECT_EQ(GetPrivateProfileSectionNames(f), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(GetPrivateProfileString(f, "A", "k", "d"), "1");
    EXPECT_EQ(GetPrivateProfileString(f, "B", "x", "d"), "2");
    EXPECT_EQ(GetPrivateProfileSection(f, "C"), (std::vector<std::string>{"y=3"}));

    struct Case {
        const char* what;
        std::string before;
        std::function<bool(const std::string&)> write;
        std::string after;
    };
    // 'cr' ends every line with a lone CR and has an empty line between the two sections.
    const std::string cr = "[A]\rk=1\r\r[B]\rx=2\r";
    // A section owns its lines up to the next header, so deleting [A] takes the empty line with it
    // and deleting [B] leaves it. A new section gets one more empty line before it, and the
    // missing last line end is added as CR.
    const Case cases[] = {
        {"delete the first section", cr, [](auto& p) { return DeletePrivateProfileSection(p, "A"); }, "[B]\rx=2\r"},
        {"delete another section", cr, [](auto& p) { return DeletePrivateProfileSection(p, "B"); }, "[A]\rk=1\r\r"},
        {"replace a value", cr, [](auto& p) { return WritePrivateProfileString(p, "B", "x", "9"); },
         "[A]\rk=1\r\r[B]\rx=9\r"},
        {"add a key", cr, [](auto& p) { return WritePrivateProfileString(p, "A", "j", "5"); },
         "[A]\rk=1\rj=5\r\r[B]\rx=2\r"},
        {"add a section", cr, [](auto& p) { return WritePrivateProfileString(p, "N", "n", "1"); },
         cr + "\r[N]\rn=1\r"},
        {"delete a key", cr, [](auto& p) { return DeletePrivateProfileKey(p, "A", "k"); }, "[A]\r\r[B]\rx=2\r"},
        // New lines end like the first line; every other line end stays.
        {"mixed line ends", mixed, [](auto& p) { return WritePrivateProfileString(p, "B", "z", "4"); },
         "[A]\rk=1\r[B]\r\nx=2\nz=4\r[C]\ry=3"},
        {"no line end after the last line", "[A]\rk=1", [](auto& p) { return WritePrivateProfileString(p, "A", "j", "2"); },
         "[A]\rk=1\rj=2\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(f, c.before);
        EXPECT_TRUE(c.write(f));
        EXPECT_EQ(readFile(f), c.after);
    }
}

// A file that starts with the UTF-16LE mark is converted to Windows-1252 for reading. A character
// with a Windows-1252 byte becomes that byte, and every other character becomes one '?'. A lone CR
// ends a line here too, and section names fold case in Windows-1252.
TEST(ProfileUtf16, FileWithTheMarkIsReadAsWindows1252Text) {
    ScopedTempDir dir;
    const std::string f = dir.file("u.ini");
    writeFile(f, Utf16File(u"[Main]\r\nName=Caf\u00E9 \u20AC\r\nWide=\u4E2D\u6587\r\n[Zw\u00F6lf]\rk=v\r\n"));
    EXPECT_EQ(GetPrivateProfileString(f, "main", "name", "d"), "Caf\xE9 \x80");
    EXPECT_EQ(GetPrivateProfileString(f, "main", "wide", "d"), "??");  // no Windows-1252 byte for these
    EXPECT_EQ(GetPrivateProfileSectionNames(f), (std::vector<std::string>{"Main", "Zw\xF6lf"}));
    EXPECT_EQ(GetPrivateProfileString(f, "ZW\xD6LF", "k", "d"), "v");
}

// Written text is converted back to UTF-16LE after the mark. Lines the write does not change keep
// characters that have no Windows-1252 byte, as 'Wide' shows in every case.
TEST(ProfileUtf16, WritesStayUtf16AndKeepEveryOtherCharacter) {
    ScopedTempDir dir;
    const std::string f = dir.file("u.ini");
    const std::u16string text = u"[Main]\r\nName=old\r\nWide=\u4E2D\u6587\r\n\r\n[Other]\r\no=1\r\n";
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> write;
        std::u16string after;
    };
    const Case cases[] = {
        {"replace a value", [](auto& p) { return WritePrivateProfileString(p, "Main", "Name", "\x80uro"); },
         u"[Main]\r\nName=\u20ACuro\r\nWide=\u4E2D\u6587\r\n\r\n[Other]\r\no=1\r\n"},
        {"add a key", [](auto& p) { return WritePrivateProfileString(p, "Other", "p", "\xE9"); },
         text + u"p=\u00E9\r\n"},
        {"add a section", [](auto& p) { return WritePrivateProfileString(p, "New", "n", "1"); },
         text + u"\r\n[New]\r\nn=1\r\n"},
        {"delete a section", [](auto& p) { return DeletePrivateProfileSection(p, "Other"); },
         u"[Main]\r\nName=old\r\nWide=\u4E2D\u6587\r\n\r\n"},
        {"delete a key", [](auto& p) { return DeletePrivateProfileKey(p, "Main", "Name"); },
         u"[Main]\r\nWide=\u4E2D\u6587\r\n\r\n[Other]\r\no=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(f, Utf16File(text));
        EXPECT_TRUE(c.write(f));
        EXPECT_EQ(readFile(f), Utf16File(c.after));
    }

    // A file of the mark alone is an empty UTF-16LE file; an odd last byte stays.
    writeFile(f, "\xFF\xFE");
    ASSERT_TRUE(WritePrivateProfileString(f, "S", "k", "v"));
    EXPECT_EQ(readFile(f), Utf16File(u"[S]\r\nk=v\r\n"));
    // The single byte after the last whole UTF-16 unit stays at the very end, after the new line.
    writeFile(f, Utf16File(u"[S]\r\n") + "\x01");
    ASSERT_TRUE(WritePrivateProfileString(f, "S", "k", "v"));
    EXPECT_EQ(readFile(f), Utf16File(u"[S]\r\nk=v\r\n") + "\x01");
}

// The s suffix keeps the NUL bytes in the literals. A NUL inside a value is kept, a 1 MiB value is
// read whole, and the line '\0[T]' still counts as the header of T. The write appends k=v to T and
// leaves every earlier byte as it was.
TEST(ProfileRobustness, NulBytesAndLongLinesAreOrdinaryBytes) {
    ScopedTempDir dir;
    const std::string f = dir.file("odd.ini");
    const std::string longValue(1 << 20, 'v');
    std::string content = "[S]\r\nnul=a\0b\r\nlong="s + longValue + "\r\n\0[T]\r\n"s;
    writeFile(f, content);
    EXPECT_EQ(GetPrivateProfileString(f, "S", "nul", ""), "a\0b"s);
    EXPECT_EQ(GetPrivateProfileString(f, "S", "long", ""), longValue);
    EXPECT_EQ(GetPrivateProfileSectionNames(f), (std::vector<std::string>{"S", "T"}));
    ASSERT_TRUE(WritePrivateProfileString(f, "T", "k", "v"));
    EXPECT_EQ(readFile(f), content + "k=v\r\n");
}

}  // namespace
}  // namespace qs
