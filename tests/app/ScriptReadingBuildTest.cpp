// The real program reading scripts in console builds: a script that changes
// while it runs (a command writing into it) is read as it is now, and a
// script that does not change is read once however often its sections run.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

class ScriptReadingBuildTest : public ProgramRunFixture {
protected:
    void SetUp() override { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }

    ProgramRun Run(const std::string& script) { return Start({"/run=" + script}, {}, std::chrono::minutes(2)); }

    /// The printed lines that begin with the prefix, in order.
    static std::vector<std::string> LinesStarting(const ProgramRun& run, const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : run.OutLines())
            if (line.starts_with(prefix))
                found.push_back(line);
        return found;
    }
};

TEST_F(ScriptReadingBuildTest, AScriptThatWritesIntoItselfIsReadAsItIsNow) {
    const struct {
        const char* what;
        std::string script;
        std::vector<std::string> printed;
    } cases[] = {
        {"a value of the same length written twice within a moment: same size, same time",
         "[Main]\r\nTitle=Same size\r\n[process]\r\n"
         "IniWrite,%ScriptFile%,Step,\"Echo,step\",1\r\n"
         "Run,%ScriptFile%,Step\r\n"
         "IniWrite,%ScriptFile%,Step,\"Echo,step\",2\r\n"
         "Run,%ScriptFile%,Step\r\n"
         "IniWrite,%ScriptFile%,Step,\"Echo,step\",3\r\n"
         "Loop,%ScriptFile%,Step,1,1\r\n"
         "[Step]\r\n",
         {"step=1", "step=2", "step=3"}},
        {"a line added to the section a Loop runs, between its passes",
         "[Main]\r\nTitle=Growing\r\n[process]\r\n"
         "Loop,%ScriptFile%,Pass,1,3\r\n"
         "[Pass]\r\n"
         "Run,%ScriptFile%,Grows\r\n"
         "TXTAddLine,%ScriptFile%,\"Echo,grown #c\",Append\r\n"
         "[Grows]\r\n",
         {"grown 1", "grown 1", "grown 2"}},
        {"a section the script adds to itself and then runs",
         "[Main]\r\nTitle=New section\r\n[process]\r\n"
         "If,ExistSection,%ScriptFile%,Later,Echo,wrong: there before it was written\r\n"
         "IniWrite,%ScriptFile%,Later,\"Echo,later\",ran\r\n"
         "If,ExistSection,%ScriptFile%,Later,Run,%ScriptFile%,Later\r\n",
         {"later=ran"}},
    };
    for (const auto& c : cases) {
        const std::string script = Write("Projects/P/self.script", c.script);
        const ProgramRun run = Run(script);
        const std::string prefix = c.printed.front().substr(0, 4);
        EXPECT_EQ(LinesStarting(run, prefix), c.printed) << c.what << "\n" << run.out;
        EXPECT_TRUE(LinesStarting(run, "wrong").empty()) << c.what << "\n" << run.out;
    }
}

// Every file the program opened for reading, one path a line, as strace saw
// its calls; empty when strace cannot trace here.
std::vector<std::string> OpenedForReading(const std::string& traceFile) {
    std::vector<std::string> opened;
    std::istringstream in(readFile(traceFile));
    for (std::string line; std::getline(in, line);) {
        const std::size_t open = line.find("openat(");
        const std::size_t first = line.find('"');
        const std::size_t last = line.find('"', first + 1);
        if (open == std::string::npos || first == std::string::npos || last == std::string::npos ||
            line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
            line.find("= -1") != std::string::npos)
            continue;
        opened.push_back(line.substr(first + 1, last - first - 1));
    }
    return opened;
}

TEST_F(ScriptReadingBuildTest, PassesAndCallsReadNothingTheBuildAlreadyRead) {
    if (!ToolAvailable("strace"))
        GTEST_SKIP() << "strace is not installed";
    const std::string script = Write("Projects/P/loops.script",
                                     "[Main]\r\nTitle=Loops\r\n[Variables]\r\n%n%=0\r\n[process]\r\n"
                                     "Loop,%ScriptFile%,Pass,1,300\r\n"
                                     "Run,%ScriptFile%,Pass,a\r\n"
                                     "Run,%ScriptFile%,Pass,b\r\n"
                                     "Echo,done\r\n"
                                     "[Pass]\r\n"
                                     "Set,%n%,#c\r\n");
    // A file changed a moment ago may still change unseen within the same
    // tick of the file clock; the program reads such a file again each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string trace = temp.file("trace.txt");
    const ToolRun run = RunCapture({"strace", "-f", "-qq", "-e", "trace=openat", "-o", trace, "-E",
                                    "QUILLSTACK_HOME=" + Home(), "-E", "DISPLAY", "-E", "WAYLAND_DISPLAY",
                                    QS_TEST_PROGRAM, "/run=" + script},
                                   temp.path().string());
    const std::vector<std::string> opened = OpenedForReading(trace);
    if (run.status != 0 && opened.empty())
        GTEST_SKIP() << "strace cannot trace here";
    ASSERT_NE(run.out.find("done"), std::string::npos) << run.out;
    const long reads = std::count(opened.begin(), opened.end(), script);
    // The build reads the script's header, its variables and its lines: a
    // few reads, none of them per pass or per call.
    EXPECT_GE(reads, 1);
    EXPECT_LE(reads, 4) << "302 passes and calls";
}

// A header that lost its "]" ends the section before it, for the build as for
// the writers: a value a command writes into that section lands before the
// header, where the next line and the next build find it, and the lines after
// the header are kept as they were.
TEST_F(ScriptReadingBuildTest, ValuesWrittenIntoASectionBeforeAHeaderWithoutBracketAreRead) {
    const std::string project = Write("Projects/P/script.project",
                                      "[Main]\r\nTitle=P\r\n[Variables]\r\n%Old%=1\r\n"
                                      "[Retired variables\r\n%Stale%=x\r\n");
    const std::string writer = Script("Projects/P/writer.script", "Title=Writer",
                                      {"IniWrite,%ScriptFile%,Step,\"Echo,written\",1", "Run,%ScriptFile%,Step",
                                       "Set,%Greeting%,hello,PERMANENT"});
    writeFile(writer, readFile(writer) + "[Step]\r\nEcho,first\r\n[Old notes\r\nEcho,never\r\n");
    const ProgramRun first = Run(writer);
    EXPECT_EQ(LinesStarting(first, "first"), std::vector<std::string>{"first"}) << first.out;
    EXPECT_EQ(LinesStarting(first, "written"), std::vector<std::string>{"written=1"}) << first.out;
    EXPECT_TRUE(LinesStarting(first, "never").empty()) << first.out;
    EXPECT_NE(readFile(writer).find("[Old notes\r\nEcho,never\r\n"), std::string::npos);

    const ProgramRun next = Run(Script("Projects/P/reader.script", "Title=Reader", {"Echo,Greeting=%Greeting%"}));
    EXPECT_TRUE(next.Printed("Greeting=hello")) << next.out;
    EXPECT_NE(readFile(project).find("[Retired variables\r\n%Stale%=x\r\n"), std::string::npos);
}

// Each line reaches its command as the items it was written as: quotes,
// blanks, escapes, variables whose values hold commas or quotes, unknown
// variables, empty Run parameters and macros (one with an OUT: item), in
// lines of every shape a fast path could take.
TEST_F(ScriptReadingBuildTest, LinesReachTheirCommandsAsWritten) {
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"Echo,plain", "plain"},
        {"Echo,text 0", "text 0"},
        {"Echo,   padded\t ", "padded"},
        {"Echo,\"a, b\"", "a, b"},
        {"Echo,\"say \"\"hi\"\"\"", "say \"hi\""},
        {"Echo,a#$cb", "a,b"},
        {"Echo,q#$Qq", "q\"q"},
        {"Echo,##$c", "#$c"},
        {"Echo,a@$$$@b", "a,b"},
        {"Echo,%x%4", "%x%4"},
        {"Echo,[#1]", "[]"},
        {"Echo,%Said%", "he said \"hi\""},
        {"Echo,%Comma%!", "a,b!"},
        {"Say", "hello world"},
        {"Shout,loud", "OUT:loud"},
    };
    std::string text = "[Main]\r\nTitle=Items\r\n[Variables]\r\n%Said%=he said #$qhi#$q\r\n%Comma%=a#$cb\r\n"
                       "Say=Echo#$chello world\r\nShout=Echo#$cOUT:\r\n[process]\r\n";
    for (const auto& c : cases) text += std::string(c.line) + "\r\n";
    const ProgramRun run = Run(Write("Projects/P/items.script", text));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const auto& c : cases) EXPECT_TRUE(run.Printed(c.printed)) << c.line << "\n" << run.out;
}

}  // namespace
}  // namespace qs::test
