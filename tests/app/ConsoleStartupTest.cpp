// How the program starts and shows its output: a console build carries no
// window code, the window library is found beside the executable wherever
// the two are installed, and console lines reach a watching person while
// the build still runs, though they are written in large pieces.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

class ConsoleStartupTest : public ProgramRunFixture {
protected:
    void SetUp() override { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }

    /// Waits until the program's standard output holds `text`; false when
    /// it did not come within the time.
    bool AwaitOutput(const std::string& text, std::chrono::milliseconds limit = 10s) {
        // The deadline is checked only after a read misses, so text that lands just as the limit
        // passes still counts; with the default 10s and 10ms sleeps that is roughly a thousand
        // reads of the file the run's standard output goes to.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (readFile(temp.file("stdout.txt")).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // A desktop session as the program sees it: the offscreen platform lets the window library
    // start with no real screen behind it.
    std::vector<std::string> DesktopEnvironment() {
        std::filesystem::create_directories(temp.file("runtime"));
        // owner_all alone gives the runtime folder mode 0700, the only mode the window library
        // accepts for it.
        std::filesystem::permissions(temp.file("runtime"), std::filesystem::perms::owner_all);
        return {"DISPLAY=:97", "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + temp.file("runtime")};
    }

    /// The program copied into a folder of its own, with or without its window library.
    void InstallProgramAt(const std::string& folder, bool withWindowLibrary) {
        // The window library is taken from the build folder, since the copied executable is looked
        // up beside its own path.
        const std::filesystem::path built = std::filesystem::path(QS_TEST_PROGRAM).parent_path();
        std::filesystem::create_directories(temp.file(folder));
        // copy_file fails when the target exists, so each test installs into a given folder once.
        std::filesystem::copy_file(QS_TEST_PROGRAM, temp.file(folder + "/quillstack"));
        if (withWindowLibrary)
            std::filesystem::copy_file(built / "quillstack-windows.so", temp.file(folder + "/quillstack-windows.so"));
        // Later Start calls run this copy instead of the built program.
        program = temp.file(folder + "/quillstack");
    }
};

TEST_F(ConsoleStartupTest, LinesShowWhileTheBuildWaitsAndNoWindowCodeIsLoaded) {
    const std::string script = Script("Projects/P/a.script", "Title=A",
                                      {"Echo,before the wait", "Wait,3", "Echo,after the wait"});
    bool seenWhileWaiting = false;
    std::string maps;

    const ProgramRun run = Start({"/run=" + script}, {}, 60s, [&](pid_t pid) {
        // The script waits three seconds between its two lines, so "before" seen within 2.5s while
        // "after" is still absent shows a line reaching the watcher during the wait rather than at
        // exit.
        seenWhileWaiting = AwaitOutput("before the wait", 2500ms) &&
                           readFile(temp.file("stdout.txt")).find("after the wait") == std::string::npos;
        // Read inside the callback because the process's maps vanish once it ends.
        maps = readFile("/proc/" + std::to_string(pid) + "/maps");
    });

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(seenWhileWaiting) << "a line logged before a wait shows during the wait:\n" << run.out;
    EXPECT_TRUE(run.Printed("after the wait"));
    // An empty read would make every find below pass without proving anything.
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libQt6"), std::string::npos) << "a console build loads no window libraries";
    EXPECT_EQ(maps.find("quillstack-windows"), std::string::npos);
    EXPECT_EQ(maps.find("libcrypto"), std::string::npos) << "the digest library waits for the first digest";
    EXPECT_EQ(maps.find("libcurl"), std::string::npos) << "the network library waits for the first request";
}

TEST_F(ConsoleStartupTest, EveryLineOfALongBuildArrivesInOrderWhenItEnds) {
    // Far more output than one buffer holds, and the last lines written just
    // before the end: none lost, none cut, none out of order.
    std::vector<std::string> lines{"Loop,%ScriptFile%,count,1,3000", "Echo,last line", "[count]",
                                   "Echo,line #c of many lines that fill the buffer"};
    const std::string script = Script("Projects/P/a.script", "Title=A", lines);

    const ProgramRun run = Start({"/run=" + script}, {}, 120s);

    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> numbered;
    for (const std::string& line : run.OutLines())
        if (line.ends_with("of many lines that fill the buffer"))
            numbered.push_back(line);
    // On a miss the message carries only the first 2000 characters, enough to see how the lines
    // went wrong.
    ASSERT_EQ(numbered.size(), 3000u) << run.out.substr(0, 2000);
    // The loop counter runs from 1 to 3000, so the line at index i must carry i + 1.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(numbered[i], "line " + std::to_string(i + 1) + " of many lines that fill the buffer");
    EXPECT_TRUE(run.Printed("last line"));
}

TEST_F(ConsoleStartupTest, LinesBeforeAStopSignalAllArrive) {
    const std::string script = Script("Projects/P/a.script", "Title=A",
                                      {"Loop,%ScriptFile%,count,1,500", "Echo,waiting", "Wait,30", "[count]",
                                       "Echo,counted #c"});

    // The 500 counted lines are all written before "waiting", so once it shows the signal lands in
    // the 30-second wait.
    const ProgramRun run = Start({"/run=" + script}, {}, 60s, [&](pid_t pid) {
        if (AwaitOutput("waiting"))
            kill(pid, SIGTERM);
    });

    // Status 2 is the stopped build; the checks after it show that lines written before the
    // signal, and the STOP line, were not lost with the buffer.
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_TRUE(run.Printed("counted 500"));
    EXPECT_TRUE(run.Printed("STOP")) << run.out;
}

TEST_F(ConsoleStartupTest, WindowLibraryIsFoundBesideTheInstalledProgram) {
    const std::string script =
        Script("Projects/P/a.script", "Title=A", {"DirMake,%TargetDir%", "FileCreateBlank,%TargetDir%\\made.txt",
                                                  "Echo,built here"});
    InstallProgramAt("installed", true);

    // With the desktop variables set, the window rather than the console runs the build.
    const ProgramRun run = Start({"/run=" + script, "/target=" + Home() + "/Out"}, DesktopEnvironment(), 60s);

    // Checked first: a window that never closed would time out and make the status meaningless.
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    // The made file proves the build ran even though its Echo never reached the console.
    EXPECT_TRUE(std::filesystem::exists(temp.file("Out/made.txt")));
    EXPECT_FALSE(run.Printed("built here")) << "the window, not the console, ran the build";
}

TEST_F(ConsoleStartupTest, WithoutItsWindowLibraryTheProgramStillBuildsInTheConsole) {
    const std::string script = Script("Projects/P/a.script", "Title=A", {"Echo,built here"});
    InstallProgramAt("alone", false);

    ProgramRun run = Start({"/run=" + script}, DesktopEnvironment(), 60s);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.Printed("built here"));
    // The fallback names the missing library on standard error.
    EXPECT_NE(run.err.find("quillstack-windows.so"), std::string::npos) << run.err;

    run = Start({"/edit=" + script}, DesktopEnvironment(), 60s);
    // The editor has no console form, so /edit= ends with status 2 and a message naming the need.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("The script editor (/edit=) needs the window library"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qs::test
