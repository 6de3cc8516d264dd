#include "engine/UnattendedBuild.h"

#include "engine/HtmlBuildLog.h"
#include "engine/NodeData.h"
#include "engine/ScriptFunctions.h"
#include "engine/StartUp.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/ScriptIniFile.h"

#include <new>
#include <ostream>

namespace qs {

namespace {

enum class Switch { Run, Target, Source, Iso, Title, Log, ShowLog, Debug, Beep, X, Y, Transparency };

struct SwitchText {
    Switch which;
    std::string_view text;
};

constexpr SwitchText kSwitches[] = {
    {Switch::Run, "/run="},     {Switch::Target, "/target="},   {Switch::Source, "/source="},
    {Switch::Iso, "/iso="},     {Switch::Title, "/title="},     {Switch::Log, "/log="},
    {Switch::ShowLog, "/showlog"}, {Switch::Debug, "/debug"},   {Switch::Beep, "/beep"},
    {Switch::X, "/x="},         {Switch::Y, "/y="},             {Switch::Transparency, "/transparency="},
};

TLogger& AutoRunLog() {
    static TLogger logger(GetRootLogger(), "AutoRun");
    return logger;
}

// The separator written after %BaseDir% stays, so the path reads in the log
// as it was written ("%BaseDir%\\Target\\Demo", never "%BaseDir%/Target\\Demo").
std::string WithProgramFolder(std::string_view value, std::string_view programFolder) {
    std::string folder(programFolder);
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    std::string text = ReplaceTextAnsi(value, "%BaseDir%\\", folder + "\\");
    return ReplaceTextAnsi(text, "%BaseDir%/", folder + "/");
}

void SetRunTarget(UnattendedSwitches& run, const std::string& value) {
    run.singleScript = false;
    run.scriptFile.clear();
    if (ExtractFileExt(value).empty() || DirectoryExists(value)) {
        run.projectFile = JoinPath(value, "script.project");
    } else if (SameTextAnsi(ExtractFileExt(value), ".script")) {
        run.scriptFile = value;
        run.singleScript = true;
        run.projectFile.clear();
        FindProjectFolder(value, run.projectFile);
    } else {
        run.projectFile = value;
    }
}

void ApplySwitch(UnattendedSwitches& run, Switch which, const std::string& value, const std::string& parameter) {
    switch (which) {
    case Switch::Run:
        SetRunTarget(run, value);
        break;
    case Switch::Target:
        run.targetDir = value;
        break;
    case Switch::Source:
        run.sourceDir = value;
        break;
    case Switch::Iso:
        run.isoFile = value;
        break;
    case Switch::Title:
        run.title = value;
        break;
    case Switch::Log:
        run.logFile = value;
        run.writeLog = true;
        break;
    case Switch::ShowLog:
        run.showLog = true;
        run.windowOnly.push_back(parameter);
        break;
    case Switch::Debug:
        run.debug = true;
        break;
    case Switch::Beep:
        run.beep = true;
        break;
    case Switch::X:
        run.left = value;
        run.windowOnly.push_back(parameter);
        break;
    case Switch::Y:
        run.top = value;
        run.windowOnly.push_back(parameter);
        break;
    case Switch::Transparency:
        run.transparency = value;
        run.windowOnly.push_back(parameter);
        break;
    }
}

BuildNode SingleScriptNode(const std::string& file) {
    BuildNode node;
    node.Kind = "script";
    node.FileName = file;
    node.Title = IniRead(file, "Main", "Title", ExtractFileName(file));
    node.Version = IniRead(file, "Main", "Version");
    return node;
}

/// "/edit=", "/read=" and "/open=" (a bare file first gets "/open=") choose
/// other modes; "/run=" on the same line outranks them. Their paths are no
/// switches of the build, whatever text they hold.
bool IsOtherModeSwitch(std::string_view parameter) {
    for (std::string_view known : kModeSwitches)
        if (known != "/run=" && StartsTextAscii(parameter, known))
            return true;
    return false;
}

int ExitStatusOf(const BuildOutcome& outcome) {
    if (outcome.stoppedByUser)
        return kExitStopped;
    return outcome.hadError ? kExitErrors : kExitClean;
}

}  // namespace

UnattendedSwitches ReadUnattendedSwitches(const std::vector<std::string>& params, std::string_view programFolder) {
    UnattendedSwitches run;
    for (const std::string& parameter : params) {
        if (IsOtherModeSwitch(parameter)) {
            run.otherModes.push_back(parameter);
            continue;
        }
        bool matched = false;
        for (const SwitchText& known : kSwitches) {
            if (FindTextAnsi(parameter, known.text) == std::string::npos)
                continue;
            matched = true;
            ApplySwitch(run, known.which, WithProgramFolder(parameter.substr(known.text.size()), programFolder),
                        parameter);
        }
        if (!matched)
            run.unknown.push_back(parameter);
    }
    return run;
}

void FillProjectDefaults(UnattendedSwitches& run, std::string_view programFolder) {
    const std::string folder(programFolder);
    const std::string& project = run.projectFile;
    if (run.title.empty())
        run.title = IniRead(project, "Main", "Title");
    // As Play builds: into a folder and an image named after the project. A
    // build without a title (a script that lies in no project) takes fixed
    // names rather than a hidden ".iso".
    const bool titled = !run.title.empty();
    auto withTitle = [&](const std::string& value) {
        return ReplaceTextAnsi(WithProgramFolder(value, programFolder), "%ProjectTitle%", run.title);
    };
    const std::string defaultTarget = titled ? kDefaultTargetDir : folder + "Target";
    const std::string defaultIso = titled ? kDefaultIsoFile : folder + "ISO/Image.iso";
    if (run.targetDir.empty())
        run.targetDir = withTitle(IniRead(project, "Main", "TargetDir", defaultTarget));
    if (run.isoFile.empty())
        run.isoFile = withTitle(IniRead(project, "Main", "ISOfile", defaultIso));
    if (run.sourceDir.empty())
        run.sourceDir = WithProgramFolder(ReadSourceDir(project), programFolder);
}

std::string DebugInfoText(const UnattendedSwitches& run) {
    return "Project: " + run.projectFile + "\r" + "Target: " + run.targetDir + "\r" + "Source: " + run.sourceDir +
           "\r" + "ISO: " + run.isoFile;
}

namespace {

int RunBuild(ProgramContext& program, BuildDriver& driver, const std::vector<std::string>& params,
             const ProjectWalk& walk, std::ostream& errors, const UnattendedHooks& hooks) {
    // A build without the main window logs with the program's own English
    // texts, whatever the language files on disk hold: its log is read by
    // others, and a partial or edited file must not cut words from it.
    program.lang.LoadDefaultLanguage();
    const std::string& programFolder = program.state.BaseDir;
    UnattendedSwitches run = ReadUnattendedSwitches(params, programFolder);
    for (const std::string& parameter : run.unknown) {
        errors << "Unknown switch: " << parameter << "\n";
        return kExitStopped;
    }
    for (const std::string& parameter : run.otherModes)
        AutoRunLog().Info("Ignored in an unattended build: " + parameter);
    if (!hooks.windowed) {
        for (const std::string& parameter : run.windowOnly)
            AutoRunLog().Info("Ignored in a console build: " + parameter);
    }

    if (run.singleScript && !FileExists(run.scriptFile)) {
        program.ui.ShowError(run.scriptFile + " was not found?");
        return kExitStopped;
    }
    // A single script may stand alone; a project build needs its project file.
    if (!run.singleScript && !FileExists(run.projectFile)) {
        program.ui.ShowError(run.projectFile + " was not found?");
        return kExitStopped;
    }
    FillProjectDefaults(run, programFolder);

    BuildRequest request;
    request.style = BuildLogStyle::Unattended;
    request.paths.targetDir = run.targetDir;
    request.paths.sourceDir = run.sourceDir;
    request.paths.isoFile = run.isoFile;
    request.paths.projectTitle = run.title;
    request.paths.projectFileOrFolder =
        run.projectFile.empty() ? ExtractFileDir(run.scriptFile) : run.projectFile;
    if (run.singleScript) {
        request.mode = BuildMode::One;
        request.script = SingleScriptNode(run.scriptFile);
    } else {
        request.mode = BuildMode::All;
        request.nodes = walk(run.projectFile);
    }

    if (hooks.starting)
        hooks.starting(run, request);
    const BuildOutcome outcome = driver.RunScript(request);
    if (hooks.built)
        hooks.built(outcome);
    program.ui.SetStatus("Done");

    if (run.debug)
        program.ui.ShowInfo(DebugInfoText(run));
    if (run.beep && !program.state.StopRequested)
        program.ui.Beep("");
    const int status = ExitStatusOf(outcome);
    if (!run.writeLog)
        return status;
    // The caller named where the log goes; a folder that is not there yet is made.
    const std::string logFolder = ExtractFileDir(run.logFile);
    if (!logFolder.empty() && !DirectoryExists(logFolder))
        ForceDirectories(logFolder);
    try {
        if (!WriteHtmlLog(program.log, outcome.variablesTable, run.logFile, program.ui,
                          GetBuildTag() + "<" + run.title + ">", program.state, program.lang))
            return status;
        if (hooks.logWritten)
            hooks.logWritten(run.logFile);
    } catch (const QSException& e) {
        errors << "The log " << run.logFile << " could not be written: " << e.what() << "\n";
        return status == kExitClean ? kExitErrors : status;
    } catch (const std::bad_alloc&) {
        errors << "The log " << run.logFile << " could not be written: out of memory\n";
        return status == kExitClean ? kExitErrors : status;
    }
    return status;
}

}  // namespace

int RunUnattended(ProgramContext& program, BuildDriver& driver, const std::vector<std::string>& params,
                  const ProjectWalk& walk, std::ostream& errors, const UnattendedHooks& hooks) {
    // The build driver turns an allocation failure during the build into an
    // error line; one outside it (reading the project, the switches) still
    // ends the run with an error status rather than an abort.
    try {
        return RunBuild(program, driver, params, walk, errors, hooks);
    } catch (const std::bad_alloc&) {
        errors << "The build ran out of memory and was stopped.\n";
        return kExitErrors;
    }
}

}  // namespace qs
