// The real program's own windows on a real X server (Xvfb) with an 800x600
// screen: the stand-alone editor, the "/open=" window and a long message box
// of an unattended build each lie wholly on the screen. What size a window
// opens with is decided where the program starts it, which the offscreen
// window tests do not reach. Skipped where no X server can be started.
#include "OnScreenFixture.h"
#include "support/TestSupport.h"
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

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

class WindowsOnSmallScreenTest : public OnScreenFixture {
protected:
    static void SetUpTestSuite() {
        StartScreen(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", true);
    }

    /// Starts the program with `args`, waits until `count` windows whose
    /// names begin with `namePrefix` are mapped and settled, and ends the program.
    std::vector<XWindowGeometry> ShownWindows(const std::vector<std::string>& args, const std::string& namePrefix,
                                              std::size_t count) {
        const std::vector<std::string> environment = ScreenEnvironment();
        std::vector<XWindowGeometry> shown;
        const ProgramRun run = Start(args, environment, std::chrono::seconds(60), [&](pid_t pid) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((shown = MappedWindows(*display, namePrefix)).size() < count &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (shown.size() >= count) {
                // A window takes its final size once it is laid out.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                shown = MappedWindows(*display, namePrefix);
            }
            kill(pid, SIGTERM);
        });
        EXPECT_FALSE(run.timedOut) << run.err;
        return shown;
    }
};

TEST_F(WindowsOnSmallScreenTest, TheProgramsWindowsOpenWhollyOnTheScreen) {
    std::string interface = "[Interface]\r\n";
    for (int i = 0; i < 30; ++i)
        interface += "pEdit" + std::to_string(i) + "=Field,1,0," + std::to_string(i * 40) + "," +
                     std::to_string(i * 30) + ",150,21,value\r\n";
    const std::string large = Write("Projects/P/big.script",
                                    "[Main]\r\nTitle=Big\r\nDescription=Many fields\r\n" + interface +
                                        "[process]\r\nEcho,big\r\n");
    std::string longText;
    for (int i = 0; i < 100; ++i)
        longText += "Line " + std::to_string(i) + " of a long message#$x";
    const std::string message = Script("Projects/P/message.script", "Title=Talk", {"Message," + longText});

    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string window;
        std::size_t count;
    } cases[] = {
        {"stand-alone editor", {"/edit=" + large}, R"(big\.script")", 1},
        {"script window", {"/open=" + large}, R"(big\.script")", 1},
        // The build's own window, asked for a place off the screen, and its
        // message box bear the program's name.
        {"message box of an unattended build", {"/run=" + message, "/x=5000", "/y=-4000"}, "Quillstack", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<XWindowGeometry> shown = ShownWindows(c.args, c.window, c.count);
        ASSERT_EQ(shown.size(), c.count) << "the window never showed";
        for (const XWindowGeometry& window : shown) {
            EXPECT_GE(window.x, 0);
            EXPECT_GE(window.y, 0);
            EXPECT_LE(window.x + window.width, kScreenWidth) << window.width << " wide at " << window.x;
            EXPECT_LE(window.y + window.height, kScreenHeight) << window.height << " high at " << window.y;
        }
    }
}

}  // namespace
}  // namespace qs::test
