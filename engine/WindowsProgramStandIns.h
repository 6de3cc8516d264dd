// Two Windows programs that converted plugins start through ShellExecute and
// that do not exist here: the command interpreter, for appending one file to
// another ("cmd.exe /c copy /y a + b c"), and "expand.exe", for taking a
// driver out of the setup media's cabinets. The program carries out exactly
// these uses itself (the append in-process, the expansion through the
// cabinet reader) and refuses every other use of the two programs, since
// nothing here could run it.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// What a carried-out command did, as the started program would report it.
struct StandInOutcome {
    /// The exit code the Windows program gives: 0 when it did its work.
    unsigned exitCode = 0;
    /// One line for the log telling what was done or why nothing was.
    std::string report;
    /// Nothing was done because the source or the member is not there: a
    /// lookup that the calling script expects to miss at times (it tries
    /// the next place), not a fault to warn about.
    bool notFound = false;
};

/// True when `file` names one of the two programs ("cmd.exe", "expand.exe",
/// with or without a folder, ".exe" or letter case).
bool IsWindowsProgramStandIn(std::string_view file);

/// Carries out the program's command line. Relative paths are taken from
/// `folder` when one is given. A command line of any other form raises a
/// QSException that says which forms are carried out.
StandInOutcome RunWindowsProgramStandIn(std::string_view file, std::string_view parameters, std::string_view folder);

}  // namespace qs
