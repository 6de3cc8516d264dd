#include "platform/FileSystem.h"

#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

unsigned AttributesOf(const std::string& name, const struct stat& st) {
    unsigned a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.')
        a |= FILE_ATTRIBUTE_HIDDEN;
    if (a == 0)
        a = FILE_ATTRIBUTE_ARCHIVE;
    return a;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

unsigned GetFileAttributes(std::string_view path) {
    std::string host = ResolvePath(path);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host.empty() ? ENOENT : errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(ExtractFileName(ExcludeTrailingPathDelimiter(host)), st);
}

bool SetFileAttributes(std::string_view path, unsigned attributes) {
    std::string host = ResolvePath(path);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno(host.empty() ? ENOENT : errno);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(host.c_str(), mode) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool FileExists(std::string_view path) {
    unsigned a = GetFileAttributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::string_view path) {
    unsigned a = GetFileAttributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> ReadFileBytes(std::string_view path) {
    std::string host = ResolvePath(path);
    int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno(host.empty() ? ENOENT : errno);
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
    std::string host = ResolvePath(path);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct stat st {};
    bool exists = ::stat(host.c_str(), &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string temp = host + ".qs-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    ::fchmod(fd, exists ? (st.st_mode & 07777) : 0644);
    bool ok = WriteAll(fd, bytes);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), host.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetLastErrorFromErrno(err);
    }
    return ok;
}

bool CreateDir(std::string_view path) {
    std::string host = ExcludeTrailingPathDelimiter(ResolvePath(path));
    if (host.empty() || ::mkdir(host.c_str(), 0777) != 0) {
        SetLastErrorFromErrno(host.empty() ? ENOENT : errno);
        return false;
    }
    return true;
}

bool ForceDirectories(std::string_view path) {
    std::string host = ExcludeTrailingPathDelimiter(ResolvePath(path));
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (DirectoryExists(host))
        return true;
    std::string parent = ExtractFileDir(host);
    if (!parent.empty() && parent != host && !ForceDirectories(parent))
        return false;
    return CreateDir(host) || DirectoryExists(host);
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask == "*" || mask == "*.*")
        return true;
    // Iterative wildcard match with single-star backtracking.
    size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || AnsiUpper(mask[m]) == AnsiUpper(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::optional<std::vector<DirEntry>> ListFolder(std::string_view folder) {
    std::string host = ResolvePath(folder);
    DIR* dir = host.empty() ? nullptr : ::opendir(host.c_str());
    if (!dir) {
        SetLastErrorFromErrno(host.empty() ? ENOENT : errno);
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    const std::string base = IncludeTrailingPathDelimiter(host);
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::stat((base + name).c_str(), &st) != 0)
            continue;  // vanished or a dangling link
        DirEntry e;
        e.name = name;
        e.attributes = AttributesOf(name, st);
        e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
        e.modified = st.st_mtime;
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return entries;
}

}  // namespace qs
