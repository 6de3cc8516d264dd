/*
 * Answers the emulated host's system queries from the settings file's [Host] section, and answers
 * drive and process queries from the real Linux system. ReadHostProfile reads one snapshot of the
 * settings and fills in folder defaults. DetectSystem then copies that profile into a
 * DetectedSystem and logs each step. Drive queries map a drive letter to a folder through
 * DriveFolder, then ask /proc/self/mountinfo or statvfs about it. Process queries scan the numeric
 * entries of /proc, reading each process's exe link, or its cmdline when the link cannot be read.
 */
#include "services/SystemInfo.h"

#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qs {

namespace {

constexpr const char* kHost = "Host";

// Created on first use and shared by every call that logs.
TLogger& Log() {
    static TLogger logger(GetRootLogger(), "SystemInfo");
    return logger;
}

// "5.1" or "6"; nothing when the text is no version.
bool ParseVersion(std::string_view text, int& major, int& minor) {
    // "5.1" gives 5 and 1, and "6" gives 6 and 0. On failure the outputs are left untouched, so
    // ReadHostProfile keeps the HostProfile defaults 5 and 1.
    size_t dot = text.find('.');
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (!TryStrToInt(text.substr(0, dot), a) || a < 0)
        return false;
    if (dot != std::string_view::npos && (!TryStrToInt(text.substr(dot + 1), b) || b < 0))
        return false;
    major = a;
    minor = b;
    return true;
}

std::string HostFolder(const ProfileSnapshot& settings, std::string_view key, std::string_view baseDir,
                       const std::string& defaultFolder) {
    // An empty value means the default. A value starting with a separator is taken as absolute.
    // Any other value is appended to baseDir, so "Windows" with base "/base/" becomes
    // "/base/Windows".
    std::string folder = settings.GetString(kHost, key, "");
    if (folder.empty())
        folder = defaultFolder;
    else if (!IsPathDelimiter(folder.front()))
        folder = std::string(baseDir) + folder;
    // Strips the trailing separator from configured folders and defaults alike, so "Tools/" also
    // becomes "/base/Tools".
    return ExcludeTrailingPathDelimiter(folder);
}

// --- Mounts ---------------------------------------------------------------

// Mount points in mountinfo write blanks, tabs, newlines and "\" as octal escapes.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three more characters, so a "\" too near the end is copied as it is. A
        // mount point "/mnt/a\040b" decodes to "/mnt/a b", since octal 040 is a blank.
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            bool octal = true;
            for (size_t k = 1; k <= 3; ++k) {
                char c = field[i + k];
                octal = octal && c >= '0' && c <= '7';
                value = value * 8 + (c - '0');
            }
            // A non-octal digit voids the escape, and the "\" is copied as an ordinary character.
            if (octal) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsUnderMountPoint(const std::string& path, const std::string& mountPoint) {
    // The root holds every path. Other mount points must match whole path components, so "/mnt/a"
    // holds "/mnt/a/x" but not "/mnt/ab".
    if (mountPoint == "/")
        return true;
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The type of the file system that holds the (canonical) path: the last
// mounted of the deepest mount points above it.
std::string MountTypeOf(const std::string& path) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    std::string bestType;
    size_t bestLength = 0;
    bool found = false;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::vector<std::string> fields = SplitString(line, ' ');
        // Optional fields start at index 6 and end at the lone "-". The file system type is the
        // field right after it.
        size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") ++separator;
        if (fields.size() < 5 || separator + 1 >= fields.size())
            continue;
        std::string mountPoint = UnescapeMountField(fields[4]);
        // A mount point of equal length replaces the earlier one, so when two mounts stack on the
        // same point, the later line (the one on top) decides.
        if (!IsUnderMountPoint(path, mountPoint) || (found && mountPoint.size() < bestLength))
            continue;
        bestType = fields[separator + 1];
        bestLength = mountPoint.size();
        found = true;
    }
    return bestType;
}

std::string WindowsFileSystemName(const std::string& type) {
    static const struct {
        const char* host;
        const char* windows;
    } kNames[] = {
        {"ntfs", "NTFS"}, {"ntfs3", "NTFS"}, {"fuseblk", "NTFS"}, {"vfat", "FAT32"},
        {"msdos", "FAT"}, {"exfat", "exFAT"}, {"iso9660", "CDFS"}, {"udf", "UDF"},
    };
    for (const auto& name : kNames) {
        if (type == name.host)
            return name.windows;
    }
    // Unknown types are reported in upper case, for example "ext4" becomes "EXT4".
    return AsciiUpperCase(type);
}

std::string CanonicalPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string canonical(real);
    std::free(real);
    return canonical;
}

// --- Processes ------------------------------------------------------------

std::string ProcPath(pid_t pid, const char* entry) { return "/proc/" + std::to_string(pid) + "/" + entry; }

// The executable's path; empty (errno set) when it cannot be read.
std::string ExecutablePath(pid_t pid) {
    std::string link = ProcPath(pid, "exe");
    std::string target(PATH_MAX, '\0');
    // readlink writes no terminating NUL, so the string is cut to the returned length.
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0)
        return {};
    target.resize(static_cast<size_t>(length));
    // The kernel appends this suffix to the link of an executable that was removed after it
    // started. It is dropped so the name still compares equal. The length test keeps at least one
    // character of the name.
    static const std::string kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && EndsTextAnsi(target, kDeleted))
        target.resize(target.size() - kDeleted.size());
    return target;
}

// The name the process was started under, for processes whose executable
// link this user may not read.
std::string StartedName(pid_t pid) {
    std::ifstream in(ProcPath(pid, "cmdline"), std::ios::binary);
    std::string argv0;
    // cmdline holds the arguments separated by NUL bytes, so the first piece is argv[0].
    std::getline(in, argv0, '\0');
    return ExtractFileName(argv0);
}

bool IsPid(const char* name) {
    // Only entries made entirely of digits are processes in /proc. An empty name is refused.
    if (!*name)
        return false;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

// The host path a name written as a path stands for, made canonical when it exists.
std::string QueriedPath(std::string_view nameOrPath) {
    // Falls back to the text as written when it does not resolve. It falls back again when the
    // file does not exist and so has no canonical form.
    std::string resolved = ResolvePath(nameOrPath);
    if (resolved.empty())
        resolved = std::string(nameOrPath);
    std::string canonical = CanonicalPath(resolved);
    return canonical.empty() ? resolved : canonical;
}

}  // namespace

// --- Host profile -----------------------------------------------------------

HostProfile ReadHostProfile(std::string_view settingsFile, std::string_view baseDir) {
    // One reading of the settings file answers every key of the section.
    const ProfileSnapshot settings(settingsFile);
    HostProfile host;
    // Only "True", in any ASCII case, makes a 64-bit host.
    host.Wow64 = SameTextAscii(settings.GetString(kHost, "Wow64", "False"), "True");
    ParseVersion(settings.GetString(kHost, "WindowsVersion", "5.1"), host.MajorVersion, host.MinorVersion);
    // The default processor depends on Wow64 and is replaced only by a non-negative integer.
    // IntToStr rewrites it, so for example "0586" is stored as "586".
    host.ProcessorType = host.Wow64 ? "8664" : "586";
    std::string processor = settings.GetString(kHost, "ProcessorType", "");
    std::int32_t number = 0;
    if (TryStrToInt(processor, number) && number >= 0)
        host.ProcessorType = IntToStr(number);

    std::string base(baseDir);
    host.WindowsDir = HostFolder(settings, "WindowsDir", baseDir, base + "Windows");
    host.SystemDir = HostFolder(settings, "SystemDir", baseDir, host.WindowsDir + "/system32");
    host.ProgramFilesDir = HostFolder(settings, "ProgramFilesDir", baseDir,
                                      base + (host.Wow64 ? "Program Files (x86)" : "Program Files"));
    host.ProgramFiles64Dir = HostFolder(settings, "ProgramFiles64Dir", baseDir, base + "Program Files");
    // Wow64Directory is read only on a 64-bit host and stays empty otherwise.
    if (host.Wow64)
        host.Wow64Directory = HostFolder(settings, "Wow64Directory", baseDir, host.WindowsDir + "/SysWOW64");
    return host;
}

std::string WindowsVersionName(int major, int minor) {
    // Any major version up to 4 is "NT". Version 5.3 or 7.0 gives an empty name.
    if (major <= 4)
        return "NT";
    if (major == 5) {
        switch (minor) {
            case 0:
                return "W2000";
            case 1:
                return "XP";
            case 2:
                return "W2003";
            default:
                return {};
        }
    }
    if (major == 6)
        return "Vista";
    return {};
}

DetectedSystem DetectSystem(const HostProfile& host) {
    DetectedSystem system;
    TLogger& log = Log();

    // The lines are logged in a fixed order: the 64-bit test, the system information call, the
    // 64-bit folder and the version.
    system.RunningUnderWow64 = host.Wow64 ? "True" : "False";
    log.Info(host.Wow64 ? "Quillstack running under Wow64" : "Quillstack not running under Wow64");

    system.ProcessorType = host.ProcessorType;
    log.Info(host.Wow64 ? "GetNativeSysemInfo used, because Quillstack is running under Wow64"
                        : "GetSystemInfo used, because Quillstack is not running under Wow64");

    system.Wow64Directory = host.Wow64 ? host.Wow64Directory : std::string();
    if (host.Wow64)
        log.Info("Wow64Directory: " + system.Wow64Directory);
    else if (host.MajorVersion < 5 || (host.MajorVersion == 5 && host.MinorVersion == 0))
        log.Info("GetSystemWow64Directory entry not defined in actual kernel32.dll");  // before XP
    else
        log.Info("Wow64Directory not defined in actual system");

    system.WindowsName = WindowsVersionName(host.MajorVersion, host.MinorVersion);
    log.Info("Windows version " + std::to_string(host.MajorVersion) + "." + std::to_string(host.MinorVersion) + ": " +
             system.WindowsName);

    system.WindowsDir = host.WindowsDir;
    system.SystemDir = host.SystemDir;
    system.ProgramFilesDir = host.ProgramFilesDir;
    system.ProgramFiles64Dir = host.ProgramFiles64Dir;
    return system;
}

DetectedSystem DetectSystem(std::string_view settingsFile, std::string_view baseDir) {
    return DetectSystem(ReadHostProfile(settingsFile, baseDir));
}

bool DetectedSystem::SwitchWow64Redirection(bool off) {
    // A 32-bit host ignores the request and keeps RedirectionDisabled false. The result is true in
    // every case.
    if (RunningUnderWow64 == "True")
        RedirectionDisabled = off;
    return true;
}

std::string IsUserAdmin() { return "True"; }

// --- Drives -------------------------------------------------------------------

std::string GetFileSystemName(std::string_view drive) {
    // The text must start with a drive letter. An unmapped drive, or a folder that does not exist
    // or cannot be made canonical, gives an empty result.
    if (!HasDriveLetter(drive))
        return {};
    std::optional<std::string> folder = DriveFolder(drive[0]);
    if (!folder || folder->empty())
        return {};
    // The path is made canonical before matching, so a symbolic link is judged by the mount that
    // holds its target.
    std::string path = CanonicalPath(*folder);
    if (path.empty())
        return {};
    std::string type = MountTypeOf(path);
    // An empty type means no mount point in mountinfo held the path.
    return type.empty() ? std::string() : WindowsFileSystemName(type);
}

std::int64_t GetDiskFreeMB(std::string_view drive) {
    if (drive.empty())
        return 0;
    std::optional<std::string> folder = DriveFolder(drive[0]);
    if (!folder || folder->empty())
        return 0;
    struct statvfs info {};
    if (::statvfs(folder->c_str(), &info) != 0)
        return 0;
    // Uses the blocks available to unprivileged users, times the fragment size. For example,
    // 3,000,000 blocks of 4096 bytes give 12,288,000,000 bytes, which is 11718 MiB after rounding
    // down 11718.75.
    unsigned long long freeBytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return static_cast<std::int64_t>(freeBytes / (1024 * 1024));
}

// --- Processes ------------------------------------------------------------------

std::string GetProcessFolder(pid_t pid) {
    std::string path = ExecutablePath(pid);
    // Falls back to ENOENT when readlink left errno at zero. The result is then the error text,
    // not a folder.
    if (path.empty())
        return SysErrorMessage(SetLastErrorFromErrno(errno ? errno : ENOENT));
    return ExtractFilePath(path);
}

bool IsProcessRunning(std::string_view nameOrPath) {
    if (nameOrPath.empty())
        return false;
    struct DirCloser {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc)
        return false;
    std::string queriedPath;  // worked out once, when a path is asked for
    // The first matching process ends the scan. The directory is closed by DirCloser on every
    // return.
    while (dirent* entry = ::readdir(proc.get())) {
        if (!IsPid(entry->d_name))
            continue;
        pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        std::string executable = ExecutablePath(pid);
        // When the exe link is unreadable, the name comes from argv[0]. A process with neither a
        // name nor an argv[0] is skipped.
        std::string name = executable.empty() ? StartedName(pid) : ExtractFileName(executable);
        if (name.empty())
            continue;
        if (SameTextAnsi(name, nameOrPath))
            return true;
        // A full-path comparison is tried only when the query contains the process's name and the
        // executable path is known. For example, "C:\Tools\app.exe" is compared against a process
        // named "app.exe".
        if (executable.empty() || !ContainsTextAnsi(nameOrPath, name))
            continue;
        if (queriedPath.empty())
            queriedPath = QueriedPath(nameOrPath);
        if (SameTextAnsi(queriedPath, executable))
            return true;
    }
    return false;
}

}  // namespace qs
