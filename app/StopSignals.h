// The windows' side of the stop signals (platform/StopSignals.h): the event
// loop hears of them through the handler's pipe.
#pragma once

#include "platform/StopSignals.h"

#include <QObject>

class QSocketNotifier;

namespace qs {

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
