// The real program on a real X server (Xvfb) of its own suite: tests of what
// only a window system shows (window geometry, keys, closing). A suite whose
// server cannot start skips its tests.
#pragma once

#include "ProgramRunFixture.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

class OnScreenFixture : public ProgramRunFixture {
protected:
    /// Starts the suite's server with a screen of that kind ("1024x768x24");
    /// an empty screen leaves the suite without one. A suite that reads window
    /// geometry also needs xwininfo.
    static void StartScreen(const std::string& screen, bool readsGeometry = false) {
        needsWindowTools = readsGeometry;
        server = new XServer;
        display = new std::string(screen.empty() ? std::string() : server->Start(screen));
    }
    static void TearDownTestSuite() {
        delete server;
        delete display;
        server = nullptr;
        display = nullptr;
    }

    void SetUp() override {
        if (!display || display->empty())
            GTEST_SKIP() << "no X server: Xvfb (or a tool the suite needs) is missing";
        if (needsWindowTools && std::system("command -v xwininfo >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xwininfo (x11-utils) is not installed";
        std::filesystem::create_directories(temp.file("runtime"));
        std::filesystem::permissions(temp.file("runtime"), std::filesystem::perms::owner_all);
    }

    /// The program's environment on the server. A session message bus that is
    /// not there: without an address, D-Bus would try to start one through
    /// the X server.
    std::vector<std::string> ScreenEnvironment() const {
        return {"DISPLAY=" + *display, "XDG_RUNTIME_DIR=" + temp.file("runtime"),
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + temp.file("no-bus")};
    }

    /// Polls until `done` holds; false when `limit` passed first.
    static bool Await(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static inline bool needsWindowTools = false;
    static inline XServer* server = nullptr;
    static inline std::string* display = nullptr;
};

}  // namespace qs::test
