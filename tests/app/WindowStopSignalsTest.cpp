// The real program on a real X server (Xvfb): a stop signal (SIGTERM, a
// closed terminal's SIGHUP, Ctrl+C) ends every window mode in order, as
// closing its windows does, so the registry, the log and the settings are
// written and the private temporary folder is removed; a second signal ends
// the program at once. Skipped where no X server can be started.
#include "OnScreenFixture.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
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

class WindowStopSignalsTest : public OnScreenFixture {
protected:
    static void SetUpTestSuite() { StartScreen("1024x768x24"); }

    void SetUp() override {
        OnScreenFixture::SetUp();
        if (!IsSkipped())
            std::filesystem::create_directories(TempRoot());
    }

    std::string TempRoot() const { return temp.file("tmp"); }
    std::string Registry() const { return readFile(temp.file("Quillstack.registry")); }
    /// The settings file is named after the executable.
    std::string SettingsFile() const {
        const std::string executable = QS_TEST_PROGRAM;
        return Home() + "/" + executable.substr(executable.find_last_of('/') + 1) + ".ini";
    }
    std::string Settings() const { return readFile(SettingsFile()); }

    /// The private temporary folders of the program under our temporary folder.
    int PrivateTempFolders() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(TempRoot()))
            count += entry.path().filename().string().starts_with("quillstack-");
        return count;
    }

    /// Starts the program on the X server; `signals` are sent, one after the
    /// other, once `ready` holds (after a moment for the windows to settle).
    ProgramRun RunAndSignal(const std::vector<std::string>& args, const std::function<bool()>& ready,
                            const std::vector<int>& signals) {
        std::vector<std::string> environment = ScreenEnvironment();
        environment.push_back("TMPDIR=" + TempRoot());
        return Start(args, environment, std::chrono::seconds(60), [&](pid_t pid) {
            sawPrivateFolder = false;
            if (!Await(ready, std::chrono::seconds(20)))
                return;
            sawPrivateFolder = PrivateTempFolders() == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            for (int signal : signals)
                kill(pid, signal);
        });
    }

    /// A build that writes a registry value, says it waits and then waits
    /// far longer than any test.
    std::string LongBuild() {
        Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
        return Write("Projects/P/long.script", "[Main]\r\nTitle=Long\r\n[process]\r\n"
                                               "RegWrite,HKCU,0x1,Software\\QS-Test,Stopped,kept\r\n"
                                               "FileCreateBlank,%BaseDir%\\waiting.txt\r\n"
                                               "Loop,%ScriptFile%,Tick,1,600\r\n"
                                               "Echo,after\r\n"
                                               "[Tick]\r\nWait,1\r\n");
    }
    bool BuildWaits() const { return std::filesystem::exists(temp.file("waiting.txt")); }

    bool sawPrivateFolder = false;
};

TEST_F(WindowStopSignalsTest, TheBuildWindowStopsItsBuildWritesRegistryAndLogAndEnds) {
    const std::string script = LongBuild();
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        std::filesystem::remove(temp.file("waiting.txt"));
        std::filesystem::remove(temp.file("Quillstack.registry"));
        const std::string log = Home() + "/log" + std::to_string(signal) + ".html";

        const ProgramRun run = RunAndSignal({"/run=" + script, "/log=" + log}, [this] { return BuildWaits(); }, {signal});

        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.status, 2) << "stopped, not killed: " << run.err;
        EXPECT_NE(Registry().find("V :Stopped 1 6b657074"), std::string::npos) << Registry();
        const std::string page = readFile(log);
        EXPECT_NE(page.find("STOP"), std::string::npos) << "the log of the stopped build is written";
        EXPECT_EQ(page.find("after"), std::string::npos);
        EXPECT_TRUE(sawPrivateFolder);
        EXPECT_EQ(PrivateTempFolders(), 0) << "the private temporary folder is removed";
    }
}

// The build is over and its errors question waits for an answer that no one
// will give: the signal ends the program all the same.
TEST_F(WindowStopSignalsTest, TheBuildWindowEndsWhileItsQuestionWaits) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script =
        Script("Projects/P/bad.script", "Title=Bad",
               {"RegWrite,HKLM,0x1,SOFTWARE\\QS-Test,Asked,kept", "Run,%ScriptFile%,NoSuchSection",
                "FileCreateBlank,%BaseDir%\\waiting.txt"});
    writeFile(SettingsFile(), "[Main]\r\nErrorStop=False\r\n");
    const std::string log = Home() + "/log.html";

    const ProgramRun run = RunAndSignal({"/run=" + script, "/log=" + log}, [this] { return BuildWaits(); }, {SIGTERM});

    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(Registry().find("V :Asked 1 6b657074"), std::string::npos) << Registry();
    EXPECT_NE(readFile(log).find("NoSuchSection"), std::string::npos);
    EXPECT_EQ(PrivateTempFolders(), 0);
}

TEST_F(WindowStopSignalsTest, IdleWindowModesCloseInOrder) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A", {"Echo,a"});
    const struct {
        const char* mode;
        std::vector<std::string> args;
        int signal;
        bool writesWindowPlace;
    } cases[] = {
        {"the main window", {}, SIGTERM, true},
        {"the main window", {}, SIGHUP, true},
        {"the script editor", {"/edit=" + script}, SIGINT, false},
        {"the script window", {"/open=" + script}, SIGTERM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ", signal " + std::to_string(c.signal));
        std::filesystem::remove(temp.file("Quillstack.registry"));
        std::filesystem::remove(SettingsFile());

        const ProgramRun run = RunAndSignal(c.args, [this] { return PrivateTempFolders() == 1; }, {c.signal});

        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(Registry().find("QuillstackRegistry"), std::string::npos) << "the registry is written at exit";
        if (c.writesWindowPlace) {
            EXPECT_NE(Settings().find("XX="), std::string::npos) << "the settings written at closing:\n"
                                                                 << Settings();
        }
        EXPECT_EQ(PrivateTempFolders(), 0);
    }
}

// A second signal ends a program that is already ending: SIGTERM starts the
// orderly end, SIGHUP right behind it ends the program at once.
TEST_F(WindowStopSignalsTest, ASecondSignalEndsAtOnce) {
    const std::string script = LongBuild();
    const ProgramRun run = RunAndSignal({"/run=" + script}, [this] { return BuildWaits(); }, {SIGTERM, SIGHUP});
    ASSERT_FALSE(run.timedOut) << run.err;
    // Both are pending at once and the system hands over the lower-numbered
    // first, so either one may be the second: the program dies of it.
    EXPECT_TRUE(run.status == 128 + SIGHUP || run.status == 128 + SIGTERM) << run.status << run.err;
}

}  // namespace
}  // namespace qs::test
