#include "engine/FileCopying.h"

#include "engine/FileResult.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/Expand.h"
#include "services/Md5.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <set>
#include <vector>

namespace qs {

namespace {

constexpr std::string_view kAllFiles = "*.*";
constexpr auto kLabelInterval = std::chrono::milliseconds(100);

bool IsDotName(const std::string& name) { return name.starts_with('.'); }

/// The listing of a folder as written; an empty folder part is the current folder.
std::vector<DirEntry> EntriesOf(std::string_view folder) {
    auto entries = ListFolder(folder.empty() ? std::string_view(".") : folder);
    return entries ? std::move(*entries) : std::vector<DirEntry>{};
}

/// The folder's real place on disk, so a walk can tell folders it has seen.
std::string RealFolder(std::string_view folder) {
    const std::string host = ResolvePath(folder.empty() ? std::string_view(".") : folder);
    char buffer[PATH_MAX];
    return ::realpath(host.c_str(), buffer) ? std::string(buffer) : host;
}

/// A wildcard copy in progress: its request, the progress shown and the
/// folders already walked (links may lead back into the tree, and the target
/// may lie inside the source).
class MaskCopy {
public:
    MaskCopy(TScriptRunner& run, const MaskCopyRequest& request) : run_(run), request_(request) {}

    bool Run() {
        const std::string folder = ExtractFilePath(request_.maskPath);
        const std::string pattern = ExtractFileName(request_.maskPath);
        walked_.insert(RealFolder(request_.targetFolder));
        if (request_.show)
            StartProgress(CountMatchingFiles(folder, pattern, request_.recurse));
        const bool matched = CopyFolder(folder, pattern, IncludeTrailingPathDelimiter(request_.targetFolder));
        if (request_.show)
            run_.Ui().SetStatus(std::string());
        return matched;
    }

private:
    bool CopyFolder(const std::string& folder, const std::string& pattern, const std::string& target) {
        walked_.insert(RealFolder(folder));
        const std::vector<DirEntry> entries = EntriesOf(folder);
        bool matched = false;
        std::set<std::string> walkedHere;
        for (const DirEntry& entry : entries) {
            if (Stopped())
                return matched;
            if (IsDotName(entry.name) || !MatchesMask(entry.name, pattern))
                continue;
            matched = true;
            if (!entry.isDirectory()) {
                CopyOneFile(folder, entry.name, target);
            } else if (request_.recurse && !Walked(folder + entry.name)) {
                MakeFolder(target + entry.name);
                CopyFolder(folder + entry.name + "/", pattern, target + entry.name + "/");
                walkedHere.insert(entry.name);
            }
        }
        if (request_.recurse && pattern != kAllFiles)
            matched = CopyMatchesBelow(folder, pattern, target, entries, walkedHere) || matched;
        return matched;
    }

    /// The files matching the pattern inside folders whose own names do not match it.
    bool CopyMatchesBelow(const std::string& folder, const std::string& pattern, const std::string& target,
                          const std::vector<DirEntry>& entries, const std::set<std::string>& walkedHere) {
        bool matched = false;
        for (const DirEntry& entry : entries) {
            if (Stopped())
                break;
            if (!entry.isDirectory() || IsDotName(entry.name) || walkedHere.count(entry.name) ||
                Walked(folder + entry.name))
                continue;
            const std::string subTarget = target + entry.name;
            const bool made = !DirectoryExists(subTarget);
            if (made)
                MakeFolder(subTarget);
            const bool found = CopyFolder(folder + entry.name + "/", pattern, subTarget + "/");
            if (made && !found)
                RemoveDir(subTarget);
            matched = matched || found;
        }
        return matched;
    }

    /// A folder seen before: reached again through a link, or the target itself.
    bool Walked(const std::string& folder) const { return walked_.count(RealFolder(folder)) > 0; }

    void CopyOneFile(const std::string& folder, const std::string& name, const std::string& target) {
        const std::string source = folder + name;
        const std::string destination = target + name;
        if (!CopyFile(source, destination, false)) {
            FileResult failed{FileState::Failed, GetLastError(), {}};
            // Each failure is told, yet as a warning: one locked file must not halt a build.
            run_.Log(request_.command + " - " + run_.LangLog("!#2052") + " [" + source + "] " +
                         run_.LangLog("!#2051") + " [" + destination + "]: " + SysErrorMessage(failed.errorCode),
                     WarningKind(request_.noWarn));
        }
        Step(folder + name);
    }

    void MakeFolder(const std::string& folder) {
        if (!ForceDirectories(folder))
            throw QSException("Unable to create directory " + folder + ": " + LastErrorText());
    }

    bool Stopped() const { return run_.State().StopRequested; }

    void StartProgress(std::uint64_t count) {
        maximum_ = static_cast<long long>(count);
        position_ = 0;
        step_ = 1;
        run_.Ui().SetProgress(ProgressBar::Script, position_, maximum_);
    }

    /// After each file: the bar swings to and fro, and at most every 100 ms
    /// the status line names the file and the windows get their turn.
    void Step(const std::string& file) {
        if (request_.show) {
            position_ += step_;
            if (position_ <= 0 || position_ >= maximum_)
                step_ = -step_;
            run_.Ui().SetProgress(ProgressBar::Script, position_, maximum_);
        }
        const auto now = run_.Clock();
        if (now - lastPump_ < kLabelInterval)
            return;
        lastPump_ = now;
        if (request_.show)
            run_.Ui().SetStatus(request_.command + ": " + file);
        run_.Ui().PumpMessages();
    }

    TScriptRunner& run_;
    const MaskCopyRequest& request_;
    std::set<std::string> walked_;
    long long maximum_ = 0;
    long long position_ = 0;
    long long step_ = 1;
    std::chrono::steady_clock::time_point lastPump_{};
};

}  // namespace

std::uint64_t CountMatchingFiles(std::string_view folder, std::string_view pattern, bool recurse) {
    std::uint64_t count = 0;
    std::set<std::string> walked;
    std::vector<std::string> pending{std::string(folder)};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        if (!walked.insert(RealFolder(current)).second)
            continue;
        for (const DirEntry& entry : EntriesOf(current)) {
            if (IsDotName(entry.name) || !MatchesMask(entry.name, pattern))
                continue;
            if (!entry.isDirectory())
                ++count;
            else if (recurse)
                pending.push_back(current + entry.name + "/");
        }
    }
    return count;
}

bool CopyFilesByMask(TScriptRunner& run, const MaskCopyRequest& request) { return MaskCopy(run, request).Run(); }

}  // namespace qs
