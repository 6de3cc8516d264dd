/*
 * Tests the host description layer. WindowsVersionName maps version numbers to names. DetectSystem
 * reads an optional [host] section from a settings file into a DetectedSystem and logs each
 * decision under {SystemInfo}. The process and drive queries resolve Windows-style names on this
 * POSIX host. The fixture attaches a capturing appender to the root logger in SetUp and removes it
 * in TearDown. Drive tests replace the process-wide drive-letter table and reset it to empty at
 * the end, so no mapping leaks into later tests.
 */
#include "services/SystemInfo.h"

#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;

// /proc/self/exe links to this test binary, a running process whose full path is known.
std::string OwnExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(SystemInfo, WindowsNameFollowsTheVersion) {
    struct Case {
        int major, minor;
        const char* name;
    };
    const Case cases[] = {
        {3, 51, "NT"}, {4, 0, "NT"},    {5, 0, "W2000"}, {5, 1, "XP"},    {5, 2, "W2003"},
        {5, 3, ""},    {6, 0, "Vista"}, {6, 1, "Vista"}, {6, 3, "Vista"}, {10, 0, ""},
    };
    // Versions the table does not know, such as 5.3 and 10.0, give an empty name.
    for (const Case& c : cases) EXPECT_EQ(WindowsVersionName(c.major, c.minor), c.name) << c.major << "." << c.minor;
}

class DetectSystemTest : public ::testing::Test {
protected:
    struct Capture : TLogAppender {
        void Append(const std::string& line) override {
            // Keep what follows "{category} ".
            size_t brace = line.find("{SystemInfo} ");
            if (brace != std::string::npos)
                messages.push_back(line.substr(brace + 13));
        }
        std::vector<std::string> messages;
    };

    void SetUp() override { GetRootLogger().AddAppender(&capture); }
    void TearDown() override { GetRootLogger().RemoveAppender(&capture); }
    std::vector<std::string> detect(const std::string& hostSection) {
        // An empty section writes no file, so the first detect in a test runs without a profile.
        if (!hostSection.empty())
            writeFile(settings, hostSection);
        // Cleared before each call, so the result holds only this call's messages.
        capture.messages.clear();
        system = DetectSystem(settings, base);
        return capture.messages;
    }

    ScopedTempDir dir;
    // base ends in '/', so each expected folder is base plus a relative name.
    std::string base = dir.path().string() + "/";
    std::string settings = dir.file("quillstack.ini");
    Capture capture;
    DetectedSystem system;
};

TEST_F(DetectSystemTest, WithoutAProfileTheHostIsA32BitWindowsXP) {
    EXPECT_EQ(detect(""), (std::vector<std::string>{
                              "Quillstack not running under Wow64",
                              "GetSystemInfo used, because Quillstack is not running under Wow64",
                              "Wow64Directory not defined in actual system",
                              "Windows version 5.1: XP",
                          }));
    // With no profile every field falls back: not Wow64, processor 586, version 5.1, and folders
    // under base.
    EXPECT_EQ(system.RunningUnderWow64, "False");
    EXPECT_EQ(system.ProcessorType, "586");
    EXPECT_EQ(system.Wow64Directory, "");
    EXPECT_EQ(system.WindowsName, "XP");
    EXPECT_EQ(system.WindowsDir, base + "Windows");
    EXPECT_EQ(system.SystemDir, base + "Windows/system32");
    EXPECT_EQ(system.ProgramFilesDir, base + "Program Files");
    EXPECT_EQ(system.ProgramFiles64Dir, base + "Program Files");
    EXPECT_EQ(IsUserAdmin(), "True");
}

TEST_F(DetectSystemTest, ASixtyFourBitProfile) {
    // Section and key names are given here in lower case and elsewhere as "[Host]" and "Wow64", so
    // both spellings are accepted. The trailing slash of WindowsDir is dropped, and Wow64Directory
    // is built from it.
    auto lines = detect("[host]\r\nwow64=true\r\nWindowsVersion=6.1\r\nWindowsDir=/srv/win/\r\n");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Quillstack running under Wow64",
                         "GetNativeSysemInfo used, because Quillstack is running under Wow64",
                         "Wow64Directory: /srv/win/SysWOW64",
                         "Windows version 6.1: Vista",
                     }));
    EXPECT_EQ(system.RunningUnderWow64, "True");
    EXPECT_EQ(system.ProcessorType, "8664");
    EXPECT_EQ(system.WindowsDir, "/srv/win");
    // On a 64-bit profile the plain program folder is the "(x86)" one, while ProgramFiles64Dir
    // keeps the plain name.
    EXPECT_EQ(system.ProgramFilesDir, base + "Program Files (x86)");
    EXPECT_EQ(system.ProgramFiles64Dir, base + "Program Files");
}

TEST_F(DetectSystemTest, OlderHostsAndBadValues) {
    auto lines = detect("[Host]\r\nWindowsVersion=5.0\r\nProcessorType=486\r\nSystemDir=sys\r\nWow64Directory=/x\r\n");
    // at(2) throws if fewer than three lines were logged, failing the test instead of reading past
    // the end.
    EXPECT_EQ(lines.at(2), "GetSystemWow64Directory entry not defined in actual kernel32.dll");
    EXPECT_EQ(system.WindowsName, "W2000");
    EXPECT_EQ(system.ProcessorType, "486");
    // A relative SystemDir is resolved under base.
    EXPECT_EQ(system.SystemDir, base + "sys");
    // The Wow64Directory key is ignored unless the profile is 64-bit.
    EXPECT_EQ(system.Wow64Directory, "");  // a 32-bit host has none, whatever the file says

    // Text that is not a number falls back to the defaults XP and 586.
    detect("[Host]\r\nWindowsVersion=vista\r\nProcessorType=fast\r\n");
    EXPECT_EQ(system.WindowsName, "XP");
    EXPECT_EQ(system.ProcessorType, "586");
}

TEST_F(DetectSystemTest, RedirectionSwitchChangesNothingOnA32BitHost) {
    detect("");
    // The switch reports success on both hosts; only on a Wow64 profile does RedirectionDisabled
    // follow the request.
    EXPECT_TRUE(system.SwitchWow64Redirection(true));
    EXPECT_FALSE(system.RedirectionDisabled);

    detect("[Host]\r\nWow64=True\r\n");
    EXPECT_TRUE(system.SwitchWow64Redirection(true));
    EXPECT_TRUE(system.RedirectionDisabled);
    EXPECT_TRUE(system.SwitchWow64Redirection(false));
    EXPECT_FALSE(system.RedirectionDisabled);
}

TEST(SystemInfoProcesses, ThisProcessIsFoundByNameOrByItsOwnPathOnly) {
    std::string exe = OwnExecutable();
    std::string name = ExtractFileName(exe);
    std::string folder = ExtractFilePath(exe);

    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_TRUE(IsProcessRunning(AnsiUpperCase(name)));
    EXPECT_TRUE(IsProcessRunning(exe));
    EXPECT_TRUE(IsProcessRunning(AnsiUpperCase(exe)));
    // A full path matches whatever its case and whether it uses '/' or '\' as the separator.
    EXPECT_TRUE(IsProcessRunning(ReplaceAll(exe, "/", "\\")));

    // The Windows way, through a drive letter.
    SetDriveTable({{'T', folder}});
    // With T mapped to the binary's folder, "t:\NAME" resolves to the binary's path; the letter
    // matches in either case.
    EXPECT_TRUE(IsProcessRunning("t:\\" + AnsiUpperCase(name)));
    SetDriveTable({});

    ScopedTempDir elsewhere;
    writeFile(elsewhere.file(name), "not running");
    // A file of the same name in another folder does not match, so a path must name the running
    // file itself.
    EXPECT_FALSE(IsProcessRunning(elsewhere.file(name)));
    EXPECT_FALSE(IsProcessRunning("/no/such/folder/" + name));
    EXPECT_FALSE(IsProcessRunning(name + "x"));
    EXPECT_FALSE(IsProcessRunning(""));
}

TEST(SystemInfoProcesses, ProcessFolder) {
    // The folder of a running process is its executable's folder, with the trailing separator
    // ExtractFilePath keeps.
    EXPECT_EQ(GetProcessFolder(::getpid()), ExtractFilePath(OwnExecutable()));
    // No such process: the system's text for the error.
    EXPECT_EQ(GetProcessFolder(0x7ffffff0), SysErrorMessage(ERROR_FILE_NOT_FOUND));
}

TEST(SystemInfoDrives, FreeSpaceAndFileSystemOfMappedDrives) {
    ScopedTempDir dir;
    SetDriveTable({{'X', dir.path().string()}, {'P', "/proc"}, {'M', dir.file("missing")}});

    struct statvfs info {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &info), 0);
    // Available blocks times fragment size, divided by 2^20, gives free megabytes; the 512 MB
    // tolerance allows for other writers.
    std::int64_t expected = static_cast<std::int64_t>(info.f_bavail * info.f_frsize / (1024 * 1024));
    EXPECT_NEAR(static_cast<double>(GetDiskFreeMB("x:\\")), static_cast<double>(expected), 512.0);  // other writers share the disk
    // GetDiskFreeMB accepts a bare letter, while GetFileSystemName gives an empty name for "X"
    // below.
    EXPECT_NEAR(static_cast<double>(GetDiskFreeMB("X")), static_cast<double>(expected), 512.0);  // other writers share the disk

    EXPECT_EQ(GetFileSystemName("P:\\"), "PROC");
    EXPECT_EQ(GetFileSystemName("p:"), "PROC");
    // A path below the drive root still reports the drive's file system.
    EXPECT_FALSE(GetFileSystemName("X:\\sub").empty());

    // Unmapped, missing or malformed: empty and 0.
    for (const char* drive : {"Q:\\", "M:\\", "", "X", "1:"}) {
        // The list covers an unmapped letter, a letter mapped to a missing folder, an empty text,
        // a bare letter and a digit.
        EXPECT_EQ(GetFileSystemName(drive), "") << drive;
    }
    EXPECT_EQ(GetDiskFreeMB("Q:\\"), 0);
    EXPECT_EQ(GetDiskFreeMB("M:\\"), 0);
    EXPECT_EQ(GetDiskFreeMB(""), 0);

    // The table is consulted on every call.
    SetDriveTable({{'P', "/sys"}});
    // Remapping P to /sys changes the answer at once, so no earlier result is reused.
    EXPECT_EQ(GetFileSystemName("P:"), "SYSFS");
    SetDriveTable({});
}

}  // namespace
}  // namespace qs
