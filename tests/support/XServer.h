// A real X server (Xvfb) for tests that must see what a person sees: window
// geometry, drawing and keyboard focus that Qt's offscreen platform cannot show.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qs::test {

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
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(),
                   static_cast<char*>(nullptr));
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
