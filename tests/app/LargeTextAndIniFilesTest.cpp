// IniRead and the TXT commands as a build meets them: the answer and
// the bytes written follow the same rules whatever the file's size, its line
// ends and its encoding, and a command that cannot do its work leaves the
// file as it was.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

class LargeTextAndIniFilesTest : public ProgramRunFixture {
protected:
    ProgramRun RunLines(const std::vector<std::string>& lines) {
        const std::string script = Script("Projects/P/a.script", "Title=A", lines);
        return Start({"/run=" + script}, {}, std::chrono::minutes(1));
    }
    /// A file outside the program folder, so log lines show its path as written.
    std::string Outside(const std::string& name, const std::string& bytes) {
        const std::string path = outside.file(name);
        writeFile(path, bytes);
        return path;
    }

    ScopedTempDir outside;
};

TEST_F(LargeTextAndIniFilesTest, IniReadAnswersByTheRulesOfTheInMemoryIni) {
    struct Case {
        std::string bytes;
        std::string section, key;
        std::string moreItems;  ///< ",default" when the line has one
        std::string value;
    };
    const std::string longValue(300 * 1024, 'v');
    const std::vector<Case> cases = {
        {"[S]\r\nk=1\r\n", "S", "k", "", "1"},
        {"[s]\r\nK=1\r\n", "S", "k", "", "1"},
        {"  [ S ] ; note\r\n   k   =   v w   \r\n", "S", "k", "", "v w"},
        {"[S]x\r\nk=1\r\n", "S", "k", "", "1"},
        {"[S]\nk=1\nk=2\n", "S", "k", "", "1"},
        {"[S]\r\n;k=1\r\n k=2\r\n", "S", "k", "", "2"},
        {"[A]\rk=1\r[S]\rk=2\r", "S", "k", "", "2"},
        {"\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "", "1"},
        // A line that begins with "[" ends the section's keys unless it is the key's own.
        {"[S]\r\n[T\r\nk=1\r\n", "S", "k", ",d", "d"},
        {"[S]\r\n[k=1\r\n", "S", "[k", ",d", "1"},
        {"[S]\r\nk=a=b\r\n", "S", "k", "", "a=b"},
        {"[S]\r\nk=\r\n", "S", "k", ",d", ""},
        {"[S]\r\nx=1\r\n", "S", "k", ",d", "d"},
        {"[S]\r\nx=1\r\n", "S", "k", "", ""},
        {"k=0\r\n[S]\r\nx=1\r\n", "S", "k", ",d", "d"},
        // Only the first block of a repeated section is read.
        {"[S]\r\na=1\r\n[T]\r\n[S]\r\nk=2\r\n", "S", "k", ",d", "d"},
        {"[A]\r\n" + std::string(256 * 1024 - 6, 'y') + "\r\n[S]\r\nk=" + longValue + "\r\n", "S", "k", "",
         longValue},
        {Utf16File(u"[A]\r\nk=1\r\n[S]\r\nk=caf\u4E2D\r\n"), "S", "k", "", "caf?"},
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string n = std::to_string(i);
        const std::string file = Write("Target/f" + n + ".ini", c.bytes);
        lines.push_back("IniRead," + file + "," + c.section + "," + c.key + ",%v" + n + "%" + c.moreItems);
        lines.push_back("Echo,case" + n + "=[%v" + n + "%]");
    }
    const ProgramRun run = RunLines(lines);
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 4000);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(run.Printed("case" + std::to_string(i) + "=[" + cases[i].value + "]")) << "case " << i;
}

/// The CR LF text without the lines that begin with the prefix.
std::string WithoutLinesStarting(const std::string& text, const std::string& prefix) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at) + 2;
        if (text.compare(at, prefix.size(), prefix) != 0)
            kept.append(text, at, end - at);
        at = end;
    }
    return kept;
}

TEST_F(LargeTextAndIniFilesTest, TextCommandsWriteTheLinesOfTheFileWithItsOwnLineEnd) {
    struct Case {
        std::string line;  ///< the item "f" stands for the file
        std::string before;
        std::string after;
        int status = 0;
        std::string printed = {};
    };
    const std::string big = [] {
        std::string text;
        for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "line " + std::to_string(i) + " of a big file\r\n";
        return text;
    }();
    const std::vector<Case> cases = {
        {"TXTAddLine,f,N,append", "a\nb", "a\nb\nN"},
        {"TXTAddLine,f,N,append", "a\r\nb\nc\r\n", "a\r\nb\r\nc\r\nN\r\n"},
        {"TXTAddLine,f,N,prepend", "a\rb\n", "N\na\rb\n"},
        {"TXTAddLine,f,one#$xtwo,place,1", "a\r\nb\r\n", "a\r\none\r\ntwo\r\nb\r\n"},
        {"TXTAddLine,f,N,append,2", "1\n2\n3\n4\n", "1\n2\nN\n3\n4\n"},
        {"TXTAddLine,f,N,append", "", "N\r\n"},
        {"TXTAddLine,f,N,append", big, big + "N\r\n"},
        {"TXTAddLine,f,N,place,5", "a\r\n", "a\r\n", 1, "List index out of bounds (5)"},
        {"TXTAddLine,f,N,append,,unicode", Utf16File(u"a\r\n"), Utf16File(u"a\r\nN\r\n")},
        {"TXTReplace,f,b#$xc,X", "a\nb\nc\n", "a\nX\n"},
        {"TXTReplace,f,abc,x", "ABCabc\r\nb", "xx\r\nb"},
        {"TXTReplace,f,LINE 1,L", big, ReplaceAll(big, "line 1", "L")},
        {"TXTDelEmptyLines,f", "a\n\nb\r\n\r\n", "a\nb\n"},
        {"TXTDelEmptyLines,f", "\r\n\r\n", ""},
        {"TXTDelEmptyLines,f", Utf16File(u"a\r\n\r\nb\r\n"), Utf16File(u"a\r\nb\r\n")},
        {"TXTDelLine,f,b", "a\r\nbx\r\nc\r\nb", "a\r\nc"},
        {"TXTDelLine,f,B", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"TXTDelLine,f,line 1", big, WithoutLinesStarting(big, "line 1")},
        {"TXTDelSpaces,f", " a \t\r\n\tb\n", "a\r\nb\r\n"},
        {"TXTDelSpaces,f", "a\rb \n\xA0" "c\xA0\n", "a\rb\n\xA0" "c\xA0\n"},
        {"TXTDelSpaces,f", big + "  tail  ", big + "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string f = Outside("f.txt", c.before);
        std::string line = c.line;
        const std::size_t at = line.find(",f,");
        if (at != std::string::npos)
            line.replace(at, 3, "," + f + ",");
        else
            line.replace(line.size() - 2, 2, "," + f);
        const ProgramRun run = RunLines({line, "Echo,went on"});
        EXPECT_EQ(run.status, c.status) << run.out.substr(0, 2000);
        EXPECT_EQ(run.Printed("went on"), c.status == 0);  // an error halts the build
        if (!c.printed.empty()) {
            EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out.substr(0, 2000);
        }
        EXPECT_TRUE(readFile(f) == c.after) << ::testing::PrintToString(readFile(f).substr(0, 200));
    }
}

TEST_F(LargeTextAndIniFilesTest, ReadOnlyFilesAreLeftAloneAndNothingToChangeIsNoError) {
    const std::string f = Outside("ro.txt", "a\r\nb\n");  // a rewrite would even out the line ends
    fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const ProgramRun nothing = RunLines({"TXTReplace," + f + ",zzz,y", "TXTDelEmptyLines," + f, "TXTDelSpaces," + f,
                                         "TXTDelLine," + f + ",zzz", "Echo,went on"});
    EXPECT_EQ(nothing.status, 0) << nothing.out;
    EXPECT_TRUE(nothing.Printed("went on")) << nothing.out;
    EXPECT_TRUE(nothing.Printed("TXTReplace - Replaced strings in file: [" + f + "] string [zzz] with string: [y]"))
        << nothing.out;
    const ProgramRun add = RunLines({"TXTAddLine," + f + ",x,append"});
    EXPECT_EQ(add.status, 1);
    EXPECT_TRUE(add.Printed("TxtAddLine - Failed to add line to file: [" + f + "] line: [x]: Access is denied."))
        << add.out;
    const ProgramRun replace = RunLines({"TXTReplace," + f + ",a,y"});
    EXPECT_EQ(replace.status, 1);
    EXPECT_TRUE(replace.Printed("TXTReplace - Failed to find file: [" + f + "]: Access is denied.")) << replace.out;
    const ProgramRun deleted = RunLines({"TXTDelLine," + f + ",a"});
    EXPECT_EQ(deleted.status, 1);
    EXPECT_TRUE(deleted.Printed("TXTDelLine - Failed to find file: [" + f + "]: Access is denied.")) << deleted.out;
    EXPECT_EQ(readFile(f), "a\r\nb\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

// A line added to a file that does not exist has nowhere to go: the name is
// taken as a mask of its folder, nothing matches, nothing is made, and the
// build goes on without an error.
TEST_F(LargeTextAndIniFilesTest, TxtAddLineOnAFileThatDoesNotExistDoesNothing) {
    const std::vector<std::string> names = {outside.file("missing.txt"), outside.file("*.log"),
                                            outside.file("none/missing.txt")};
    std::vector<std::string> lines;
    for (const std::string& name : names) lines.push_back("TXTAddLine," + name + ",x,append");
    lines.push_back("Echo,went on");
    const ProgramRun run = RunLines(lines);
    EXPECT_EQ(run.status, 0) << run.out;
    for (const std::string& name : names)
        EXPECT_TRUE(run.Printed("TxtAddLine - Added line: [" + name + "] line: [x] Option:\"append\"")) << run.out;
    EXPECT_TRUE(run.Printed("went on"));
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

}  // namespace
}  // namespace qs::test
