#include "services/Expand.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"

#include <mspack.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

/// Where the data goes before it replaces the target: beside it, so the
/// final rename stays on one file system.
std::string ScratchNameBeside(const std::string& hostTarget) {
    return hostTarget + ".~qsx" + std::to_string(::getpid());
}

/// A read-only file or a folder under the target name cannot be replaced.
bool TargetReplaceable(const std::string& hostTarget) {
    const unsigned attributes = GetFileAttributes(hostTarget);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool MoveScratchOverTarget(const std::string& scratch, const std::string& hostTarget) {
    if (::rename(scratch.c_str(), hostTarget.c_str()) == 0)
        return true;
    SetLastErrorForPath(errno, hostTarget);
    ::unlink(scratch.c_str());
    return false;
}

std::size_t HostFileSize(const std::string& host) {
    struct stat info {};
    return ::stat(host.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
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

bool ExpandSzdd(const std::string& source, const std::string& scratch) {
    std::unique_ptr<msszdd_decompressor, SzddDeleter> szdd(mspack_create_szdd_decompressor(nullptr));
    if (!szdd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    msszddd_header* header = szdd->open(szdd.get(), source.c_str());
    if (!header) {
        SetLastError(ErrorOfMspack(szdd->last_error(szdd.get()), errno));
        return false;
    }
    const off_t expected = header->length;
    errno = 0;
    const int error = szdd->extract(szdd.get(), header, scratch.c_str());
    const int savedErrno = errno;
    szdd->close(szdd.get(), header);
    if (error != MSPACK_ERR_OK) {
        SetLastError(ErrorOfMspack(error, savedErrno));
        return false;
    }
    // The decoder stops wherever the data ends; a short result means a damaged file.
    if (static_cast<off_t>(HostFileSize(scratch)) != expected) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

bool ExpandKwaj(const std::string& source, const std::string& scratch) {
    std::unique_ptr<mskwaj_decompressor, KwajDeleter> kwaj(mspack_create_kwaj_decompressor(nullptr));
    if (!kwaj) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    mskwajd_header* header = kwaj->open(kwaj.get(), source.c_str());
    if (!header) {
        SetLastError(ErrorOfMspack(kwaj->last_error(kwaj.get()), errno));
        return false;
    }
    const off_t expected = header->length;
    errno = 0;
    const int error = kwaj->extract(kwaj.get(), header, scratch.c_str());
    const int savedErrno = errno;
    kwaj->close(kwaj.get(), header);
    if (error != MSPACK_ERR_OK) {
        SetLastError(ErrorOfMspack(error, savedErrno));
        return false;
    }
    if (expected > 0 && static_cast<off_t>(HostFileSize(scratch)) != expected) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

std::string KwajStoredName(const std::string& host) {
    std::unique_ptr<mskwaj_decompressor, KwajDeleter> kwaj(mspack_create_kwaj_decompressor(nullptr));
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
    std::unique_ptr<msszdd_decompressor, SzddDeleter> szdd(mspack_create_szdd_decompressor(nullptr));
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

/// Writes one member through a scratch file beside its place; false with the last error set.
bool ExtractMember(mscab_decompressor* cab, mscabd_file* file, const std::string& hostFolder,
                   const std::string& relative) {
    const std::string hostTarget = JoinPath(hostFolder, relative);
    const std::string folder = ExtractFileDir(hostTarget);
    if (!ForceDirectories(folder) || !TargetReplaceable(hostTarget))
        return false;
    const std::string scratch = ScratchNameBeside(hostTarget);
    errno = 0;
    const int error = cab->extract(cab, file, scratch.c_str());
    if (error != MSPACK_ERR_OK) {
        SetLastError(ErrorOfMspack(error, errno));
        ::unlink(scratch.c_str());
        return false;
    }
    return MoveScratchOverTarget(scratch, hostTarget);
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
    if (!TargetReplaceable(hostTarget))
        return false;
    const std::string scratch = ScratchNameBeside(hostTarget);
    const bool expanded = kind == CompressedKind::Szdd ? ExpandSzdd(source, scratch) : ExpandKwaj(source, scratch);
    if (!expanded) {
        const unsigned error = GetLastError();
        ::unlink(scratch.c_str());
        SetLastError(error);
        return false;
    }
    return MoveScratchOverTarget(scratch, hostTarget);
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

    std::unique_ptr<mscab_decompressor, CabDeleter> cab(mspack_create_cab_decompressor(nullptr));
    if (!cab)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    errno = 0;
    mscabd_cabinet* opened = cab->open(cab.get(), source.c_str());
    if (!opened)
        return fail(ErrorOfMspack(cab->last_error(cab.get()), errno));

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
        if (ExtractMember(cab.get(), file, hostFolder, relative)) {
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
