// A stop signal in the main window: its Play build stops as with the Stop
// button, and the window closes as the user would close it once the build
// is over, writing its settings.
#include "app/WindowsEnd.h"
#include "ui/MainWindowFixture.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using WindowsEndTest = MainWindowFixture;

TEST_F(WindowsEndTest, ThePlayBuildStopsAndTheWindowClosesWithItsSettings) {
    Write("Projects/P/a.script", "[Main]\r\nTitle=Alpha\r\nLevel=1\r\nSelected=True\r\n"
                                 "[process]\r\nEcho,waiting\r\nWait,30\r\nEcho,after\r\n");
    Open();
    LogRecorder log(program.log);
    bool signalled = false;
    ui.onPump = [&] {
        if (!signalled && window->BuildRunning() && log.Find("waiting") >= 0) {
            signalled = true;
            StopBuildsAndCloseWindows();
        }
    };
    window->findChild<QAbstractButton*>("tbProjectPlay")->click();
    ui.onPump = nullptr;

    ASSERT_TRUE(signalled);
    EXPECT_GE(log.Find("STOP"), 0);
    EXPECT_LT(log.Find("after"), 0);
    EXPECT_LT(log.Find("running gamma"), 0) << "the rest of the build is not run";
    // The window refused to close while the build was on the stack; it
    // closes once the build is over.
    ASSERT_TRUE(ProcessEventsUntil([this] { return !window->isVisible(); }, 10000));
    EXPECT_NE(readFile(program.state.SettingsFile).find("XX="), std::string::npos);
}

}  // namespace
}  // namespace qs::test
