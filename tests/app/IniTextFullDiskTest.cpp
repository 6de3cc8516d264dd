// The ini and text commands of a build whose target lies on a full disk, or
// that is killed in the middle of its writes: every file holds its old or
// its new content, never a part of it, and no temporary file stays behind.
#include "ProgramRunFixture.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

class IniTextFullDiskTest : public ProgramRunFixture {
protected:
    ProgramRun RunLines(const std::vector<std::string>& lines, const std::function<void(pid_t)>& whileRunning = {}) {
        const std::string script = Script("Projects/P/a.script", "Title=A", lines);
        return Start({"/run=" + script, "/target=" + Home() + "/Full"}, {}, std::chrono::minutes(1), whileRunning);
    }
};

TEST_F(IniTextFullDiskTest, EveryWritingCommandFailsAndLeavesTheOldFile) {
    SmallFileSystem disk(temp.file("Full"), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    // Big enough that no rewrite fits in what a file system keeps back.
    std::string ini = "; settings\r\n[A]\r\nk=1\r\n\r\n[B]\r\n";
    for (int i = 0; i < 400; ++i)
        ini += "key" + std::to_string(i) + " = value " + std::to_string(i) + "\r\n";
    const std::string text = "  first  \r\n\r\nREM x\r\n" + std::string(20000, 't') + "\r\n";
    const std::string source = Write("Source/m.ini", "[C]\r\nc=1\r\n");
    Write("Full/f.ini", ini);
    Write("Full/t.txt", text);
    disk.Fill(0);
    const std::vector<std::string> names = FolderNames(disk.folder());

    const std::vector<std::string> lines = {
        "IniWrite,%TargetDir%\\f.ini,A,k,2",
        "IniWrite,%TargetDir%\\new.ini,A,k,2",
        "IniDelete,%TargetDir%\\f.ini,A,k",
        "IniDeleteSection,%TargetDir%\\f.ini,A",
        "IniAddSection,%TargetDir%\\f.ini,C",
        "IniAddSection,%TargetDir%\\new.ini,C",
        "IniAddLine,%TargetDir%\\f.ini,A,line",
        "IniWriteTextLine,%TargetDir%\\f.ini,B,line",
        "IniWriteTextLine,%TargetDir%\\new.ini,B,line",
        "IniMerge," + source + ",%TargetDir%\\f.ini",
        "TXTAddLine,%TargetDir%\\t.txt,line,append",
        "TXTAddLine,%TargetDir%\\t.txt,line,append,,unicode",
        "TXTReplace,%TargetDir%\\t.txt,REM,rem",
        "TXTDelLine,%TargetDir%\\t.txt,REM",
        "TXTDelEmptyLines,%TargetDir%\\t.txt",
        "TXTDelSpaces,%TargetDir%\\t.txt",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const ProgramRun run = RunLines({line});
        EXPECT_EQ(run.status, 1) << run.out;
        // The line addition names its reason in the developer log only.
        if (!line.ends_with(",append")) {
            EXPECT_NE(run.out.find("There is not enough space on the disk."), std::string::npos) << run.out;
        }
        EXPECT_EQ(readFile(disk.folder() + "/f.ini"), ini);
        EXPECT_EQ(readFile(disk.folder() + "/t.txt"), text);
        EXPECT_EQ(FolderNames(disk.folder()), names);  // no temporary file, no new file
    }
}

// Killed at any moment, a build that rewrites files over and over leaves each
// of them whole: the old content or one of the new ones.
TEST_F(IniTextFullDiskTest, KilledBuildLeavesEachFileOldOrNew) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " aaaa\r\n";
    std::string replaced = text;
    for (size_t at = replaced.find("aaaa"); at != std::string::npos; at = replaced.find("aaaa", at))
        replaced.replace(at, 4, "bbbb");
    std::string ini = "[A]\r\n";
    for (int i = 0; i < 5000; ++i)
        ini += "k" + std::to_string(i) + "=v\r\n";
    ini += "\r\n";
    const auto iniWith = [&](const std::string& value) {
        std::string expected = ini;
        expected.insert(expected.size() - 2, "last=" + value + "\r\n");
        return expected;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        lines.push_back(i % 2 == 0 ? "TXTReplace,%TargetDir%\\t.txt,aaaa,bbbb" : "TXTReplace,%TargetDir%\\t.txt,bbbb,aaaa");
        lines.push_back("IniWrite,%TargetDir%\\f.ini,A,last," + std::to_string(i % 2));
    }
    for (const int delay : {150, 400, 900}) {
        SCOPED_TRACE(delay);
        Write("Full/t.txt", text);
        Write("Full/f.ini", ini);
        const ProgramRun run = RunLines(lines, [delay](pid_t pid) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            kill(pid, SIGKILL);
        });
        const std::string t = readFile(temp.file("Full/t.txt"));
        EXPECT_TRUE(t == text || t == replaced) << t.size();
        const std::string f = readFile(temp.file("Full/f.ini"));
        EXPECT_TRUE(f == ini || f == iniWith("0") || f == iniWith("1")) << f.size();
    }
}

}  // namespace
}  // namespace qs::test
