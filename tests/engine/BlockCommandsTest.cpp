/*
 * Tests the If, Else, Begin and End commands by running script lines through the engine fixture
 * and comparing the whole log, rendered as text, with the lines each case expects. The fixture
 * constructor fills a temporary folder and the fake host with the files, folders, registry
 * entries, addresses and processes that the conditions look up. ExpectCases clears the log and
 * releases the runner before every case, so no block or Else state carries over from one case to
 * the next. The Question tests also check ui.events, which records each dialog the headless UI was
 * asked to show.
 */
#include "EngineFixture.h"

#include "engine/BlockCommands.h"

#include <filesystem>

namespace qs::test {
namespace {

// One If line together with the log it must produce; Expected turns these fields into the exact
// log lines.
struct Case {
    // The whole script line, which also closes the If log line as its evaluated string.
    std::string line;
    /// The If log line's text between "IF - " and the shown item.
    std::string text;
    /// The item shown in brackets after the text.
    std::string shown;
    // True expects a Success If line followed by the embedded Echo's "yes" Comment line; false
    // expects only an Ignored If line.
    bool runs;
};

/// Log lines one per text line, so a failure shows what differs.
std::string Describe(const std::vector<LogLine>& lines) {
    // The kind is written as a number, so two lines that differ only in kind still compare as
    // different text.
    std::string text;
    for (const LogLine& line : lines)
        text += std::to_string(line.kind) + ": " + line.text + "\n";
    return text;
}

class BlockCommandsTest : public EngineFixture {
protected:
    BlockCommandsTest() {
        // With ErrorStop off an error does not halt the run, which lets the malformed-line test
        // see the following Echo,next still logged.
        options.ErrorStop = false;
        writeFile(files.file("present.txt"), "x");
        std::filesystem::create_directories(files.file("folder"));
        // The INI file has a [Main] section, and the ExistSection cases look it up as "main", so
        // the section name is matched without regard to case.
        writeFile(files.file("sections.ini"), "[Main]\r\nTitle=x\r\n");
        host.registryKeys.insert("HKLM\\Software\\Test");
        host.registryValues.insert("HKLM\\Software\\Test\\Val");
        // Both the full address, used by ExistFile, and the bare host name, used by Ping, count as
        // reachable.
        host.reachable.insert("http://example.test/f.txt");
        host.reachable.insert("example.test");
        host.processes.insert("proc.exe");
    }

    /// The If line's own log line, with the embedded Echo's line when it ran.
    static std::vector<LogLine> Expected(const Case& c) {
        // For instance, {"If,9,Smaller,10,Echo,yes", " [9] is smaller than", "10", true} gives "IF
        // -  [9] is smaller than [10] evaluated string: [If,9,Smaller,10,Echo,yes]" as Success,
        // then "yes" as Comment; the text's leading space produces the double space.
        std::vector<LogLine> lines{{"IF - " + c.text + " [" + c.shown + "] evaluated string: [" + c.line + "]",
                                    c.runs ? LogKind::Success : LogKind::Ignored}};
        if (c.runs)
            lines.push_back({"yes", LogKind::Comment});
        return lines;
    }

    // The same variables text is passed to every case, and each case gets a fresh runner, so a
    // case passes or fails on its own.
    void ExpectCases(const std::vector<Case>& cases, const std::string& variables = {}) {
        for (const Case& c : cases) {
            log.Clear();
            ReleaseRunner();
            RunProcess({c.line}, variables);
            // Streaming the line names the failing case, because many cases share one test.
            EXPECT_EQ(LogText(), Describe(Expected(c))) << c.line;
        }
    }

    std::string LogText() const { return Describe(Lines().ToVector()); }

    // All files the constructor writes live in this folder; files.file builds paths inside it.
    ScopedTempDir files;
};

TEST_F(BlockCommandsTest, FileFolderSectionAndVariableConditions) {
    const std::string present = files.file("present.txt");
    const std::string missing = files.file("missing.txt");
    const std::string folder = files.file("folder");
    const std::string ini = files.file("sections.ini");
    // The shown item is the expanded path for ExistFile, but stays as written (%sec%) for
    // ExistSection; ExistFile fails on a folder and ExistDir fails on a file, and spaces around
    // items are trimmed.
    ExpectCases(
        {
            {"If,ExistFile," + present + ",Echo,yes", "File exists:", present, true},
            {"If,ExistFile," + missing + ",Echo,yes", "File does not exist:", missing, false},
            {"If,ExistFile," + folder + ",Echo,yes", "File does not exist:", folder, false},
            // A mask is no file name.
            {"If,ExistFile," + files.file("*.txt") + ",Echo,yes", "File does not exist:", files.file("*.txt"), false},
            {"If,ExistFile,%dir%/present.txt,Echo,yes", "File exists:", present, true},
            {"If, ExistFile , " + present + " , Echo , yes", "File exists:", present, true},
            {"If,ExistDir," + folder + ",Echo,yes", "Directory exists:", folder, true},
            {"If,ExistDir," + present + ",Echo,yes", "Directory does not exist:", present, false},
            {"If,ExistSection," + ini + ",main,Echo,yes", "Section exists", "main", true},
            {"If,ExistSection," + ini + ",%sec%,Echo,yes", "Section exists", "%sec%", true},
            {"If,ExistSection," + ini + ",Other,Echo,yes", "", "Other", false},
            {"If,ExistSection," + missing + ",Main,Echo,yes", "", "Main", false},
            // The name as written is looked up, not its value.
            {"If,ExistVar,%sec%,Echo,yes", "Section exists", "Main", true},
            {"If,ExistVar,%Main%,Echo,yes", "", "%Main%", false},
        },
        "[Variables]\r\n%dir%=" + files.path().string() + "\r\n%sec%=Main\r\n");
}

TEST_F(BlockCommandsTest, RegistryNetworkAndProcessConditions) {
    // With the fake host online, Online succeeds and http addresses are checked through
    // host.reachable.
    host.online = true;
    ExpectCases(
        {
            {"If,ExistRegSection,HKLM,Software\\Test,Echo,yes", "Section exists", "Software\\Test", true},
            {"If,ExistRegSection,HKLM,%key%,Echo,yes", "Section exists", "%key%", true},
            {"If,ExistRegSection,HKCU,Software\\Test,Echo,yes", "", "Software\\Test", false},
            {"If,ExistRegKey,HKLM,Software\\Test,Val,Echo,yes", "Key exists", "Val", true},
            {"If,ExistRegKey,HKLM,%key%,Other,Echo,yes", "Key does not exist", "Other", false},
            {"If,Online,Echo,yes", "executing command:", "Online", true},
            {"If,Ping,example.test,Echo,yes", "Ping got answer", "example.test", true},
            {"If,Ping,other.test,Echo,yes", "Ping got no answer", "other.test", false},
            {"If,ExistFile,http://example.test/f.txt,Echo,yes", "File exists:", "http://example.test/f.txt", true},
            {"If,ExistFile,HTTP://other.test/f.txt,Echo,yes", "File does not exist:", "HTTP://other.test/f.txt", false},
            {"If,Runs,proc.exe,Echo,yes", "Process is running", "proc.exe", true},
            {"If,Runs,other.exe,Echo,yes", "Process is not running", "other.exe", false},
        },
        "[Variables]\r\n%key%=Software\\Test\r\n");

    // The second round clears both the host's online flag and the network option; Online then logs
    // the bare "evaluated string:" text as its condition text.
    host.online = false;
    options.NetworkEnabled = false;
    ExpectCases({
        {"If,Online,Echo,yes", "evaluated string:", "Online", false},
        // With the network switched off an address is never asked for.
        {"If,ExistFile,http://example.test/f.txt,Echo,yes", "File does not exist:", "http://example.test/f.txt", false},
    });
}

TEST_F(BlockCommandsTest, QuestionAsksOnlyInTheNormalMode) {
    // The mode, the answer the headless yes/no dialog gives, the expected log, and the dialogs
    // that must be recorded in ui.events.
    struct QuestionCase {
        AppMode mode;
        bool answer;
        Case expected;
        std::vector<std::string> dialogs;
    };
    // In Normal mode a yes/no dialog is shown and its answer decides; Unattended shows nothing and
    // counts as no reply. With a time-out the dialog is recorded as "timed:", the default
    // (True/False/no) decides instead of yesNoAnswer, and the shown item becomes that default.
    const std::vector<QuestionCase> cases{
        {AppMode::Normal,
         true,
         {"If,Question,Go on?,Echo,yes", "executing command:", "Go on?", true},
         {"yesno: Go on?"}},
        {AppMode::Normal, false, {"If,Question,Go on?,Echo,yes", "No reply from:", "Go on?", false}, {"yesno: Go on?"}},
        {AppMode::Unattended, true, {"If,Question,Go on?,Echo,yes", "No reply from:", "Go on?", false}, {}},
        // With a time-out the headless dialog takes the default answer.
        {AppMode::Normal,
         false,
         {"If,Question,Go on?,10,True,Echo,yes", "executing command:", "True", true},
         {"timed: Go on?"}},
        {AppMode::Normal,
         true,
         {"If,Question,Go on?,10,False,Echo,yes", "No reply from:", "False", false},
         {"timed: Go on?"}},
        {AppMode::Unattended, false, {"If,Question,Go on?,10,True,Echo,yes", "executing command:", "True", true}, {}},
        {AppMode::Unattended, false, {"If,Question,Go on?,10,no,Echo,yes", "No reply from:", "no", false}, {}},
    };
    // Each case resets the log, the recorded dialogs and the runner, then sets the mode and answer
    // before running its line.
    for (const QuestionCase& c : cases) {
        log.Clear();
        ui.events.clear();
        ReleaseRunner();
        state.Mode = c.mode;
        ui.yesNoAnswer = c.answer;
        RunProcess({c.expected.line});
        EXPECT_EQ(LogText(), Describe(Expected(c.expected))) << c.expected.line;
        EXPECT_EQ(ui.events, c.dialogs) << c.expected.line;
    }
}

// The count-down dialog gets the question, its seconds and default, and its answer decides.
TEST_F(BlockCommandsTest, QuestionWithTimeOutTakesTheDialogsAnswer) {
    // A UI host whose count-down dialog records every argument it receives and answers the
    // opposite of the default, so the log shows that the dialog's answer, not the default,
    // decided.
    struct CountDownHost : HeadlessUiHost {
        std::string asked;
        bool TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                                bool defaultAnswer) override {
            asked = std::to_string(static_cast<int>(type)) + (yesNoButtons ? " yes/no " : " ok ") + text + " " +
                    std::to_string(seconds) + (defaultAnswer ? " default yes" : " default no");
            return !defaultAnswer;
        }
    } countDown;
    // Only the UI host is replaced; every other service is the fixture's own.
    EngineServices custom{state, countDown, lang, globals, registry, host};
    TScriptRunner run(custom, log, settings);
    run.ExecuteLine("If,Question,Go on?,7,TRUE,Echo,yes");
    // "TRUE" in upper case is read as a default of yes, with a Confirmation dialog, yes/no buttons
    // and the 7 seconds from the line.
    EXPECT_EQ(countDown.asked, std::to_string(static_cast<int>(DialogType::Confirmation)) +
                                   " yes/no Go on? 7 default yes");
    EXPECT_EQ(LogText(), Describe({{"IF - No reply from: [TRUE] evaluated string: [If,Question,Go on?,7,TRUE,Echo,yes]",
                                    LogKind::Ignored}}));
}

TEST_F(BlockCommandsTest, Comparisons) {
    // Equal ignores case and EqualX does not; numbers compare by value (1.0 equals 1, 1e3 equals
    // 1000) while 0x10 does not equal 16. B is not smaller than a, which matches a comparison that
    // ignores case. A quoted "x,y" keeps its comma, and x#$cy is expected to read as x,y.
    ExpectCases(
        {
            {"If,%a%,Equal,%b%,Echo,yes", " [ABC] is equal to:", "%b%", true},
            {"If,%a%,EqualX,%b%,Echo,yes", " [ABC] is not equal to:", "%b%", false},
            {"If,ABC,EqualX,ABC,Echo,yes", " [ABC] is equal to:", "ABC", true},
            {"If,1.0,Equal,1,Echo,yes", " [1.0] is equal to:", "1", true},
            {"If,1e3,Equal,1000,Echo,yes", " [1e3] is equal to:", "1000", true},
            {"If,0x10,Equal,16,Echo,yes", " [0x10] is not equal to:", "16", false},
            {"If,10,Smaller,9,Echo,yes", " [10] is not smaller than", "9", false},
            {"If,9,Smaller,10,Echo,yes", " [9] is smaller than", "10", true},
            {"If,-2.5,Smaller,-1,Echo,yes", " [-2.5] is smaller than", "-1", true},
            {"If,b,Bigger,a,Echo,yes", " [b] is bigger than", "a", true},
            {"If,B,Smaller,a,Echo,yes", " [B] is not smaller than", "a", false},
            {"If,1,NotEqual,2,Echo,yes", " [1] is not equal to:", "2", true},
            {"If,1,NOTEQUAL,1,Echo,yes", " [1] is equal to:", "1", false},
            {"If,a b,Equal,A B,Echo,yes", " [a b] is equal to:", "A B", true},
            {"If,\"x,y\",Equal,x#$cy,Echo,yes", " [x,y] is equal to:", "x,y", true},
        },
        "[Variables]\r\n%a%=ABC\r\n%b%=abc\r\n");
}

TEST_F(BlockCommandsTest, NotForms) {
    const std::string missing = files.file("missing.txt");
    const std::string present = files.file("present.txt");
    // "Not" works as a separate item or as a prefix, in any case; the log keeps the plain
    // condition's text while the result is inverted. Not with NotEqual cancels out, so 1 NotEqual
    // 2 is true and the line does not run.
    ExpectCases({
        {"If,Not,ExistFile," + missing + ",Echo,yes", "File does not exist:", missing, true},
        {"If,NotExistFile," + missing + ",Echo,yes", "File does not exist:", missing, true},
        {"If,NOT,ExistFile," + present + ",Echo,yes", "File exists:", present, false},
        {"If,notexistfile," + present + ",Echo,yes", "File exists:", present, false},
        {"If,NotOnline,Echo,yes", "evaluated string:", "Online", true},
        {"If,Not,1,NotEqual,2,Echo,yes", " [1] is not equal to:", "2", false},
        // A value that merely begins with "Not" is compared whole.
        {"If,Notepad,Equal,Word,Echo,yes", " [Notepad] is not equal to:", "Word", false},
        {"If,Notepad,Equal,notepad,Echo,yes", " [Notepad] is equal to:", "notepad", true},
    });
}

TEST_F(BlockCommandsTest, MalformedIfLinesAreErrorsAndRunNothing) {
    // Each line lacks its embedded command or an item, and each must log a syntax Error, show no
    // dialog, and leave the next line (Echo,next) to run.
    for (const std::string line : {"If", "If,ExistFile,x", "If,Online", "If,ExistSection,f,s", "If,a,Equal,a",
                                   "If,ExistRegKey,HKLM,Software\\Test,Val", "If,Question,Sure?,10,True"}) {
        log.Clear();
        ui.events.clear();
        ReleaseRunner();
        RunProcess({line, "Echo,next"});
        EXPECT_EQ(LogText(),
                  Describe({{"IF - Syntax was not valid: [" + line + "]", LogKind::Error}, {"next", LogKind::Comment}}))
            << line;
        EXPECT_TRUE(ui.events.empty()) << line;
    }

    log.Clear();
    // An unknown comparison word is reported in lower case, and nothing after it runs.
    RunProcess({"If,x,Foo,y,Echo,z"});
    EXPECT_EQ(LogText(),
              Describe({{"IF - unrecognized clause: [foo]. evaluated string: [If,x,Foo,y,Echo,z]", LogKind::Error}}));

    // Neither a "not" nor a Begin turns an unknown comparison into a block that runs.
    log.Clear();
    // NotFoo is reported as foo; the Begin block is then treated as not running, so its lines are
    // skipped, its End is ignored, and the Else runs.
    RunProcess({"If,x,NotFoo,y,Begin", "Echo,inside", "End", "Else,Echo,otherwise"});
    EXPECT_EQ(LogText(),
              Describe({{"IF - unrecognized clause: [foo]. evaluated string: [If,x,NotFoo,y,Begin]", LogKind::Error},
                        {"[Echo,inside]", LogKind::Skipped},
                        {"[End]", LogKind::Ignored},
                        {"ELSE - executing command: [Echo,otherwise]", LogKind::Success},
                        {"otherwise", LogKind::Comment}}));
}

TEST_F(BlockCommandsTest, EmbeddedCommandsKeepTheirItems) {
    // Quoted items with commas or doubled quotes, runs of spaces and variables all reach the
    // embedded Echo intact, after If and after Else alike.
    RunProcess({"If,1,Equal,1,Echo,\"a,b\"", "If,1,Equal,1,Echo,\"say \"\"hi\"\"\"", "If,1,Equal,1,Echo,a  b c",
                "If,1,Equal,1,Echo,%v%", "If,1,Equal,2,Echo,no", "Else,Echo,File not found", "If,1,Equal,2,Echo,no",
                "Else,Echo,\"c,d\""},
               "[Variables]\r\n%v%=value\r\n");
    EXPECT_EQ(TextsOfKind(LogKind::Comment),
              (std::vector<std::string>{"a,b", "say \"hi\"", "a  b c", "value", "File not found", "c,d"}));
    EXPECT_EQ(TextsOfKind(LogKind::Success)[4], "ELSE - executing command: [Echo,File not found]");
}

TEST_F(BlockCommandsTest, ElseFollowsTheLastIf) {
    // An Else belongs only to the latest If: once an Else has run, the next Else is ignored, and
    // after a true If the Else is ignored.
    RunProcess(
        {"If,1,Equal,2,Echo,no", "Else,Echo,first", "Else,Echo,second", "If,1,Equal,1,Echo,yes", "Else,Echo,never"});
    EXPECT_EQ(LogText(),
              Describe({{"IF -  [1] is not equal to: [2] evaluated string: [If,1,Equal,2,Echo,no]", LogKind::Ignored},
                        {"ELSE - executing command: [Echo,first]", LogKind::Success},
                        {"first", LogKind::Comment},
                        {"ELSE - [Echo,second]", LogKind::Ignored},
                        {"IF -  [1] is equal to: [1] evaluated string: [If,1,Equal,1,Echo,yes]", LogKind::Success},
                        {"yes", LogKind::Comment},
                        {"ELSE - [Echo,never]", LogKind::Ignored}}));
}

TEST_F(BlockCommandsTest, FalseBlockIsSkippedAndItsElseBlockRuns) {
    const std::string missing = files.file("missing.txt");
    // While a false block is skipped, the nested If,Begin is not evaluated but its End is still
    // counted, so the second End closes the outer block and the Else,Begin after it runs.
    RunProcess({"If,ExistFile," + missing + ",Begin", "Echo,x", "If,1,Equal,1,Begin", "End", "End", "Else,Begin",
                "Echo,z", "End"});
    EXPECT_EQ(
        LogText(),
        Describe({{"IF - File does not exist: [" + missing + "] evaluated string: [If,ExistFile," + missing + ",Begin]",
                   LogKind::Ignored},
                  {"[Echo,x]", LogKind::Skipped},
                  {"[If,1,Equal,1,Begin]", LogKind::Skipped},
                  {"[End]", LogKind::Ignored},
                  {"[End]", LogKind::Ignored},
                  {"ELSE - executing command: [Begin]", LogKind::Success},
                  {"z", LogKind::Comment},
                  {"[End]", LogKind::Success}}));
    // Every Begin was matched by an End, so the block stack is empty again.
    EXPECT_EQ(Runner().BlockDepth(), 0u);
}

TEST_F(BlockCommandsTest, NestedBlocksRestoreTheStateOfTheirIf) {
    // Inside the true outer block, the false inner block's Else runs; the outer Else,Begin is
    // ignored and its lines are skipped.
    RunProcess({"If,1,Equal,1,Begin", "  If,1,Equal,2,Begin", "    Echo,no", "  End", "  Else,Echo,inner else",
                "  Echo,still", "End", "Else,Begin", "  Echo,outer else", "End", "Echo,after"});
    EXPECT_EQ(LogText(),
              Describe({{"IF -  [1] is equal to: [1] evaluated string: [If,1,Equal,1,Begin]", LogKind::Success},
                        {"IF -  [1] is not equal to: [2] evaluated string: [If,1,Equal,2,Begin]", LogKind::Ignored},
                        {"[Echo,no]", LogKind::Skipped},
                        {"[End]", LogKind::Ignored},
                        {"ELSE - executing command: [Echo,inner else]", LogKind::Success},
                        {"inner else", LogKind::Comment},
                        {"still", LogKind::Comment},
                        {"[End]", LogKind::Success},
                        {"ELSE - [Begin]", LogKind::Ignored},
                        {"[Echo,outer else]", LogKind::Skipped},
                        {"[End]", LogKind::Ignored},
                        {"after", LogKind::Comment}}));
    EXPECT_EQ(Runner().BlockDepth(), 0u);
    // After the last End the block state is back to "not in a block" with lines running.
    EXPECT_FALSE(state.Block.insideBlock);
    EXPECT_TRUE(state.Block.blockExecutes);
}

TEST_F(BlockCommandsTest, EndWithoutABlockIsAnException) {
    // With ErrorStop on, the stray End logs an Error, then Halt, and shows an error dialog.
    options.ErrorStop = true;
    RunProcess({"End"});
    EXPECT_EQ(LogText(), Describe({{"[End]", LogKind::Success},
                                   {"Stack is empty:  [End]", LogKind::Error},
                                   {"Halt", LogKind::Warning}}));
    EXPECT_EQ(ui.events, (std::vector<std::string>{"error: Stack is empty: End"}));
    EXPECT_EQ(state.ScriptStatus, kStatusException);
    EXPECT_EQ(state.BuildStatus, kStatusException);
}

TEST_F(BlockCommandsTest, IfCounterHidesOnlyTheAftermathOfAnEmbeddedCommand) {
    TScriptRunner& run = Runner();
    // The embedded command's own warning is logged before the counter rises.
    RunEmbeddedCommand(run, "Foo,1");
    EXPECT_EQ(state.Block.ifCounter, 1);
    run.ExecuteLine("Foo,2");
    EXPECT_EQ(state.Block.ifCounter, 0);
    run.ExecuteLine("Foo,3");
    EXPECT_EQ(LogText(), Describe({{"Unrecognized command: [Foo,1]", LogKind::Warning},
                                   {"Unrecognized command: [Foo,2]", LogKind::Ignored},
                                   {"Unrecognized command: [Foo,3]", LogKind::Warning}}));

    // Through a whole If line the counter ends where it started.
    log.Clear();
    // A whole If line restores the counter, so the embedded Foo,4 keeps its Warning kind at index
    // 1, after the If line at index 0.
    run.ExecuteLine("If,1,Equal,1,Foo,4");
    EXPECT_EQ(state.Block.ifCounter, 0);
    EXPECT_EQ(Lines()[1], (LogLine{"Unrecognized command: [Foo,4]", LogKind::Warning}));

    // A counter raised before the line (as ErrorOff does) hides the embedded command's errors too.
    log.Clear();
    // A counter that was already 1 hides Foo,5 inside the If, and is then used up, so Foo,6 warns
    // normally.
    state.Block.ifCounter = 1;
    run.ExecuteLine("If,1,Equal,1,Foo,5");
    run.ExecuteLine("Foo,6");
    EXPECT_EQ(LogText(),
              Describe({{"IF -  [1] is equal to: [1] evaluated string: [If,1,Equal,1,Foo,5]", LogKind::Success},
                        {"Unrecognized command: [Foo,5]", LogKind::Ignored},
                        {"Unrecognized command: [Foo,6]", LogKind::Warning}}));
}

TEST_F(BlockCommandsTest, OddLinesNeverCrash) {
    using namespace std::string_literals;
    // Empty items, repeated Not, an unclosed quote, an embedded NUL (kept by the s literal), high
    // bytes, 100000 commas and a 100000-character name; every one must still log at least one
    // line.
    const std::vector<std::string> lines{
        "If,",
        "If,Not",
        "If,NotExistFile",
        "If,,,,",
        "If,Not,Not,Not,Not",
        "If,\"unclosed,Equal,x,Echo,y",
        "If,a\0b,Equal,a\0b,Echo,nul"s,
        "If,\xff\xfe,Equal,\xdf,Echo,high",
        "If,1,Equal,1," + std::string(100000, ','),
        "If,ExistFile," + std::string(100000, 'x') + ",Echo,long",
        "Else",
        "Else,",
    };
    for (const std::string& line : lines) {
        log.Clear();
        ReleaseRunner();
        Runner().ExecuteLine(line);
        // Only the first 40 characters are printed, so a failure on the long lines stays readable.
        EXPECT_FALSE(Lines().empty()) << line.substr(0, 40);
    }
}

}  // namespace
}  // namespace qs::test
