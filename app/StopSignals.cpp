#include "app/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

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

void RestoreDefaultActions() {
    for (int signal : kStopSignals)
        std::signal(signal, SIG_DFL);
}

std::vector<int> DrainSignalPipe() {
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

StopSignalWatcher::StopSignalWatcher(QObject* parent) : QObject(parent) {
    CatchStopSignals();
    if (signalPipe[0] < 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignalWatcher::Arrived);
}

void StopSignalWatcher::Arrived() {
    const std::vector<int> received = DrainSignalPipe();
    if (received.empty())
        return;
    const bool second = told_ || received.size() > 1;
    told_ = true;
    RestoreDefaultActions();
    if (second) {
        std::raise(received.back());
        return;
    }
    emit stopRequested();
}

}  // namespace qs
