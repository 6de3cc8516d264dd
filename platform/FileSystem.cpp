/*
 * Maps Windows-style file and folder operations onto POSIX calls. Each public function turns the
 * written path into a host path with ResolvePath, does its stat, open or rename work there, and
 * reports failure through the last error; SetLastErrorForPath turns a missing entry inside a
 * missing folder into ERROR_PATH_NOT_FOUND. Read-only is the owner's write bit, and it is checked
 * here before an entry is deleted, replaced or moved over. Calls that create entries build a
 * FolderChange first and call Made only on success. FileReplacement writes into a hidden mkostemp
 * file beside its target and renames it over the target in Commit, with Discard removing the
 * temporary file after a failure or on destruction.
 */
#include "platform/FileSystem.h"

#include "platform/FolderNameCache.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// Example: ".profile" with mode 0444 gives ARCHIVE | READONLY | HIDDEN = 0x23; "." and ".." are
// never hidden.
unsigned AttributesOf(std::string_view name, const struct stat& st) {
    unsigned a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

// A link seen through lstat is never read-only, so DeleteFile removes a link whatever the mode of
// its target.
bool IsReadOnly(const struct stat& st) { return !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR); }

bool IsHostFolder(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Lets a failing call set the path-aware error and return false in one statement.
bool Fail(int err, const std::string& host) {
    SetLastErrorForPath(err, host);
    return false;
}

// The process umask, read without changing it (changing it, even briefly,
// would race with files created meanwhile).
mode_t ProcessUmask() {
    // Computed once, on first use. The "Umask:" line holds an octal value, so "Umask:\t0027" gives
    // 027 (strtoul skips the tab); when the file or the line is missing, 022 is assumed.
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

// The file that a write to `host` must replace: the target of a symbolic
// link, so that writing through a link keeps the link.
std::string WriteTarget(const std::string& host) {
    struct stat st {};
    // lstat sees the link itself; a path that is missing or not a link is used as it is.
    if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return host;
    char real[PATH_MAX];
    // realpath follows the whole chain of links; when it fails, as for a dangling link, the link's
    // own path is returned.
    if (::realpath(host.c_str(), real))
        return real;
    return host;
}

}  // namespace

unsigned SetLastErrorForPath(int err, std::string_view hostPath) {
    // ENOENT alone cannot tell a missing file from a missing folder, so the parent is checked; a
    // bare name has an empty parent and is checked as ".".
    if (err == ENOENT) {
        std::string folder = ExtractFileDir(ExcludeTrailingPathDelimiter(hostPath));
        if (!IsHostFolder(folder.empty() ? std::string(".") : folder)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return ERROR_PATH_NOT_FOUND;
        }
    }
    return SetLastErrorFromErrno(err);
}

unsigned GetFileAttributes(std::string_view path) {
    std::string host = ResolvePath(path);
    // An empty host path means the resolver refused the path, and it has already set whatever
    // error there is.
    if (host.empty())
        return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        SetLastErrorForPath(errno, host);
        return INVALID_FILE_ATTRIBUTES;
    }
    // The name comes from the host path with its trailing delimiter removed, so a folder written
    // as ".cache/" still counts as hidden.
    return AttributesOf(ExtractFileName(ExcludeTrailingPathDelimiter(host)), st);
}

bool SetFileAttributes(std::string_view path, unsigned attributes) {
    std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0)
        return Fail(errno, host);
    // Only the permission bits are kept. Setting read-only clears every write bit, while clearing
    // it adds back only the owner's: 0664 becomes 0444, and 0444 becomes 0644.
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(host.c_str(), mode) != 0)
        return Fail(errno, host);
    return true;
}

bool FileExists(std::string_view path) {
    unsigned a = GetFileAttributes(path);
    // Any failure, a missing path included, answers false; the last error is still set by
    // GetFileAttributes.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::string_view path) {
    unsigned a = GetFileAttributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::size_t ReadBufferSizeFor(int fd, std::size_t largest) {
    constexpr std::size_t kPage = 4096;
    struct stat st {};
    // A failed fstat or an empty file counts as size 0, which the clamp below lifts to the lower
    // bound.
    const std::size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // Example: a 10-byte file with largest 1 MiB gives 11, lifted to 4096; a 5 MB file gives 1
    // MiB. When largest is under a page, the lower bound becomes largest, so the bounds stay
    // ordered.
    return std::clamp(size + 1, std::min(kPage, largest), largest);
}

int OpenFileForReading(std::string_view path) {
    std::string host = ResolvePath(path);
    if (host.empty())
        return -1;
    // Non-blocking so that a FIFO cannot stall the open; it is refused below.
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetLastErrorForPath(errno, host);
        return -1;
    }
    struct stat st {};
    // A folder, FIFO or device opened without blocking is closed again here, so a descriptor that
    // is returned always refers to a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);  // what the system answers for a folder
        return -1;
    }
    return fd;
}

std::optional<std::string> ReadFileBytes(std::string_view path) {
    int fd = OpenFileForReading(path);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buf[65536];
    for (;;) {
        // Reads in 64 KiB chunks until read returns 0, retrying after EINTR; the descriptor is
        // closed on each exit.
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

namespace {

// Longest part of the target's name that goes into the temporary file's
// name, so that the temporary name stays below the system's limit of 255.
constexpr std::size_t kNameInTemporary = 200;

// Whether a file may be put in place of `target` (absent is fine): a folder
// or a read-only file under the name is refused.
unsigned ReplaceableError(const std::string& target, struct stat& st, bool& exists) {
    // stat follows links, so a link to a folder or to a read-only file is refused like the entry
    // itself; st and exists are outputs that the constructor and Commit use for the mode and
    // owner.
    exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || IsReadOnly(st)))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

}  // namespace

FileReplacement::FileReplacement(std::string_view path) : FileReplacement(HostPath{ResolvePath(path)}) {}

FileReplacement::FileReplacement(const HostPath& resolved) {
    const std::string& host = resolved.path;
    if (host.empty()) {
        // Keeps the error the resolver set, or ERROR_INVALID_NAME when none was set; fd_ stays -1,
        // so ok() is false.
        error_ = GetLastError() ? GetLastError() : ERROR_INVALID_NAME;
        return;
    }
    target_ = WriteTarget(host);
    struct stat st {};
    bool exists = false;
    if (const unsigned refused = ReplaceableError(target_, st, exists)) {
        Failed(refused);
        return;
    }
    // A missing target ending in a delimiter names a folder-like path, which cannot become a file.
    if (!exists && IsPathDelimiter(target_.back())) {
        Failed(ERROR_INVALID_NAME);
        return;
    }
    // Example: the name "report.txt" gives ".report.txt.XXXXXX", and mkostemp replaces the six
    // X's. The name is cut to 200 bytes, so with the 8 extra characters it stays under 255.
    temp_ = ExtractFilePath(target_) + "." + ExtractFileName(target_).substr(0, kNameInTemporary) + ".XXXXXX";
    FolderChange change(temp_);
    // The FolderChange is built before the file exists and is told Made only when mkostemp
    // succeeded.
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ >= 0)
        change.Made(temp_);
    if (fd_ < 0) {
        // Cleared so that Discard does not unlink the pattern, which names no file.
        temp_.clear();
        Failed(SetLastErrorForPath(errno, target_));
        return;
    }
    // A replaced file's owner and mode are copied onto the temporary file before any content goes
    // in; a new one gets 0666 less the umask, so 0644 under 022.
    if (exists && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        // Only root may give a file away; anyone else already owns what they replace.
    }
    ::fchmod(fd_, exists ? (st.st_mode & 07777) : (0666 & ~ProcessUmask()));
}

FileReplacement::~FileReplacement() { Discard(); }

// Can run more than once: fd_ and temp_ are reset, so after Commit or an earlier failure the
// destructor finds nothing left to do.
void FileReplacement::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

bool FileReplacement::Failed(unsigned error) {
    // Only the first error is kept, and later calls report it again. A write that fails with
    // ERROR_DISK_FULL makes the following Commit report ERROR_DISK_FULL too, not
    // ERROR_INVALID_HANDLE.
    if (error_ == 0)
        error_ = error;
    SetLastError(error_);
    return false;
}

bool FileReplacement::Write(std::string_view bytes) {
    if (!ok())
        return Failed(error_ ? error_ : ERROR_INVALID_HANDLE);
    if (!WriteAll(fd_, bytes)) {
        // The partial file goes at once: on a full disk its space is wanted.
        const unsigned error = ErrorFromErrno(errno);
        Discard();
        return Failed(error);
    }
    // Counts only bytes that were written in full.
    size_ += bytes.size();
    return true;
}

bool FileReplacement::Truncate(std::uint64_t size) {
    if (!ok())
        return Failed(error_ ? error_ : ERROR_INVALID_HANDLE);
    // The seek moves the write position to the cut, so the next Write goes on there; a size past
    // the current content lengthens the file with zero bytes.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
        const unsigned error = ErrorFromErrno(errno);
        Discard();
        return Failed(error);
    }
    size_ = size;
    return true;
}

bool FileReplacement::Commit() {
    if (!ok()) {
        Discard();
        return Failed(error_ ? error_ : ERROR_INVALID_HANDLE);
    }
    // The target may have changed while the content was written.
    struct stat st {};
    bool exists = false;
    // The check from the constructor is repeated because the target may have changed since then.
    if (const unsigned refused = ReplaceableError(target_, st, exists)) {
        Discard();
        return Failed(refused);
    }
    // Takes the target's current mode, which may differ from the one copied at construction.
    if (exists)
        ::fchmod(fd_, st.st_mode & 07777);
    // Some file systems report a full disk only when the file is closed.
    const int closed = ::close(fd_);
    // fd_ is cleared before the result is looked at: EINTR is not taken as a failure, and the
    // descriptor is not closed again in either case.
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        const unsigned error = ErrorFromErrno(errno);
        Discard();
        return Failed(error);
    }
    FolderChange change(target_);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        // errno is saved before Discard, whose unlink could overwrite it; a failed rename leaves
        // the target as it was.
        const int err = errno;
        Discard();
        return Failed(SetLastErrorForPath(err, target_));
    }
    change.Made(target_);
    // Cleared so that the destructor does not unlink the committed name.
    temp_.clear();
    return true;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write drops only the bytes written and loops for the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
    FileReplacement replacement(path);
    // Commit runs only after Write succeeded; otherwise the destructor discards the temporary
    // file.
    return replacement.Write(bytes) && replacement.Commit();
}

TemporaryFileBeside::TemporaryFileBeside(std::string_view besides) {
    // A bare file name lies in the working folder.
    const std::string written = ExtractFileDir(besides);
    // The folder part is resolved on its own, since the temporary name must lie in the same folder
    // as the target.
    const std::string folder = ResolvePath(written.empty() ? std::string(".") : written);
    if (folder.empty())
        return;
    std::string pattern =
        IncludeTrailingPathDelimiter(folder) + "." + ExtractFileName(besides).substr(0, kNameInTemporary) + ".XXXXXX";
    FolderChange change(pattern);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        change.Made(pattern);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return;
    }
    // Once moved over its target the file has the mode the target had, or
    // that of any new file.
    struct stat target {};
    const std::string host = ResolvePath(besides);
    // Only a regular file counts as the target. The owner's write bit is added to its copied mode,
    // so a 0444 target gives 0644.
    const bool exists = !host.empty() && ::stat(host.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    ::fchmod(fd, exists ? ((target.st_mode & 07777) | S_IWUSR) : (0666 & ~ProcessUmask()));
    ::close(fd);
    // The descriptor is already closed, so users reach the file by this name; path_ stays empty
    // after every failure above, and the destructor and path() depend on that.
    path_ = pattern;
}

TemporaryFileBeside::~TemporaryFileBeside() {
    if (!path_.empty())
        ::unlink(path_.c_str());
}

bool MoveFileOver(std::string_view source, std::string_view target) {
    const std::string from = ResolvePath(source);
    const std::string to = ResolvePath(target);
    if (from.empty() || to.empty())
        return false;
    struct stat st {};
    // The same refusals as FileReplacement, made before the rename.
    if (::stat(to.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    FolderChange change(to);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Fail(errno, to);
    change.Made(to);
    return true;
}

bool SetExecutable(std::string_view path) {
    const std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0)
        return Fail(errno, host);
    // Adds only the owner's execute bit: 0644 becomes 0744.
    if (::chmod(host.c_str(), (st.st_mode & 07777) | S_IXUSR) != 0)
        return Fail(errno, host);
    return true;
}

std::string CreatePrivateFolder(std::string_view parent, std::string_view prefix) {
    const std::string host = ResolvePath(parent);
    if (host.empty())
        return {};
    std::string pattern = IncludeTrailingPathDelimiter(host);
    // mkdtemp fills in the six X's and creates the folder with mode 0700; with prefix "tmp" the
    // name ends in "tmpXXXXXX" before it is filled.
    pattern.append(prefix).append("XXXXXX");
    FolderChange change(pattern);
    if (!::mkdtemp(pattern.data())) {
        SetLastErrorForPath(errno, pattern);
        return {};
    }
    change.Made(pattern);
    return pattern;
}

bool RemovePrivateTree(std::string_view folder) {
    namespace fs = std::filesystem;
    const std::string root(folder);
    std::error_code ec;
    // Folders left without their write bit (read-only folders copied from
    // media) are opened up first, so that a user without root rights can
    // empty them too.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // Links to folders are skipped, and by default the iterator does not go into them, so only
        // folders inside the tree are opened up; errors here are ignored.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // A failed walk does not stop the removal: only remove_all's result decides the answer.
    ec.clear();
    fs::remove_all(root, ec);
    if (ec) {
        SetLastErrorFromErrno(ec.value());
        return false;
    }
    return true;
}

bool DeleteFile(std::string_view path) {
    std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    struct stat st {};
    // lstat, so a link is judged and removed as itself and its target is left alone.
    if (::lstat(host.c_str(), &st) != 0)
        return Fail(errno, host);
    if (S_ISDIR(st.st_mode) || IsReadOnly(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (::unlink(host.c_str()) != 0)
        return Fail(errno, host);
    return true;
}

bool RemoveDir(std::string_view path) {
    std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    // Without the trailing delimiter, lstat reports a link as the link rather than as the folder
    // it points to, which then gives ERROR_DIRECTORY.
    host = ExcludeTrailingPathDelimiter(host);
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0)
        return Fail(errno, host);
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    if (IsReadOnly(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (::rmdir(host.c_str()) != 0) {
        // POSIX allows either code for a folder that is not empty.
        if (errno == EEXIST || errno == ENOTEMPTY) {
            SetLastError(ERROR_DIR_NOT_EMPTY);
            return false;
        }
        return Fail(errno, host);
    }
    return true;
}

bool CreateDir(std::string_view path) {
    std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    host = ExcludeTrailingPathDelimiter(host);
    FolderChange change(host);
    // mkdir applies the umask to 0777.
    if (::mkdir(host.c_str(), 0777) != 0)
        return Fail(errno, host);
    change.Made(host);
    return true;
}

bool ForceDirectories(std::string_view path) {
    std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    host = ExcludeTrailingPathDelimiter(host);
    // Collect the missing folders from the deepest up, then create them top down.
    std::vector<std::string> missing;
    // Walks up from the deepest path: for "/a/b/c" where only "/a" exists, missing holds "/a/b/c"
    // and "/a/b", and they are created "/a/b" first. The walk also stops where a parent is its own
    // path, at the root.
    for (std::string folder = host; !folder.empty() && !IsHostFolder(folder);) {
        missing.push_back(folder);
        std::string parent = ExtractFileDir(folder);
        if (parent == folder)
            break;
        folder = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        FolderChange change(*it);
        if (::mkdir(it->c_str(), 0777) == 0)
            change.Made(*it);
        else if (!(errno == EEXIST && IsHostFolder(*it)))
            return Fail(errno, *it);
    }
    return true;
}

namespace {

// A mask compiled to the wildcard classes the system's matcher uses.
enum class MaskOp { Literal, AnyOne, AnyRun, RunBeforeLastDot, DotOrEnd };

struct MaskItem {
    MaskOp op;
    char c;
};

std::vector<MaskItem> CompileMask(std::string_view mask) {
    std::vector<MaskItem> items;
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i];
        bool nextIsDot = i + 1 < mask.size() && mask[i + 1] == '.';
        // True for the last character too, so a trailing "." always becomes DotOrEnd.
        bool onlyStarsFollow = mask.find_first_not_of('*', i + 1) == std::string_view::npos;
        // "*.txt" compiles to RunBeforeLastDot, Literal '.', then 'T', 'X', 'T' in upper case;
        // "*." compiles to RunBeforeLastDot and DotOrEnd.
        if (c == '*')
            items.push_back({nextIsDot ? MaskOp::RunBeforeLastDot : MaskOp::AnyRun, c});
        else if (c == '?')
            items.push_back({MaskOp::AnyOne, c});
        else if (c == '.' && onlyStarsFollow)
            items.push_back({MaskOp::DotOrEnd, c});
        else
            items.push_back({MaskOp::Literal, AnsiUpper(c)});
    }
    return items;
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask == "*" || mask == "*.*")
        return true;
    // Example: "a*.*" against "abc" compiles to Literal A, RunBeforeLastDot, DotOrEnd and AnyRun.
    // AnyRun matches from every position; DotOrEnd only at the end, 3; the run reaches 3 from 0, 1
    // and 2; the A matches at 0, so the answer is true.
    const auto items = CompileMask(mask);
    const size_t n = name.size();
    // With no dot, lastDot is the name length, and RunBeforeLastDot behaves like AnyRun.
    const size_t lastDot = name.rfind('.') == std::string_view::npos ? n : name.rfind('.');
    // next[j]: the rest of the mask after item i matches name[j..]; filled from
    // the last item back, so the cost is items x name length, never exponential.
    std::vector<char> next(n + 1, 0), cur(n + 1, 0);
    // The empty rest of a mask matches only the empty rest of a name.
    next[n] = 1;
    for (size_t i = items.size(); i-- > 0;) {
        const MaskItem item = items[i];
        for (size_t j = n + 1; j-- > 0;) {
            bool m = false;
            switch (item.op) {
                case MaskOp::Literal: m = j < n && AnsiUpper(name[j]) == item.c && next[j + 1]; break;
                case MaskOp::AnyOne: m = j < n && next[j + 1]; break;
                // Zero characters (next[j]) or one more character in the same item (cur[j+1],
                // already filled because j runs downward).
                case MaskOp::AnyRun: m = next[j] || (j < n && cur[j + 1]); break;
                case MaskOp::RunBeforeLastDot: m = next[j] || (j < lastDot && cur[j + 1]); break;
                // Either a real dot, or the end of the name with nothing used up.
                case MaskOp::DotOrEnd: m = (j < n && name[j] == '.' && next[j + 1]) || (j == n && next[j]); break;
            }
            cur[j] = m;
        }
        // After the last swap, next holds the rows for the whole mask, so next[0] is the answer.
        std::swap(next, cur);
    }
    return next[0];
}

namespace {

/// The entry at a host path as a folder listing gives it (links followed);
/// nothing when it is gone or a link whose target is.
std::optional<DirEntry> EntryAt(const std::string& host, std::string name) {
    struct stat st {};
    // stat follows links; an entry whose stat fails, a dangling link among them, gives nothing.
    if (::stat(host.c_str(), &st) != 0)
        return std::nullopt;
    DirEntry e;
    e.attributes = AttributesOf(name, st);
    e.name = std::move(name);
    // Folders report size 0; the time is kept in whole seconds.
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    e.modified = st.st_mtime;
    return e;
}

}  // namespace

std::optional<std::vector<DirEntry>> ListFolder(std::string_view folder) {
    std::string host = ResolvePath(folder);
    if (host.empty())
        return std::nullopt;
    DIR* dir = ::opendir(host.c_str());
    if (!dir) {
        int err = errno;
        if (err == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else if (err == ENOTDIR && ::access(host.c_str(), F_OK) == 0)
            SetLastError(ERROR_DIRECTORY);
        else
            SetLastErrorFromErrno(err);
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    const std::string base = IncludeTrailingPathDelimiter(host);
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = base + name;
        // Entries that cannot be stat'ed, such as ones removed after readdir named them, are left
        // out of the list.
        if (std::optional<DirEntry> e = EntryAt(path, std::move(name)))
            entries.push_back(std::move(*e));
    }
    ::closedir(dir);
    return entries;
}

std::optional<DirEntry> NamedEntry(std::string_view folder, std::string_view name) {
    // Names a listing never holds, or that the resolver reads as something
    // else (a path, the folder itself, a name without its trailing dots).
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos ||
        name.ends_with('.') || name.ends_with(' '))
        return std::nullopt;
    // The folder is joined as it is, so it must end in a delimiter or be empty.
    std::string path(folder);
    path.append(name);
    const std::string host = ResolvePath(path);
    if (host.empty())
        return std::nullopt;
    // The name is taken from the resolved host path, which can differ in letter case from the name
    // that was asked for.
    return EntryAt(host, ExtractFileName(host));
}

}  // namespace qs
