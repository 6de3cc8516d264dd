// The real program on a desktop: "/run=" opens the build window instead of
// the console build. The tests give it Qt's offscreen platform and a display
// name, so it chooses the window without needing a screen.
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

struct ProgramRun {
    int status = -1;
    bool timedOut = false;
    std::string out;
    std::string err;
};

class WindowBuildTest : public ::testing::Test {
protected:
    std::string Home() const { return temp.path().string(); }
    std::string Write(const std::string& name, const std::string& text) {
        writeFile(temp.file(name), text);
        return temp.file(name);
    }
    std::string Script(const std::string& name, const std::string& main, const std::vector<std::string>& lines) {
        std::string text = "[Main]\r\n" + main + "\r\n[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        return Write(name, text);
    }

    /// Starts the program as a desktop session would; a program that does not
    /// end by itself within the time is killed and reported as timed out.
    ProgramRun Run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const std::string outFile = temp.file("stdout.txt");
        const std::string errFile = temp.file("stderr.txt");
        const std::string home = "QUILLSTACK_HOME=" + Home();
        const std::string runtime = "XDG_RUNTIME_DIR=" + temp.file("runtime");
        std::filesystem::create_directories(temp.file("runtime"));
        std::filesystem::permissions(temp.file("runtime"), std::filesystem::perms::owner_all);
        const pid_t pid = fork();
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int in = open("/dev/null", O_RDONLY);
            dup2(out, 1);
            dup2(err, 2);
            dup2(in, 0);
            std::vector<char*> argv{const_cast<char*>(QS_TEST_PROGRAM)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> env{const_cast<char*>(home.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                                   const_cast<char*>("DISPLAY=:97"), const_cast<char*>("QT_QPA_PLATFORM=offscreen"),
                                   const_cast<char*>(runtime.c_str()), nullptr};
            execve(QS_TEST_PROGRAM, argv.data(), env.data());
            _exit(127);
        }
        ProgramRun run;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                run.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = readFile(outFile);
        run.err = readFile(errFile);
        return run;
    }

    ScopedTempDir temp;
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
    EXPECT_TRUE(std::filesystem::exists(temp.file("Target/made.txt")));
    EXPECT_FALSE(std::filesystem::exists(temp.file("Target/never.txt")));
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
    EXPECT_NE(readFile(Home() + "/one.html").find("File [%BaseDir%\\Projects/P/Sub/one.script]"), std::string::npos);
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
