// The end of the main window's program (or the editor's) when the user is
// not the one who ends it: a stop signal.
#pragma once

namespace qs {

/// Stops the main window's build as its Stop button does, then closes every
/// window as the user would once no build is on the stack any more (the
/// main window refuses to close while one is), so each writes what it writes
/// at closing: the settings, a script's interface. A window that still
/// refuses (a transfer that does not end, a script that cannot be saved)
/// is given up on after a few seconds and the event loop ends without it.
void StopBuildsAndCloseWindows();

}  // namespace qs
