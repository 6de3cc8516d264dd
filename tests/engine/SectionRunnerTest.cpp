/*
 * Each test writes a script to a temporary file, runs one section through the TScriptRunner that
 * EngineFixture prepares, and checks the log lines, variables and ProgramState flags it leaves
 * behind. Before its lines run, a section sees values built from [Main], [Variables] and the
 * chosen Interface section. Only the process section is wrapped in the project's entry and exit
 * lines, and a pending OnScriptExit command runs at the end. Stop and exit requests are injected
 * mid-run through the fixture's window pump. RunLite runs a section with the parameters already
 * set, and the block-context stack saves and restores the If/Begin state.
 */
#include "EngineFixture.h"

#include "engine/CommandTable.h"
#include "engine/VariablesManager.h"
#include "platform/QSException.h"
#include "services/DeveloperLogger.h"
#include "services/ParamEscapes.h"

#include <algorithm>

namespace qs::test {
namespace {

// Lets a test change ProgramState between two lines of a running section, which is how stop and
// exit requests are raised mid-run.
class SectionRunnerTest : public EngineFixture {
protected:
    /// Calls `action` from the window pump before the given line (from 1) of the section runs.
    void BeforeLine(int line, std::function<void()> action) {
        ui.onPump = [this, line, action, pumps = 0]() mutable {
            // The first pump comes before the section is read, the next before each line.
            if (++pumps == line + 1)
                action();
        };
    }
};

TEST_F(SectionRunnerTest, RunsEachLineOfTheSectionTrimmed) {
    // Leading spaces are trimmed, and empty or blank lines log nothing, so four raw lines give two
    // comment lines.
    ASSERT_TRUE(RunProcess({"Echo,one", "  Echo,two", "", "   "}));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"one", LogKind::Comment}, {"two", LogKind::Comment}}));

    log.Clear();
    // With LogComment off the comment line logs nothing, yet the status text shows the section was
    // still processed.
    options.LogComment = false;
    ASSERT_TRUE(RunProcess({"// nothing to show"}));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ui.status, "Processing commands..");
}

// The nine parameter references always exist: without a caller they are empty.
TEST_F(SectionRunnerTest, ParametersNobodyPassedAreEmpty) {
    // #10 is not one of the nine references: #1 inside it is replaced by an empty value, leaving
    // 0, and the brackets show the other two empty values.
    ASSERT_TRUE(RunProcess({"Echo,[#1][#9]#10"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[][]0"}));
}

TEST_F(SectionRunnerTest, OddBytesAndALastLineWithoutEnd) {
    const std::string nul("a\0b", 3);
    // A NUL byte must survive reading and logging. A high byte in a variable and a final continued
    // line with no line break must not make the run fail. Only the first Echo is expected to log.
    const std::string file =
        WriteScript("odd.script", "[Variables]\n%v%=\xff" + nul + "\n[process]\nEcho," + nul + "\nEcho,%v%,\\\n,\\");
    ASSERT_TRUE(RunSection(file, "process"));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{nul, LogKind::Comment}}));
}

TEST_F(SectionRunnerTest, MissingFileOrSectionRunsNothing) {
    state.ProcessEntryLines = {"Echo,in"};
    state.ProcessExitLines = {"Echo,out"};
    const std::string file = WriteScript("other.script", "[Main]\r\n[Other]\r\nEcho,x\r\n");
    // A missing section and a missing file both return false, and neither runs the project's entry
    // or exit lines.
    EXPECT_FALSE(RunSection(file, "process"));
    EXPECT_FALSE(RunSection(temp.file("missing.script"), "process"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(SectionRunnerTest, VariablesLoseOneQuotePairAndKeepCommasInOneItem) {
    ASSERT_TRUE(RunProcess({"Echo,%name%", "Echo,%plain%,WARN", "Echo,%quoted%"},
                           "[Variables]\r\n%name%=\"a,b\"\r\n%plain%=x\r\n%quoted%=\"\"in\"\"\r\n"));
    // The quotes of %name% are stripped, and its comma is stored as the escape #$c so the value
    // stays one parameter; Echo still shows it as a,b.
    EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%name%"), "a#$cb");
    // Only the outer quote pair is removed from the stored value, although the echoed line shows
    // just in.
    EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%quoted%"), "\"in\"");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"a,b", LogKind::Comment}, {"x", LogKind::Warning},
                                            {"in", LogKind::Comment}}));
}

TEST_F(SectionRunnerTest, ScriptFileFolderAndTitleVariables) {
    struct Case {
        std::string main;
        std::string title;
    };
    for (const Case& c : {Case{"", "test.script"}, Case{"Title=My, title\r\n", "My, title"}}) {
        const std::string file = WriteScript("dir/test.script", "[Main]\r\n" + c.main + "[process]\r\nEcho,x\r\n");
        ASSERT_TRUE(RunSection(file, "process"));
        // Without a Title key the title is the file name; a title with a comma is kept as written
        // in ScriptTitle but comma-encoded in %scripttitle%.
        EXPECT_EQ(ScriptVar("%scripttitle%"), EncodeComma(c.title)) << c.main;
        EXPECT_EQ(Runner().ScriptTitle, c.title);
        EXPECT_EQ(ScriptVar("%scriptfile%"), file);
        EXPECT_EQ(ScriptVar("%scriptdir%"), temp.file("dir"));
        EXPECT_EQ(Runner().ScriptDir, temp.file("dir"));
        EXPECT_EQ(Runner().ScriptFile, file);
    }
}

TEST_F(SectionRunnerTest, ContinuedLinesAreJoined) {
    struct Case {
        std::vector<std::string> raw;
        std::vector<std::string> joined;
    };
    const Case cases[] = {
        {{"FileCopy,a,\\", "b"}, {"FileCopy,a,b"}},
        {{"Echo,\\", "x,\\", "WARN", "Echo,y"}, {"Echo,x,WARN", "Echo,y"}},
        // Only ",\" continues; a backslash alone ends a path.
        {{"Echo,c:\\", "x"}, {"Echo,c:\\", "x"}},
        // Nothing follows the last line, so it stays as written.
        {{"Echo,a,\\"}, {"Echo,a,\\"}},
    };
    for (const Case& c : cases) {
        std::string text = "[process]\r\n";
        for (const std::string& line : c.raw)
            text += line + "\r\n";
        // The [next] section after the raw lines checks that joining stops at the section's end,
        // even when the last line asks for a continuation.
        const std::string file = WriteScript("join.script", text + "[next]\r\nEcho,no\r\n");
        EXPECT_EQ(TScriptRunner::ReadSectionLines(file, "process"), c.joined) << c.raw[0];
    }
    // Through the runner, the joined line Echo,x,WARN logs x as a warning.
    ASSERT_TRUE(RunProcess({"Echo,\\", "x,\\", "WARN"}));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"x", LogKind::Warning}}));
}

TEST_F(SectionRunnerTest, ProjectEntryAndExitLinesRunOnlyAroundTheProcessSection) {
    // Entry lines are trimmed like script lines.
    state.ProcessEntryLines = {"  Echo,in"};
    state.ProcessExitLines = {"Echo,out"};
    ASSERT_TRUE(RunProcess({"Echo,1"}, "[Other]\r\nEcho,2\r\n"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"in", "1", "out"}));

    log.Clear();
    // A section other than process gets neither entry nor exit lines.
    ASSERT_TRUE(RunSection(scriptFile, "Other"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"2"}));

    log.Clear();
    // Single-run mode drops the entry and exit lines even for the process section, and PROCESS
    // still matches the section named process.
    state.SingleRunMode = true;
    ASSERT_TRUE(RunSection(scriptFile, "PROCESS"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1"}));
}

TEST_F(SectionRunnerTest, ExitSkipsTheRestButRunsExitLinesAndTheScriptExitCommand) {
    state.ProcessExitLines = {"Echo,out"};
    BeforeLine(2, [this] {
        state.ExitScriptRequested = true;
        state.OnScriptExit = "Echo,bye";
    });
    ASSERT_TRUE(RunProcess({"Echo,1", "Echo,2", "Echo,3"}));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"1", LogKind::Comment},
                                            {"2", LogKind::Comment},
                                            {"out", LogKind::Comment},
                                            {"OnScriptExit [Echo,bye]", LogKind::Plain},
                                            {"bye", LogKind::Comment}}));
    // Running the exit command clears both the flag and the command, so neither carries into the
    // next run.
    EXPECT_FALSE(state.ExitScriptRequested);
    EXPECT_TRUE(state.OnScriptExit.empty());

    // An exit flag left over from elsewhere does not end the next script early.
    ui.onPump = nullptr;
    state.ExitScriptRequested = true;
    log.Clear();
    ASSERT_TRUE(RunSection(scriptFile, "process"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "2", "3", "out"}));
}

TEST_F(SectionRunnerTest, StopEndsTheSectionUnlessAHiveIsLoaded) {
    // The copied table gets a RegHiveUnload that only logs, so the test sees which lines the
    // executor let act without touching any registry.
    CommandTable table = CommandTable::Instance();
    table.Add(Cmd::RegHiveUnload, [](CommandCall& call) { call.run.Log("unload " + call.U[1], LogKind::Success); });
    // The runner reaches the local table only through this pointer, so the table must outlive
    // every run below.
    Runner().Commands = &table;
    BeforeLine(2, [this] { state.StopRequested = true; });
    ASSERT_TRUE(RunProcess({"Echo,1", "Echo,2", "RegHiveUnload,a"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1"}));

    // With a hive loaded the loop goes on, and the executor lets only the
    // lines act that can unload it.
    state.StopRequested = false;
    state.LoadedHiveCount = 1;
    log.Clear();
    BeforeLine(2, [this] { state.StopRequested = true; });
    ASSERT_TRUE(RunSection(scriptFile, "process"));
    // Echo,2 is skipped while RegHiveUnload still acts.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "unload a"}));
}

TEST_F(SectionRunnerTest, ScriptExitCommandGetsTheStatusOnlyWhenItIsARunAndKeepsTheStopFlag) {
    options.ErrorStop = false;
    // The exit command is set during the run. Because it is a Run, the status COMMAND is appended
    // as its last parameter. Afterwards the status is DONE and the stop flag stays set.
    BeforeLine(1, [this] {
        state.OnScriptExit = "Run,%scriptfile%,Bye";
        state.ScriptStatus = kStatusCommand;
        state.StopRequested = true;
    });
    ASSERT_TRUE(RunProcess({"Echo,1"}, "[Bye]\r\nEcho,#1\r\n"));
    ASSERT_FALSE(TextsOfKind(LogKind::Plain).empty());
    EXPECT_EQ(TextsOfKind(LogKind::Plain)[0], "OnScriptExit [Run,%scriptfile%,Bye,COMMAND]");
    EXPECT_TRUE(state.StopRequested);
    EXPECT_EQ(state.ScriptStatus, kStatusDone);
    EXPECT_TRUE(state.OnScriptExit.empty());

    log.Clear();
    // A command that only begins with Run, such as runs, gets no status appended.
    BeforeLine(1, [this] { state.OnScriptExit = "runs,x"; });
    ASSERT_TRUE(RunSection(scriptFile, "process"));
    EXPECT_EQ(TextsOfKind(LogKind::Plain), (std::vector<std::string>{"OnScriptExit [runs,x]"}));
}

TEST_F(SectionRunnerTest, InterfaceValuesByControlType) {
    // Field order after the name is caption, visibility, type, then four geometry numbers. Types
    // 0, 2 and 3 take the field after the geometry, types 1 and 4 the caption, and type 14 its
    // index field before any tooltip. Values starting with __ are tooltips.
    const std::string iface =
        "[Interface]\r\n"
        "e1=Caption,1,0,10,10,100,18,hello\r\n"
        "l1=\"Some text\",1,1,10,10,100,18,8\r\n"
        "c1=Check,1,3,10,10,100,18,True\r\n"
        "b1=Btn,1,4,10,10,100,18,Section\r\n"
        "r1=Group,1,14,10,10,100,50,a,b,1\r\n"
        "r2=Group,1,14,10,10,100,50,a,b,0,\"__pick one\"\r\n"
        "t1=Caption,1,0,10,10,100,18,\"__tip only\"\r\n"
        "t2=\"Short\",1,1,10,10,100,18,__tip\r\n"
        "x1=Cap,1,0,10,10,100,18\r\n"
        "i1=Img,1,5,10,10,100,18,pic.bmp\r\n"
        "n1=Cap,1,x,10,10,100,18,v\r\n"
        "h1=Cap,1,15,10,10,100,18,v\r\n"
        "p1=Cap,1,2,10,10,100,18,%ProjectTitle%-%scripttitle%\r\n"
        "no equals sign\r\n";
    ASSERT_TRUE(RunProcess({"Echo,x"}, iface));
    const TVariablesManager& values = Runner().Vars.InterfaceVars;
    const std::pair<std::string, std::string> expected[] = {
        {"%e1%", "hello"}, {"%l1%", "Some text"}, {"%c1%", "True"}, {"%b1%", "Btn"},
        {"%r1%", "1"},     {"%r2%", "0"},         {"%p1%", "Test-Test script"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(values.Exists(name)) << name;
        EXPECT_EQ(values.GetVar(name), value) << name;
    }
    // A tooltip is no value, and too few fields or no valid type give none.
    for (const char* name : {"%t1%", "%t2%", "%x1%", "%i1%", "%n1%", "%h1%"})
        EXPECT_FALSE(values.Exists(name)) << name;
    // Exactly seven values are expected, so the line without an equals sign added nothing.
    EXPECT_EQ(values.Count(), std::size(expected));
}

TEST_F(SectionRunnerTest, ScriptVariablesMayUseInterfaceValuesAndLinesSeeBoth) {
    // %v% refers to %e1% although [Variables] comes first in the file, so interface values exist
    // when script variables are built.
    ASSERT_TRUE(RunProcess({"Echo,%v%", "Echo,%e1%"},
                           "[Variables]\r\n%v%=pre-%e1%\r\n"
                           "[Interface]\r\ne1=Caption,1,0,10,10,100,18,hello\r\n"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"pre-hello", "hello"}));
}

TEST_F(SectionRunnerTest, InterfaceSectionFollowsMainKeyAndLanguage) {
    const std::string sections =
        "[Interface]\r\ne1=C,1,0,10,10,100,18,plain\r\n"
        "[Interface-de]\r\ne1=C,1,0,10,10,100,18,deutsch\r\n"
        "[Mine]\r\ne1=C,1,0,10,10,100,18,mine\r\n"
        "[Mine-fr]\r\ne1=C,1,0,10,10,100,18,francais\r\n";
    struct Case {
        std::string language;
        std::string mainKey;
        std::string section;
    };
    // A section with the language suffix is used when it exists, else the base one; an Interface
    // key in [Main] renames the base. Here fr has no Interface-fr and de has no Mine-de, so both
    // fall back.
    const Case cases[] = {
        {"_default", "", "Interface"}, {"de", "", "Interface-de"}, {"fr", "", "Interface"},
        {"fr", "Interface=Mine\r\n", "Mine-fr"}, {"de", "Interface=Mine\r\n", "Mine"},
    };
    for (const Case& c : cases) {
        state.LanguageName = c.language;
        const std::string file =
            WriteScript("lang.script", "[Main]\r\n" + c.mainKey + "[process]\r\nEcho,%e1%\r\n" + sections);
        log.Clear();
        ASSERT_TRUE(RunSection(file, "process"));
        EXPECT_EQ(Runner().InterfaceSectionOf(file), c.section) << c.language << c.mainKey;
        EXPECT_EQ(state.InterfaceSection, c.section);
    }
    // The log is cleared before each case, so only the last case's line, from [Mine], remains.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"mine"}));
}

TEST_F(SectionRunnerTest, PrologueRunsBeforeTheVariablesAreRebuilt) {
    const std::string file = WriteScript("pro.script", "[Variables]\r\n%a%=1\r\n[process]\r\nEcho,%a%\r\n");
    ASSERT_TRUE(Runner().RunSectionWithPrologue(file, "process", "Echo,first %a%"));
    // The prologue sees only what the script's variables held before this run.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first %a%", "1"}));
    // The prologue line is cleared after the run, and also when the section is missing, so it does
    // not carry into a later run.
    EXPECT_TRUE(Runner().PrologueLine.empty());
    EXPECT_FALSE(Runner().RunSectionWithPrologue(file, "none", "Echo,x"));
    EXPECT_TRUE(Runner().PrologueLine.empty());
}

TEST_F(SectionRunnerTest, PreparationTakesTheProjectFileOrFolder) {
    const std::string projectFile = WriteScript("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    struct Case {
        std::string given;
        std::string file;
        std::string dir;
    };
    // A project file is taken as given. A folder, with or without a trailing separator, gets
    // script.project appended, and ProjectDir keeps no trailing separator.
    const Case cases[] = {
        {projectFile, projectFile, temp.file("Projects/P")},
        {temp.file("Projects/P"), temp.file("Projects/P/script.project"), temp.file("Projects/P")},
        {temp.file("Projects/Q/"), temp.file("Projects/Q/script.project"), temp.file("Projects/Q")},
    };
    for (const Case& c : cases) {
        settings.projectFileOrFolder = c.given;
        // Dropping the prepared runner makes the next Runner() prepare it again from the changed
        // settings.
        ReleaseRunner();
        EXPECT_EQ(Runner().ProjectFile, c.file) << c.given;
        EXPECT_EQ(Runner().ProjectDir, c.dir) << c.given;
        EXPECT_EQ(Runner().Vars.Project.ProjectFile, c.file);
    }
    EXPECT_EQ(Runner().SettingsFile, state.SettingsFile);
    EXPECT_EQ(Runner().TargetDir, settings.targetDir);
}

TEST_F(SectionRunnerTest, PreparationResetsTheBlockStateUnlessLight) {
    // In light mode the saved block state survives preparation, shown by ifCounter staying 3; a
    // normal preparation resets the four checked block fields.
    state.Block = BlockState{true, false, true, 3, true};
    settings.lightMode = true;
    Runner();
    EXPECT_EQ(state.Block.ifCounter, 3);
    ReleaseRunner();
    settings.lightMode = false;
    Runner();
    EXPECT_FALSE(state.Block.insideBlock);
    EXPECT_TRUE(state.Block.blockExecutes);
    EXPECT_FALSE(state.Block.lastIfFalse);
    EXPECT_EQ(state.Block.ifCounter, 0);
}

TEST_F(SectionRunnerTest, BlockContextsRestoreWhatWasSaved) {
    TScriptRunner& run = Runner();
    // Popping with nothing pushed throws.
    EXPECT_THROW(run.PopBlockContext(), QSException);
    state.Block = BlockState{true, false, true, 2, false};
    state.NoWarning = true;
    // Each push saves the block state together with NoWarning; pops restore in reverse order, so
    // after two pops the first saved values are back.
    run.PushBlockContext();
    state.Block = BlockState{false, true, false, 0, false};
    state.NoWarning = false;
    run.PushBlockContext();
    EXPECT_EQ(run.BlockDepth(), 2u);
    run.PopBlockContext();
    run.PopBlockContext();
    EXPECT_TRUE(state.Block.insideBlock);
    EXPECT_FALSE(state.Block.blockExecutes);
    EXPECT_TRUE(state.Block.lastIfFalse);
    EXPECT_EQ(state.Block.ifCounter, 2);
    EXPECT_TRUE(state.NoWarning);
    try {
        run.PopBlockContext();
        FAIL();
    } catch (const QSException& e) {
        EXPECT_STREQ(e.what(), "Stack is empty");
    }
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

class RunLiteTest : public EngineFixture {
protected:
    void SetUp() override {
        // The file sets NoWarning in [Main] and has a section that echoes its first parameter, an
        // empty section and a process section.
        file = WriteScript("lite.script",
                           "[Main]\r\nNoWarning=true\r\n[Sub]\r\nEcho,#1\r\nEcho,two\r\n[Empty]\r\n[process]\r\nEcho,p\r\n");
    }
    void SetParams(const std::vector<std::string>& values) {
        // All parameters are replaced and numbered from #1, so no value from an earlier call
        // remains.
        TVariablesManager& params = Runner().Vars.ScriptParams();
        params.Clear();
        for (std::size_t k = 0; k < values.size(); ++k)
            params.SetVar("#" + std::to_string(k + 1), values[k]);
    }
    std::string file;
};

// Hooks the root developer logger for its own lifetime, so a test can search the lines written
// while it is alive.
struct CapturedDeveloperLog : TLogAppender {
    CapturedDeveloperLog() { GetRootLogger().AddAppender(this); }
    ~CapturedDeveloperLog() override { GetRootLogger().RemoveAppender(this); }
    void Append(const std::string& line) override { lines.push_back(line); }
    bool Has(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
    std::vector<std::string> lines;
};

TEST_F(RunLiteTest, RunsTheSectionWithTheCurrentParametersUnderAHeader) {
    CapturedDeveloperLog developerLog;
    // The #$c in the third value is shown as a comma, and the two trailing empty values are left
    // out of the parameter text.
    SetParams({"first", "", "x#$cy", "", ""});
    ASSERT_TRUE(Runner().RunLite(file, "Sub"));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{
                           {"Run - Processing section: [Sub]   From file: [%BaseDir%/lite.script]", LogKind::Section},
                           {"with parameters: [first],[],[x,y]", LogKind::Parameters},
                           {"first", LogKind::Comment},
                           {"two", LogKind::Comment},
                       }));
    EXPECT_TRUE(developerLog.Has("RunLite " + file + " [Sub]"));
    // A missing section returns false. An empty one returns true but logs nothing, not even a
    // header, since the count stays at four.
    EXPECT_FALSE(Runner().RunLite(file, "Missing"));
    EXPECT_TRUE(Runner().RunLite(file, "Empty"));
    EXPECT_EQ(log.Count(), 4u);

    ASSERT_TRUE(RunSection(file, "process"));
    // RunSection writes Executing to the developer log where RunLite writes RunLite.
    EXPECT_TRUE(developerLog.Has("Executing " + file + " [process]"));
}

TEST_F(RunLiteTest, ParameterTextDropsTrailingEmptyOnes) {
    struct Case {
        std::vector<std::string> values;
        std::string text;
    };
    // The escape #$s decodes to a space and #$q to a double quote in the shown text.
    const Case cases[] = {
        {{}, ""},
        {{"", "", ""}, ""},
        {{"a", "", ""}, "[a]"},
        {{"", "b"}, "[],[b]"},
        {{"a#$sb", "#$q"}, "[a b],[\"]"},
    };
    for (const Case& c : cases) {
        SetParams(c.values);
        EXPECT_EQ(TScriptRunner::RunParameterText(Runner().Vars.ScriptParams()), c.text);
    }
}

TEST_F(RunLiteTest, ParametersShowTheProgramFolderShortened) {
    SetParams({state.BaseDir + "x.txt"});
    // The program folder inside a parameter is shortened to %BaseDir%, just as in log lines.
    Runner().LogRunHeader("Exec", "S", Runner().Vars.ScriptParams(), "f");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Exec - Processing section: [S]   From file: [f]", LogKind::Section},
                                            {"with parameters: [%BaseDir%/x.txt]", LogKind::Parameters}}));
}

TEST_F(RunLiteTest, InALoopTheCounterIsShownInsteadOfTheHeader) {
    state.LoopRunning = true;
    SetParams({"a", "b", ""});
    // #c holds the loop counter. While a loop runs, the section header is left out and the
    // bracketed counter leads the parameter line, which appears even with no parameters set.
    Runner().Vars.ScriptParams().SetVar("#c", "3");
    ASSERT_TRUE(Runner().RunLite(file, "Sub"));
    SetParams({});
    Runner().Vars.ScriptParams().SetVar("#c", "c");
    ASSERT_TRUE(Runner().RunLite(file, "Sub"));
    EXPECT_EQ(TextsOfKind(LogKind::Parameters),
              (std::vector<std::string>{"with parameters: [3] [a],[b]", "with parameters: [c]"}));
    EXPECT_TRUE(TextsOfKind(LogKind::Section).empty());
}

TEST_F(RunLiteTest, NoWarningOfTheFileHoldsOnlyWhileItsLinesRun) {
    CommandTable table = CommandTable::Instance();
    // Set is replaced by a command that logs whether NoWarning is on at the moment it runs.
    table.Add(Cmd::Set, [](CommandCall& call) {
        call.run.Log(call.run.State().NoWarning ? "on" : "off", LogKind::Success);
    });
    Runner().Commands = &table;
    const std::string other = WriteScript("other.script", "[Main]\r\nNoWarning=no\r\n[S]\r\nSet,x\r\n");
    state.NoWarning = true;
    // The other file's NoWarning=no makes its line see off, and the caller's true comes back
    // afterwards; the own file's TRUE turns it on only for its lines.
    ASSERT_TRUE(Runner().RunLite(other, "S"));
    EXPECT_TRUE(state.NoWarning);
    state.NoWarning = false;
    const std::string own = WriteScript("own.script", "[Main]\r\nNoWarning=TRUE\r\n[S]\r\nSet,x\r\n");
    ASSERT_TRUE(Runner().RunLite(own, "S"));
    EXPECT_FALSE(state.NoWarning);
    EXPECT_EQ(TextsOfKind(LogKind::Success), (std::vector<std::string>{"off", "on"}));
}

TEST_F(RunLiteTest, StopOrExitEndsTheLinesUnlessAHiveIsLoaded) {
    struct Case {
        bool stop, exit;
        int hives;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {false, false, 0, {"one", "two"}},
        {true, false, 0, {}},
        {false, true, 0, {}},
        {false, true, 1, {"one", "two"}},
        {true, false, 1, {}},  // the lines go on, but the executor lets no Echo act
    };
    SetParams({"one"});
    // Each case sets the stop, exit and hive values before the run; with a hive loaded, an exit
    // request alone does not end the lines.
    for (const Case& c : cases) {
        state.StopRequested = c.stop;
        state.ExitScriptRequested = c.exit;
        state.LoadedHiveCount = c.hives;
        log.Clear();
        ASSERT_TRUE(Runner().RunLite(file, "Sub"));
        EXPECT_EQ(TextsOfKind(LogKind::Comment), c.shown);
    }
}

}  // namespace
}  // namespace qs::test
