// Ctrl+C, SIGTERM and SIGHUP (a closed terminal) ask the program to stop.
// The first one stops a running build as the Stop button does and lets the
// program end in order, so the registry, the logs and the settings are
// written and the private temporary folder is removed; a second one ends
// the program at once, for a program that no longer responds.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace qs {

/// Catches the three signals from now on. The handler does nothing but
/// record the signal (a flag, and its number written into a pipe for the
/// windows' event loop); it resets itself, so the same signal again ends
/// the program at once.
void CatchStopSignals();

/// Whether a stop signal came since the last call; the console build, which
/// has no event loop, asks each time it lets messages through.
bool TakeStopSignal();

/// Tells the windows' event loop that a stop signal came. It tells once:
/// from then on each of the three signals ends the program at once, and so
/// does a second one that came before the loop could look.
class StopSignalWatcher : public QObject {
    Q_OBJECT
public:
    /// Catches the signals (CatchStopSignals) and watches for them.
    explicit StopSignalWatcher(QObject* parent = nullptr);

signals:
    void stopRequested();

private:
    void Arrived();

    QSocketNotifier* notifier_ = nullptr;
    bool told_ = false;
};

}  // namespace qs
