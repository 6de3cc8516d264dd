#include "platform/FileOperations.h"

#include "platform/FileSystem.h"
#include "platform/FolderNameCache.h"
#include "platform/FolderIndex.h"
#include "platform/LastError.h"
#include "platform/Path.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <optional>
#include <random>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qs {

namespace {

constexpr size_t kChunk = size_t(1) << 30;

bool Fail(int err, const std::string& host) {
    SetLastErrorForPath(err, host);
    return false;
}

bool FailWith(unsigned code) {
    SetLastError(code);
    return false;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool IsHostFolder(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string Child(const std::string& folder, const std::string& name) {
    return IncludeTrailingPathDelimiter(folder) + name;
}

// The names in a host folder, "." and ".." left out; nothing (last error set)
// when it cannot be read.
std::optional<std::vector<std::string>> NamesIn(const std::string& host) {
    DIR* dir = ::opendir(host.c_str());
    if (!dir) {
        SetLastErrorForPath(errno, host);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

// The entries of `folder` whose names match `mask`; ERROR_FILE_NOT_FOUND when none does.
std::optional<std::vector<std::string>> MatchingNames(const std::string& folder, const std::string& mask) {
    auto names = NamesIn(folder.empty() ? std::string(".") : folder);
    if (!names)
        return std::nullopt;
    std::vector<std::string> matches;
    for (auto& name : *names)
        if (MatchesMask(name, mask))
            matches.push_back(std::move(name));
    if (matches.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    return matches;
}

// Moves the bytes in the kernel where it can (copy_file_range, then sendfile)
// and falls back to plain reads and writes. File offsets carry over between
// the methods, so a switch half-way loses nothing. `size` is the source's size
// when it was opened: once that much is across, the copy ends without another
// call to find the end. A size of 0 is not trusted (files of the kernel's own
// file systems say 0 and still have content). errno tells a failure.
bool CopyBytes(int in, int out, off_t size) {
    enum class Method { Range, Sendfile, ReadWrite } method = Method::Range;
    std::vector<char> buffer;
    off_t copied = 0;
    for (;;) {
        if (size > 0 && copied >= size)
            return true;
        ssize_t n = 0;
        if (method == Method::Range) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM)) {
                method = Method::Sendfile;
                continue;
            }
        } else if (method == Method::Sendfile) {
            n = ::sendfile(out, in, nullptr, kChunk);
            if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
                method = Method::ReadWrite;
                continue;
            }
        } else {
            buffer.resize(1 << 20);
            n = ::read(in, buffer.data(), buffer.size());
            if (n > 0 && !WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n))))
                return false;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        copied += n;
    }
}

// How an unnamed file gets its name once it is complete. Naming the
// descriptor itself needs a capability (or a recent kernel); through /proc
// every user can do it; with neither, copies go through a named temporary
// file instead.
enum class Naming { Unknown, Descriptor, ProcLink, Unavailable };
std::atomic<Naming> gNaming{Naming::Unknown};

// An unnamed file in `folder` for a new target: until it is named, a failure
// or the end of the process leaves nothing behind, and it costs the folder
// one entry instead of a temporary name and a rename. -1 when it cannot be
// had; errno tells whether the file system has none (see NoUnnamedFiles).
int OpenUnnamed(const std::string& folder, mode_t mode) {
    if (gNaming.load() == Naming::Unavailable) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// The answers of a file system without unnamed files (FAT media among them),
// and of kernels that know nothing of them.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

enum class LinkResult { Linked, Failed, Unsupported };

// Gives the complete unnamed file `fd` the name `path`. Unsupported tells that
// no way of naming it works here (nothing is named); Failed sets errno.
LinkResult LinkUnnamed(int fd, const std::string& path) {
    const Naming naming = gNaming.load();
    FolderChange change(path);
    if (naming == Naming::Unknown || naming == Naming::Descriptor) {
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
            gNaming = Naming::Descriptor;
            change.Made(path);
            return LinkResult::Linked;
        }
        // Without the capability the call answers ENOENT, as for a missing folder.
        if (naming == Naming::Descriptor || (errno != ENOENT && errno != EPERM))
            return LinkResult::Failed;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        gNaming = Naming::ProcLink;
        change.Made(path);
        return LinkResult::Linked;
    }
    if (naming == Naming::Unknown && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        gNaming = Naming::Unavailable;
        return LinkResult::Unsupported;
    }
    return LinkResult::Failed;
}

// Every temporary entry put beside a user's file is named alike: hidden,
// after the file, and six random characters (".name.AbC123"), so a user who
// finds one after a crash can tell what it is and remove it. The part of the
// name taken keeps the whole below the system's limit of 255.
constexpr std::size_t kNameInTemporary = 200;

std::string TemporaryPattern(const std::string& host) {
    return ExtractFilePath(host) + "." + ExtractFileName(host).substr(0, kNameInTemporary) + ".XXXXXX";
}

// TemporaryPattern with its six characters drawn, for entries that mkstemp
// cannot make (links, renamed entries); callers retry on EEXIST.
std::string TemporaryName(const std::string& host) {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::string name = TemporaryPattern(host);
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        name[i] = kCharacters[generator() % (sizeof(kCharacters) - 1)];
    return name;
}

// A named temporary file beside `dst` that takes its place by a rename.
int OpenBeside(const std::string& dst, std::string& temp) {
    temp = TemporaryPattern(dst);
    FolderChange change(temp);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0)
        change.Made(temp);
    return fd;
}

// Writes the source's bytes, permission bits and times to `out`.
bool FillCopy(int in, int out, const struct stat& st) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return CopyBytes(in, out, st.st_size) && ::fchmod(out, st.st_mode & 0777) == 0 && ::futimens(out, times) == 0;
}

bool CloseBoth(int in, int out, bool ok) {
    ::close(in);
    return ::close(out) == 0 && ok;
}

// The copy through a named temporary file renamed over `dst`.
bool CopyThroughRename(int in, const struct stat& st, const std::string& dst) {
    std::string temp;
    int out = OpenBeside(dst, temp);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return Fail(err, dst);
    }
    bool ok = FillCopy(in, out, st);
    int err = errno;
    if (!CloseBoth(in, out, ok) && ok) {
        ok = false;
        err = errno;
    }
    FolderChange change(dst);
    if (ok && ::rename(temp.c_str(), dst.c_str()) != 0) {
        ok = false;
        err = errno;
    } else if (ok) {
        change.Made(dst);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(err, dst);
    }
    return true;
}

// A name beside `dst` for a finished copy on its way over `dst`.
std::string NameBeside(const std::string& dst) { return TemporaryName(dst); }

// Puts the complete unnamed file `out` in place of the entry at `dst` and
// closes it: it gets a temporary name beside `dst` and is renamed over it, so
// the old file stays whole until the new one takes its place. Unsupported
// tells that no way of naming it works here (nothing is named, `out` stays
// open); Failed sets errno.
LinkResult ReplaceWithUnnamed(int& out, const std::string& dst) {
    std::string temp;
    LinkResult linked;
    do {
        temp = NameBeside(dst);
        linked = LinkUnnamed(out, temp);
    } while (linked == LinkResult::Failed && errno == EEXIST);
    if (linked != LinkResult::Linked)
        return linked;
    // A write error that shows only at close must not replace the old file.
    const bool closed = ::close(out) == 0;
    out = -1;
    FolderChange change(dst);
    if (closed && ::rename(temp.c_str(), dst.c_str()) == 0) {
        change.Made(dst);
        return LinkResult::Linked;
    }
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
    return LinkResult::Failed;
}

// Gives the complete unnamed file `out` the name `dst` and closes it; an
// entry at `dst` is replaced. Failed sets errno.
LinkResult PublishUnnamed(int& out, const std::string& dst, bool targetExists) {
    if (!targetExists) {
        const LinkResult linked = LinkUnnamed(out, dst);
        if (linked == LinkResult::Linked) {
            const bool closed = ::close(out) == 0;
            const int err = errno;
            out = -1;
            if (closed)
                return linked;
            ::unlink(dst.c_str());  // the bytes may not all have reached it
            errno = err;
            return LinkResult::Failed;
        }
        if (linked != LinkResult::Failed || errno != EEXIST)
            return linked;
    }
    return ReplaceWithUnnamed(out, dst);
}

// Copies a regular file to `dst`, keeping the permission bits and times, so
// that `dst` appears only when complete and a copy that fails or is killed on
// the way leaves nothing behind: the bytes go into an unnamed file, which a
// new name receives when it is done and which replaces an existing entry
// (whatever it is) by a rename. `targetExists` is a hint: a name taken
// meanwhile is still replaced. Where the file system has no unnamed files, a
// named temporary file beside `dst` is renamed instead.
bool CopyRegularFile(const std::string& src, const std::string& dst, bool targetExists) {
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return Fail(errno, src);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return FailWith(ERROR_ACCESS_DENIED);
    }
    int out = OpenUnnamed(ExtractFilePath(dst), st.st_mode & 0777);
    if (out < 0) {
        if (NoUnnamedFiles(errno))
            return CopyThroughRename(in, st, dst);
        const int err = errno;
        ::close(in);
        return Fail(err, dst);
    }
    if (!FillCopy(in, out, st)) {
        const int err = errno;
        CloseBoth(in, out, false);
        return Fail(err, dst);
    }
    const LinkResult linked = PublishUnnamed(out, dst, targetExists);
    const int err = errno;
    if (out >= 0)
        ::close(out);
    if (linked == LinkResult::Linked) {
        ::close(in);
        return true;
    }
    if (linked == LinkResult::Unsupported && ::lseek(in, 0, SEEK_SET) == 0)
        return CopyThroughRename(in, st, dst);
    ::close(in);
    return Fail(err, dst);
}

// Removes an entry and, for a folder, everything below it. Links are removed,
// not followed; read-only folders are opened up first so that a user other
// than root can empty them.
bool RemoveTree(const std::string& host) {
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0)
        return Fail(errno, host);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(host.c_str()) != 0)
            return Fail(errno, host);
        return true;
    }
    if (!(st.st_mode & S_IWUSR))
        ::chmod(host.c_str(), (st.st_mode & 07777) | S_IRWXU);
    auto names = NamesIn(host);
    if (!names)
        return false;
    for (const auto& name : *names)
        if (!RemoveTree(Child(host, name)))
            return false;
    if (::rmdir(host.c_str()) != 0)
        return Fail(errno, host);
    return true;
}

// Copies or moves the entries `names` of folder `src` into the folder `dst`,
// each onto the entry of the same name ignoring case when there is one (as
// HostChild chooses). The target folder is read once, not once per entry, and
// the reading learns of what each step makes: a folder of n entries costs
// time in proportion to n. A folder that cannot be read (no read permission)
// is asked per name, as HostChild does.
bool PlaceEntries(const std::string& src, const std::vector<std::string>& names, const std::string& dst,
                  bool dstIsNew, const std::function<bool(const std::string&, const std::string&)>& place) {
    const unsigned lastError = GetLastError();
    std::optional<FolderIndex> index = dstIsNew ? FolderIndex::OfEmptyFolder(dst) : FolderIndex::Read(dst);
    if (!index)
        SetLastError(lastError);
    for (const auto& name : names) {
        const std::string to = index ? index->HostPath(name) : HostChild(dst, name);
        if (!place(Child(src, name), to))
            return false;
        // A pipe or device is passed over and leaves no entry behind.
        struct stat st {};
        if (index && ::lstat(to.c_str(), &st) == 0)
            index->Add(ExtractFileName(to), FolderIndex::Kind::Other);
    }
    return true;
}

bool CopyEntry(const std::string& src, const std::string& dst, const FileProgress& progress);

// Copies the contents of folder `src` into `dst`, creating `dst` when
// missing and merging with what it holds.
bool CopyDirectory(const std::string& src, const std::string& dst, const FileProgress& progress) {
    struct stat st {};
    bool made = false;
    if (::lstat(dst.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return FailWith(ERROR_ALREADY_EXISTS);
    } else if (FolderChange change(dst); ::mkdir(dst.c_str(), 0777) != 0) {
        return Fail(errno, dst);
    } else {
        change.Made(dst);
        made = true;
    }
    auto names = NamesIn(src);
    if (!names)
        return false;
    return PlaceEntries(src, *names, dst, made, [&](const std::string& from, const std::string& to) {
        return CopyEntry(from, to, progress);
    });
}

bool CopyLink(const std::string& src, const std::string& dst) {
    std::string text(4096, '\0');
    ssize_t n = ::readlink(src.c_str(), text.data(), text.size());
    if (n < 0)
        return Fail(errno, src);
    text.resize(static_cast<size_t>(n));
    struct stat st {};
    FolderChange change(dst);
    if (::lstat(dst.c_str(), &st) != 0) {
        if (::symlink(text.c_str(), dst.c_str()) != 0)
            return Fail(errno, dst);
        change.Made(dst);
        return true;
    }
    if (S_ISDIR(st.st_mode))
        return FailWith(ERROR_ALREADY_EXISTS);
    // Made beside the entry it replaces and renamed over it: the old entry
    // stays until the link takes its place.
    std::string temp;
    int err = EEXIST;
    while (err == EEXIST) {
        temp = NameBeside(dst);
        err = ::symlink(text.c_str(), temp.c_str()) == 0 ? 0 : errno;
    }
    if (err == 0)
        change.Made(temp);
    FolderChange replacing(dst);
    if (err == 0 && ::rename(temp.c_str(), dst.c_str()) == 0) {
        replacing.Made(dst);
        return true;
    }
    if (err == 0) {
        err = errno;
        ::unlink(temp.c_str());
    }
    return Fail(err, dst);
}

// Copies one entry of a tree as it is: a folder with its contents, a link as
// a link, a file over whatever file stands at `dst`. Pipes and devices are
// passed over: they are no part of any media.
bool CopyEntry(const std::string& src, const std::string& dst, const FileProgress& progress) {
    struct stat st {};
    if (::lstat(src.c_str(), &st) != 0)
        return Fail(errno, src);
    if (S_ISDIR(st.st_mode))
        return CopyDirectory(src, dst, progress);
    if (S_ISLNK(st.st_mode))
        return CopyLink(src, dst);
    if (!S_ISREG(st.st_mode))
        return true;
    if (progress && !progress(src))
        return FailWith(ERROR_CANCELLED);
    struct stat d {};
    const bool exists = ::lstat(dst.c_str(), &d) == 0;
    if (exists && IsHostFolder(dst))
        return FailWith(ERROR_ACCESS_DENIED);
    return CopyRegularFile(src, dst, exists);
}

// True when `inner` is `outer` or lies below it, links resolved.
bool IsSameOrInside(const std::string& inner, const std::string& outer) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string o = fs::weakly_canonical(outer.empty() ? "." : outer, ec).string();
    if (ec)
        return false;
    const std::string i = fs::weakly_canonical(inner.empty() ? "." : inner, ec).string();
    if (ec)
        return false;
    if (i == o)
        return true;
    const std::string prefix = IncludeTrailingPathDelimiter(o);
    return i.compare(0, prefix.size(), prefix) == 0;
}

bool CopyItemInto(const std::string& src, const std::string& dst, const FileProgress& progress) {
    if (IsHostFolder(src) && IsSameOrInside(dst, src))
        return FailWith(ERROR_BAD_PATHNAME);
    return CopyEntry(src, dst, progress);
}

// The host paths of a folder operation: resolved, without trailing separators.
bool ResolvePair(std::string_view source, std::string_view target, std::string& src, std::string& dst) {
    src = ResolvePath(source);
    dst = ResolvePath(target);
    if (src.empty() || dst.empty())
        return false;
    src = ExcludeTrailingPathDelimiter(src);
    dst = ExcludeTrailingPathDelimiter(dst);
    return true;
}

// Where a shell operation puts `src`: inside an existing target folder, else
// at the target name, whose missing parents are made.
std::optional<std::string> ShellDestination(const std::string& src, const std::string& dst) {
    if (IsHostFolder(dst))
        return HostChild(dst, ExtractFileName(src));
    const std::string parent = ExtractFileDir(dst);
    if (!parent.empty() && !ForceDirectories(parent))
        return std::nullopt;
    return dst;
}

bool MoveEntry(const std::string& src, const std::string& dst, const FileProgress& progress);

bool MoveAcrossDevices(const std::string& src, const std::string& dst, const FileProgress& progress) {
    if (!CopyEntry(src, dst, progress))
        return false;
    if (RemoveTree(src))
        return true;
    const unsigned err = GetLastError();
    RemoveTree(dst);
    return FailWith(err);
}

// Moves one entry the shell's way: a rename where the target name is free or
// holds a file, a merge where both are folders, copy and delete across devices.
bool MoveEntry(const std::string& src, const std::string& dst, const FileProgress& progress) {
    struct stat s {}, d {};
    if (::lstat(src.c_str(), &s) != 0)
        return Fail(errno, src);
    const bool dstExists = ::lstat(dst.c_str(), &d) == 0;
    if (dstExists && S_ISDIR(s.st_mode) && S_ISDIR(d.st_mode) && !SameEntry(s, d)) {
        auto names = NamesIn(src);
        if (!names)
            return false;
        const bool placed = PlaceEntries(src, *names, dst, false, [&](const std::string& from, const std::string& to) {
            return MoveEntry(from, to, progress);
        });
        if (!placed)
            return false;
        if (::rmdir(src.c_str()) != 0)
            return Fail(errno, src);
        return true;
    }
    if (dstExists && S_ISDIR(s.st_mode) != S_ISDIR(d.st_mode))
        return FailWith(ERROR_ALREADY_EXISTS);
    FolderChange change(dst);
    if (::rename(src.c_str(), dst.c_str()) == 0) {
        change.Made(dst);
        return true;
    }
    if (errno == EXDEV)
        return MoveAcrossDevices(src, dst, progress);
    return Fail(errno, dst);
}

// A name beside `host` that no entry has, for an entry on its way out: a
// build killed before it is gone leaves it hidden and named like every
// other temporary entry.
std::string UniqueSibling(const std::string& host) {
    for (;;) {
        std::string name = TemporaryName(host);
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0)
            return name;
    }
}

// Removals started by fast deletes; joined on request and at program exit.
class BackgroundDeletes {
public:
    ~BackgroundDeletes() { WaitAll(); }
    void Start(const std::string& host) {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            workers_.emplace_back([host] { RemoveTree(host); });
        } catch (const std::system_error&) {
            RemoveTree(host);  // no thread to be had: remove it now
        }
    }
    void WaitAll() {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& worker : workers) worker.join();
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

BackgroundDeletes& Deletes() {
    static BackgroundDeletes deletes;
    return deletes;
}

}  // namespace

bool CopyFile(std::string_view source, std::string_view target, bool failIfExists) {
    const std::string src = ResolvePath(source);
    const std::string dst = ResolvePath(target);
    if (src.empty() || dst.empty())
        return false;
    return CopyHostFile(src, dst, failIfExists);
}

bool CopyHostFile(const std::string& src, const std::string& dst, bool failIfExists) {
    struct stat s {};
    if (::stat(src.c_str(), &s) != 0)
        return Fail(errno, src);
    if (!S_ISREG(s.st_mode))
        return FailWith(ERROR_ACCESS_DENIED);
    struct stat d {};
    const bool exists = ::lstat(dst.c_str(), &d) == 0;
    if (exists) {
        struct stat followed {};
        const bool resolves = ::stat(dst.c_str(), &followed) == 0;
        if (resolves && SameEntry(s, followed))
            return FailWith(ERROR_SHARING_VIOLATION);
        if (resolves && S_ISDIR(followed.st_mode))
            return FailWith(ERROR_ACCESS_DENIED);
        if (failIfExists)
            return FailWith(ERROR_FILE_EXISTS);
        if (!S_ISLNK(d.st_mode) && !(d.st_mode & S_IWUSR))
            return FailWith(ERROR_ACCESS_DENIED);
    }
    return CopyRegularFile(src, dst, exists);
}

bool CopyHostFileToNewName(const std::string& src, const std::string& dst) { return CopyRegularFile(src, dst, false); }

bool MoveFile(std::string_view source, std::string_view target) {
    const std::string src = ExcludeTrailingPathDelimiter(ResolvePath(source));
    std::string dst = ExcludeTrailingPathDelimiter(ResolvePath(target));
    if (src.empty() || dst.empty())
        return false;
    struct stat s {}, d {};
    if (::lstat(src.c_str(), &s) != 0)
        return Fail(errno, src);
    if (::lstat(dst.c_str(), &d) == 0) {
        if (!SameEntry(s, d))
            return FailWith(ERROR_ALREADY_EXISTS);
        // The same entry under another case: rename it to the case written.
        dst = ExtractFilePath(dst) + std::string(TrimNameEnd(ExtractFileName(ExcludeTrailingPathDelimiter(target))));
        if (dst == src)
            return true;
    }
    if (S_ISDIR(s.st_mode) && IsSameOrInside(dst, src))
        return FailWith(ERROR_BAD_PATHNAME);
    FolderChange change(dst);
    if (::rename(src.c_str(), dst.c_str()) == 0) {
        change.Made(dst);
        return true;
    }
    if (errno == EXDEV)
        return MoveAcrossDevices(src, dst, {});
    return Fail(errno, dst);
}

bool CopyFolder(std::string_view source, std::string_view target, const FileProgress& progress) {
    std::string src, dst;
    if (!ResolvePair(source, target, src, dst))
        return false;
    const std::string name = ExtractFileName(src);
    if (HasWildcard(name)) {
        const std::string folder = ExtractFileDir(src);
        auto matches = MatchingNames(folder, name);
        if (!matches || !ForceDirectories(dst))
            return false;
        return PlaceEntries(folder, *matches, dst, false, [&](const std::string& from, const std::string& to) {
            return CopyItemInto(from, to, progress);
        });
    }
    struct stat s {};
    if (::stat(src.c_str(), &s) != 0)
        return Fail(errno, src);
    auto destination = ShellDestination(src, dst);
    if (!destination)
        return false;
    if (S_ISDIR(s.st_mode)) {
        if (IsSameOrInside(*destination, src))
            return FailWith(ERROR_BAD_PATHNAME);
        return CopyDirectory(src, *destination, progress);
    }
    return CopyEntry(src, *destination, progress);
}

bool MoveFolder(std::string_view source, std::string_view target, const FileProgress& progress) {
    std::string src, dst;
    if (!ResolvePair(source, target, src, dst))
        return false;
    const std::string name = ExtractFileName(src);
    if (HasWildcard(name)) {
        const std::string folder = ExtractFileDir(src);
        auto matches = MatchingNames(folder, name);
        if (!matches || !ForceDirectories(dst))
            return false;
        return PlaceEntries(folder, *matches, dst, false, [&](const std::string& item, const std::string& to) {
            if (IsHostFolder(item) && IsSameOrInside(dst, item))
                return FailWith(ERROR_BAD_PATHNAME);
            return MoveEntry(item, to, progress);
        });
    }
    struct stat s {}, d {};
    if (::lstat(src.c_str(), &s) != 0)
        return Fail(errno, src);
    if (::lstat(dst.c_str(), &d) == 0 && SameEntry(s, d))
        return MoveFile(source, target);
    auto destination = ShellDestination(src, dst);
    if (!destination)
        return false;
    if (S_ISDIR(s.st_mode) && IsSameOrInside(*destination, src))
        return FailWith(ERROR_BAD_PATHNAME);
    return MoveEntry(src, *destination, progress);
}

bool DeletePath(std::string_view path, bool fast) {
    std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    host = ExcludeTrailingPathDelimiter(host);
    const std::string name = ExtractFileName(host);
    if (!fast && HasWildcard(name)) {
        const std::string folder = ExtractFileDir(host);
        auto matches = MatchingNames(folder, name);
        if (!matches)
            return false;
        for (const auto& match : *matches)
            if (!RemoveTree(Child(folder, match)))
                return false;
        return true;
    }
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0)
        return Fail(errno, host);
    if (!fast)
        return RemoveTree(host);
    const std::string renamed = UniqueSibling(host);
    if (::rename(host.c_str(), renamed.c_str()) != 0)
        return Fail(errno, host);
    Deletes().Start(renamed);
    return true;
}

void WaitForBackgroundDeletes() { Deletes().WaitAll(); }

std::uint64_t FolderSize(std::string_view folder, bool recursive) {
    const std::string host = ResolvePath(folder);
    if (host.empty())
        return 0;
    auto names = NamesIn(host);
    if (!names)
        return 0;
    std::uint64_t total = 0;
    for (const auto& name : *names) {
        const std::string entry = Child(host, name);
        struct stat st {};
        if (::lstat(entry.c_str(), &st) != 0)
            continue;
        const bool link = S_ISLNK(st.st_mode);
        if (link && ::stat(entry.c_str(), &st) != 0)
            continue;  // a dangling link has nothing to measure
        if (S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
        else if (S_ISDIR(st.st_mode) && recursive && !link && name[0] != '.')
            total += FolderSize(entry, true);
    }
    return total;
}

bool FolderExists(std::string_view path) { return DirectoryExists(path); }

int OpenLogFileForAppending(std::string_view path) {
    const std::string host = ResolvePath(path);
    if (host.empty())
        return -1;
    struct stat st {};
    if (::stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    FolderChange change(host);
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        SetLastErrorForPath(errno, host);
    else
        change.Made(host);
    return fd;
}

bool CreatePrivateFile(std::string_view path) {
    const std::string host = ResolvePath(path);
    if (host.empty())
        return false;
    // Made with its final mode in one step: no moment in which others may open it.
    FolderChange change(host);
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return Fail(errno, host);
    change.Made(host);
    ::close(fd);
    return true;
}

}  // namespace qs
