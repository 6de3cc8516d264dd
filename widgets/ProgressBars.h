// Progress shown on a bar as a build or a transfer goes on. A progress bar
// redraws itself at once, before the call that moves it returns, whenever
// the move shows; with some styles that drawing is slow, and a build moves
// its bars for every script and every line. These bars take each value at
// once and are redrawn together with the window, at most every 40 ms.
#pragma once

class QProgressBar;

namespace qs {

/// Shows `position` of `maximum` (a negative position as 0, one past the
/// maximum as the maximum); sizes beyond what an int holds are scaled down.
void ShowProgress(QProgressBar& bar, long long position, long long maximum);

}  // namespace qs
