/*
 * Runs the variable commands Set, GetParam, PackParam and AddVariables through EngineFixture. Each
 * test compares the outcome in several places: the expanded script variables, ScriptVarsOri
 * (values as written), InterfaceVars, the log, UI events and the files on disk. RunNextScript runs
 * a second script in the same build, so tests can check which values carry over between scripts.
 * ReleaseRunner followed by state.Reset starts a new build, which shows what survives only in the
 * project file.
 */
#include "EngineFixture.h"

#include "platform/FileSystem.h"
#include "services/ScriptIniFile.h"

#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

using Logged = std::vector<std::pair<std::string, int>>;

class VariableCommandsTest : public EngineFixture {
protected:
    // Looks only at the expanded script variables, not at ScriptVarsOri or the interface values.
    bool HasScriptVar(const std::string& name) { return Runner().Vars.ScriptVars.Exists(name); }
    /// Runs a fresh script (test.script) in the same build.
    bool RunNextScript(const std::string& name, const std::vector<std::string>& lines) {
        // Lines are joined with CRLF under a [process] header, the section RunSection then runs.
        std::string text = "[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        return RunSection(WriteScript(name, text), "process");
    }
    std::string ProjectFile() const { return temp.file("Projects/Test/script.project"); }
};

// Builds the exact success text the engine logs; the spelling must match the engine's output
// character for character.
std::string Changed(const std::string& verb, const std::string& name, const std::string& value) {
    return verb + " - Sucessfuly changed the value of [" + name + "] to: [" + value + "]";
}

// ---- Set ------------------------------------------------------------------

TEST_F(VariableCommandsTest, SetStoresTheValueAsWrittenOnTheLine) {
    struct Case {
        std::vector<std::string> lines;
        std::string variable;
        std::string expanded;
        std::string asWritten;
    };
    // Each case gives the stored value after expansion and as written. An unquoted space ends the
    // value; quotes keep it; "##" becomes "#"; "%y%w" expands to "vw" but is stored as written;
    // "%Dir_%i%%" resolves its inner name first, to %Dir_2%; names ignore case, so %A% overwrites
    // %a%; and spaces around items are trimmed.
    const std::vector<Case> cases = {
        {{"Set,%x%,a b"}, "%x%", "a", "a"},
        {{"Set,%x%,\"a b\""}, "%x%", "a b", "a b"},
        {{"Set,%x%,a#$cb"}, "%x%", "a#$cb", "a#$cb"},
        {{"Set,%x%,a##b"}, "%x%", "a#b", "a#b"},
        {{"Set,%y%,v", "Set,%x%,%y%w"}, "%x%", "vw", "%y%w"},
        {{"Set,%i%,2", "Set,%Dir_%i%%,1"}, "%Dir_2%", "1", "1"},
        {{"Set,%a%,1", "Set,%A%,2"}, "%a%", "2", "2"},
        {{"Set, %x% , v"}, "%x%", "v", "v"},
    };
    for (const Case& c : cases) {
        // Each case starts on a new runner, so variables from the previous case are gone.
        ReleaseRunner();
        ASSERT_TRUE(RunProcess(c.lines));
        EXPECT_EQ(ScriptVar(c.variable), c.expanded) << c.lines.back();
        EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar(c.variable), c.asWritten) << c.lines.back();
    }
}

TEST_F(VariableCommandsTest, SetLogsTheNameAsWrittenAndTheValue) {
    // The log keeps the target name as written ("%Dir_%i%%") but shows the value cut at the space,
    // "a".
    ASSERT_TRUE(RunProcess({"Set,%i%,2", "Set,%Dir_%i%%,a b", "Echo,%Dir_2%"}));
    EXPECT_EQ(LogFrom(), (Logged{{Changed("SetVar", "%i%", "2"), LogKind::Success},
                                 {Changed("SetVar", "%Dir_%i%%", "a"), LogKind::Success},
                                 {"a", LogKind::Comment}}));
}

TEST_F(VariableCommandsTest, SetNilRemovesTheVariable) {
    // LogFrom(1) skips the first Set's entry; after nil, Echo prints "%x%" unexpanded because the
    // variable is gone from both stores.
    ASSERT_TRUE(RunProcess({"Set,%x%,1", "Set,%x%,nil", "Echo,%x%"}));
    EXPECT_FALSE(HasScriptVar("%x%"));
    EXPECT_FALSE(Runner().Vars.ScriptVarsOri.Exists("%x%"));
    EXPECT_EQ(LogFrom(1), (Logged{{Changed("SetVar", "%x%", "nil"), LogKind::Success}, {"%x%", LogKind::Comment}}));
}

TEST_F(VariableCommandsTest, SetOfARunParameterChangesTheCurrentLevelOnlyAndLogsNothing) {
    // Sub's Set on #1 changes only its own parameter: Outer still echoes "top". The value "%v%z"
    // stays as is because %v% is undefined, and no success line is logged.
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Outer,top"},
                           "[Outer]\r\nRun,%ScriptFile%,Sub,a\r\nEcho,after=#1\r\n"
                           "[Sub]\r\nSet,#1,%v%z\r\nEcho,#1\r\n"));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"%v%z", "after=top"}));
    EXPECT_TRUE(TextsOfKind(LogKind::Success).empty());
}

TEST_F(VariableCommandsTest, GlobalValuesReachTheNextScriptOfTheBuildOnly) {
    // Only %g% survives into the next script: %l% was never GLOBAL, and %n% was set GLOBAL and
    // then removed by a GLOBAL nil.
    ASSERT_TRUE(RunProcess({"Set,%g%,v,GLOBAL", "Set,%l%,w", "Set,%n%,x,GLOBAL", "Set,%n%,NIL,GLOBAL"}));
    ASSERT_TRUE(RunNextScript("next.script", {"Echo,%g% %l% %n%"}));
    EXPECT_EQ(TextsOfKind(LogKind::Comment).back(), "v %l% %n%");

    // The next build starts without them.
    ReleaseRunner();
    state.Reset();
    ASSERT_TRUE(RunNextScript("next.script", {"Echo,%g%"}));
    EXPECT_EQ(TextsOfKind(LogKind::Comment).back(), "%g%");
}

TEST_F(VariableCommandsTest, SetPermanentWritesAndNilDeletesTheProjectVariable) {
    ForceDirectories(temp.file("Projects/Test"));
    // The existing %keep% key shows that PERMANENT writes into [Variables] without disturbing
    // other keys.
    writeFile(ProjectFile(), "[Main]\r\nTitle=Test\r\n\r\n[Variables]\r\n%keep%=1\r\n");
    ASSERT_TRUE(RunProcess({"Set,%p%,v,PERMANENT"}));
    EXPECT_EQ(IniRead(ProjectFile(), "Variables", "%p%"), "v");
    EXPECT_EQ(IniRead(ProjectFile(), "Variables", "%keep%"), "1");

    // A later build deletes it although its own build variables never held it.
    ReleaseRunner();
    state.Reset();
    // The new build reads %p% from the project file ("v"), and NIL with PERMANENT deletes the key
    // there.
    ASSERT_TRUE(RunNextScript("next.script", {"Echo,%p%", "Set,%p%,NIL,PERMANENT"}));
    EXPECT_EQ(TextsOfKind(LogKind::Comment).back(), "v");
    EXPECT_FALSE(KeyExists(ProjectFile(), "Variables", "%p%"));
    EXPECT_EQ(IniRead(ProjectFile(), "Variables", "%keep%"), "1");
}

// ---- Set on interface values -------------------------------------------------

class InterfaceValueTest : public VariableCommandsTest {
protected:
    // Four controls whose value fields sit at different places: e1 ends with its value, c1 has its
    // value before a quoted tooltip, r1 has its selected index before the tooltip, and l1's value
    // is its first field.
    std::string ScriptText(const std::string& processLines) const {
        return "[Main]\r\nTitle=Test\r\n\r\n[process]\r\n" + processLines +
               "\r\n[Interface]\r\n"
               "e1=Name,1,0,10,10,100,18,hello\r\n"
               "c1=\"Tick me\",1,3,10,40,100,18,False,\"__Click it\"\r\n"
               "r1=Group,1,14,10,70,100,50,a,b,1,\"__Pick one\"\r\n"
               "l1=Text,1,1,10,130,100,18,8\r\n";
    }
};

TEST_F(InterfaceValueTest, SetChangesTheValueAndTellsThePanelWithoutWritingTheScript) {
    // Without PERMANENT, the new value goes to InterfaceVars and a UI event only; the script file
    // stays byte for byte the same.
    const std::string text = ScriptText("Set,%e1%,bye\r\nEcho,%e1%\r\n");
    scriptFile = WriteScript("test.script", text);
    ASSERT_TRUE(RunSection(scriptFile, "process"));
    EXPECT_EQ(Runner().Vars.InterfaceVars.GetVar("%e1%"), "bye");
    EXPECT_FALSE(HasScriptVar("%e1%"));
    EXPECT_EQ(ui.events, (std::vector<std::string>{"interface: e1=bye"}));
    EXPECT_EQ(LogFrom(), (Logged{{Changed("SetVar", "%e1%", "bye"), LogKind::Success}, {"bye", LogKind::Comment}}));
    EXPECT_EQ(readFile(scriptFile), text);
}

TEST_F(InterfaceValueTest, SetPermanentRewritesOnlyTheValueFieldOfTheDefinition) {
    const std::string text =
        ScriptText("Set,%c1%,True,PERMANENT\r\nSet,%r1%,2,PERMANENT\r\nSet,%l1%,Other,PERMANENT\r\n");
    scriptFile = WriteScript("test.script", text);
    ASSERT_TRUE(RunSection(scriptFile, "process"));
    // The tooltip stays the last field; the radio group's index is the field before it.
    EXPECT_EQ(readFile(scriptFile), "[Main]\r\nTitle=Test\r\n\r\n[process]\r\n"
                                    "Set,%c1%,True,PERMANENT\r\nSet,%r1%,2,PERMANENT\r\nSet,%l1%,Other,PERMANENT\r\n"
                                    "\r\n[Interface]\r\n"
                                    "e1=Name,1,0,10,10,100,18,hello\r\n"
                                    "c1=\"Tick me\",1,3,10,40,100,18,True,\"__Click it\"\r\n"
                                    "r1=Group,1,14,10,70,100,50,a,b,2,\"__Pick one\"\r\n"
                                    "l1=Other,1,1,10,130,100,18,8\r\n");
    EXPECT_EQ(ui.events, (std::vector<std::string>{"interface: c1=True", "interface: r1=2", "interface: l1=Other"}));
}

// ---- GetParam, PackParam ------------------------------------------------------

TEST_F(VariableCommandsTest, PackParamAndGetParamReadTheCurrentParameters) {
    // Sub is called with a, "b c" and d. PackParam,2 packs from the second parameter on, quoting
    // each item with #$q, separating items with #$c and writing the space as #$s; %n% receives the
    // count of all three parameters; GetParam,2 gives "b#$sc".
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub,a,b c,d", "Echo,%p%|%n%|%g%"},
                           "[Sub]\r\nPackParam,2,%p%,%n%\r\nGetParam,2,%g%\r\n"));
    EXPECT_EQ(ScriptVar("%p%"), "#$qb#$sc#$q#$c#$qd#$q");
    EXPECT_EQ(ScriptVar("%n%"), "3");
    EXPECT_EQ(ScriptVar("%g%"), "b#$sc");
    EXPECT_EQ(TextsOfKind(LogKind::Success),
              (std::vector<std::string>{Changed("PackParam", "%p%", "#$qb#$sc#$q#$c#$qd#$q"),
                                        Changed("GetParam", "%g%", "b#$sc")}));
    // Used on a line, the packed value is one item again.
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"\"b c\",\"d\"|3|b c"}));
}

TEST_F(VariableCommandsTest, PackParamDropsTrailingEmptyParameters) {
    struct Case {
        std::string call;
        std::string packed;
        std::string count;
    };
    // Trailing empty parameters are not counted ("a,,c,," gives 3), but an empty one in the middle
    // is packed. With no parameters, one empty quoted item is packed and the count is 1.
    const std::vector<Case> cases = {
        {"Run,%ScriptFile%,Sub,a,b,c", "#$qa#$q#$c#$qb#$q#$c#$qc#$q", "3"},
        {"Run,%ScriptFile%,Sub,a,,c,,", "#$qa#$q#$c#$q#$q#$c#$qc#$q", "3"},
        {"Run,%ScriptFile%,Sub", "#$q#$q", "1"},
    };
    for (const Case& c : cases) {
        ReleaseRunner();
        ASSERT_TRUE(RunProcess({c.call}, "[Sub]\r\nPackParam,1,%p%,%n%\r\n"));
        EXPECT_EQ(ScriptVar("%p%"), c.packed) << c.call;
        EXPECT_EQ(ScriptVar("%n%"), c.count) << c.call;
    }
}

TEST_F(VariableCommandsTest, InvalidParameterNumbersAreExceptionLines) {
    // With ErrorStop off, each bad number logs an error and the run goes on to the Echo; the
    // double space in the expected texts is part of the engine's message.
    options.ErrorStop = false;
    ASSERT_TRUE(RunProcess({"GetParam,x,%g%", "PackParam,,%p%", "PackParam,0,%p%", "Echo,goes on"}));
    EXPECT_EQ(TextsOfKind(LogKind::Error),
              (std::vector<std::string>{"'x' is not a valid integer value:  [GetParam,x,%g%]",
                                        "'' is not a valid integer value:  [PackParam,,%p%]",
                                        "'0' is not a valid parameter number:  [PackParam,0,%p%]"}));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"goes on"}));
}

// ---- AddVariables ----------------------------------------------------------------

class AddVariablesTest : public VariableCommandsTest {
protected:
    void SetUp() override {
        // Sec holds a variable whose value has an encoded space and a macro line Mac; Other holds
        // a variable that must not be loaded when Sec is asked for.
        writeFile(temp.file("vars.ini"), "[Sec]\r\n%v%=1#$s2\r\nMac=Echo,hi#$sthere\r\n[Other]\r\n%o%=x\r\n");
    }
};

TEST_F(AddVariablesTest, LoadsVariablesAndMacrosOfTheSection) {
    // The macro Mac runs as a command line, and the logged path shows the base folder as
    // %BaseDir%.
    ASSERT_TRUE(RunProcess({"AddVariables,%ScriptDir%\\vars.ini,Sec", "Mac", "Echo,%v%"}));
    EXPECT_EQ(ScriptVar("%v%"), "1 2");
    EXPECT_FALSE(HasScriptVar("%o%"));
    EXPECT_EQ(LogFrom(), (Logged{{"AddVariables - Added section [Sec] from file [%BaseDir%\\vars.ini] into the local "
                                  "variable list",
                                  LogKind::Success},
                                 {"hi there", LogKind::Comment},
                                 {"1 2", LogKind::Comment}}));
}

TEST_F(AddVariablesTest, MissingFileOrSectionIsAnErrorLine) {
    options.ErrorStop = false;
    // A missing file and a missing section give different error texts.
    ASSERT_TRUE(RunProcess({"AddVariables,%ScriptDir%\\none.ini,Sec", "AddVariables,%ScriptDir%\\vars.ini,None"}));
    EXPECT_EQ(LogFrom(),
              (Logged{{"AddVariables - File [%BaseDir%\\none.ini] was not found!", LogKind::Error},
                      {"AddVariables - Section [None] in file [%BaseDir%\\vars.ini] was not found!", LogKind::Error}}));
}

TEST_F(AddVariablesTest, GlobalReachesTheNextScriptOfTheBuild) {
    ASSERT_TRUE(RunProcess({"AddVariables,%ScriptDir%\\vars.ini,Sec,GLOBAL"}));
    ASSERT_TRUE(RunNextScript("next.script", {"Mac", "Echo,[%v%]"}));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"hi there", "[1 2]"}));
}

TEST_F(AddVariablesTest, WithoutGlobalTheNextScriptDoesNotSeeThem) {
    // Without GLOBAL the next script leaves %v% unexpanded.
    options.SyntaxWarn = true;
    ASSERT_TRUE(RunProcess({"AddVariables,%ScriptDir%\\vars.ini,Sec"}));
    ASSERT_TRUE(RunNextScript("next.script", {"Echo,[%v%]"}));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"[%v%]"}));
}

TEST_F(AddVariablesTest, AnotherFourthItemWrapsEveryValue) {
    // A fourth item other than GLOBAL or PERMANENT is put around each value, so "x" becomes "~x~";
    // PERMANENT leaves the value unwrapped.
    ASSERT_TRUE(RunProcess({"AddVariables,%ScriptDir%\\vars.ini,Other,~"}));
    EXPECT_EQ(ScriptVar("%o%"), "~x~");
    ReleaseRunner();
    ASSERT_TRUE(RunProcess({"AddVariables,%ScriptDir%\\vars.ini,Other,PERMANENT"}));
    EXPECT_EQ(ScriptVar("%o%"), "x");
}

}  // namespace
}  // namespace qs::test
