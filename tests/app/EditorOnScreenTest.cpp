// The real program on a real X server (Xvfb), driven by the keyboard and the
// mouse of the X server itself (xdotool): what the offscreen platform cannot
// show. The script editor alone on its script survives a paste from a
// clipboard that holds nothing and opens its search dialog; Retrieve's
// pickers open on a path written as on Windows. Skipped where no X server
// can be started or xdotool is missing.
#include "OnScreenFixture.h"
#include "support/TestSupport.h"
#include "support/ToolRun.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

class EditorOnScreenTest : public OnScreenFixture {
protected:
    // xdotool drives the keys: without it the suite has no screen.
    static void SetUpTestSuite() { StartScreen(ToolAvailable("xdotool") ? "1366x768x24" : ""); }

    /// Runs xdotool on our display, waiting at most a few seconds; what it
    /// printed (its first line), or empty when it failed.
    std::string XDo(std::vector<std::string> args, int seconds = 15) {
        std::vector<std::string> argv{"env", "DISPLAY=" + *display, "timeout", std::to_string(seconds), "xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const ToolRun run = RunCapture(argv, Home());
        if (run.status != 0)
            return {};
        const std::string out = run.out.substr(0, run.out.find('\n'));
        return out.empty() ? std::string("ok") : out;
    }
    /// The visible window whose title is exactly `title`, focused; empty when none showed.
    std::string FocusWindow(const std::string& title) {
        // A search that meets a window as it is destroyed (the dialog before
        // this one) ends at once with an X error: it is tried again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        std::string window;
        while (window.empty() && std::chrono::steady_clock::now() < deadline) {
            window = XDo({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
            if (window.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!window.empty())
            XDo({"windowfocus", "--sync", window});
        return window;
    }

    /// Presses Return in the visible window titled `title` until it closes: a
    /// key sent while a slow dialog is still being built is lost, so one press
    /// is not enough under load. False when the window never showed or stayed.
    bool AcceptDialog(const std::string& title) {
        const std::string pattern = "^" + title + "$";
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::string window = FocusWindow(title);
            if (window.empty())
                return attempt > 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            XDo({"key", "Return"});
            for (int poll = 0; poll < 30; ++poll) {
                if (XDo({"search", "--onlyvisible", "--name", pattern}, 2).empty())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return false;
    }

    ProgramRun RunOnScreen(const std::vector<std::string>& args, const std::function<void(pid_t)>& drive) {
        return Start(args, ScreenEnvironment(), std::chrono::seconds(60), drive);
    }

    static bool Running(pid_t pid) {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
    }
};

// A fresh X server has no clipboard owner: Ctrl+V asks Qt to insert from
// empty data, which its text control does not survive unguarded.
TEST_F(EditorOnScreenTest, TheEditorAloneSurvivesAnEmptyPasteAndOpensItsSearchDialog) {
    const std::string original = "[Main]\r\nTitle=A\r\n[Process]\r\nEcho,needle\r\n";
    const std::string script = Write("a.script", original);
    bool aliveAfterPaste = false;
    std::string searchDialog;

    const ProgramRun run = RunOnScreen({"/edit=" + script}, [&](pid_t pid) {
        const std::string window = FocusWindow("a\\.script");
        if (window.empty())
            return;
        // Into the source text, to its end; paste nothing, then type a line and save it.
        XDo({"mousemove", "--window", window, "450", "400", "click", "1"});
        XDo({"key", "ctrl+End", "ctrl+v"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        aliveAfterPaste = Running(pid);
        XDo({"key", "Return", "ctrl+v"});
        XDo({"type", "Echo,typed"});
        XDo({"key", "ctrl+s"});

        XDo({"key", "ctrl+f"});
        searchDialog = FocusWindow("Search text");
        XDo({"key", "Escape"});
        kill(pid, SIGTERM);
    });

    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_TRUE(aliveAfterPaste);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(searchDialog.empty()) << "Ctrl+F opens the search dialog";
    EXPECT_EQ(readFile(script), original + "Echo,typed\r\n") << "the paste changed nothing, the typing was saved";
}

// "%BaseDir%\SRC\deep\X.BIN" names the host file Src/Deep/x.bin: the file
// picker opens in that folder with that name, so Enter takes it; the folder
// picker opens on the folder, so Enter takes the folder.
TEST_F(EditorOnScreenTest, RetrievePickersOpenOnAPathWrittenAsOnWindows) {
    Write("Src/Deep/x.bin", "x");
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/pick.script", "Title=Pick",
                                      {"Retrieve,File,%BaseDir%\\SRC\\deep\\X.BIN,%F%",
                                       "Retrieve,Dir,%BaseDir%\\src\\DEEP,%D%",
                                       "IniWrite,%BaseDir%\\picked.ini,Picked,File,%F%",
                                       "IniWrite,%BaseDir%\\picked.ini,Picked,Dir,%D%"});
    std::vector<std::string> dialogs;

    const ProgramRun run = RunOnScreen({"/run=" + script}, [&](pid_t pid) {
        for (const char* title : {"Open", "Find Directory"}) {
            if (!AcceptDialog(title)) {
                kill(pid, SIGTERM);  // a dialog that never showed fails the test now, not at the time limit
                return;
            }
            dialogs.push_back(title);
        }
    });

    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Open", "Find Directory"}));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string picked = readFile(temp.file("picked.ini"));
    EXPECT_NE(picked.find("File=" + temp.file("Src/Deep/x.bin")), std::string::npos) << picked;
    EXPECT_NE(picked.find("Dir=" + temp.file("Src/Deep")), std::string::npos) << picked;
}

}  // namespace
}  // namespace qs::test
