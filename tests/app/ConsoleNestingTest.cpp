// The real program in console builds of scripts that nest without end, leave
// blocks open, loop over nothing or take their Else from a macro.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

class ConsoleNestingTest : public ProgramRunFixture {
protected:
    ProgramRun Run(const std::vector<std::string>& args, const std::function<void(pid_t)>& whileRunning = {}) {
        return Start(args, {}, std::chrono::minutes(2), whileRunning);
    }

    /// Builds go on after a failed line, so what follows it shows.
    void KeepGoingAfterErrors() {
        const std::string executable = QS_TEST_PROGRAM;
        Write(executable.substr(executable.find_last_of('/') + 1) + ".ini", "[Main]\r\nErrorStop=False\r\n");
    }

    static std::size_t CountLinesWith(const ProgramRun& run, const std::string& text) {
        const std::vector<std::string> lines = run.OutLines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    static std::string Repeated(const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    }

    static std::vector<std::string> NestedBlocks(int depth) {
        std::vector<std::string> lines(static_cast<std::size_t>(depth), "If,1,Equal,1,Begin");
        lines.push_back("Echo,innermost");
        lines.insert(lines.end(), static_cast<std::size_t>(depth), "End");
        lines.push_back("Echo,after");
        return lines;
    }
};

constexpr const char* kTooDeep = "levels deep";

// Each of these once overflowed the stack or grew the log without bound;
// past the cap the line fails once and the build goes on.
TEST_F(ConsoleNestingTest, NestingPastTheCapFailsOneLineAndTheBuildGoesOn) {
    KeepGoingAfterErrors();
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"macro naming itself",
         "[Main]\r\nTitle=A\r\n[Variables]\r\nAgain=If,1,Equal,1,Again\r\n[process]\r\nAgain\r\nEcho,after\r\n"},
        {"else macro naming itself",
         "[Main]\r\nTitle=A\r\n[Variables]\r\nOther=Else,Other\r\n[process]\r\nIf,1,Equal,2,Echo,no\r\n"
         "Other\r\nEcho,after\r\n"},
        {"long line of embedded ifs",
         "[Main]\r\nTitle=A\r\n[process]\r\n" + Repeated("If,1,Equal,1,", 1000) + "Echo,innermost\r\nEcho,after\r\n"},
        {"blocks nested in blocks", [&] {
             std::string text = "[Main]\r\nTitle=A\r\n[process]\r\n";
             for (const std::string& line : NestedBlocks(600)) text += line + "\r\n";
             return text;
         }()},
    };
    for (const auto& c : cases) {
        const std::string script = Write("Projects/P/a.script", c.text);
        const ProgramRun run = Run({"/run=" + script});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_EQ(CountLinesWith(run, kTooDeep), 1u) << c.name;
        EXPECT_FALSE(run.Printed("innermost")) << c.name;
        EXPECT_TRUE(run.Printed("after")) << c.name;
    }
}

// Blocks within the cap still run, and a call inside them counts against
// the same cap as the blocks around it.
TEST_F(ConsoleNestingTest, BlocksWithinTheCapRunAndCallsShareItsDepth) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string shallow = Script("Projects/P/a.script", "Title=A", NestedBlocks(200));
    const ProgramRun ran = Run({"/run=" + shallow});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_TRUE(ran.Printed("innermost"));
    EXPECT_EQ(CountLinesWith(ran, kTooDeep), 0u);

    std::vector<std::string> lines(200, "If,1,Equal,1,Begin");
    lines.push_back("Run,%ScriptFile%,Deeper");
    lines.insert(lines.end(), 200, "End");
    std::string text = "[Main]\r\nTitle=B\r\n[process]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    text += "[Deeper]\r\n" + Repeated("If,1,Equal,1,Begin\r\n", 100) + "Echo,innermost\r\n" + Repeated("End\r\n", 100);
    const ProgramRun refused = Run({"/run=" + Write("Projects/P/b.script", text)});
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_EQ(CountLinesWith(refused, kTooDeep), 1u) << refused.out;
    EXPECT_FALSE(refused.Printed("innermost"));
}

// 3,000 nested blocks once made a page of hundreds of megabytes: every line
// was indented by its depth. The indentation stops at the cap.
TEST_F(ConsoleNestingTest, HtmlLogIndentationStopsGrowingAtTheCap) {
    KeepGoingAfterErrors();
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A", NestedBlocks(3000));
    const std::string logFile = Home() + "/log.html";

    const ProgramRun run = Run({"/run=" + script, "/log=" + logFile});

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.Printed("after"));
    const std::string html = readFile(logFile);
    ASSERT_FALSE(html.empty());
    std::istringstream in(html);
    std::size_t longest = 0;
    for (std::string line; std::getline(in, line);) longest = std::max(longest, line.size());
    // 256 steps of six "&nbsp;" and the line's own text.
    EXPECT_LT(longest, 256u * 36u + 1000u);
    EXPECT_LT(html.size(), 60u * 1024u * 1024u);
}

// A Loop over nothing ran its passes without a pause in which a stop could act.
TEST_F(ConsoleNestingTest, TerminateStopsALoopOverAMissingOrEmptySection) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    for (const char* section : {"Missing", "Empty"}) {
        const std::string script = Write("Projects/P/a.script",
                                         "[Main]\r\nTitle=A\r\n[process]\r\nEcho,looping\r\nLoop,%ScriptFile%," +
                                             std::string(section) + ",1,2000000000\r\nEcho,after\r\n[Empty]\r\n");
        std::chrono::steady_clock::time_point signalled;
        // Each run writes its own output file, so the wait below never sees
        // the previous run's "looping" and signals a program still starting.
        const std::string tag = std::string("-") + section;
        const ProgramRun run = Start(
            {"/run=" + script}, {}, std::chrono::seconds(60),
            [&](pid_t pid) {
                for (int i = 0; i < 3000 && readFile(temp.file("stdout" + tag + ".txt")).find("looping") == std::string::npos;
                     ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                signalled = std::chrono::steady_clock::now();
                kill(pid, SIGTERM);
            },
            tag);
        EXPECT_FALSE(run.timedOut) << section;
        EXPECT_EQ(run.status, 2) << section << "\n" << run.out << run.err;
        EXPECT_FALSE(run.Printed("after")) << section;
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10)) << section;
    }
}

// An Else from a macro ran nothing and still logged success.
TEST_F(ConsoleNestingTest, ElseFromAMacroRunsItsCommand) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const struct {
        const char* condition;
        bool elseRuns;
    } cases[] = {{"If,1,Equal,2,Echo,then", true}, {"If,1,Equal,1,Echo,then", false}};
    for (const auto& c : cases) {
        const std::string script =
            Write("Projects/P/a.script", "[Main]\r\nTitle=A\r\n[Variables]\r\nOtherwise=Else,Echo,two words\r\n"
                                         "[process]\r\n" + std::string(c.condition) + "\r\nOtherwise\r\n");
        const ProgramRun run = Run({"/run=" + script});
        EXPECT_EQ(run.status, 0) << c.condition << "\n" << run.out << run.err;
        EXPECT_EQ(run.Printed("two words"), c.elseRuns) << c.condition << "\n" << run.out;
        EXPECT_EQ(run.Printed("then"), !c.elseRuns) << c.condition;
    }
}

// A block left open once skipped every line of every later script while the
// build still ended with status 0; it ends with its own script instead.
TEST_F(ConsoleNestingTest, BlockLeftOpenEndsWithItsScript) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    Script("Projects/P/a.script", "Title=A\r\nLevel=1\r\nSelected=True", {"If,1,Equal,2,Begin", "Echo,hidden"});
    Script("Projects/P/b.script", "Title=B\r\nLevel=2\r\nSelected=True", {"Echo,in b"});
    Script("Projects/P/c.script", "Title=C\r\nLevel=3\r\nSelected=True",
           {"If,1,Equal,1,Begin", "Exit,leaving early", "End"});
    Script("Projects/P/d.script", "Title=D\r\nLevel=4\r\nSelected=True", {"Echo,in d"});

    const ProgramRun run = Run({"/run=" + Home() + "/Projects/P"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(run.Printed("hidden"));
    EXPECT_TRUE(run.Printed("in b")) << run.out;
    EXPECT_TRUE(run.Printed("in d")) << run.out;
    // Only the script that ran to its end with the block open is named; an
    // Exit inside a block leaves it on purpose.
    EXPECT_EQ(CountLinesWith(run, "not closed by End"), 1u) << run.out;
    const std::vector<std::string> lines = run.OutLines();
    const auto warning = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.find("not closed by End") != std::string::npos; });
    ASSERT_NE(warning, lines.end());
    EXPECT_TRUE(warning->ends_with("P/a.script]")) << *warning;
}

}  // namespace
}  // namespace qs::test
