#include "widgets/ProgressBars.h"

#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace qs {

namespace {

constexpr int kRedrawDelayMs = 40;

}  // namespace

void ShowProgress(QProgressBar& bar, long long position, long long maximum) {
    int shift = 0;
    while ((maximum >> shift) > INT_MAX) ++shift;
    const int top = static_cast<int>(std::max(0LL, maximum >> shift));
    const int value = static_cast<int>(std::clamp(position >> shift, 0LL, static_cast<long long>(top)));
    // With its updates off the bar keeps its new value without drawing it;
    // turned on again, it asks for one redraw with the window's next paint.
    const bool redrawDue = !bar.updatesEnabled();
    if (!redrawDue)
        bar.setUpdatesEnabled(false);
    bar.setRange(0, top);
    bar.setValue(value);
    if (!redrawDue)
        QTimer::singleShot(kRedrawDelayMs, &bar, [&bar] { bar.setUpdatesEnabled(true); });
}

}  // namespace qs
