// A real X server (Xvfb) for tests that must see what a person sees: window
// geometry, drawing and keyboard focus that Qt's offscreen platform cannot show.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace qs::test {

/// Runs an X client (xwininfo, xdotool) against `display` and returns what
/// it printed.
inline std::string RunXClient(const std::string& display, const std::string& command) {
    std::string out;
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

struct XWindowGeometry {
    int x = -1, y = -1, width = 0, height = 0;
};

/// The geometries the X server has for the mapped top-level windows whose
/// names begin with `namePrefix` (a regular expression), oldest first.
inline std::vector<XWindowGeometry> MappedWindows(const std::string& display, const std::string& namePrefix) {
    std::vector<XWindowGeometry> windows;
    const std::string tree = RunXClient(display, "xwininfo -root -children");
    const std::regex entry("(0x[0-9a-f]+) \"" + namePrefix);
    for (std::sregex_iterator found(tree.begin(), tree.end(), entry), end; found != end; ++found) {
        const std::string info = RunXClient(display, "xwininfo -id " + (*found)[1].str());
        if (info.find("Map State: IsViewable") == std::string::npos)
            continue;
        auto number = [&info](const std::string& label) {
            std::smatch value;
            return std::regex_search(info, value, std::regex(label + R"(:\s+(-?\d+))")) ? std::stoi(value[1]) : -1;
        };
        windows.push_back(XWindowGeometry{number("Absolute upper-left X"), number("Absolute upper-left Y"),
                                          number("Width"), number("Height")});
    }
    return windows;
}

/// The first of those windows, or nothing while none is shown.
inline std::optional<XWindowGeometry> MappedWindowGeometry(const std::string& display, const std::string& namePrefix) {
    const std::vector<XWindowGeometry> windows = MappedWindows(display, namePrefix);
    return windows.empty() ? std::nullopt : std::optional<XWindowGeometry>(windows.front());
}

/// An Xvfb server of its own, on a display number it picks itself; the
/// screen is "WIDTHxHEIGHTxDEPTH".
class XServer {
public:
    /// The display (":n"), or empty when the server could not start.
    std::string Start(const std::string& screen = "1024x768x24") {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return {};
        pid_ = fork();
        if (pid_ == 0) {
            fcntl(ready[1], F_SETFD, 0);
            const std::string fd = std::to_string(ready[1]);
            int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            // -noreset: by default the server resets whenever its last client
            // leaves, and a client that connects during the reset is dropped
            // ("could not connect to display"). The tests poll with short-lived
            // clients (xwininfo), so the program's own connection would race them.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   screen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd watch{ready[0], POLLIN, 0};
        char c = 0;
        // The server writes its display number once it accepts clients.
        while (pid_ > 0 && poll(&watch, 1, 15000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty()) {
            Stop();
            return {};
        }
        return ":" + number;
    }
    void Stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~XServer() { Stop(); }

private:
    pid_t pid_ = -1;
};

}  // namespace qs::test
