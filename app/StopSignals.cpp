/*
 * Turns signals read from the handler's pipe into stopRequested, once; after that, defaults are
 * restored and the signal is raised again.
 */
#include "app/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <vector>

namespace qs {

StopSignalWatcher::StopSignalWatcher(QObject* parent) : QObject(parent) {
    CatchStopSignals();
    if (StopSignalPipe() < 0)
        return;
    notifier_ = new QSocketNotifier(StopSignalPipe(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignalWatcher::Arrived);
}

void StopSignalWatcher::Arrived() {
    const std::vector<int> received = DrainStopSignalPipe();
    if (received.empty())
        return;
    // Two signals drained in one read count as a second one, even on the first call.
    const bool second = told_ || received.size() > 1;
    told_ = true;
    RestoreStopSignalDefaults();
    if (second) {
        std::raise(received.back());
        return;
    }
    emit stopRequested();
}

}  // namespace qs
