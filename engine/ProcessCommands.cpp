#include "engine/ProcessCommands.h"

#include "engine/CommandTable.h"
#include "engine/DefaultHostQueries.h"
#include "engine/FileResult.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "engine/WindowsProgramStandIns.h"
#include "platform/CommaText.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/InternetUtils.h"
#include "services/Md5.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <cerrno>
#include <optional>
#include <unistd.h>
#include <vector>

namespace qs {

ShellVerb ShellVerbOf(std::string_view mode) {
    for (std::string_view open : {"open", "minimize", "hide", "runas", "edit"})
        if (SameTextAscii(mode, open))
            return ShellVerb::Open;
    if (SameTextAscii(mode, "explore"))
        return ShellVerb::Explore;
    if (SameTextAscii(mode, "print"))
        return ShellVerb::Print;
    return ShellVerb::Unknown;
}

namespace {

// ---- ShellExecute ----------------------------------------------------------

/// The program's text of the last error, raised for the executor to report.
[[noreturn]] void RaiseStartError(unsigned code) { throw QSException(SysErrorMessage(code) + "!"); }

/// The operands of a ShellExecute line, every one from the file on expanded again.
struct ShellLine {
    std::string word, mode, file, parameters, folder;
    bool show = false;
};

ShellLine ReadShellLine(CommandCall& call) {
    TScriptRunner& run = call.run;
    std::vector<std::string> items = call.U;
    const TrailingFlags flags = ParseTrailingFlags(run, items);
    const auto again = [&](std::size_t index) {
        return index < items.size() ? DecodeParam(ExpandParameter(items[index], run.Vars)) : std::string();
    };
    return {ItemAt(items, 0), ItemAt(items, 1), again(2), again(3), again(4), flags.Show};
}

/// The second progress bar moving to and fro while a program runs.
class ActivityDisplay {
public:
    ActivityDisplay(UiHost& ui, bool on) : ui_(ui), on_(on) {}
    void Step() {
        if (!on_)
            return;
        if (position_ + direction_ < 0 || position_ + direction_ > kRange)
            direction_ = -direction_;
        position_ += direction_;
        ui_.SetProgress(ProgressBar::Script, position_, kRange);
    }

private:
    static constexpr int kRange = 50;
    UiHost& ui_;
    bool on_;
    int position_ = 0;
    int direction_ = 1;
};

unsigned WaitWhilePumping(TScriptRunner& run, const StartedProcess& process, bool show) {
    ActivityDisplay activity(run.Ui(), show);
    return WaitForProcess(process, std::chrono::milliseconds(500), [&] {
        activity.Step();
        run.Ui().PumpMessages();
        return !run.State().StopRequested;
    });
}

/// Deletes the file the ended program was started from. The program may
/// still hold it for a moment, so failures are retried, but only for a while:
/// a file that cannot be deleted must not hold the build for ever.
void DeleteStartedFile(TScriptRunner& run, const ShellLine& line) {
    const auto giveUp = run.Clock() + kDeleteRetryTime;
    for (;;) {
        if (DeletePath(line.file, false))
            return;
        const unsigned error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return;  // nothing left to delete (a program of the system, or one that removed itself)
        if (run.Clock() >= giveUp) {
            run.Log(line.word + " - " + run.LangLog("!#2058") + " [" + line.file + "]: " + SysErrorMessage(error),
                    LogKind::Warning);
            return;
        }
        run.Ui().PumpMessages();
        run.Pause(std::chrono::milliseconds(1));
    }
}

void LogShellLine(TScriptRunner& run, const ShellLine& line) {
    std::string text = line.word + ": [" + line.mode + "] " + run.LangLog("!#2194") + " [" + line.file + "]";
    if (!line.parameters.empty())
        text += " " + run.LangLog("!#2195") + " [" + line.parameters + "]";
    run.Log(text, LogKind::Success);
}

/// The host path of a file to print: the printing program knows nothing of
/// "\", drive letters or names whose case differs. Relative paths begin with
/// "./" so that a name beginning with "-" is never read as an option.
/// Raises the start error for a missing file, and for a folder, which has
/// nothing to print.
std::string PrintableFile(const std::string& file) {
    if (DirectoryExists(file))
        RaiseStartError(ERROR_NO_ASSOCIATION);
    if (!FileExists(file))
        RaiseStartError(GetLastError() == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    const std::string host = ResolvePath(file);
    return host.front() == '/' ? host : "./" + host;
}

/// Starts the file as the mode asks; raises the start error.
StartedProcess StartShellLine(const ShellLine& line, ShellVerb verb, bool wait) {
    StartedProcess process;
    bool started = false;
    switch (verb) {
        case ShellVerb::Open:
            started = StartProcess(line.file, line.parameters, line.folder, process, !wait);
            break;
        case ShellVerb::Explore: {
            std::string folder = ExtractFilePath(line.file);
            if (DirectoryExists(line.file) || folder.empty())
                folder = line.file;
            started = StartProcess(folder, {}, {}, process, true);
            break;
        }
        case ShellVerb::Print:
            started = StartProcess("lp", QuotedString(PrintableFile(line.file)), line.folder, process, true);
            break;
        case ShellVerb::Unknown:
            RaiseStartError(ERROR_NO_ASSOCIATION);
    }
    if (!started)
        RaiseStartError(GetLastError());
    return process;
}

/// The Windows programs that converted plugins start are carried out here:
/// their result reaches %ExitCode% as a program's would, and a failure is a
/// warning, as a program that ends with an error code does not stop the build.
void RunStandInLine(TScriptRunner& run, const ShellLine& line, bool wait) {
    const StandInOutcome outcome = RunWindowsProgramStandIn(line.file, line.parameters, line.folder);
    if (wait)
        SetExitCode(run, IntToStr(static_cast<std::int64_t>(outcome.exitCode)));
    const bool fault = outcome.exitCode != 0 && !outcome.notFound;
    run.Log(line.word + " - " + outcome.report, fault ? LogKind::Warning : LogKind::Comment);
    LogShellLine(run, line);
}

void RunShellLine(CommandCall& call, bool waitForEnd, bool deleteAfter) {
    TScriptRunner& run = call.run;
    const ShellLine line = ReadShellLine(call);
    const ShellVerb verb = ShellVerbOf(line.mode);
    const bool wait = waitForEnd && (verb == ShellVerb::Open);
    if (verb == ShellVerb::Open && IsWindowsProgramStandIn(line.file)) {
        RunStandInLine(run, line, wait);
        return;
    }
    const StartedProcess process = StartShellLine(line, verb, wait);
    if (wait) {
        SetExitCode(run, IntToStr(static_cast<std::int64_t>(WaitWhilePumping(run, process, line.show))));
        if (deleteAfter)
            DeleteStartedFile(run, line);
    }
    LogShellLine(run, line);
}

void CmdShellExecute(CommandCall& call) { RunShellLine(call, true, false); }
void CmdShellExecuteDelete(CommandCall& call) { RunShellLine(call, true, true); }
void CmdShellExecuteEx(CommandCall& call) { RunShellLine(call, false, false); }

// ---- Visible ---------------------------------------------------------------

constexpr std::size_t kVisibleField = 1;

bool MeansVisible(std::string_view state) {
    return SameTextAscii(state, "True") || state == "1" || SameTextAscii(state, "ON");
}

void CmdVisible(CommandCall& call) {
    TScriptRunner& run = call.run;
    // The control is named as written: expanded, %name% would be its value.
    const std::string name = DecodeParam(ItemAt(call.parts.writtenItems, 1));
    const std::string stateText = DecodeParam(ExpandParameter(ItemAt(call.U, 2), run.Vars));
    const bool visible = MeansVisible(stateText);
    const bool permanent = call.U.size() > 3 && SameTextAscii(call.U.back(), kFlagPermanent);
    const std::string control = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    const std::string section = run.State().InterfaceSection;
    const std::string definition = control.empty() ? std::string() : IniRead(run.ScriptFile, section, control);
    if (!definition.empty()) {
        run.Ui().InterfaceVisibilityChanged(run.ScriptFile, control, visible);
        std::vector<std::string> fields = SplitCommaText(definition);
        if (permanent && fields.size() > kVisibleField) {
            fields[kVisibleField] = visible ? "1" : "0";
            IniWriteString(run.ScriptFile, section, control, JoinCommaText(fields));
        }
    }
    run.Log("Visibility - " + run.LangLog("!#2168") + " [" + name + "] " + run.LangLog("!#2051") + " [" + stateText +
                "]",
            LogKind::Success);
}

// ---- WebGet ----------------------------------------------------------------

/// The new content of a WebGet target while it arrives: a hidden file beside
/// the target, and its digest when the line gives one to check. The target
/// keeps its old content until Commit(), so a build stopped or killed half
/// way, a failed transfer or a wrong digest leave it as it was.
class StagedDownload {
public:
    StagedDownload(const std::string& target, bool digest) : out_(target) {
        if (digest)
            md5_.emplace();
    }
    bool ok() const { return out_.ok(); }
    unsigned error() const { return out_.error(); }
    bool Add(const char* data, std::size_t size) {
        if (md5_)
            md5_->Add(data, size);
        return out_.Write(data, size);
    }
    /// The whole local file, for the user's choice of a file in place of the download.
    bool AddFile(const std::string& file);
    std::string Digest() { return md5_ ? md5_->Hex() : std::string(); }
    bool Commit() { return out_.Commit(); }

private:
    FileReplacement out_;
    std::optional<Md5Stream> md5_;
};

bool StagedDownload::AddFile(const std::string& file) {
    const int fd = OpenFileForReading(file);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SetLastErrorFromErrno(errno);
            ok = false;
        }
        if (got <= 0 || !(ok = Add(block.data(), static_cast<std::size_t>(got))))
            break;
    }
    ::close(fd);
    return ok;
}

/// One WebGet line and what became of it.
class WebGetRun {
public:
    WebGetRun(CommandCall& call, bool ifNotExist)
        : run_(call.run),
          prefix_(ifNotExist ? "WebGetIfNotExist - " : "WebGet - "),
          ifNotExist_(ifNotExist),
          url_(ItemAt(call.U, 1)),
          shownUrl_(ShownAddress(url_)),
          target_(ItemAt(call.U, 2)),
          digest_(ItemAt(call.U, 3)),
          localFile_(ItemAt(call.U, 4)),
          timeoutText_(ItemAt(call.U, 5)),
          file_(FileOf(target_)) {}

    void Execute();

private:
    enum class Outcome { Arrived, Failed, Cancelled };

    /// Address and target as the lines show them; a password in the address never shows.
    std::string Operands() const {
        return " [" + shownUrl_ + "] " + run_.LangLog("!#2141") + " [" + target_ + "]";
    }
    bool ChecksDigest() const { return !digest_.empty() && digest_ != "0"; }
    int CountDown() const;
    Outcome Fetch(StagedDownload& staged);
    Outcome Download(StagedDownload& staged);
    void PutInPlace(StagedDownload& staged);

    /// The file as the system names it: an existing "DATA.TXT" for "data.txt",
    /// so the download replaces it under its own name rather than beside it.
    static std::string FileOf(const std::string& target) {
        const std::string host = ResolvePath(target);
        return host.empty() ? target : host;
    }

    TScriptRunner& run_;
    std::string prefix_;
    bool ifNotExist_;
    std::string url_, shownUrl_, target_, digest_, localFile_, timeoutText_, file_;
    std::string error_;
};

void WebGetRun::Execute() {
    if (!run_.Opts().NetworkEnabled) {
        run_.Log(prefix_ + run_.LangLog("!#1048") + Operands(), LogKind::Warning);
        return;
    }
    if (ifNotExist_ && FileExists(file_)) {
        run_.Log(prefix_ + run_.LangLog("!#2023") + " [" + target_ + "] " + run_.LangLog("!#2144"), LogKind::Ignored);
        return;
    }
    // A read-only target or a folder under its name is refused before anything is fetched.
    StagedDownload staged(file_, ChecksDigest());
    if (!staged.ok()) {
        run_.Log(prefix_ + SysErrorMessage(staged.error()) + Operands(), LogKind::Error);
        return;
    }
    switch (Fetch(staged)) {
        case Outcome::Cancelled:
            run_.Log(prefix_ + run_.LangLog("!#1049") + " [" + shownUrl_ + "]", LogKind::Warning);
            break;
        case Outcome::Arrived:
            PutInPlace(staged);
            break;
        case Outcome::Failed:
            if (run_.State().StopRequested)
                // The user's Stop stays in force: the build ends as asked.
                run_.Log(prefix_ + run_.LangLog("!#1049") + Operands(), LogKind::Warning);
            else
                run_.Log(prefix_ + error_ + Operands(), LogKind::Error);
            break;
    }
}

// Only a count-down of at least five seconds either way replaces the option's.
int WebGetRun::CountDown() const {
    constexpr std::int32_t kShortest = 5;
    std::int32_t seconds = 0;
    if (!timeoutText_.empty() && TryStrToInt(timeoutText_, seconds) && (seconds >= kShortest || seconds <= -kShortest))
        return seconds;
    return run_.Opts().UseTimeout ? run_.Opts().ValueTimeout : 0;
}

WebGetRun::Outcome WebGetRun::Fetch(StagedDownload& staged) {
    if (!run_.Opts().AskForDownload)
        return Download(staged);
    std::string chosen;
    switch (run_.Ui().AskDownload({shownUrl_, target_, localFile_, CountDown()}, chosen)) {
        case DownloadAnswer::Yes: return Download(staged);
        case DownloadAnswer::No: return Outcome::Cancelled;
        case DownloadAnswer::LocalFile:
            if (staged.AddFile(chosen))
                return Outcome::Arrived;
            error_ = LastErrorText();
            return Outcome::Failed;
    }
    return Outcome::Cancelled;
}

WebGetRun::Outcome WebGetRun::Download(StagedDownload& staged) {
    TQSInternet client = NetworkClientFor(run_.State().SettingsFile, run_.Services().registry);
    client.KeepGoing = [this] {
        run_.Ui().PumpMessages();
        return !run_.State().StopRequested;
    };
    client.Progress = [this](std::int64_t received, std::int64_t total) {
        if (total > 0)
            run_.Ui().SetProgress(ProgressBar::Script, received, total);
    };
    if (client.DownloadTo(url_, [&staged](const char* data, std::size_t size) { return staged.Add(data, size); }))
        return Outcome::Arrived;
    error_ = client.LastError();
    return Outcome::Failed;
}

void WebGetRun::PutInPlace(StagedDownload& staged) {
    const bool checked = ChecksDigest();
    if (checked && !SameTextAscii(staged.Digest(), digest_)) {
        // The new file goes; the old target was never touched.
        run_.Log(prefix_ + run_.LangLog("!#2140") + Operands(), LogKind::Error);
        return;
    }
    if (!staged.Commit()) {
        run_.Log(prefix_ + LastErrorText() + Operands(), LogKind::Error);
        return;
    }
    run_.Log(prefix_ + run_.LangLog("!#2139") + Operands() + (checked ? "" : " " + run_.LangLog("!#2143")),
             LogKind::Success);
}

void CmdWebGet(CommandCall& call) { WebGetRun(call, false).Execute(); }
void CmdWebGetIfNotExist(CommandCall& call) { WebGetRun(call, true).Execute(); }

}  // namespace

void RegisterProcessCommands(CommandTable& table) {
    table.Add(Cmd::ShellExecute, CmdShellExecute);
    table.Add(Cmd::ShellExecuteDelete, CmdShellExecuteDelete);
    table.Add(Cmd::ShellExecuteEx, CmdShellExecuteEx);
    table.Add(Cmd::Visible, CmdVisible);
    table.Add(Cmd::WebGet, CmdWebGet);
    table.Add(Cmd::WebGetIfNotExist, CmdWebGetIfNotExist);
}

}  // namespace qs
