// The real program computing values a script asks for: numbers in text
// operations, multi-string registry values and file versions.
#include "ProgramRunFixture.h"
#include "support/HiveTools.h"
#include "support/PeImageBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qs::test {
namespace {

// Runs a list of lines as Projects/P/values.script and reads back what Echo printed. Each test
// seeds or checks values through those printed lines.
class ScriptValuesBuildTest : public ProgramRunFixture {
protected:
    // The project file is written again on every call, so any test can run several scripts in
    // turn.
    ProgramRun RunLines(const std::vector<std::string>& lines) {
        Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
        return Start({"/run=" + Script("Projects/P/values.script", "Title=Values", lines)}, {},
                     std::chrono::minutes(2));
    }
    /// Error lines do not halt the build: every line of a table runs.
    void GoOnAfterErrors() {
        // The settings file is named after the executable's base name plus ".ini", as in the other
        // console tests.
        const std::string program = QS_TEST_PROGRAM;
        Write(program.substr(program.find_last_of('/') + 1) + ".ini", "[Main]\r\nErrorStop=False\r\n");
    }
};

// The operation appears in lower case in the message, and the rejected value appears exactly as it
// was after escapes: "3#$s" is reported as "3 ".
std::string FailedToConvert(const std::string& operation, const std::string& value) {
    return "StrFormat - Failed to convert [" + operation + "] because [" + value + "] value is not valid:";
}

TEST_F(ScriptValuesBuildTest, StrFormatFailsALineWhoseCountIsNoInteger) {
    struct Case {
        std::string line;
        std::string operation;
        std::string value;
    };
    // The rejected counts include a trailing letter, a fraction, a word, a trailing blank, an
    // empty count, a bare "0x" and a bare "$". They also include 4294967296, which is 2^32, and
    // "12abc", which HEX must refuse.
    const std::vector<Case> cases = {
        {"StrFormat,LEFT,abcdef,9x,%v%", "left", "9x"},
        {"StrFormat,RIGHT,abcdef,1.5,%v%", "right", "1.5"},
        {"StrFormat,MID,abcdef,two,2,%v%", "mid", "two"},
        {"StrFormat,MID,abcdef,2,3#$s,%v%", "mid", "3 "},
        {"StrFormat,LTRIM,abcdef,,%v%", "ltrim", ""},
        {"StrFormat,RTRIM,abcdef,0x,%v%", "rtrim", "0x"},
        {"StrFormat,SPLIT,a#$cb,#$c,$,%v%", "split", "$"},
        {"StrFormat,SPLIT,a#$cb,#$c,4294967296,%v%", "split", "4294967296"},
        {"StrFormat,HEX,12abc,%v%", "hex", "12abc"},
    };
    // %v% is set to "old" first, so an "after …=old" line proves that a failed StrFormat left its
    // output variable untouched.
    std::vector<std::string> lines{"Set,%v%,old"};
    for (const Case& c : cases) {
        lines.push_back(c.line);
        lines.push_back("Echo,after " + c.operation + "=%v%");
    }
    // A count that names a variable holding no number fails the same way.
    lines.insert(lines.end(), {"Set,%n%,many", "StrFormat,LEFT,abcdef,%n%,%v%", "Echo,after named=%v%"});
    GoOnAfterErrors();

    const ProgramRun run = RunLines(lines);

    for (const Case& c : cases) {
        EXPECT_TRUE(run.Printed(FailedToConvert(c.operation, c.value))) << c.line << "\n" << run.out;
        EXPECT_TRUE(run.Printed("after " + c.operation + "=old")) << c.line << "\n" << run.out;
    }
    EXPECT_TRUE(run.Printed(FailedToConvert("left", "many"))) << run.out;
    EXPECT_TRUE(run.Printed("after named=old")) << run.out;
}

// Counts are read as the language reads numbers: with a sign, leading blanks,
// and in hexadecimal after "$", "x" or "0x".
TEST_F(ScriptValuesBuildTest, StrFormatCountsInEveryNumberForm) {
    // Traced results: "x3" counts 3, so LEFT gives abc. "$2" counts 2, so RIGHT gives ef. MID
    // starts at 0x2 and takes " +3" characters, giving bcd. LTRIM by -1 keeps abcdef. SPLIT item
    // x2 gives b.
    const ProgramRun run = RunLines({
        "StrFormat,LEFT,abcdef,x3,%v%",
        "Echo,x3=%v%",
        "StrFormat,RIGHT,abcdef,$2,%v%",
        "Echo,$2=%v%",
        "StrFormat,MID,abcdef,0x2,#$s+3,%v%",
        "Echo,mid=%v%",
        "StrFormat,LTRIM,abcdef,-1,%v%",
        "Echo,ltrim=%v%",
        "StrFormat,SPLIT,a#$cb#$cc,#$c,x2,%v%",
        "Echo,split=%v%",
    });

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const char* printed : {"x3=abc", "$2=ef", "mid=bcd", "ltrim=abcdef", "split=b"})
        EXPECT_TRUE(run.Printed(printed)) << printed << "\n" << run.out;
}

// A single 0x7 item is split at commas once its escapes are undone, so "a,b,c" reads back as three
// quoted strings. With several items, each item stays one string, so "a,b" survives whole.
TEST_F(ScriptValuesBuildTest, ASingleMultiStringItemIsACommaListOnceUnescaped) {
    const std::string key = "Software\\QsValues";
    const ProgramRun run = RunLines({
        "RegWrite,HKCU,0x7," + key + ",Plain,\"a,b,c\"",
        "RegRead,HKCU," + key + ",Plain,%plain%",
        "Echo,plain=%plain%",
        "RegWrite,HKCU,0x7," + key + ",Quoted,\"#$qone, two#$q,three\"",
        "RegRead,HKCU," + key + ",Quoted,%quoted%",
        "Echo,quoted=%quoted%",
        "RegWrite,HKCU,0x7," + key + ",Several,\"a,b\",c",
        "RegRead,HKCU," + key + ",Several,%several%",
        "Echo,several=%several%",
        // The same list again is the value already there: no overwrite warning.
        "RegWrite,HKCU,0x7," + key + ",Plain,\"A,B,C\"",
        "RegWrite,HKCU,0x1," + key + "\\Next,0001,first",
        "RegWriteNext,HKCU,0x7," + key + "\\Next,\"x,y\"",
        "RegRead,HKCU," + key + "\\Next,0002,%next%",
        "Echo,next=%next%",
    });

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed("plain=\"a\",\"b\",\"c\"")) << run.out;
    EXPECT_TRUE(run.Printed("quoted=\"one, two\",\"three\"")) << run.out;
    EXPECT_TRUE(run.Printed("several=\"a,b\",\"c\"")) << run.out;
    EXPECT_TRUE(run.Printed("next=\"x\",\"y\"")) << run.out;
    EXPECT_EQ(run.out.find("Overwrote"), std::string::npos) << run.out;
}

// The same list written into a mounted hive and by the hive command: hivex
// reads three strings back from each.
TEST_F(ScriptValuesBuildTest, MultiStringListsReachHiveFilesAsSeveralStrings) {
    // The test is skipped, not failed, when hivexregedit is missing.
    if (const std::string missing = MissingHiveTool({"hivexregedit"}); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string hive = Write("Target/setup.hiv", MinimalHive());
    // The same list is written once through a mounted hive and once through the hive command. Both
    // results are then compared in the exported text.
    const ProgramRun run = RunLines({
        "RegHiveLoad,QS-Values,%BaseDir%\\Target\\setup.hiv",
        "RegWrite,HKLM,0x7,QS-Values\\Mounted,List,\"a,b,c\"",
        "RegHiveUnload,QS-Values",
        "Hive,Load,%BaseDir%\\Target\\setup.hiv",
        "Hive,Write,0x7,Direct,List,\"a,b,c\"",
        "Hive,Unload",
    });

    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ToolRun exported = RunCapture({"hivexregedit", "--export", hive, "\\"}, Home());
    ASSERT_EQ(exported.status, 0) << exported.out;
    // The exact export line expected for a three-string value named List.
    const std::string threeStrings = "\"List\"=hex(7):61,00,00,00,62,00,00,00,63,00,00,00,00,00";
    for (const char* key : {"[\\Mounted]", "[\\Direct]"}) {
        const std::size_t at = exported.out.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << exported.out;
        // The value line must follow its key header after one separator character, so it must
        // belong to that key and not to a later one.
        EXPECT_EQ(exported.out.find(threeStrings, at), at + std::string(key).size() + 1) << key << "\n" << exported.out;
    }
}

TEST_F(ScriptValuesBuildTest, FileVersionComesFromResourceId1InThePreferredLanguage) {
    Write("Files/only2.dll", BuildPeImageWithVersions({{2, 0x409, 2, 0, 0, 0}}));
    Write("Files/both.dll", BuildPeImageWithVersions({{2, 0x409, 2, 0, 0, 0}, {1, 0x407, 1, 2, 3, 4}}));
    Write("Files/langs.dll", BuildPeImageWithVersions({{1, 0x407, 7, 0, 0, 0}, {1, 0, 3, 0, 0, 0},
                                                        {1, 0x409, 9, 0, 0, 0}}));
    Write("Files/neutral.dll", BuildPeImageWithVersions({{1, 0x407, 7, 0, 0, 0}, {1, 0, 3, 0, 0, 0}}));
    Write("Files/foreign.dll", BuildPeImageWithVersions({{1, 0x419, 19, 0, 0, 0}, {1, 0x40C, 12, 0, 0, 0}}));
    // %v% starts as "old", so only2's empty brackets show the value was cleared, not merely left
    // unset.
    std::vector<std::string> lines{"Set,%v%,old"};
    for (const char* name : {"only2", "both", "langs", "neutral", "foreign"}) {
        lines.push_back(std::string("Retrieve,FileVersion,%BaseDir%\\Files\\") + name + ".dll,%v%");
        lines.push_back(std::string("Echo,") + name + "=[%v%]");
    }

    const ProgramRun run = RunLines(lines);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const char* printed : {"only2=[]", "both=[1.2.3.4]", "langs=[9.0.0.0]", "neutral=[3.0.0.0]",
                                "foreign=[12.0.0.0]"})
        EXPECT_TRUE(run.Printed(printed)) << printed << "\n" << run.out;
}

}  // namespace
}  // namespace qs::test
