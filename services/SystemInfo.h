// The host the scripts believe they run on, and the system queries they need.
//
// Scripts were written for Windows: they ask whether a 32-bit program runs on
// a 64-bit system, which Windows version and processor it is, where the
// Windows folders are, and they switch the 64-bit file-system redirection.
// None of that exists here, so the answers come from an emulated host profile
// kept in the settings file's section [Host]:
//
//   [Host]
//   Wow64=False              ; "True" (any case): a 64-bit host
//   WindowsVersion=5.1       ; major.minor; 5.1 is XP
//   ProcessorType=586        ; default 586, or 8664 on a 64-bit host
//   WindowsDir=Windows       ; default <program folder>/Windows
//   SystemDir=...            ; default <WindowsDir>/system32
//   ProgramFilesDir=...      ; default <program folder>/Program Files,
//                            ;   "Program Files (x86)" on a 64-bit host
//   ProgramFiles64Dir=...    ; default <program folder>/Program Files
//   Wow64Directory=...       ; 64-bit host only; default <WindowsDir>/SysWOW64
//
// Relative folders are taken from the program folder; folders carry no
// trailing separator, as the system reports them. Without the section the
// host is a 32-bit Windows XP on a Pentium-class processor.
//
// Drive queries go through the settings file's [Drives] table (Path.h), and
// processes are found in /proc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qs {

/// The emulated host, as configured.
struct HostProfile {
    bool Wow64 = false;
    int MajorVersion = 5;
    int MinorVersion = 1;
    std::string ProcessorType = "586";
    std::string WindowsDir;
    std::string SystemDir;
    std::string ProgramFilesDir;
    std::string ProgramFiles64Dir;
    std::string Wow64Directory;
};

/// The [Host] section of the settings file, with the defaults above filled in
/// from the program folder (which ends with "/").
HostProfile ReadHostProfile(std::string_view settingsFile, std::string_view baseDir);

/// "NT" up to version 4, "W2000" for 5.0, "XP" for 5.1, "W2003" for 5.2,
/// "Vista" for every 6.x; empty for any other version.
std::string WindowsVersionName(int major, int minor);

/// What the start-up's probe found, as the system queries answer it, and the
/// redirection switch scripts flip. Until DetectSystem fills it in, it
/// describes the default host, except the folders, which need the program
/// folder and stay empty. The program state owns the one the program uses.
struct DetectedSystem {
    /// "True" under an emulated 64-bit host, else "False".
    std::string RunningUnderWow64 = "False";
    /// The processor type number as decimal text.
    std::string ProcessorType = "586";
    /// The 64-bit host's 32-bit system folder; empty on a 32-bit host.
    std::string Wow64Directory;
    /// The Windows name of WindowsVersionName.
    std::string WindowsName = "XP";
    std::string WindowsDir;
    std::string SystemDir;
    std::string ProgramFilesDir;
    std::string ProgramFiles64Dir;
    /// Whether a script has switched the redirection off.
    bool RedirectionDisabled = false;

    /// Switches the 64-bit file-system redirection off (true) or on (false).
    /// Nothing is redirected on this platform: on a 32-bit host nothing has
    /// to be done, on a 64-bit host the state is only recorded. Always succeeds.
    bool SwitchWow64Redirection(bool off);
};

/// Takes the profile as the running system and writes the probe's lines to
/// the developer log category "SystemInfo": the 64-bit test, the system
/// information, the 64-bit system folder and the Windows name, in this order.
DetectedSystem DetectSystem(const HostProfile& host);
/// ReadHostProfile followed by DetectSystem: the start-up's probe.
DetectedSystem DetectSystem(std::string_view settingsFile, std::string_view baseDir);

/// "True": the emulated registry and hives need no privilege.
std::string IsUserAdmin();

/// The file system of the drive named by the text's first two characters
/// ("C:..."), through the [Drives] table: "NTFS" for ntfs, ntfs3 and fuseblk,
/// "FAT32" for vfat, "FAT" for msdos, "exFAT", "CDFS" for iso9660, "UDF",
/// else the host's type name in upper case ("EXT4", "TMPFS", ...). Empty
/// when the drive is unmapped or its folder is missing.
std::string GetFileSystemName(std::string_view drive);
/// The free space available to this user on the drive named by the text's
/// first character, in MiB (rounded down); 0 when the drive is unmapped or
/// its folder is missing.
std::int64_t GetDiskFreeMB(std::string_view drive);

/// The folder of the process's executable with a trailing "/"; the system's
/// text for the error when it cannot be read.
std::string GetProcessFolder(pid_t pid);
/// True when a process runs whose executable has the given name, or, for a
/// path, whose executable is that file. Case is ignored by the Windows-1252
/// fold; a path written the Windows way is resolved (drive table, "\",
/// case) before it is compared.
bool IsProcessRunning(std::string_view nameOrPath);

}  // namespace qs
