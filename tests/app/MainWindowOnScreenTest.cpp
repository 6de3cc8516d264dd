// The real program's main window on a real X server (Xvfb) with a laptop's
// screen: the window lies on the screen whatever size the settings stored,
// a size that fits comes back as it was, and Play on the demo project builds
// it and shows its log. The geometry is read from the X server itself.
// Skipped where no X server can be started.
#include "OnScreenFixture.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace qs::test {
namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

using Geometry = XWindowGeometry;

class MainWindowOnScreenTest : public OnScreenFixture {
protected:
    static void SetUpTestSuite() {
        StartScreen(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", true);
    }

    void SetUp() override {
        OnScreenFixture::SetUp();
        if (IsSkipped())
            return;
        std::filesystem::copy(std::string(QS_SOURCE_DIR) + "/resources/demo", Home(),
                              std::filesystem::copy_options::recursive);
    }

    std::string SettingsFile() const {
        const std::string executable = QS_TEST_PROGRAM;
        return Home() + "/" + executable.substr(executable.find_last_of('/') + 1) + ".ini";
    }

    std::string X(const std::string& command) const { return RunXClient(*display, command); }

    /// The main window's geometry as the X server has it, once it is mapped
    /// (its caption is the program's).
    std::optional<Geometry> MainWindow() const { return MappedWindowGeometry(*display, "Quillstack \\["); }

    /// Starts the program on the X server, lets `whileShown` act once its
    /// main window is mapped and settled, then ends it as closing would.
    ProgramRun RunShown(const std::function<void(const Geometry&)>& whileShown) {
        const std::vector<std::string> environment = ScreenEnvironment();
        return Start({}, environment, std::chrono::seconds(90), [&](pid_t pid) {
            std::optional<Geometry> shown;
            if (Await([&] { return (shown = MainWindow()).has_value(); })) {
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                shown = MainWindow();
                if (shown)
                    whileShown(*shown);
            } else {
                ADD_FAILURE() << "the main window was never shown:\n" << X("xwininfo -root -children");
            }
            kill(pid, SIGTERM);
        });
    }
};

TEST_F(MainWindowOnScreenTest, TheWindowLiesOnTheScreenAndAStoredSizeThatFitsComesBack) {
    const struct {
        const char* what;
        std::string settings;
        int width, height;  ///< 0: any size that fits
    } cases[] = {
        {"no stored size", "", 0, 0},
        {"a size from a larger screen", "[Main]\r\nX=40\r\nY=30\r\nXX=1339\r\nYY=1147\r\n", 0, 0},
        {"a size that fits", "[Main]\r\nX=20\r\nY=10\r\nXX=1100\r\nYY=700\r\n", 1100, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(SettingsFile(), c.settings);
        Geometry seen;
        const ProgramRun run = RunShown([&](const Geometry& shown) { seen = shown; });
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_GE(seen.x, 0);
        EXPECT_GE(seen.y, 0);
        EXPECT_LE(seen.x + seen.width, kScreenWidth) << "width " << seen.width;
        EXPECT_LE(seen.y + seen.height, kScreenHeight) << "height " << seen.height;
        if (c.width) {
            EXPECT_EQ(seen.width, c.width);
            EXPECT_EQ(seen.height, c.height);
        }
    }
}

TEST_F(MainWindowOnScreenTest, PlayOnTheDemoProjectBuildsItAndSavesItsLog) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    // The log is saved as the build ends (not opened in a browser).
    writeFile(SettingsFile(), "[Main]\r\nX=0\r\nY=0\r\nXX=1200\r\nYY=720\r\nLogAuto=1\r\nViewLogAfterProcess=1\r\n");
    const std::string log = temp.file("log.html");
    bool built = false;
    std::string windowAfter;
    const ProgramRun run = RunShown([&](const Geometry& shown) {
        // Play is the first button of the tool bar, at the window's top left.
        X("xdotool mousemove " + std::to_string(shown.x + 28) + " " + std::to_string(shown.y + 28) + " click 1");
        built = Await([&] { return readFile(log).find("Labelled") != std::string::npos; }, std::chrono::seconds(40));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    ASSERT_FALSE(run.timedOut) << run.err;
    ASSERT_TRUE(built) << "log.html:\n" << readFile(log) << run.err;
    const std::string page = readFile(log);
    for (const char* line : {"Hello from the demo project", "Piece 3 of 3", "Labelled first part and second part"})
        EXPECT_NE(page.find(line), std::string::npos) << line;
    EXPECT_EQ(page.find("This line only runs when the script is ticked"), std::string::npos);
    const std::string settings = readFile(SettingsFile());
    EXPECT_NE(settings.find("LastLog="), std::string::npos) << settings;
}

}  // namespace
}  // namespace qs::test
