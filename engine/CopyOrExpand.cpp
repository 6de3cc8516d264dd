// The copy of one file, or its expansion from a compressed form: a cabinet
// member, or the "_" file that setup media keep in place of a file.
#include "engine/FileCopying.h"
#include "engine/FileResult.h"
#include "engine/ScriptRunner.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/Expand.h"
#include "services/Md5.h"

namespace qs {

namespace {

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

/// The error of a source that is not there: its folder missing, or only the file.
unsigned MissingSourceError(const std::string& source) {
    const std::string folder = ExtractFileDir(source);
    return folder.empty() || DirectoryExists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

class CopyOrExpand {
public:
    CopyOrExpand(TScriptRunner& run, const CopyOrExpandRequest& request)
        : run_(run), request_(request), source_(request.source) {}

    bool Run() {
        const bool isExpand = SameTextAscii(request_.command, "Expand");
        cabinet_ = isExpand && (SameTextAscii(ExtractFileExt(source_), ".cab") ||
                                DetectCompressedKind(source_) == CompressedKind::Cabinet);
        if (cabinet_)
            member_ = request_.member.empty() ? "*" : request_.member;
        PlaceTarget();
        if (!folder_.empty() && !DirectoryExists(folder_) && !ForceDirectories(folder_))
            return Finish(Fail(GetLastError()));

        const bool compressed = DetectCompressedKind(source_) != CompressedKind::None;
        const bool expandRoad =
            !FileExists(source_) || (isExpand && (compressed || ExtractFileExt(request_.target).empty()));
        return Finish(expandRoad ? ExpansionRoad() : CopyRoad());
    }

private:
    /// Target folder and name: an existing folder receives the source's name.
    /// A cabinet always expands into a folder, made when missing; its name is
    /// the member's.
    void PlaceTarget() {
        targetIsFolder_ = cabinet_ || DirectoryExists(request_.target);
        if (targetIsFolder_) {
            folder_ = IncludeTrailingPathDelimiter(request_.target);
            name_ = cabinet_ ? member_ : ExtractFileName(source_);
        } else {
            folder_ = ExtractFilePath(request_.target);
            name_ = ExtractFileName(request_.target);
        }
    }

    std::string Destination() const { return folder_ + name_; }

    bool CopyRoad() {
        const std::string destination = Destination();
        if (FileExists(destination)) {
            RememberTarget(destination);
            if (request_.preserve)
                return Keep();
            result_.extra = ": " + run_.LangLog("!#2049");
            if (!CopyFile(source_, destination, false))
                return FailedReplacing(GetLastError());
            return true;
        }
        if (!CopyFile(source_, destination, false))
            return Fail(GetLastError());
        return true;
    }

    bool ExpansionRoad() {
        if (SameTextAscii(request_.command, "CopyOrExpand") && !source_.empty())
            source_.back() = '_';
        if (!FileExists(source_) || SameTextAscii(request_.command, "FileCopy"))
            return Fail(MissingSourceError(source_));
        // A folder given as the target receives the name the file expands to.
        if (targetIsFolder_ && !cabinet_ && SameTextAscii(request_.command, "Expand"))
            name_ = ExpandedFileName(source_);

        const std::string destination = Destination();
        // Only the very name the expansion writes counts as the existing target.
        if (!HasWildcard(name_) && FileExists(destination)) {
            RememberTarget(destination);
            if (request_.preserve)
                return Keep(true);
            result_.extra = ": " + run_.LangLog("!#2049");
            if (GetFileAttributes(destination) & FILE_ATTRIBUTE_READONLY)
                return FailedReplacing(ERROR_ACCESS_DENIED);
        }
        return cabinet_ ? ExpandMembers() : ExpandOne(destination);
    }

    bool ExpandOne(const std::string& destination) {
        const CompressedKind kind = DetectCompressedKind(source_);
        // A plain file under a compressed name is taken as it is, as setup media expect.
        const bool done = kind == CompressedKind::Szdd || kind == CompressedKind::Kwaj
                              ? ExpandCompressedFile(source_, destination)
                              : CopyFile(source_, destination, false);
        return done || Fail(GetLastError());
    }

    bool ExpandMembers() {
        const CabinetExpansion expansion = ExpandCabinet(source_, folder_, member_);
        for (const std::string& refused : expansion.refused)
            run_.Log(request_.command + " - " + run_.LangLog("!#2052") + " [" + source_ + "] " +
                         run_.LangLog("!#2051") + " [" + refused + "]: " + SysErrorMessage(ERROR_INVALID_NAME),
                     LogKind::Error);
        if (!expansion.ok)
            return Fail(expansion.errorCode);
        const bool inPlace = HasWildcard(member_) ? !expansion.written.empty() : FileExists(Destination());
        return inPlace || Fail(ERROR_FILE_NOT_FOUND);
    }

    void RememberTarget(const std::string& destination) {
        if (!request_.noWarn)
            oldDigest_ = FileMD5(destination);
    }

    bool Keep(bool result = false) {
        result_.state = FileState::Preserved;
        result_.extra = ": " + run_.LangLog("!#2048");
        return result;
    }

    /// A target that could not be replaced: read-only keeps it in place.
    bool FailedReplacing(unsigned error) {
        if (error != ERROR_ACCESS_DENIED)
            return Fail(error);
        result_.state = FileState::ReadOnly;
        result_.extra = ": " + run_.LangLog("!#2046");
        return true;
    }

    bool Fail(unsigned error) {
        result_.state = FileState::Failed;
        result_.errorCode = error;
        return false;
    }

    bool Finish(bool done) {
        if (!oldDigest_.empty() && result_.state == FileState::Done && FileMD5(Destination()) != oldDigest_)
            result_.state = FileState::Overwritten;
        LogFileResult(run_, source_, Destination(), request_.command, result_, request_.noWarn);
        return done;
    }

    TScriptRunner& run_;
    const CopyOrExpandRequest& request_;
    std::string source_;
    std::string member_;
    bool cabinet_ = false;
    bool targetIsFolder_ = false;
    std::string folder_;
    std::string name_;
    std::string oldDigest_;
    FileResult result_;
};

}  // namespace

bool CopyOrExpandFile(TScriptRunner& run, const CopyOrExpandRequest& request) {
    return CopyOrExpand(run, request).Run();
}

}  // namespace qs
