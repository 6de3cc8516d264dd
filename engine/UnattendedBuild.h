// The build started with "/run=": a whole project (its ticked scripts in tree
// order, as Play runs them) or one script, with the folders and title taken
// from switches or from the project file, and the HTML log written where
// "/log=" says. In the console nothing waits for an answer; the result is
// the program's exit status.
#pragma once

#include "engine/BuildDriver.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct ProgramContext;

/// Exit status of a console build.
enum ExitStatus : int {
    kExitClean = 0,    ///< no error line was logged
    kExitErrors = 1,   ///< error lines were logged (or the log could not be written)
    kExitStopped = 2,  ///< stopped by the user, or the build could not start
};

struct UnattendedSwitches {
    std::string projectFile;
    std::string scriptFile;
    std::string targetDir;
    std::string sourceDir;
    std::string isoFile;
    std::string title;
    std::string logFile;
    bool showLog = false;
    bool debug = false;
    bool beep = false;
    bool singleScript = false;
    bool writeLog = false;
    /// Values of the window's "/x=", "/y=" and "/transparency=" as given.
    std::string left;
    std::string top;
    std::string transparency;
    /// Parameters that choose another mode ("/edit=", "/read=", "/open=",
    /// a bare file): "/run=" outranks them and the build sets them aside.
    std::vector<std::string> otherModes;
    /// Parameters that hold none of the switches.
    std::vector<std::string> unknown;
    /// Switches of the window ("/showlog", "/x=", "/y=", "/transparency=")
    /// that a console build takes and leaves unused.
    std::vector<std::string> windowOnly;
};

/// Reads every parameter, except those of another mode, against every switch ("/run=", "/target=",
/// "/source=", "/iso=", "/title=", "/log=", "/showlog", "/debug", "/beep",
/// "/x=", "/y=", "/transparency="): a parameter holding a switch anywhere (any
/// case) gives it the text after the switch's length; a later one wins.
/// "%BaseDir%\" in a value becomes the program folder. A "/run=" value
/// without extension (or naming a folder) is a project folder, one ending in
/// ".script" a single script whose project is found above it, any other the
/// project file.
UnattendedSwitches ReadUnattendedSwitches(const std::vector<std::string>& params, std::string_view programFolder);

/// What was not given, from the project file's [Main]: TargetDir (default the
/// program folder's "Target"), ISOfile (default "ISO/Image.iso" there), the
/// first SourceDir entry, and Title.
void FillProjectDefaults(UnattendedSwitches& run, std::string_view programFolder);

/// The "/debug" text: project, target, source and ISO file, one per line.
std::string DebugInfoText(const UnattendedSwitches& run);

/// The project tree's nodes in tree order, for a whole-project build.
using ProjectWalk = std::function<std::vector<BuildNode>(const std::string& projectFile)>;

/// What a window adds to the build of the command line; a console build
/// leaves it empty. Each call is optional.
struct UnattendedHooks {
    /// The window takes the window switches; a console build notes them as unused.
    bool windowed = false;
    /// The switches are read and completed from the project; the build starts next.
    std::function<void(const UnattendedSwitches&, const BuildRequest&)> starting;
    /// The build has ended, before the status becomes "Done" and the
    /// "/debug", "/beep" and "/log=" steps follow.
    std::function<void(const BuildOutcome&)> built;
    /// The "/log=" file was written.
    std::function<void(const std::string& logFile)> logWritten;
};

/// Runs the build of the command line and returns the exit status. Problems
/// that keep the build from starting are written to `errors`.
int RunUnattended(ProgramContext& program, BuildDriver& driver, const std::vector<std::string>& params,
                  const ProjectWalk& walk, std::ostream& errors, const UnattendedHooks& hooks = {});

}  // namespace qs
