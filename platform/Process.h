// Starting programs the way scripts written for Windows expect, without ever
// handing their text to a command interpreter: the parameter text is split by
// the Windows command-line rules into an argument vector and the program is
// started directly. Documents, folders and addresses open with the desktop's
// opener (xdg-open). Failures set the last error (LastError.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qs {

/// The exit code a program gets when it is stopped before it ends.
inline constexpr unsigned kStoppedExitCode = 18;

/// Splits a parameter text into arguments by the Windows rules:
///  - blanks and tabs outside double quotes separate arguments;
///  - a double quote starts or ends a quoted part, which may sit inside an
///    argument ("a"b is ab); inside quotes two double quotes give one;
///  - 2n backslashes before a double quote give n backslashes and the quote
///    acts as above, 2n+1 give n backslashes and a literal quote; backslashes
///    anywhere else are literal;
///  - "" on its own is an empty argument.
std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine);

/// A started program, identified by its process id.
struct StartedProcess {
    pid_t pid = -1;
};

/// Starts `file` with the parameters (split as above) in `folder` (the
/// current folder when empty). The file is a path as written (Path.h) or a
/// bare name looked up in PATH:
///  - an executable file runs directly;
///  - a folder, a document (a file without execute permission) or an address
///    ("scheme://...") opens with "xdg-open", which gets it as its only argument;
///  - ".bat" and ".cmd" files are refused with ERROR_NOT_SUPPORTED: they would
///    need the Windows command interpreter;
///  - a missing file fails with ERROR_FILE_NOT_FOUND, a missing folder with
///    ERROR_DIRECTORY.
/// When `reapWhenDone` is set nobody will wait for the program: it is reaped
/// in the background when it ends, and the result only tells that it started.
bool StartProcess(std::string_view file, std::string_view parameters, std::string_view folder,
                  StartedProcess& process, bool reapWhenDone = false);

/// Waits for the program to end and returns its exit code (128 + the signal
/// number when a signal ended it). Every `interval` (and once before it ends)
/// `keepWaiting` is called; it lets the window run its pending events and
/// returns false when the user stops the build: the program is then stopped
/// (TerminateProcess) and the result is kStoppedExitCode.
unsigned WaitForProcess(const StartedProcess& process, std::chrono::milliseconds interval,
                        const std::function<bool()>& keepWaiting);

/// Asks the program to end (SIGTERM), forces it (SIGKILL) when it has not
/// ended after `grace`, and reaps it.
void TerminateProcess(const StartedProcess& process,
                      std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

}  // namespace qs
