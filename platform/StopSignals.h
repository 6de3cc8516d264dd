// Ctrl+C, SIGTERM and SIGHUP (a closed terminal) ask the program to stop.
// The first one stops a running build as the Stop button does and lets the
// program end in order, so the registry, the logs and the settings are
// written and the private temporary folder is removed; a second one ends
// the program at once, for a program that no longer responds.
#pragma once

#include <vector>

namespace qs {

/// Catches the three signals from now on. The handler does nothing but
/// record the signal (a flag, and its number written into a pipe for the
/// windows' event loop); it resets itself, so the same signal again ends
/// the program at once.
void CatchStopSignals();

/// Whether a stop signal came since the last call; the console build, which
/// has no event loop, asks each time it lets messages through.
bool TakeStopSignal();

/// The reading end of the pipe the handler writes each signal's number
/// into (non-blocking), or -1 when it could not be made.
int StopSignalPipe();

/// The signal numbers waiting in the pipe, oldest first.
std::vector<int> DrainStopSignalPipe();

/// From now on each of the three signals ends the program at once.
void RestoreStopSignalDefaults();

}  // namespace qs
