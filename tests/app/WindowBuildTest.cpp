// The real program on a desktop: "/run=" opens the build window instead of
// the console build. The tests give it Qt's offscreen platform and a display
// name, so it chooses the window without needing a screen.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

class WindowBuildTest : public ProgramRunFixture {
protected:
    /// Starts the program as a desktop session would; a program that does not
    /// end by itself within the time is killed and reported as timed out.
    ProgramRun Run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::filesystem::create_directories(temp.file("runtime"));
        std::filesystem::permissions(temp.file("runtime"), std::filesystem::perms::owner_all);
        return Start(args, {"DISPLAY=:97", "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + temp.file("runtime")},
                     limit);
    }
};

TEST_F(WindowBuildTest, ProjectBuildsInTheWindowWritesItsLogAndEnds) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=Window P\r\n[process]\r\nEcho,project process\r\n");
    Script("Projects/P/a.script", "Title=Alpha\r\nLevel=1\r\nSelected=True",
           {"DirMake,%TargetDir%", "FileCreateBlank,%TargetDir%\\made.txt", "Echo,in a"});
    Script("Projects/P/b.script", "Title=Beta\r\nLevel=2\r\nSelected=False",
           {"FileCreateBlank,%TargetDir%\\never.txt"});
    const std::string logFile = Home() + "/log.html";

    const ProgramRun run =
        Run({"/run=%BaseDir%\\Projects\\P", "/log=" + logFile, "/x=20", "/y=30", "/transparency=200"});

    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("in a"), std::string::npos) << "the window, not the console, ran the build:\n" << run.out;
    EXPECT_TRUE(std::filesystem::exists(temp.file("Target/Window P/made.txt"))) << "named after the project";
    EXPECT_FALSE(std::filesystem::exists(temp.file("Target/Window P/never.txt")));
    const std::string page = readFile(logFile);
    EXPECT_NE(page.find("in a"), std::string::npos);
    EXPECT_NE(page.find("Finished processing script: Alpha"), std::string::npos);
    EXPECT_NE(page.find("[078]&lt;Window P&gt;"), std::string::npos);
}

TEST_F(WindowBuildTest, SingleScriptBuildsInTheWindow) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/Sub/one.script", "Title=One",
                                      {"DirMake,%TargetDir%", "FileCreateBlank,%TargetDir%\\one.txt"});

    const ProgramRun run = Run({"/run=" + script, "/target=" + Home() + "/Out", "/log=%BaseDir%\\one.html"});

    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(temp.file("Out/one.txt")));
    EXPECT_NE(readFile(Home() + "/one.html").find("File [%BaseDir%/Projects/P/Sub/one.script]"), std::string::npos);
}

// The script window waits for its user: nothing ends it but closing it, so
// it must still be up (neither failed nor ended) when the test gives up on it.
TEST_F(WindowBuildTest, TheScriptWindowModeStaysUpForItsUser) {
    const std::string script = Script("Projects/P/a.script", "Title=A", {"Echo,a"});
    const ProgramRun run = Run({"/open=" + script}, std::chrono::seconds(3));
    EXPECT_TRUE(run.timedOut) << "status " << run.status << ": " << run.err;
    EXPECT_EQ(run.err.find("not available"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qs::test
