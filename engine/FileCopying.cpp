#include "engine/FileCopying.h"

#include "engine/FileResult.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/FolderIndex.h"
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

/// A folder's host path, resolved once; an empty folder part is the current
/// folder. Empty when the path cannot stand for any folder.
std::string HostFolder(std::string_view folder) {
    return ResolvePath(folder.empty() ? std::string_view(".") : folder);
}

/// The folder read once; a folder that cannot be read has nothing to copy.
FolderIndex IndexOf(const std::string& hostFolder) {
    auto index = hostFolder.empty() ? std::nullopt : FolderIndex::Read(hostFolder);
    return index ? std::move(*index) : FolderIndex::OfEmptyFolder(hostFolder);
}

/// The folder's real place on disk, so a walk can tell folders it has seen.
std::string RealHostFolder(const std::string& host) {
    char buffer[PATH_MAX];
    return ::realpath(host.empty() ? "." : host.c_str(), buffer) ? std::string(buffer) : host;
}

/// A folder of the copy: as the script wrote it (for log lines and the status
/// line) and its listing on disk.
struct CopyFolder {
    std::string text;
    FolderIndex index;

    std::string Text(const std::string& name) const { return text + name; }
    std::string SubText(const std::string& name) const { return text + name + "/"; }
};

/// A wildcard copy in progress: its request, the progress shown and the
/// folders already walked (links may lead back into the tree, and the target
/// may lie inside the source). Each folder of the source and of the target is
/// resolved and read once; the names in it are looked up in that reading.
class MaskCopy {
public:
    MaskCopy(TScriptRunner& run, const MaskCopyRequest& request) : run_(run), request_(request) {}

    bool Run() {
        const std::string folder = ExtractFilePath(request_.maskPath);
        const std::string pattern = ExtractFileName(request_.maskPath);
        const std::string targetText = IncludeTrailingPathDelimiter(request_.targetFolder);
        const std::string targetHost = HostFolder(request_.targetFolder);
        if (targetHost.empty())
            return false;
        walked_.insert(RealHostFolder(targetHost));
        if (request_.show)
            StartProgress(CountMatchingFiles(folder, pattern, request_.recurse));
        CopyFolder target{targetText, IndexOf(targetHost)};
        const bool matched = CopyMatches({folder, IndexOf(HostFolder(folder))}, pattern, target);
        if (request_.show)
            run_.Ui().SetStatus(std::string());
        return matched;
    }

private:
    bool CopyMatches(const CopyFolder& source, const std::string& pattern, CopyFolder& target) {
        walked_.insert(RealHostFolder(source.index.HostFolder()));
        const std::vector<FolderIndex::Entry>& entries = source.index.Entries();
        bool matched = false;
        std::set<std::string> walkedHere;
        for (const FolderIndex::Entry& entry : entries) {
            if (Stopped())
                return matched;
            if (entry.kind == FolderIndex::Kind::Broken || IsDotName(entry.name) ||
                !MatchesMask(entry.name, pattern))
                continue;
            matched = true;
            if (entry.kind != FolderIndex::Kind::Folder) {
                CopyOneFile(source, entry, target);
            } else if (request_.recurse && !Walked(source, entry.name)) {
                bool made = false;
                CopyFolder subTarget = MakeFolder(target, entry.name, made);
                CopyMatches(Below(source, entry.name), pattern, subTarget);
                walkedHere.insert(entry.name);
            }
        }
        if (request_.recurse && pattern != kAllFiles)
            matched = CopyMatchesBelow(source, pattern, target, entries, walkedHere) || matched;
        return matched;
    }

    /// The files matching the pattern inside folders whose own names do not match it.
    bool CopyMatchesBelow(const CopyFolder& source, const std::string& pattern, CopyFolder& target,
                          const std::vector<FolderIndex::Entry>& entries, const std::set<std::string>& walkedHere) {
        bool matched = false;
        for (const FolderIndex::Entry& entry : entries) {
            if (Stopped())
                break;
            if (entry.kind != FolderIndex::Kind::Folder || IsDotName(entry.name) || walkedHere.count(entry.name) ||
                Walked(source, entry.name))
                continue;
            bool made = false;
            CopyFolder subTarget = MakeFolder(target, entry.name, made);
            const bool found = CopyMatches(Below(source, entry.name), pattern, subTarget);
            if (made && !found && RemoveDir(ExcludeTrailingPathDelimiter(subTarget.index.HostFolder())))
                target.index.Remove(entry.name);
            matched = matched || found;
        }
        return matched;
    }

    static CopyFolder Below(const CopyFolder& source, const std::string& name) {
        return {source.SubText(name), IndexOf(source.index.HostPath(name))};
    }

    /// A folder seen before: reached again through a link, or the target itself.
    bool Walked(const CopyFolder& source, const std::string& name) const {
        return walked_.count(RealHostFolder(source.index.HostPath(name))) > 0;
    }

    void CopyOneFile(const CopyFolder& source, const FolderIndex::Entry& entry, CopyFolder& target) {
        const std::string& name = entry.name;
        const std::string from = source.index.HostPath(name);
        const bool isNew = entry.kind == FolderIndex::Kind::File && !target.index.Find(name);
        // Most files of a copy go to names the target does not have: for them the
        // two readings already tell what the checks of a copy would look up again.
        if (!(isNew ? CopyHostFileToNewName(from, target.index.HostPath(name))
                    : CopyHostFile(from, target.index.HostPath(name), false))) {
            FileResult failed{FileState::Failed, GetLastError(), {}};
            // Each failure is told, yet as a warning: one locked file must not halt a build.
            run_.Log(request_.command + " - " + run_.LangLog("!#2052") + " [" + source.Text(name) + "] " +
                         run_.LangLog("!#2051") + " [" + target.Text(name) + "]: " +
                         SysErrorMessage(failed.errorCode),
                     WarningKind(request_.noWarn));
        } else if (isNew || !target.index.Find(name)) {
            target.index.Add(name, FolderIndex::Kind::File);
        }
        Step(source.Text(name));
    }

    /// The target's sub-folder for `name`: the one there (whatever its case), else made.
    CopyFolder MakeFolder(CopyFolder& target, const std::string& name, bool& made) {
        const auto host = target.index.ForceFolder(name, made);
        if (!host)
            throw QSException("Unable to create directory " + target.Text(name) + ": " + LastErrorText());
        return {target.SubText(name), made ? FolderIndex::OfEmptyFolder(*host) : IndexOf(*host)};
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
    std::vector<std::string> pending{HostFolder(folder)};
    while (!pending.empty()) {
        const FolderIndex index = IndexOf(pending.back());
        pending.pop_back();
        if (!walked.insert(RealHostFolder(index.HostFolder())).second)
            continue;
        for (const FolderIndex::Entry& entry : index.Entries()) {
            if (entry.kind == FolderIndex::Kind::Broken || IsDotName(entry.name) || !MatchesMask(entry.name, pattern))
                continue;
            if (entry.kind != FolderIndex::Kind::Folder)
                ++count;
            else if (recurse)
                pending.push_back(index.HostPath(entry.name));
        }
    }
    return count;
}

bool CopyFilesByMask(TScriptRunner& run, const MaskCopyRequest& request) { return MaskCopy(run, request).Run(); }

}  // namespace qs
