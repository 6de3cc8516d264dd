/*
 * Tests the Run, Loop, Exec, Exit and Halt script commands through EngineFixture, which runs the
 * lines of a process section and records each log line with its kind. Each test writes a script
 * from process lines plus optional extra sections, runs it, and then checks the whole log, the
 * Comment texts, or counts of matching lines. Most tests also check that parameter, block and
 * nesting depths are back to zero afterwards. The fixture's state and options persist between runs
 * within a test, so they must be changed before RunProcess or RunSection.
 */
#include "EngineFixture.h"

#include "engine/CommandTable.h"
#include "engine/FlowCommands.h"
#include "platform/QSException.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

using Logged = std::vector<std::pair<std::string, int>>;

class FlowCommandsTest : public EngineFixture {
protected:
    // Matches by substring rather than by whole text, so a header counts every time it appears,
    // whatever else is on the line and wherever it sits in the log.
    std::size_t CountContaining(const std::string& part) const {
        return static_cast<std::size_t>(std::count_if(Lines().begin(), Lines().end(), [&](const LogLine& line) {
            return line.text.find(part) != std::string::npos;
        }));
    }

    // How the log shows a file of the program folder: the script's own path,
    // made by the program, and one a script wrote with "\".
    static constexpr const char* kScript = "%BaseDir%/test.script";
    static constexpr const char* kOther = "%BaseDir%\\other.script";
};

// Text of the Section-kind line that opens a called section; note the three spaces before "From
// file".
std::string RunHeader(const std::string& verb, const std::string& section, const std::string& file) {
    return verb + " - Processing section: [" + section + "]   From file: [" + file + "]";
}
// Text of the CallDone line logged after a called section finishes.
std::string Processed(const std::string& verb, const std::string& section, const std::string& file) {
    return verb + " - Processed section [" + section + "] in file: [" + file + "]";
}
// Error text shared by Run and Exec when the file or section cannot be found.
std::string NotFound(const std::string& verb, const std::string& section, const std::string& file) {
    return verb + " - Failed to find section [" + section + "] in file: [" + file + "]";
}

// ---- Run ------------------------------------------------------------------

TEST_F(FlowCommandsTest, RunPassesParametersAndLogsTheCall) {
    // Commas alone separate parameters, so "a b" keeps its space; #3 and #9 were never passed and
    // expand to empty, giving "[a b][c][][]".
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub,a b,c"}, "[Sub]\r\nEcho,[#1][#2][#3][#9]\r\n"));
    // Order is fixed: header, parameter line, body output, then the Processed line.
    EXPECT_EQ(LogFrom(), (Logged{{RunHeader("Run", "Sub", kScript), LogKind::Section},
                                 {"with parameters: [a b],[c]", LogKind::Parameters},
                                 {"[a b][c][][]", LogKind::Comment},
                                 {Processed("Run", "Sub", kScript), LogKind::CallDone}}));
}

TEST_F(FlowCommandsTest, RunOfAMissingSectionLogsOnlyTheFailure) {
    // With ErrorStop off the failed Run only logs and processing continues, so "Echo,after" still
    // runs.
    options.ErrorStop = false;
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Missing,x", "Echo,after"}));
    EXPECT_EQ(LogFrom(), (Logged{{NotFound("Run", "Missing", kScript), LogKind::Error}, {"after", LogKind::Comment}}));
    // Zero depths show that the failed call leaves no parameter frame or block open.
    EXPECT_EQ(Runner().Vars.ScriptParamsDepth(), 0u);
    EXPECT_EQ(Runner().BlockDepth(), 0u);
}

// With no parameters, no Parameters-kind line appears between the header and the body.
TEST_F(FlowCommandsTest, RunWithoutParametersLogsNoParameterLine) {
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub"}, "[Sub]\r\nEcho,in\r\n"));
    EXPECT_EQ(LogFrom(), (Logged{{RunHeader("Run", "Sub", kScript), LogKind::Section},
                                 {"in", LogKind::Comment},
                                 {Processed("Run", "Sub", kScript), LogKind::CallDone}}));
}

TEST_F(FlowCommandsTest, CalledSectionSeesOnlyItsOwnParametersAndTheCallersComeBack) {
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Outer,top"},
                           "[Outer]\r\nRun,%ScriptFile%,Inner,inner\r\nEcho,outer=#1\r\n"
                           "[Inner]\r\nEcho,inner=#1\r\n"));
    // Inner's #1 is "inner"; once Inner returns, Outer's #1 expands to "top" again.
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"inner=inner", "outer=top"}));
}

TEST_F(FlowCommandsTest, SplitParametersSwitchSplitsPassedParametersAtEscapedCommas) {
    const std::string sub = "[Sub]\r\nEcho,1=[#1] 2=[#2]\r\n";
    // First run with splitting off: "#$c" arrives inside one parameter, shown as "a,b".
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub,a#$cb"}, sub));
    // The same process section is run again with the switch on, and the same text now becomes two
    // parameters, a and b.
    state.SplitRunParameters = true;
    ASSERT_TRUE(RunSection(scriptFile, "process"));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"1=[a,b] 2=[]", "1=[a] 2=[b]"}));
}

TEST_F(FlowCommandsTest, OutParameterPassesTheValueInAndTheSectionsResultBack) {
    // OUT:%r% passes the current value "old" in as #1, and Set on #1 inside Sub writes back into
    // %r%.
    ASSERT_TRUE(RunProcess({"Set,%r%,old", "Run,%ScriptFile%,Sub,OUT:%r%", "Echo,r=%r%"},
                           "[Sub]\r\nEcho,got=#1\r\nSet,#1,x\r\n"));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"got=old", "r=x"}));
    // The new value must be stored in the caller's variable table, not only appear when %r% is
    // expanded.
    EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%r%"), "x");
}

TEST_F(FlowCommandsTest, OutParameterOfARunParameterReachesTheCallersParameter) {
    // Outer hands its own first parameter on as OUT:#1; the value Inner sets
    // must arrive in Outer's parameters and from there in %r%.
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Outer,OUT:%r%", "Echo,r=%r%"},
                           "[Outer]\r\nRun,%ScriptFile%,Inner,OUT:#1\r\nEcho,outer=#1\r\n"
                           "[Inner]\r\nSet,#1,deep\r\n"));
    // Two OUT hops: Inner's Set reaches Outer's #1 ("outer=deep") and then the caller's %r%.
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"outer=deep", "r=deep"}));
}

TEST_F(FlowCommandsTest, BlockLeftOpenByACalledSectionIsDroppedWithTheCall) {
    // A stand-in If that opens a block whose lines do not run, and never closes it.
    CommandTable commands = CommandTable::Instance();
    commands.Add(Cmd::If, [](CommandCall& call) {
        call.run.PushBlockContext();
        call.run.State().Block.insideBlock = true;
        call.run.State().Block.blockExecutes = false;
    });
    // The runner keeps a pointer to this local table, which must stay alive for the rest of the
    // test.
    Runner().Commands = &commands;
    // "Echo,skipped" is suppressed by the open block; the block must not leak into the caller,
    // where "Echo,after" still runs.
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub", "Echo,after"}, "[Sub]\r\nIf,open\r\nEcho,skipped\r\n"));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"after"}));
    EXPECT_EQ(Runner().BlockDepth(), 0u);
    EXPECT_FALSE(state.Block.insideBlock);
}

// ---- Loop -----------------------------------------------------------------

TEST_F(FlowCommandsTest, LoopCountsNumbersAndLetters) {
    struct Case {
        std::string bounds;
        std::vector<std::string> passes;
    };
    // #c is the counter. Letter bounds are matched regardless of case and are echoed in lower
    // case, reversed bounds such as "3,1" give no passes, and variable bounds expand (2..3).
    const std::vector<Case> cases = {
        {"1,3", {"c=1", "c=2", "c=3"}},
        {"C,E", {"c=c", "c=d", "c=e"}},
        {"-1,0", {"c=-1", "c=0"}},
        {"3,1", {}},
        {"e,c", {}},
        {"%from%,%to%", {"c=2", "c=3"}},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that TextsOfKind sees only this case's output.
        log.Clear();
        ASSERT_TRUE(RunProcess({"Set,%from%,2", "Set,%to%,3", "Loop,%ScriptFile%,Sub," + c.bounds},
                               "[Sub]\r\nEcho,c=#c\r\n"));
        EXPECT_EQ(TextsOfKind(LogKind::Comment), c.passes) << c.bounds;
        // LoopRunning must be cleared after each loop, including loops that never make a pass.
        EXPECT_FALSE(state.LoopRunning);
    }
}

TEST_F(FlowCommandsTest, LoopLogsItsCounterInsteadOfTheSectionHeader) {
    // Values after the two bounds become the section's parameters; the log shows the counter and
    // "p q" separated by a space.
    ASSERT_TRUE(RunProcess({"Loop,%ScriptFile%,Sub,1,2,p q"}, "[Sub]\r\nEcho,#1\r\n"));
    // Loop logs its own header form, not the Run header, and one Parameters line for each pass,
    // here passes 1 and 2.
    EXPECT_EQ(LogFrom(), (Logged{{"Loop [Sub]   From file: [" + std::string(kScript) + "]", LogKind::Section},
                                  {"with parameters: [1] [p q]", LogKind::Parameters},
                                  {"p q", LogKind::Comment},
                                  {"with parameters: [2] [p q]", LogKind::Parameters},
                                  {"p q", LogKind::Comment},
                                  {"Loop - Processed section [Sub] in file: [" + std::string(kScript) + "]",
                                   LogKind::CallDone}}));
}

TEST_F(FlowCommandsTest, LoopBreakEndsTheLoopAfterThePassRunsToItsEnd) {
    // Loop,Break does not cut the current pass short: "after=1" still prints, then no second pass
    // runs, and the caller continues with "next".
    ASSERT_TRUE(RunProcess({"Loop,%ScriptFile%,Sub,1,5", "Echo,next"},
                           "[Sub]\r\nEcho,c=#c\r\nLoop,Break\r\nEcho,after=#c\r\n"));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"c=1", "after=1", "next"}));
    // The break flag is cleared once the loop ends, so it cannot end a later loop.
    EXPECT_FALSE(state.LoopBreak);
}

TEST_F(FlowCommandsTest, LoopWithAnInvalidEndIsAnExceptionLineAndLeavesNoLoopRunning) {
    options.ErrorStop = false;
    // The invalid end 'x' becomes an error line quoting the whole line; with ErrorStop off, the
    // following Run executes normally.
    ASSERT_TRUE(RunProcess({"Loop,%ScriptFile%,Sub,1,x", "Run,%ScriptFile%,Sub"}, "[Sub]\r\nEcho,in\r\n"));
    EXPECT_EQ(TextsOfKind(LogKind::Error),
              (std::vector<std::string>{"'x' is not a valid integer value:  [Loop,%ScriptFile%,Sub,1,x]"}));
    EXPECT_FALSE(state.LoopRunning);
    // Exactly one Run header means the failed Loop never opened Sub itself.
    EXPECT_EQ(CountContaining(RunHeader("Run", "Sub", kScript)), 1u);
    EXPECT_EQ(Runner().Vars.ScriptParamsDepth(), 0u);
}

TEST_F(FlowCommandsTest, HaltInsideALoopEndsTheLoop) {
    // Halt on the first pass must stop the remaining passes up to 1000, leaving a single
    // Parameters line.
    ASSERT_TRUE(RunProcess({"Loop,%ScriptFile%,Sub,1,1000"}, "[Sub]\r\nHalt,enough\r\n"));
    EXPECT_EQ(CountContaining("with parameters:"), 1u);
    EXPECT_TRUE(state.StopRequested);
}

// ---- Exec -----------------------------------------------------------------

class ExecTest : public FlowCommandsTest {
protected:
    void SetUp() override {
        // other.script defines its own %v%, echoes it with #1 and %apiv% in Process, and has a
        // Second section that exits before its Echo.
        otherFile = WriteScript("other.script",
                                "[Variables]\r\n%v%=other\r\n\r\n"
                                "[Process]\r\nEcho,v=%v% p=#1\r\nEcho,api=%apiv%\r\n\r\n"
                                "[Second]\r\nExit,bye\r\nEcho,not shown\r\n");
        // Entry and exit lines frame the caller's process and let the tests check whether they
        // also frame the Exec'd script.
        state.ProcessEntryLines = {"Echo,entry"};
        state.ProcessExitLines = {"Echo,exit"};
    }
    std::string otherFile;
};

TEST_F(ExecTest, ExecRunsTheOtherScriptWithItsOwnVariablesAndNoProjectLines) {
    ASSERT_TRUE(RunProcess({"Set,%v%,caller", "Exec,%ScriptDir%\\other.script,Process,p1", "Echo,v=%v%"}));
    const std::string otherPath = std::string(kOther);
    // Entry and exit appear once, around the caller only. The called script sees its own
    // %v%=other, the undefined %apiv% stays literal, and the caller's %v% is "caller" again
    // afterwards.
    EXPECT_EQ(LogFrom(), (Logged{{"entry", LogKind::Comment},
                                 {"SetVar - Sucessfuly changed the value of [%v%] to: [caller]", LogKind::Success},
                                 {RunHeader("Exec", "Process", otherPath), LogKind::Section},
                                 {"with parameters: [p1]", LogKind::Parameters},
                                 {"v=other p=p1", LogKind::Comment},
                                 {"api=%apiv%", LogKind::Comment},
                                 {Processed("Exec", "Process", otherPath), LogKind::CallDone},
                                 {"v=caller", LogKind::Comment},
                                 {"exit", LogKind::Comment}}));
    // Exec must leave single-run mode and the block stack as they were.
    EXPECT_FALSE(state.SingleRunMode);
    EXPECT_EQ(Runner().BlockDepth(), 0u);
}

TEST_F(ExecTest, ExecWithOnlyAFileRunsItsProcessSection) {
    // With only a file, the Process section runs; #1 is empty, so the text ends in "p=".
    ASSERT_TRUE(RunProcess({"Exec,%ScriptDir%\\other.script"}));
    EXPECT_EQ(CountContaining("v=other p="), 1u);
    EXPECT_EQ(CountContaining(Processed("Exec", "Process", kOther)), 1u);
}

TEST_F(ExecTest, ExecOfAMissingSectionOrFileIsAnErrorLine) {
    options.ErrorStop = false;
    // A missing section and a missing file both give NotFound; for the missing file the section
    // name shown is the default, Process.
    ASSERT_TRUE(RunProcess({"Exec,%ScriptDir%\\other.script,Nothing", "Exec,%ScriptDir%\\none.script"}));
    EXPECT_EQ(TextsOfKind(LogKind::Error),
              (std::vector<std::string>{NotFound("Exec", "Nothing", kOther),
                                        NotFound("Exec", "Process", "%BaseDir%\\none.script")}));
}

TEST_F(ExecTest, ExecHandsTheCallersApiVariablesToTheCalledScript) {
    // "#$s" in the value appears as a space in the echoed text, "from api".
    writeFile(temp.file("api.ini"), "[ApiSec]\r\n%apiv%=from#$sapi\r\n");
    // The caller's %API% and %APIVAR% name the file and section that the called script draws
    // %apiv% from.
    const std::string caller = "[Variables]\r\n%API%=%ScriptDir%\\api.ini\r\n%APIVAR%=ApiSec\r\n";
    scriptFile = WriteScript("test.script", caller + "[process]\r\nExec,%ScriptDir%\\other.script\r\n");
    ASSERT_TRUE(RunSection(scriptFile, "process"));
    EXPECT_EQ(CountContaining("api=from api"), 1u);
}

TEST_F(ExecTest, ExitInTheCalledScriptEndsOnlyThatScript) {
    // Exit in Second ends other.script only: its message is logged as a warning, and the caller
    // goes on to "still here" and then its exit line.
    ASSERT_TRUE(RunProcess({"Exec,%ScriptDir%\\other.script,Second", "Echo,still here"}));
    EXPECT_EQ(TextsOfKind(LogKind::Comment), (std::vector<std::string>{"entry", "still here", "exit"}));
    EXPECT_EQ(TextsOfKind(LogKind::Warning), (std::vector<std::string>{"bye"}));
    EXPECT_EQ(state.ScriptStatus, kStatusDone);
}

TEST_F(ExecTest, ExecKeepsTheCallersExitCommandStatusAndInterfaceSection) {
    // Runs once so that a runner exists, then sets caller state and calls Exec directly, bypassing
    // a script line.
    ASSERT_TRUE(RunProcess({"Echo,ready"}));
    state.OnScriptExit = "Echo,cleanup";
    state.ScriptStatus = kStatusCommand;
    state.InterfaceSection = "Interface-Mine";
    state.ExitScriptRequested = false;
    // Second's Exit would otherwise change these fields; Exec must restore every caller value
    // checked below.
    EXPECT_TRUE(Exec(Runner(), otherFile, "Second", ""));
    EXPECT_EQ(state.OnScriptExit, "Echo,cleanup");
    EXPECT_EQ(state.ScriptStatus, kStatusCommand);
    EXPECT_EQ(state.InterfaceSection, "Interface-Mine");
    EXPECT_FALSE(state.ExitScriptRequested);
    EXPECT_FALSE(state.SingleRunMode);
}

TEST_F(ExecTest, HaltInTheCalledScriptStopsTheWholeBuild) {
    WriteScript("halt.script", "[Process]\r\nHalt,stop\r\n");
    // Unlike Exit, Halt stops the caller too: "Echo,not shown" never runs and the build status is
    // set.
    ASSERT_TRUE(RunProcess({"Exec,%ScriptDir%\\halt.script", "Echo,not shown"}));
    EXPECT_TRUE(state.StopRequested);
    EXPECT_EQ(state.BuildStatus, kStatusCommand);
    EXPECT_EQ(CountContaining("not shown"), 0u);
}

// ---- Exit, Halt -----------------------------------------------------------

TEST_F(FlowCommandsTest, ExitAndHaltLogTheirMessageAndSetTheStatuses) {
    struct Case {
        std::string line;
        bool stop;
        std::string buildStatus;
    };
    // Exit leaves the build running with status done, while Halt requests a stop with status
    // command; both set the script status to command.
    const std::vector<Case> cases = {{"Exit,done now", false, kStatusDone}, {"Halt,stop", true, kStatusCommand}};
    for (const Case& c : cases) {
        // State, log and runner are reset so that the first case's flags and output do not leak
        // into the second.
        state.Reset();
        log.Clear();
        ReleaseRunner();
        ASSERT_TRUE(RunProcess({"Echo,before", c.line, "Echo,skipped"}));
        // "Exit," and "Halt," are both five characters, so this leaves only the message.
        const std::string message = c.line.substr(5);
        EXPECT_EQ(LogFrom(), (Logged{{"before", LogKind::Comment}, {message, LogKind::Warning}})) << c.line;
        EXPECT_EQ(state.StopRequested, c.stop) << c.line;
        EXPECT_EQ(state.BuildStatus, c.buildStatus) << c.line;
        EXPECT_EQ(state.ScriptStatus, kStatusCommand) << c.line;
    }
}

TEST_F(FlowCommandsTest, ExitInACalledSectionEndsTheScriptButNotTheNextOne) {
    // Exit inside Sub skips both the rest of Sub and the caller's remaining line.
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub", "Echo,skipped"}, "[Sub]\r\nExit,leaving\r\nEcho,skipped too\r\n"));
    EXPECT_EQ(CountContaining("skipped"), 0u);
    WriteScript("next.script", "[process]\r\nEcho,next runs\r\n");
    // A fresh script run afterwards must not inherit the exit request.
    ASSERT_TRUE(RunSection(temp.file("next.script"), "process"));
    EXPECT_EQ(CountContaining("next runs"), 1u);
}

// ---- runaway recursion -----------------------------------------------------

TEST_F(FlowCommandsTest, SectionRunningItselfStopsAtTheNestingLimit) {
    // Each level calls Sub twice. Once the limit is hit the stop request blocks every further
    // call, so only one error appears and the header count equals kMaxNestedCalls.
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub"}, "[Sub]\r\nRun,%ScriptFile%,Sub\r\nRun,%ScriptFile%,Sub\r\n"));
    const std::vector<std::string> errors = TextsOfKind(LogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Run - Calls nested more than 256 levels deep; the build stops: [Sub] in file: [" +
                             std::string(kScript) + "]");
    EXPECT_EQ(CountContaining(RunHeader("Run", "Sub", kScript)), static_cast<std::size_t>(kMaxNestedCalls));
    EXPECT_TRUE(state.StopRequested);
    EXPECT_EQ(Runner().Vars.ScriptParamsDepth(), 0u);
    EXPECT_EQ(Runner().BlockDepth(), 0u);
    // Every nesting level taken during the runaway must be released when the calls unwind.
    EXPECT_EQ(state.Nesting.Levels(), 0);
}

TEST_F(FlowCommandsTest, ScriptExecutingItselfStopsAtTheNestingLimit) {
    // The script Execs itself with its Process section, recursing through Exec instead of Run.
    ASSERT_TRUE(RunProcess({"Exec,%ScriptFile%"}));
    const std::vector<std::string> errors = TextsOfKind(LogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Exec - Calls nested more than 256 levels deep")) << errors[0];
    EXPECT_TRUE(state.StopRequested);
    EXPECT_FALSE(state.SingleRunMode);
    EXPECT_EQ(Runner().BlockDepth(), 0u);
    EXPECT_EQ(state.Nesting.Levels(), 0);
}

TEST_F(FlowCommandsTest, LoopRunningItselfStopsAtTheNestingLimit) {
    // A loop inside each pass recurses; the limit must still produce one error and clear
    // LoopRunning.
    ASSERT_TRUE(RunProcess({"Loop,%ScriptFile%,Sub,1,2"}, "[Sub]\r\nLoop,%ScriptFile%,Sub,1,2\r\n"));
    EXPECT_EQ(TextsOfKind(LogKind::Error).size(), 1u);
    EXPECT_FALSE(state.LoopRunning);
    EXPECT_EQ(Runner().Vars.ScriptParamsDepth(), 0u);
}

// An earlier program whose build was stopped at the cap, its levels still
// held, must not shorten the nesting a second program's build may use.
TEST_F(FlowCommandsTest, ASecondProgramStartsAtDepthZeroAfterAnotherStoppedAtTheCap) {
    // A separate ProgramState with its own Nesting counter, independent of the fixture's state.
    ProgramState earlier;
    std::vector<std::unique_ptr<NestingLevel>> held;
    // Each level is kept alive in held so that it stays entered; creating levels continues until
    // one reports it was refused, and the throw ends the loop.
    const auto nestUntilRefused = [&] {
        for (;;) {
            auto level = std::make_unique<NestingLevel>(earlier.Nesting);
            if (!level->Entered())
                throw QSException("too deep");
            held.push_back(std::move(level));
        }
    };
    EXPECT_THROW(nestUntilRefused(), QSException);
    // The earlier program now holds kMaxNesting levels, all still alive.
    ASSERT_EQ(earlier.Nesting.Levels(), kMaxNesting);

    EXPECT_EQ(state.Nesting.Levels(), 0);
    // The fixture's program must still reach the full kMaxNestedCalls depth despite the earlier
    // program's held levels.
    ASSERT_TRUE(RunProcess({"Run,%ScriptFile%,Sub"}, "[Sub]\r\nRun,%ScriptFile%,Sub\r\n"));
    EXPECT_EQ(CountContaining(RunHeader("Run", "Sub", kScript)), static_cast<std::size_t>(kMaxNestedCalls));
    EXPECT_EQ(state.Nesting.Levels(), 0);
    // The earlier levels are untouched, since held still owns them.
    EXPECT_EQ(earlier.Nesting.Levels(), kMaxNesting);
}

}  // namespace
}  // namespace qs::test
