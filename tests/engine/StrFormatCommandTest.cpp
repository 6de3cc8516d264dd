/*
 * Tests the StrFormat script command through EngineFixture, which runs script lines as a process
 * and records each log line with its kind. Table-driven tests call ReleaseRunner and log.Clear
 * before every case, so variables and log lines from one case never reach the next. Values are
 * read back through Value, which undoes the stored escapes. A few checks read ScriptVarsOri
 * directly to see the escaped form. Converted and FailedToConvert build the exact success and
 * failure texts the command logs. The last test calls CopyText directly, without a runner.
 */
#include "EngineFixture.h"

#include "engine/StrFormatCommand.h"
#include "platform/DateTime.h"
#include "platform/FileSystem.h"
#include "services/ParamEscapes.h"

#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

using Logged = std::vector<std::pair<std::string, int>>;

class StrFormatTest : public EngineFixture {
protected:
    // With ErrorStop off, a failing line is logged and the run goes on; the syntax-error test
    // turns it on for one case.
    StrFormatTest() { options.ErrorStop = false; }

    /// The variable's value with its escapes undone: the text a later line sees.
    std::string Value(const std::string& name) { return DecodeParam(ScriptVar(name)); }
    // Looks only at ScriptVars of the current runner; the split test checks ScriptVarsOri
    // separately.
    bool Exists(const std::string& name) { return Runner().Vars.ScriptVars.Exists(name); }
};

// Each operand is bracketed in order, e.g. ({"2048","ceil","k"}, "%v%", "3072") gives "StrFormat -
// converted [2048] [ceil] [k] to variable: [%v%] with result: [3072]".
std::string Converted(const std::vector<std::string>& operands, const std::string& variable,
                      const std::string& result) {
    std::string text = "StrFormat - converted";
    for (const std::string& operand : operands)
        text += " [" + operand + "]";
    return text + " to variable: [" + variable + "] with result: [" + result + "]";
}

// The text ends at the colon; callers compare the whole log line against it.
std::string FailedToConvert(const std::string& operation, const std::string& value) {
    return "StrFormat - Failed to convert [" + operation + "] because [" + value + "] value is not valid:";
}

// ---- arithmetic ---------------------------------------------------------------

TEST_F(StrFormatTest, ArithmeticComputesInSixtyFourBitsAndStoresBackIntoTheVariable) {
    struct Case {
        std::string start;
        std::string line;
        std::string result;
    };
    // ceil adds a full step even on a multiple: 2048 by 1024 gives 3072, but 2047 gives 2048. k or
    // K means 1024, m means 1048576. inc defaults to 1 and accepts leading zeros and "$" hex
    // ("$10" plus 1 is 17). div truncates toward zero (-7/2 is -3). A letter value steps its first
    // character's code and wraps at 256, so "a" plus 256 stays "a".
    const std::vector<Case> cases = {
        {"2048", "StrFormat,ceil,%v%,1024", "3072"},  // a multiple still goes one step up
        {"2048", "StrFormat,ceil,%v%,K", "3072"},
        {"2047", "StrFormat,ceil,%v%,k", "2048"},
        {"1", "StrFormat,ceil,%v%,m", "1048576"},
        {"2048", "StrFormat,floor,%v%,1024", "2048"},
        {"2047", "StrFormat,floor,%v%,1024", "1024"},
        {"0009", "StrFormat,inc,%v%", "10"},
        {"5", "StrFormat,inc,%v%,-7", "-2"},
        {"$10", "StrFormat,inc,%v%,1", "17"},
        {"5000000000", "StrFormat,inc,%v%", "5000000001"},
        {"5", "StrFormat,dec,%v%,2", "3"},
        {"7", "StrFormat,div,%v%,2", "3"},
        {"-7", "StrFormat,div,%v%,2", "-3"},
        {"3", "StrFormat,mult,%v%,4", "12"},
        {"3000000000", "StrFormat,mult,%v%,3", "9000000000"},
        {"a", "StrFormat,inc,%v%", "b"},
        {"abc", "StrFormat,dec,%v%,1", "`"},
        {"a", "StrFormat,inc,%v%,256", "a"},
        {"a", "StrFormat,dec,%v%,-1", "b"},
        {"\xFF", "StrFormat,inc,%v%", std::string(1, '\0')},
    };
    // The result must be written back into %v% itself, and the last log line must be a success.
    for (const Case& c : cases) {
        ReleaseRunner();
        log.Clear();
        ASSERT_TRUE(RunProcess({"Set,%v%," + c.start, c.line}));
        EXPECT_EQ(Value("%v%"), c.result) << c.line << " on " << c.start;
        EXPECT_EQ(log[log.Count() - 1].kind, LogKind::Success) << c.line;
    }
}

TEST_F(StrFormatTest, ArithmeticLogsValueOperationAndAmount) {
    // CEIL is logged in lower case, %s% as its value k, and inc without an amount logs 1;
    // LogFrom(2) skips the two Set lines.
    ASSERT_TRUE(RunProcess({"Set,%v%,2048", "Set,%s%,k", "StrFormat,CEIL,%v%,%s%", "StrFormat,inc,%v%"}));
    EXPECT_EQ(LogFrom(2), (Logged{{Converted({"2048", "ceil", "k"}, "%v%", "3072"), LogKind::Success},
                                  {Converted({"3072", "inc", "1"}, "%v%", "3073"), LogKind::Success}}));
}

TEST_F(StrFormatTest, ARunParameterIsUsedAndChangedInPlace) {
    // #1 holds the Run parameter 41; inc changes it in place, so the Echo on the next line prints
    // 42.
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub,41"}, "[Sub]\r\nStrFormat,inc,#1\r\nEcho,#1\r\n"));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"42"}));
}

TEST_F(StrFormatTest, InvalidNumbersFailTheLineAndKeepTheVariable) {
    struct Case {
        std::string start;
        std::string line;
        std::string failure;
    };
    // A letter value still needs a whole amount (1.5 fails), only single k or m are units (kb
    // fails), and bytes refuses both a unit and a negative value.
    const std::vector<Case> cases = {
        {"5", "StrFormat,inc,%v%,x", FailedToConvert("inc", "x")},
        {"a", "StrFormat,inc,%v%,1.5", FailedToConvert("inc", "1.5")},
        {"abc", "StrFormat,div,%v%,2", FailedToConvert("div", "abc")},
        {"abc", "StrFormat,mult,%v%,2", FailedToConvert("mult", "abc")},
        {"2048", "StrFormat,ceil,%v%,kb", FailedToConvert("ceil", "kb")},
        {"12x", "StrFormat,floor,%v%,2", FailedToConvert("floor", "12x")},
        {"2k", "StrFormat,bytes,%v%", FailedToConvert("bytes", "2k")},
        {"-1", "StrFormat,bytes,%v%", FailedToConvert("bytes", "-1")},
    };
    for (const Case& c : cases) {
        ReleaseRunner();
        log.Clear();
        ASSERT_TRUE(RunProcess({"Set,%v%," + c.start, c.line}));
        EXPECT_EQ(LogFrom(1), (Logged{{c.failure, LogKind::Error}})) << c.line;
        EXPECT_EQ(Value("%v%"), c.start) << c.line;
    }
}

TEST_F(StrFormatTest, DivisionByZeroAndOverflowEndTheLineAsExceptions) {
    struct Case {
        std::string start;
        std::string line;
        std::string message;
    };
    // Rounding up can overflow too: ceil of the 64-bit maximum by 2 passes the maximum. The
    // messages differ from FailedToConvert: the text, a colon, two blanks, then the bracketed
    // line.
    const std::vector<Case> cases = {
        {"7", "StrFormat,div,%v%,0", "Division by zero"},
        {"7", "StrFormat,floor,%v%,0", "Division by zero"},
        {"7", "StrFormat,ceil,%v%,0", "Division by zero"},
        {"9223372036854775807", "StrFormat,inc,%v%", "Integer overflow"},
        {"-9223372036854775808", "StrFormat,dec,%v%", "Integer overflow"},
        {"-9223372036854775808", "StrFormat,div,%v%,-1", "Integer overflow"},
        {"4611686018427387904", "StrFormat,mult,%v%,2", "Integer overflow"},
        {"9223372036854775807", "StrFormat,ceil,%v%,2", "Integer overflow"},
    };
    for (const Case& c : cases) {
        ReleaseRunner();
        log.Clear();
        ASSERT_TRUE(RunProcess({"Set,%v%," + c.start, c.line}));
        EXPECT_EQ(LogFrom(1), (Logged{{c.message + ":  [" + c.line + "]", LogKind::Error}})) << c.line;
        EXPECT_EQ(Value("%v%"), c.start) << c.line;
    }
}

// ---- text operations -------------------------------------------------------------

TEST_F(StrFormatTest, TextOperationsGiveTheirResults) {
    struct Case {
        std::string line;
        std::string result;
    };
    // pos ignores case, while posx matches it; both count from 1 and give 0 when nothing is found
    // or the search text is empty. left, right and mid clip to the text and give empty for
    // negative or out-of-range values; mid starting at 0 for 3 yields only "ab". rtrim and ltrim
    // drop that many characters and ignore negatives. ctrim strips the listed characters from both
    // ends. hex pads to 8 digits. path keeps the trailing backslash. ext looks only past the last
    // separator.
    const std::vector<Case> cases = {
        {"StrFormat,ntrim,Disk12,%r%", "Disk"},
        {"StrFormat,ntrim,123,%r%", ""},
        {"StrFormat,pos,ABC,b,%r%", "2"},
        {"StrFormat,posx,ABC,b,%r%", "0"},
        {"StrFormat,posx,ABCb,b,%r%", "4"},
        {"StrFormat,pos,ABC,\"\",%r%", "0"},
        {"StrFormat,left,abcdef,3,%r%", "abc"},
        {"StrFormat,left,abcdef,$3,%r%", "abc"},
        {"StrFormat,left,abc,10,%r%", "abc"},
        {"StrFormat,left,abc,-1,%r%", ""},
        {"StrFormat,right,abcdef,2,%r%", "ef"},
        {"StrFormat,right,abc,10,%r%", "abc"},
        {"StrFormat,right,abc,-2,%r%", ""},
        {"StrFormat,mid,abcdef,2,3,%r%", "bcd"},
        {"StrFormat,mid,abcdef,5,10,%r%", "ef"},
        {"StrFormat,mid,abcdef,0,3,%r%", "ab"},
        {"StrFormat,mid,abcdef,-5,3,%r%", ""},
        {"StrFormat,mid,abcdef,9,3,%r%", ""},
        {"StrFormat,rtrim,abcdef,2,%r%", "abcd"},
        {"StrFormat,rtrim,abc,5,%r%", ""},
        {"StrFormat,rtrim,abc,-2,%r%", "abc"},
        {"StrFormat,ltrim,abcdef,2,%r%", "cdef"},
        {"StrFormat,ltrim,abc,-2,%r%", "abc"},
        {"StrFormat,ctrim,[abc],[],%r%", "abc"},
        {"StrFormat,ctrim,xabcx,x,%r%", "abc"},
        {"StrFormat,ctrim,xabc,[],%r%", "xabc"},
        {"StrFormat,ctrim,\"\",x,%r%", ""},
        {"StrFormat,hex,255,%r%", "000000FF"},
        {"StrFormat,hex,-1,%r%", "FFFFFFFF"},
        {"StrFormat,path,C:/d/f.txt,%r%", "C:\\d\\"},
        {"StrFormat,ext,C:/d/f.tar.gz,%r%", ".gz"},
        {"StrFormat,ext,C:\\d.x\\f,%r%", ""},
        {"StrFormat,filename,C:/d/f.txt,%r%", "f.txt"},
        {"StrFormat,filename,C:f.txt,%r%", "f.txt"},
        {"StrFormat,len,abc,%r%", "3"},
        {"StrFormat,len,\"\",%r%", "0"},
        {"StrFormat,ucase,a\xE4z,%r%", "A\xC4Z"},
        {"StrFormat,lcase,A\xC4Z,%r%", "a\xE4z"},
        {"StrFormat,replace,aXbxc,x,-,%r%", "a-b-c"},
        {"StrFormat,replacex,aXbxc,x,-,%r%", "aXb-c"},
        {"StrFormat,replace,abc,\"\",-,%r%", "abc"},
        {"StrFormat,chartooem,\xC4\xE9\xDF,%r%", "\x8E\x82\xE1"},
        {"StrFormat,oemtochar,\x8E\x82\xE1,%r%", "\xC4\xE9\xDF"},
        {"StrFormat,shortpath,C:\\Program Files\\x,%r%", "C:\\Program Files\\x"},
    };
    for (const Case& c : cases) {
        ReleaseRunner();
        log.Clear();
        ASSERT_TRUE(RunProcess({c.line}));
        EXPECT_EQ(Value("%r%"), c.result) << c.line;
        // Each text operation writes exactly one log line, and that line is a success.
        ASSERT_EQ(log.Count(), 1u) << c.line;
        EXPECT_EQ(log[0].kind, LogKind::Success) << c.line << ": " << log[0].text;
    }
}

TEST_F(StrFormatTest, TextOperationsLogTheirOperandsUnescaped) {
    // Quoted operands appear in the log without their quotes but with their blank and comma; mid
    // of "a b,c" from 2 for 3 gives " b,".
    ASSERT_TRUE(RunProcess({"StrFormat,mid,\"a b,c\",2,3,%r%", "StrFormat,replace,x,x,\"y z\",%s%"}));
    EXPECT_EQ(LogFrom(), (Logged{{Converted({"a b,c", "2", "3"}, "%r%", " b,"), LogKind::Success},
                                 {Converted({"x", "x", "y z"}, "%s%", "y z"), LogKind::Success}}));
}

TEST_F(StrFormatTest, LongPathWritesExistingComponentsWithTheirCaseOnDisk) {
    ScopedTempDir media;
    ForceDirectories(media.file("Data/Sub Folder"));
    const std::string root = media.path().string();
    ASSERT_TRUE(RunProcess({"StrFormat,longpath,\"" + root + "/data\\SUB folder/Missing.TXT\",%r%"}));
    // Parts that exist take their case from disk (data to Data, SUB folder to Sub Folder), the
    // missing file keeps its spelling, and each separator stays as written.
    EXPECT_EQ(Value("%r%"), root + "/Data\\Sub Folder/Missing.TXT");
}

TEST_F(StrFormatTest, CountsThatAreNoNumbersFailTheLine) {
    // A count as large as 99999999999 fails just like a word; both failures leave %r% at its old
    // value.
    ASSERT_TRUE(RunProcess({"Set,%r%,old", "StrFormat,left,abc,two,%r%", "StrFormat,mid,abc,1,99999999999,%r%"}));
    EXPECT_EQ(LogFrom(1), (Logged{{FailedToConvert("left", "two"), LogKind::Error},
                                  {FailedToConvert("mid", "99999999999"), LogKind::Error}}));
    EXPECT_EQ(Value("%r%"), "old");
}

TEST_F(StrFormatTest, LongTextsAreNeverCut) {
    const std::string text(2000, 'x');
    // A 2001-character value is trimmed to exactly the 2000 x characters, with nothing cut off the
    // end.
    ASSERT_TRUE(RunProcess({"Set,%t%,y" + text, "StrFormat,ltrim,%t%,1,%l%", "StrFormat,ctrim,%t%,y,%c%"}));
    EXPECT_EQ(Value("%l%"), text);
    EXPECT_EQ(Value("%c%"), text);
}

TEST_F(StrFormatTest, SplitCountsPicksAndRemovesPastTheLastPart) {
    struct Case {
        std::string line;
        std::string result;  ///< "<removed>" when the variable is gone
    };
    // Index 0 or a negative index gives the part count, and a trailing empty part counts ("a,b,"
    // is 3). Escaped quotes keep ";" inside a part, so "b;c" is one part. Only the first delimiter
    // character is used (";x" splits at ";"). An empty delimiter leaves the text whole.
    const std::vector<Case> cases = {
        {"StrFormat,split,\"a,b,c\",#$c,0,%n%", "3"},
        {"StrFormat,split,\"a,b,c\",#$c,-3,%n%", "3"},
        {"StrFormat,split,\"a,b,c\",#$c,2,%n%", "b"},
        {"StrFormat,split,\"a,b,c\",#$c,4,%n%", "<removed>"},
        {"StrFormat,split,\"a,b,\",#$c,0,%n%", "3"},
        {"StrFormat,split,\"\",#$c,0,%n%", "0"},
        {"StrFormat,split,a;#$qb;c#$q;d,;,0,%n%", "3"},
        {"StrFormat,split,a;#$qb;c#$q;d,;,2,%n%", "b;c"},
        {"StrFormat,split,\"a b;c\",;x,1,%n%", "a b"},
        {"StrFormat,split,\"a b c\",#$s,3,%n%", "c"},
        {"StrFormat,split,abc,\"\",1,%n%", "abc"},
    };
    for (const Case& c : cases) {
        ReleaseRunner();
        log.Clear();
        ASSERT_TRUE(RunProcess({"Set,%n%,old", c.line}));
        // An index past the last part removes the variable from both ScriptVars and ScriptVarsOri.
        if (c.result == "<removed>") {
            EXPECT_FALSE(Exists("%n%")) << c.line;
            EXPECT_FALSE(Runner().Vars.ScriptVarsOri.Exists("%n%")) << c.line;
        } else {
            EXPECT_EQ(Value("%n%"), c.result) << c.line;
        }
        EXPECT_EQ(log[log.Count() - 1].kind, LogKind::Success) << c.line;
    }
}

TEST_F(StrFormatTest, ResultsAreStoredEscapedSoALaterLinePassesThemAsOneItem) {
    // The stored value has its blank and comma escaped, so "Echo,%r%" passes it as one item and
    // prints "A B,C". The %x% inside the path result stays literal text in the echo.
    ASSERT_TRUE(RunProcess({"StrFormat,ucase,\"a b,c\",%r%", "Echo,%r%", "StrFormat,path,\"C:\\a,b%x%\\f.txt\",%p%",
                            "Echo,%p%", "Set,%x%,NO"}));
    EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%r%"), "A#$sB#$cC");
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"A B,C", "C:\\a,b%x%\\"}));
}

TEST_F(StrFormatTest, TheResultVariableIsNamedAsWrittenAndExpandedOnce) {
    // %Dir_%i%% is expanded once to %Dir_2% when the variable is chosen, but the log keeps the
    // name as written.
    ASSERT_TRUE(RunProcess({"Set,%i%,2", "StrFormat,len,abc,%Dir_%i%%"}));
    EXPECT_EQ(ScriptVar("%Dir_2%"), "3");
    EXPECT_EQ(LogFrom(1), (Logged{{Converted({"abc"}, "%Dir_%i%%", "3"), LogKind::Success}}));
}

TEST_F(StrFormatTest, ASourceThatNamesAVariableIsReplacedByItsValue) {
    // %n% holds an escaped variable name; len measures the value of %a%, hello, giving 5.
    ASSERT_TRUE(RunProcess({"Set,%a%,hello", "Set,%n%,#$pa#$p", "StrFormat,len,%n%,%r%"}));
    EXPECT_EQ(Value("%r%"), "5");
}

TEST_F(StrFormatTest, DateFormatsTheRunsClock) {
    // Today is replaced by a fixed clock, so the date results are known in advance.
    Runner().Vars.Today = [] { return EncodeDateTime(2009, 3, 4, 13, 5, 9); };
    // Without a pattern the result is "3/4/2009"; the "hh:nn ddd" result contains a blank, so it
    // is stored escaped.
    ASSERT_TRUE(RunProcess({"StrFormat,date,%d%,yyyy-mm-dd", "StrFormat,date,%s%", "StrFormat,date,%t%,hh:nn ddd"}));
    EXPECT_EQ(Value("%d%"), "2009-03-04");
    EXPECT_EQ(Value("%s%"), "3/4/2009");
    EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%t%"), "13:05#$sWed");
    EXPECT_EQ(LogFrom(0)[0], std::make_pair(Converted({"yyyy-mm-dd"}, "%d%", "2009-03-04"), LogKind::Success));
}

TEST_F(StrFormatTest, BytesTurnsTheVariablesValueIntoASizeText) {
    // Values under 1024 stay plain with "Bytes"; larger ones get two decimals and a unit, e.g.
    // 5368709120 is 5 times 1024 cubed, giving "5.00 Gb".
    ASSERT_TRUE(RunProcess({"Set,%a%,512", "Set,%b%,2048", "Set,%c%,5368709120", "StrFormat,bytes,%a%",
                            "StrFormat,bytes,%b%", "StrFormat,bytes,%c%"}));
    EXPECT_EQ(Value("%a%"), "512 Bytes");
    EXPECT_EQ(Value("%b%"), "2.00 Kb");
    EXPECT_EQ(Value("%c%"), "5.00 Gb");
}

TEST_F(StrFormatTest, MalformedLinesLogTheLineAsASyntaxError) {
    options.ErrorStop = true;
    // A missing result operand is a syntax error; with ErrorStop on, the run halts with a Halt
    // warning before the Echo.
    ASSERT_TRUE(RunProcess({"StrFormat,len,abc", "Echo,not reached"}));
    EXPECT_EQ(LogFrom(), (Logged{{"StrFormat - Syntax was not valid: [StrFormat,len,abc]", LogKind::Error},
                                 {"Halt", LogKind::Warning}}));

    for (const std::string line : {"StrFormat,frob,a,%r%", "StrFormat,ucase"}) {
        ReleaseRunner();
        log.Clear();
        // The halt above stays in state, so it is reset before running the next line.
        state.Reset();
        options.ErrorStop = false;
        ASSERT_TRUE(RunProcess({line}));
        EXPECT_EQ(LogFrom(), (Logged{{"StrFormat - Syntax was not valid: [" + line + "]", LogKind::Error}}));
    }
}

// ---- helpers ---------------------------------------------------------------------

TEST(StrFormatHelpers, CopyTextKeepsWithinTheText) {
    struct Case {
        std::int64_t index;
        std::int64_t count;
        std::string result;
    };
    // CopyText counts from 1, so index 0 for 2 yields only "a"; extreme 64-bit index and count
    // values give an empty text or the rest of the text, never an out-of-range copy.
    const std::vector<Case> cases = {
        {1, 3, "abc"}, {4, 9, "def"}, {0, 2, "a"}, {-9223372036854775807LL, 5, ""}, {7, 1, ""},
        {1, 9223372036854775807LL, "abcdef"}, {2, -1, ""}, {9223372036854775807LL, 9223372036854775807LL, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyText("abcdef", c.index, c.count), c.result) << c.index << "," << c.count;
}

}  // namespace
}  // namespace qs::test
