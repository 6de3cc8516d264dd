#include "platform/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qs {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stopSignalCaught = 0;
// Made before the handler is installed and never changed after, so the
// handler may read them.
int signalPipe[2] = {-1, -1};

// Only what is safe inside a signal handler: a flag and one write that
// never blocks.
volatile std::sig_atomic_t stopSignalSeen = 0;

void OnStopSignal(int signal) {
    const int savedErrno = errno;
    if (stopSignalSeen) {
        // A second stop signal, of any kind, ends the program at once, even
        // before the first one has been taken up.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        errno = savedErrno;
        return;
    }
    stopSignalSeen = 1;
    stopSignalCaught = 1;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

}  // namespace

void CatchStopSignals() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;  // the console's flag still works
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
}

bool TakeStopSignal() {
    if (!stopSignalCaught)
        return false;
    stopSignalCaught = 0;
    return true;
}

int StopSignalPipe() { return signalPipe[0]; }

std::vector<int> DrainStopSignalPipe() {
    std::vector<int> received;
    unsigned char numbers[64];
    for (;;) {
        const ssize_t count = ::read(signalPipe[0], numbers, sizeof numbers);
        if (count > 0)
            received.insert(received.end(), numbers, numbers + count);
        else if (count < 0 && errno == EINTR)
            continue;
        else
            return received;
    }
}

void RestoreStopSignalDefaults() {
    for (int signal : kStopSignals)
        std::signal(signal, SIG_DFL);
}

}  // namespace qs
