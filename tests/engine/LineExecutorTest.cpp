/*
 * Runs Runner().ExecuteLine over a command table of test workers and checks what each line logs,
 * what the worker receives and how run state changes: the stop flag, the block stack, the if
 * counter and the statuses. SetUp binds five commands to Record, which copies what it was given
 * into the shared `seen` record, and binds Halt, Exit and End to workers that throw a QSException,
 * throw an int, or pop a block context. State carries from one line to the next, so each test sets
 * options and state before it feeds its lines in order. A second fixture checks that
 * ExpandParameter gives the same text on the run's variables as on the same variables reached
 * through a scope that only hands out rows.
 */
#include "EngineFixture.h"

#include "engine/CommandTable.h"
#include "engine/LineExpansion.h"
#include "engine/RunVariables.h"
#include "platform/QSException.h"

namespace qs::test {
namespace {

// What the test workers saw of their last call.
struct SeenCall {
    // Kept as an owned string because the record is read after the call has returned.
    std::string line;
    std::vector<std::string> items;
    // Read while the worker runs, so it shows what the executor decided for this line before it
    // dispatched it.
    bool opensBlock = false;
    // Counts Record calls since SetUp, which lets a test tell a line that reached its worker from
    // one that was filtered out.
    int calls = 0;
};
// The workers are plain functions with no fixture to write to, so they share this record and SetUp
// resets it before each test.
SeenCall seen;

// Logs "ran " plus the first item as the worker got it, so the log keeps the spelling of the line,
// as in "ran EXEC".
void Record(CommandCall& call) {
    seen.line = std::string(call.line);
    seen.items = call.U;
    seen.opensBlock = call.run.State().Block.lineOpensBlock;
    ++seen.calls;
    call.run.Log("ran " + call.U[0], LogKind::Success);
}

// The executor turns this into a UI event, an Error line, a Warning naming the command, exception
// statuses and a stop request.
void Throw(CommandCall&) { throw QSException("boom"); }
// Throws something that is not an exception class, which reaches the executor's catch-all and
// gives "Unknown exception:".
void ThrowSomethingElse(CommandCall&) { throw 42; }
// Logs before popping, so an End shows up in the log even when the pop then fails on an empty
// stack.
void PopBlock(CommandCall& call) {
    call.run.Log("[" + std::string(call.line) + "]", LogKind::Success);
    call.run.PopBlockContext();
}

class LineExecutorTest : public EngineFixture {
protected:
    void SetUp() override {
        seen = SeenCall{};
        for (Cmd command : {Cmd::FileCopy, Cmd::RegHiveUnload, Cmd::Run, Cmd::Exec, Cmd::Set})
            table.Add(command, Record);
        table.Add(Cmd::Halt, Throw);
        table.Add(Cmd::Exit, ThrowSomethingElse);
        table.Add(Cmd::End, PopBlock);
        // Until a test points this at the built-in table, lookups only find the workers above.
        Runner().Commands = &table;
    }

    void Execute(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            Runner().ExecuteLine(line);
    }

    CommandTable table;
};

TEST_F(LineExecutorTest, CommentsUnknownWordsAndBlankLines) {
    struct Case {
        std::string line;
        std::vector<LogLine> logged;
    };
    const Case cases[] = {
        {"  FileCopy,a,b", {{"ran FileCopy", LogKind::Success}}},
        {"", {}},
        {"   \t", {}},
        {"//note", {{"[//note]", LogKind::Comment}}},
        {"  # note", {{"[# note]", LogKind::Comment}}},
        {"Foo,1", {{"Unrecognized command: [Foo,1]", LogKind::Warning}}},
        {";x", {{"Unrecognized command: [;x]", LogKind::Warning}}},
        {"Begin", {{"Unrecognized command: [Begin]", LogKind::Warning}}},
        {"\x80\xff,\x01", {{"Unrecognized command: [\x80\xff,\x01]", LogKind::Warning}}},
        {std::string("Foo\0bar", 7), {{"Unrecognized command: [" + std::string("Foo\0bar", 7) + "]", LogKind::Warning}}},
    };
    // The log is cleared for each case, so each expectation lists only that line's output.
    for (const Case& c : cases) {
        log.Clear();
        Execute({c.line});
        EXPECT_EQ(Lines(), c.logged) << c.line;
    }
}

TEST_F(LineExecutorTest, LoggingOptionsOfTheTail) {
    struct Case {
        bool logOriginal, logComment, syntaxWarn;
        std::string line;
        std::vector<LogLine> logged;
    };
    // With SyntaxWarn off an unknown word logs nothing, and with LogOriginal on a comment is
    // echoed once as Plain rather than again as Comment.
    const Case cases[] = {
        {false, false, true, "//note", {}},
        {false, true, false, "Foo,1", {}},
        {true, true, true, "//note", {{"[//note]", LogKind::Plain}}},
        {true, true, true, "  FileCopy,a,b", {{"[  FileCopy,a,b]", LogKind::Plain}, {"ran FileCopy", LogKind::Success}}},
        {true, true, true, "Foo", {{"[Foo]", LogKind::Plain}, {"Unrecognized command: [Foo]", LogKind::Warning}}},
    };
    for (const Case& c : cases) {
        options.LogOriginal = c.logOriginal;
        options.LogComment = c.logComment;
        options.SyntaxWarn = c.syntaxWarn;
        log.Clear();
        Execute({c.line});
        EXPECT_EQ(Lines(), c.logged) << c.line;
    }
}

TEST_F(LineExecutorTest, WorkersGetTheTrimmedLineAndUnescapedItems) {
    Runner().Vars.ScriptVars.SetVar("%v%", "x#$cy");
    // %v% expands to one item holding x, an escaped comma and y, and unescaping only after the
    // split gives "x,y"; a#$sb becomes "a b" and #$p becomes "%".
    Execute({"  set,%v%,a#$sb,\"q,r\",#$p"});
    EXPECT_EQ(seen.line, "set,%v%,a#$sb,\"q,r\",#$p");
    EXPECT_EQ(seen.items, (std::vector<std::string>{"set", "x,y", "a b", "q,r", "%"}));

    // A macro resolves to its command before the lookup, which ignores case.
    Runner().Vars.ScriptMacros.SetVar("Copy", "FILECOPY#$cfrom");
    // "copy" finds the macro "Copy" whatever its case; its value gives FILECOPY and from, then the
    // line's own "to" follows, and FILECOPY still finds the FileCopy worker.
    Execute({"copy,to"});
    EXPECT_EQ(seen.items, (std::vector<std::string>{"FILECOPY", "from", "to"}));
    EXPECT_EQ(seen.calls, 2);
}

TEST_F(LineExecutorTest, NotesWhetherTheLineOpensABlock) {
    // Only a last item equal to "begin" in any case marks the line; a Begin in the middle of the
    // line does not.
    for (const auto& [line, opens] : {std::pair{"FileCopy,a,BEGIN", true}, std::pair{"FileCopy,a,Begin,b", false},
                                      std::pair{"FileCopy,begin", true}, std::pair{"FileCopy,a", false}}) {
        Execute({line});
        EXPECT_EQ(seen.opensBlock, opens) << line;
    }
}

TEST_F(LineExecutorTest, SyntaxWarningUnderParameterCountOrForceWarning) {
    struct Case {
        bool parameterCount, forceWarning;
        std::string line;
        bool warned;
    };
    const Case cases[] = {
        {false, false, "FileCopy,a,b,c", false}, {true, false, "FileCopy,a,b,c", true},
        {false, true, "FileCopy,a,b,c", true},   {true, false, "FileCopy,a,b", false},
        {true, false, "FileCopy,a,b,NOWARN", false},
        // Counted as written: a variable holding commas is still one item.
        {true, false, "FileCopy,%two%,b", false},
        // A quoted item swallowing a comma is what the check is for.
        {true, false, "FileCopy,\"a,b\"", true},
    };
    for (const Case& c : cases) {
        options.ParameterCount = c.parameterCount;
        options.ForceWarning = c.forceWarning;
        Runner().Vars.ScriptVars.SetVar("%two%", "x,y");
        log.Clear();
        Execute({c.line});
        std::vector<LogLine> expected;
        // The worker runs in every case, and the warning only comes before it.
        if (c.warned)
            expected.push_back({"Syntax was not valid: [" + c.line + "]", LogKind::Warning});
        expected.push_back({"ran FileCopy", LogKind::Success});
        EXPECT_EQ(Lines(), expected) << c.line;
    }
}

TEST_F(LineExecutorTest, AfterAStopOnlyHiveUnloadRunAndExecAct) {
    state.Block.ifCounter = 1;
    state.StopRequested = true;
    // Ordinary commands, unknown words and comments are all dropped without a log line once a stop
    // is requested.
    Execute({"FileCopy,a,b", "Foo", "//x", "Set,%a%,1"});
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(state.Block.ifCounter, 1);  // filtered lines do not lower the counter
    // These three still reach Record after the stop, and each logs the command as it was written.
    Execute({"RegHiveUnload,x", "run,f,s", "EXEC,f,s"});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ran RegHiveUnload", "ran run", "ran EXEC"}));
}

TEST_F(LineExecutorTest, SkippedBlockLinesAreShownAndNestedBlocksStaySkipped) {
    // Stands for the line that opened the skipped block; together with the two flags below it puts
    // the run one level deep with execution off.
    Runner().PushBlockContext();  // opening the block the skipped lines are in
    state.Block.insideBlock = true;
    state.Block.blockExecutes = false;
    // Trace of the depth: 1, then the skipped If...Begin pushes to 2, the first End pops to 1 so
    // //c is still skipped, the second End pops to 0 and FileCopy runs; both Ends reach PopBlock,
    // so they log as Success and trimmed.
    Execute({"FileCopy,x,y", "If,1,Equal,1,Begin", "Foo", "  End", "//c", "End", "FileCopy,a,b"});
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"[FileCopy,x,y]", LogKind::Skipped},
                                            {"[If,1,Equal,1,Begin]", LogKind::Skipped},
                                            {"[Foo]", LogKind::Skipped},
                                            {"[End]", LogKind::Success},
                                            {"[//c]", LogKind::Skipped},
                                            {"[End]", LogKind::Success},
                                            {"ran FileCopy", LogKind::Success}}));
    EXPECT_EQ(Runner().BlockDepth(), 0u);
}

TEST_F(LineExecutorTest, CommandWithoutWorkerSaysSo) {
    options.ErrorStop = false;
    // Visible has no worker in this table, so only its first item is named in the error and %a% is
    // never shown.
    Execute({"Visible,%a%,1"});
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Visible - command not available in this version", LogKind::Error}}));
}

TEST_F(LineExecutorTest, ExceptionsBecomeErrorLines) {
    Execute({"  Halt,now"});
    EXPECT_EQ(ui.events, (std::vector<std::string>{"error: boom: Halt,now"}));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"boom:  [Halt,now]", LogKind::Error}, {"Halt", LogKind::Warning}}));
    EXPECT_EQ(state.ScriptStatus, kStatusException);
    EXPECT_EQ(state.BuildStatus, kStatusException);
    EXPECT_TRUE(state.StopRequested);

    // Clears the stop request and the statuses left by Halt; without this the next lines would be
    // filtered.
    state.Reset();
    options.ErrorStop = false;
    log.Clear();
    Execute({"Exit,x", "FileCopy,a,b"});
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Unknown exception:  [Exit,x]", LogKind::Error},
                                            {"ran FileCopy", LogKind::Success}}));
    EXPECT_EQ(state.ScriptStatus, kStatusDone);
    EXPECT_EQ(state.BuildStatus, kStatusDone);
}

TEST_F(LineExecutorTest, AnEndWithoutBlockIsAnExceptionLine) {
    options.ErrorStop = false;
    // PopBlock logs its bracket line first, and the failed pop on an empty stack is then logged
    // like any other exception.
    Execute({"End"});
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"[End]", LogKind::Success},
                                            {"Stack is empty:  [End]", LogKind::Error}}));
}

TEST_F(LineExecutorTest, IfCounterDropsAfterEachNormalLineOnly) {
    struct Case {
        std::string line;
        int after;
    };
    // The counter starts at 2 for each line.
    const Case cases[] = {
        {"FileCopy,a,b", 1}, {"Foo", 1}, {"//c", 1}, {"", 2}, {"Halt,x", 2},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so that a stop left by an earlier case cannot filter the next one.
        state.StopRequested = false;
        state.Block.ifCounter = 2;
        // From 2, FileCopy, Foo and //c each lower the counter to 1, while a blank line and a line
        // whose worker throws both leave it at 2.
        Execute({c.line});
        EXPECT_EQ(state.Block.ifCounter, c.after) << c.line;
    }
    // While it is above 0, errors show as ignored.
    log.Clear();
    state.Block.ifCounter = 1;
    // With the counter above 0 the error logs as Ignored, and no Warning line follows it.
    Execute({"Halt,x"});
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"boom:  [Halt,x]", LogKind::Ignored}}));
}

TEST_F(LineExecutorTest, BuiltInTableRunsEcho) {
    Runner().Commands = &CommandTable::Instance();
    Execute({"ECHO,hi"});
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"hi", LogKind::Comment}}));
}

TEST_F(LineExecutorTest, VeryLongLineDoesNotBreak) {
    // The items are FileCopy, the 1 MiB run of a's, a lone "%" that names no variable, then one
    // empty item after each of the 1000 commas: 1003 in all.
    const std::string line = "FileCopy," + std::string(1 << 20, 'a') + ",%" + std::string(1000, ',');
    Execute({line});
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.items.size(), 1003u);
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

// The run's variables seen as plain rows, so lines are expanded row by row.
class RowsOnlyScope : public ExpansionScope {
public:
    // Holds a reference, so the RunVariables it wraps must outlive it; here both live inside one
    // test body.
    explicit RowsOnlyScope(const RunVariables& vars) : vars_(vars) {}
    // Every override forwards unchanged, so the two ExpandParameter calls differ only in the type
    // of scope they are handed.
    std::string LangLog(std::string_view id) const override { return vars_.LangLog(id); }
    const VariableRows& RunParameters() const override { return vars_.RunParameters(); }
    const VariableRows& ScriptVariables() const override { return vars_.ScriptVariables(); }
    const VariableRows& InterfaceValues() const override { return vars_.InterfaceValues(); }
    std::string ScriptMacro(std::string_view name) const override { return vars_.ScriptMacro(name); }
    std::string GlobalMacro(std::string_view name) const override { return vars_.GlobalMacro(name); }

private:
    const RunVariables& vars_;
};

using IndexedExpansionTest = EngineFixture;

// Looking names up in the store's index must give exactly what trying every
// row in order gives: a value naming a later row is expanded again, one
// naming an earlier row is not.
TEST_F(IndexedExpansionTest, LooksUpTheSameAsTryingEveryRow) {
    RunVariables& vars = Runner().Vars;
    TVariablesManager& rows = vars.ScriptVars;
    rows.Clear();
    for (int i = 0; i < 300; ++i)
        rows.SetVar("%f" + std::to_string(i) + "%", "filler" + std::to_string(i));
    // %a% names the later row %b%, so "%a%" goes on to "B"; %c% names the earlier row %a%, so
    // "%c%" stops at "%a%".
    rows.SetVar("%a%", "%b%");
    rows.SetVar("%b%", "B");
    rows.SetVar("%c%", "%a%");
    // %p% gives "%q", which with the "x%" after it forms %qx%, a later row: "%p%x%" becomes "%qx%"
    // and then "Q".
    rows.SetVar("%p%", "%q");
    rows.SetVar("%qx%", "Q");
    rows.SetVar("%\xe9t\xe9%", "summer");
    // Inserts its own name twice, which is only finite because each row is tried once per pass.
    rows.SetVar("%loop%", "%loop%%loop%");
    rows.SetVar("%tail", "T");  // a name need not end with its marker
    vars.InterfaceVars.SetVar("%i1%", "%f1%-%a%");
    vars.InterfaceVars.SetVar("%i2%", "iface");
    // #1 gives %i2%, which becomes "iface" because Run parameters are replaced before the variable
    // stores are.
    vars.ScriptParams().SetVar("#1", "%i2%");

    const std::string texts[] = {
        "%a%", "%c%", "%A%,%b%", "%a%%b%", "%p%x%", "%\xc9T\xc9%", "%zz%,%f299%,%F0%", "%loop%",
        "#1", "%i1%", "Echo,$#2161 %f7%", "%%a%%", "%f1", "100%", std::string(500, '%'), "%TAIL,%Tail%", "x%tail%",
    };
    const RowsOnlyScope byRows(vars);
    // Equality alone would pass if both scopes were wrong in the same way, so the four checks
    // after it pin the actual values.
    for (const std::string& text : texts)
        EXPECT_EQ(ExpandParameter(text, vars), ExpandParameter(text, byRows)) << text;
    EXPECT_EQ(ExpandParameter("%c%", vars), "%a%");
    EXPECT_EQ(ExpandParameter("%a%", vars), "B");
    EXPECT_EQ(ExpandParameter("%p%x%", vars), "Q");
    EXPECT_EQ(ExpandParameter("#1", vars), "iface");
}

}  // namespace
}  // namespace qs::test
