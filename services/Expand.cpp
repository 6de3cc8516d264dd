#include "services/Expand.h"

#include "platform/FileSystem.h"
#include "platform/FolderIndex.h"
#include "platform/LastError.h"
#include "platform/Path.h"

#include <mspack.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

constexpr std::string_view kCabinetMagic = "MSCF";
constexpr std::string_view kSzddMagic = "SZDD\x88\xF0\x27\x33";
constexpr std::string_view kKwajMagic = "KWAJ\x88\xF0\x27\xD1";

std::string ReadHead(const std::string& host, std::size_t count) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info {};
    std::string head;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        head.resize(count);
        ssize_t got = ::read(fd, head.data(), count);
        head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    return head;
}

/// The Windows error for a failed library call; the system's own reason
/// where the library failed on a file it opened or wrote.
unsigned ErrorOfMspack(int error, int savedErrno) {
    switch (error) {
        case MSPACK_ERR_OK: return ERROR_SUCCESS;
        case MSPACK_ERR_OPEN:
        case MSPACK_ERR_WRITE:
            return savedErrno != 0 ? ErrorFromErrno(savedErrno) : ERROR_ACCESS_DENIED;
        case MSPACK_ERR_NOMEMORY: return ERROR_NOT_ENOUGH_MEMORY;
        case MSPACK_ERR_SIGNATURE: return ERROR_BAD_FORMAT;
        default: return ERROR_INVALID_DATA;
    }
}

/// The library's file access, routed through the platform layer: sources are
/// read as any file is read, and the one output of an extraction goes into
/// the replacement of its target (the target resolved and checked there, the
/// data beside it until complete). The library never opens a file for
/// writing by itself.
struct GateFile {
    int fd = -1;                            ///< a source open for reading
    FileReplacement* output = nullptr;      ///< or the extraction's output
};

struct GateSystem : mspack_system {
    FileReplacement* output = nullptr;  ///< where the next extraction writes
    int lastErrno = 0;                  ///< the system's reason of the last failed open or read
};

mspack_file* GateOpen(mspack_system* self, const char* filename, int mode) {
    auto* system = static_cast<GateSystem*>(self);
    auto* file = new GateFile;
    if (mode == MSPACK_SYS_OPEN_READ) {
        file->fd = OpenFileForReading(filename);
        if (file->fd < 0) {
            system->lastErrno = errno ? errno : EACCES;
            delete file;
            return nullptr;
        }
    } else if (mode == MSPACK_SYS_OPEN_WRITE && system->output && system->output->ok()) {
        file->output = system->output;
    } else {
        delete file;
        return nullptr;
    }
    return reinterpret_cast<mspack_file*>(file);
}

GateFile* AsGate(mspack_file* file) { return reinterpret_cast<GateFile*>(file); }

void GateClose(mspack_file* file) {
    if (GateFile* gate = AsGate(file)) {
        if (gate->fd >= 0)
            ::close(gate->fd);
        delete gate;
    }
}

int GateRead(mspack_file* file, void* buffer, int bytes) {
    GateFile* gate = AsGate(file);
    if (!gate || gate->fd < 0 || bytes < 0)
        return -1;
    for (;;) {
        const ssize_t got = ::read(gate->fd, buffer, static_cast<std::size_t>(bytes));
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<int>(got);
    }
}

int GateWrite(mspack_file* file, void* buffer, int bytes) {
    GateFile* gate = AsGate(file);
    if (!gate || !gate->output || bytes < 0)
        return -1;
    return gate->output->Write(buffer, static_cast<std::size_t>(bytes)) ? bytes : -1;
}

int GateSeek(mspack_file* file, off_t offset, int mode) {
    GateFile* gate = AsGate(file);
    if (!gate || gate->fd < 0)
        return -1;
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return ::lseek(gate->fd, offset, whence) < 0 ? -1 : 0;
}

off_t GateTell(mspack_file* file) {
    GateFile* gate = AsGate(file);
    if (!gate)
        return -1;
    return gate->fd >= 0 ? ::lseek(gate->fd, 0, SEEK_CUR) : static_cast<off_t>(gate->output->size());
}

void GateMessage(mspack_file*, const char*, ...) {}
void* GateAlloc(mspack_system*, std::size_t bytes) { return std::malloc(bytes); }
void GateFree(void* pointer) { std::free(pointer); }
void GateCopy(void* source, void* destination, std::size_t bytes) { std::memmove(destination, source, bytes); }

GateSystem NewGateSystem() {
    GateSystem system{};
    system.open = GateOpen;
    system.close = GateClose;
    system.read = GateRead;
    system.write = GateWrite;
    system.seek = GateSeek;
    system.tell = GateTell;
    system.message = GateMessage;
    system.alloc = GateAlloc;
    system.free = GateFree;
    system.copy = GateCopy;
    system.null_ptr = nullptr;
    return system;
}

/// The Windows error of a failed extraction: the output's own failure (a
/// read-only target, a full disk) first, then the library's.
unsigned ErrorOfExtraction(const GateSystem& system, const FileReplacement& output, int error) {
    if (output.error() != ERROR_SUCCESS)
        return output.error();
    return ErrorOfMspack(error, system.lastErrno);
}

struct SzddDeleter {
    void operator()(msszdd_decompressor* d) const { mspack_destroy_szdd_decompressor(d); }
};
struct KwajDeleter {
    void operator()(mskwaj_decompressor* d) const { mspack_destroy_kwaj_decompressor(d); }
};
struct CabDeleter {
    void operator()(mscab_decompressor* d) const { mspack_destroy_cab_decompressor(d); }
};

bool ExpandSzdd(const std::string& source, FileReplacement& output) {
    GateSystem system = NewGateSystem();
    system.output = &output;
    std::unique_ptr<msszdd_decompressor, SzddDeleter> szdd(mspack_create_szdd_decompressor(&system));
    if (!szdd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    msszddd_header* header = szdd->open(szdd.get(), source.c_str());
    if (!header) {
        SetLastError(ErrorOfMspack(szdd->last_error(szdd.get()), system.lastErrno));
        return false;
    }
    const off_t expected = header->length;
    const int error = szdd->extract(szdd.get(), header, source.c_str());
    szdd->close(szdd.get(), header);
    if (error != MSPACK_ERR_OK) {
        SetLastError(ErrorOfExtraction(system, output, error));
        return false;
    }
    // The decoder stops wherever the data ends; a short result means a damaged file.
    if (static_cast<off_t>(output.size()) != expected) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

bool ExpandKwaj(const std::string& source, FileReplacement& output) {
    GateSystem system = NewGateSystem();
    system.output = &output;
    std::unique_ptr<mskwaj_decompressor, KwajDeleter> kwaj(mspack_create_kwaj_decompressor(&system));
    if (!kwaj) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    mskwajd_header* header = kwaj->open(kwaj.get(), source.c_str());
    if (!header) {
        SetLastError(ErrorOfMspack(kwaj->last_error(kwaj.get()), system.lastErrno));
        return false;
    }
    const off_t expected = header->length;
    const int error = kwaj->extract(kwaj.get(), header, source.c_str());
    kwaj->close(kwaj.get(), header);
    if (error != MSPACK_ERR_OK) {
        SetLastError(ErrorOfExtraction(system, output, error));
        return false;
    }
    if (expected > 0 && static_cast<off_t>(output.size()) != expected) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

std::string KwajStoredName(const std::string& host) {
    GateSystem system = NewGateSystem();
    std::unique_ptr<mskwaj_decompressor, KwajDeleter> kwaj(mspack_create_kwaj_decompressor(&system));
    if (!kwaj)
        return {};
    mskwajd_header* header = kwaj->open(kwaj.get(), host.c_str());
    if (!header)
        return {};
    std::string name = header->filename ? header->filename : "";
    kwaj->close(kwaj.get(), header);
    return name;
}

char SzddMissingChar(const std::string& host) {
    GateSystem system = NewGateSystem();
    std::unique_ptr<msszdd_decompressor, SzddDeleter> szdd(mspack_create_szdd_decompressor(&system));
    if (!szdd)
        return 0;
    msszddd_header* header = szdd->open(szdd.get(), host.c_str());
    if (!header)
        return 0;
    const char missing = header->missing_char;
    szdd->close(szdd.get(), header);
    return missing;
}

std::string WithSlashes(std::string name) {
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

bool MemberMatches(const std::string& name, std::string_view mask) {
    return MatchesMask(name, mask) || MatchesMask(ExtractFileName(name), mask);
}

/// A path part that every road of path resolution reads as written: no
/// trailing dot or blank for the platform to drop, no wildcard, not ".".
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && TrimNameEnd(name) == name &&
           name.find_first_of("*?") == std::string_view::npos;
}

bool IsPlainRelativePath(std::string_view relative) {
    for (size_t begin = 0;;) {
        const size_t end = relative.find('/', begin);
        if (!IsPlainName(relative.substr(begin, end == std::string_view::npos ? end : end - begin)))
            return false;
        if (end == std::string_view::npos)
            return true;
        begin = end + 1;
    }
}

/// Where the members of one cabinet go. ResolvePath reads a folder whenever a
/// name is not in it with its exact case, which is every new file an
/// expansion writes: a cabinet of n files would read its folder n times. Here
/// each folder of the target is made, resolved and read once, and a member's
/// name is looked up in that reading, which learns of every file and folder
/// the expansion adds. A member whose path holds a name the platform reads
/// in its own way takes the general road.
class MemberTargets {
public:
    explicit MemberTargets(std::string hostFolder) : root_(std::move(hostFolder)) {}

    /// The host path a member replaces, its folder made; empty, with the last
    /// error set, when the folder cannot be made or the path not resolved.
    std::string Prepare(const std::string& relative) {
        const std::string target = JoinPath(root_, relative);
        const std::string folderPath = ExtractFileDir(target);
        if (!IsPlainRelativePath(relative)) {
            // Folders this road makes are unknown to the readings kept.
            folders_.clear();
            if (!ForceDirectories(folderPath))
                return {};
            return ResolvePath(target);
        }
        Folder* folder = FolderOf(ExtractFileDir(relative), folderPath);
        if (!folder)
            return {};
        return folder->index ? folder->index->HostPath(ExtractFileName(relative)) : ResolvePath(target);
    }

    /// Records a member written at the host path Prepare gave.
    void Written(const std::string& relative, const std::string& host) {
        auto it = folders_.find(ExtractFileDir(relative));
        if (it == folders_.end() || !it->second.index)
            return;
        if (ExtractFilePath(host) == it->second.host)
            it->second.index->Add(ExtractFileName(host), FolderIndex::Kind::File);
        else
            it->second.index.reset();
    }

private:
    struct Folder {
        std::string host;
        std::optional<FolderIndex> index;
    };

    // The folder of the members stored under `relative`, made and read on its
    // first use; nothing when it cannot be made.
    Folder* FolderOf(const std::string& relative, const std::string& folderPath) {
        if (auto it = folders_.find(relative); it != folders_.end())
            return &it->second;
        if (!ForceDirectories(folderPath))
            return nullptr;
        Folder folder{ResolvePath(IncludeTrailingPathDelimiter(folderPath)), std::nullopt};
        if (!folder.host.empty()) {
            // A folder that cannot be read is asked per name by ResolvePath.
            const unsigned lastError = GetLastError();
            folder.index = FolderIndex::Read(folder.host);
            if (!folder.index)
                SetLastError(lastError);
        }
        TellParents(relative, folder.host);
        return &folders_.emplace(relative, std::move(folder)).first->second;
    }

    // The folders read before this one was made: each learns of the name it
    // now holds on the way down to it.
    void TellParents(const std::string& relative, const std::string& host) {
        for (auto& [parentRelative, parent] : folders_) {
            const bool above = parentRelative.empty() ? !relative.empty() : relative.starts_with(parentRelative + "/");
            if (!above || !parent.index)
                continue;
            const std::string prefix = IncludeTrailingPathDelimiter(parent.host);
            if (!host.starts_with(prefix)) {
                parent.index.reset();  // resolved elsewhere: read it again by name
                continue;
            }
            const std::string below = host.substr(prefix.size());
            parent.index->Add(below.substr(0, below.find('/')), FolderIndex::Kind::Folder);
        }
    }

    std::string root_;
    std::map<std::string, Folder> folders_;
};

/// Writes one member in place of its target; false with the last error set.
bool ExtractMember(mscab_decompressor* cab, GateSystem& system, mscabd_file* file, MemberTargets& targets,
                   const std::string& relative) {
    const std::string target = targets.Prepare(relative);
    if (target.empty())
        return false;
    FileReplacement output(FileReplacement::HostPath{target});
    if (!output.ok())
        return false;
    system.output = &output;
    const int error = cab->extract(cab, file, target.c_str());
    system.output = nullptr;
    if (error != MSPACK_ERR_OK) {
        SetLastError(ErrorOfExtraction(system, output, error));
        return false;
    }
    if (!output.Commit())
        return false;
    targets.Written(relative, target);
    return true;
}

}  // namespace

CompressedKind DetectCompressedKind(std::string_view path) {
    const std::string head = ReadHead(ResolvePath(path), kSzddMagic.size());
    if (head.starts_with(kCabinetMagic))
        return CompressedKind::Cabinet;
    if (head == kSzddMagic)
        return CompressedKind::Szdd;
    if (head == kKwajMagic)
        return CompressedKind::Kwaj;
    return CompressedKind::None;
}

std::string ExpandedFileName(std::string_view compressedFile) {
    const std::string host = ResolvePath(compressedFile);
    std::string name = ExtractFileName(compressedFile);
    switch (DetectCompressedKind(compressedFile)) {
        case CompressedKind::Szdd: {
            if (!name.ends_with('_'))
                return name;
            const char missing = SzddMissingChar(host);
            name.pop_back();
            if (missing != 0)
                name += missing;
            return name.empty() ? ExtractFileName(compressedFile) : name;
        }
        case CompressedKind::Kwaj: {
            const std::string stored = KwajStoredName(host);
            // The header's name comes from outside: only a plain name is taken.
            if (!stored.empty() && IsSafeRelativeName(stored) && ExtractFileName(stored) == stored)
                return stored;
            return name;
        }
        default: return name;
    }
}

bool ExpandCompressedFile(std::string_view file, std::string_view target) {
    const std::string source = ResolvePath(file);
    const std::string hostTarget = ResolvePath(target);
    if (source.empty() || hostTarget.empty())
        return false;
    if (!FileExists(source)) {
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const CompressedKind kind = DetectCompressedKind(source);
    if (kind != CompressedKind::Szdd && kind != CompressedKind::Kwaj) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    if (!DirectoryExists(ExtractFileDir(hostTarget))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    FileReplacement output(hostTarget);
    if (!output.ok())
        return false;
    const bool expanded = kind == CompressedKind::Szdd ? ExpandSzdd(source, output) : ExpandKwaj(source, output);
    return expanded && output.Commit();
}

CabinetExpansion ExpandCabinet(std::string_view cabinet, std::string_view targetFolder,
                               std::string_view memberMask) {
    CabinetExpansion result;
    const std::string source = ResolvePath(cabinet);
    const std::string hostFolder = ResolvePath(ExcludeTrailingPathDelimiter(targetFolder));
    auto fail = [&result](unsigned code) {
        result.errorCode = code;
        SetLastError(code);
        return result;
    };
    if (source.empty() || hostFolder.empty())
        return fail(GetLastError());
    if (!FileExists(source))
        return fail(GetLastError() == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : GetLastError());

    GateSystem system = NewGateSystem();
    std::unique_ptr<mscab_decompressor, CabDeleter> cab(mspack_create_cab_decompressor(&system));
    if (!cab)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    mscabd_cabinet* opened = cab->open(cab.get(), source.c_str());
    if (!opened)
        return fail(ErrorOfMspack(cab->last_error(cab.get()), system.lastErrno));

    MemberTargets targets(hostFolder);
    for (mscabd_file* file = opened->files; file; file = file->next) {
        const std::string stored = file->filename ? file->filename : "";
        if (!MemberMatches(stored, memberMask))
            continue;
        const std::string relative = WithSlashes(stored);
        if (!IsSafeRelativeName(relative)) {
            result.refused.push_back(stored);
            if (result.errorCode == 0)
                result.errorCode = ERROR_INVALID_NAME;
            continue;
        }
        if (ExtractMember(cab.get(), system, file, targets, relative)) {
            result.written.push_back(relative);
        } else {
            result.failed.push_back(stored);
            if (result.errorCode == 0)
                result.errorCode = GetLastError();
        }
    }
    cab->close(cab.get(), opened);
    result.ok = result.failed.empty() && result.refused.empty();
    if (!result.ok)
        SetLastError(result.errorCode);
    return result;
}

}  // namespace qs
