/*
 * Tests the process helpers. SplitWindowsCommandLine breaks a parameter string into arguments by
 * the Windows quoting rules. StartProcess launches a program with those arguments in a given
 * folder, or passes documents, folders and addresses to xdg-open. WaitForProcess waits for the
 * child while calling a pump callback at the given interval. A pump that returns false stops the
 * child, by force if needed, and the wait then yields kStoppedExitCode. A failed start reports
 * through GetLastError and leaves pid at -1.
 */
#include "platform/LastError.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

// Backslashes are literal unless a quote follows. Before a quote, 2n backslashes give n and the
// quote toggles quoting, while 2n+1 give n and a literal quote: 'a\\\\\\\\"b c"' gives 'a\\\\b c'.
// Inside quotes a doubled quote gives one quote. An unclosed quote runs to the end, and an empty
// pair of quotes is an empty argument.
TEST(SplitWindowsCommandLineTest, FollowsTheWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(x"a b"y)", {"xa by"}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"("")", {""}},
        {R"("a ""quoted"" word")", {R"(a "quoted" word)"}},
        {R"(\"a\")", {R"("a")"}},
        {R"(a\\b c\d)", {R"(a\\b)", R"(c\d)"}},
        {R"("C:\Program Files\\" next)", {R"(C:\Program Files\)", "next"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"(a\\\\"b c")", {R"(a\\b c)"}},
        {R"("unclosed quote)", {"unclosed quote"}},
        {"a;b&c|d", {"a;b&c|d"}},  // no interpreter: these are plain characters
    };
    for (const auto& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args) << c.line;
}

// The parameters are split as above, so sh receives '-c' and 'exit 3', and the exit status becomes
// the wait result.
TEST(ProcessTest, ReturnsTheExitCodeOfAProgramStartedWithArguments) {
    StartedProcess process;
    ASSERT_TRUE(StartProcess("/bin/sh", R"(-c "exit 3")", "", process));
    EXPECT_EQ(WaitForProcess(process, 100ms, {}), 3u);
}

TEST(ProcessTest, ArgumentsAndFolderReachTheProgramUnchanged) {
    ScopedTempDir dir;
    // The program prints its folder and each argument on a line of its own.
    ASSERT_TRUE(fs::exists("/bin/sh"));
    StartedProcess process;
    const std::string out = dir.file("out.txt");
    // 'sh' becomes $0, so the loop sees three arguments: 'a b' kept whole, ';rm$IFS-rf' as plain
    // text that no shell expands, and the empty quoted one. out.txt is a relative name, so it
    // lands in dir only if the folder took effect.
    const std::string params = R"(-c "pwd > out.txt; for a; do echo \"[$a]\" >> out.txt; done" sh "a b" ;rm$IFS-rf "")";
    ASSERT_TRUE(StartProcess("/bin/sh", params, dir.path().string(), process));
    EXPECT_EQ(WaitForProcess(process, 100ms, {}), 0u);
    EXPECT_EQ(readFile(out), dir.path().string() + "\n[a b]\n[;rm$IFS-rf]\n[]\n");
}

// The pump always returns true, so the sleeper runs its 0.5 s, and 100ms intervals give at least
// three calls.
TEST(ProcessTest, WaitingPumpsAndStopGivesExitCode18) {
    int pumps = 0;
    StartedProcess sleeper;
    ASSERT_TRUE(StartProcess("/bin/sleep", "0.5", "", sleeper));
    EXPECT_EQ(WaitForProcess(sleeper, 100ms, [&] { return ++pumps > 0; }), 0u);
    EXPECT_GE(pumps, 3);

    // A program that ignores the polite request is forced.
    StartedProcess stubborn;
    // The shell ignores SIGTERM. The pump returns false on its second call, so the child has to be
    // killed within 10 s.
    ASSERT_TRUE(StartProcess("/bin/sh", R"(-c "trap '' TERM; while :; do sleep 0.1; done")", "", stubborn));
    const auto start = std::chrono::steady_clock::now();
    int calls = 0;
    EXPECT_EQ(WaitForProcess(stubborn, 100ms, [&] { return ++calls < 2; }), kStoppedExitCode);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_NE(::kill(stubborn.pid, 0), 0);  // gone and reaped
}

TEST(ProcessTest, StartFailures) {
    ScopedTempDir dir;
    writeFile(dir.file("setup.bat"), "echo hi");
    struct Case {
        std::string file;
        std::string folder;
        unsigned error;
    };
    const Case cases[] = {
        {dir.file("missing.exe"), "", ERROR_FILE_NOT_FOUND},
        {"qs-no-such-program-anywhere", "", ERROR_FILE_NOT_FOUND},
        {dir.file("setup.bat"), "", ERROR_NOT_SUPPORTED},
        {"/bin/true", dir.file("no-folder"), ERROR_DIRECTORY},
    };
    for (const auto& c : cases) {
        StartedProcess process;
        SetLastError(0);
        EXPECT_FALSE(StartProcess(c.file, "", c.folder, process)) << c.file;
        EXPECT_EQ(GetLastError(), c.error) << c.file;
        EXPECT_EQ(process.pid, -1);
    }
}

// Documents, folders and addresses go to the desktop's opener as one argument.
TEST(ProcessTest, DocumentsOpenWithTheDesktopOpener) {
    ScopedTempDir dir;
    const std::string log = dir.file("opened.txt");
    // A script named xdg-open, put first on PATH, logs each argument it receives in brackets, one
    // per line.
    writeFile(dir.file("bin/xdg-open"), "#!/bin/sh\nfor a; do echo \"[$a]\" >> '" + log + "'; done\n");
    fs::permissions(dir.file("bin/xdg-open"), fs::perms::owner_all);
    writeFile(dir.file("my doc.txt"), "text");

    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.file("bin") + ":" + saved).c_str(), 1);
    // 'MY DOC.TXT' is logged as 'my doc.txt', so the document's name is matched on disk without
    // regard to case. The parameters never arrive, and the address with a blank stays a single
    // argument.
    for (const std::string& file : {dir.file("MY DOC.TXT"), dir.file("bin"), std::string("http://example.invalid/x y")}) {
        StartedProcess process;
        ASSERT_TRUE(StartProcess(file, "ignored parameters", "", process)) << file;
        EXPECT_EQ(WaitForProcess(process, 100ms, {}), 0u);
    }
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(readFile(log),
              "[" + dir.file("my doc.txt") + "]\n[" + dir.file("bin") + "]\n[http://example.invalid/x y]\n");
}

}  // namespace
}  // namespace qs
