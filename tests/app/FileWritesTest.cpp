// The real program writing files as scripts name them: names read as on the
// platform the scripts come from, host paths for the programs it hands files
// to, and copies that leave every file old or new when the disk fills up or
// the program is killed.
#include "ProgramRunFixture.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

class FileWritesTest : public ProgramRunFixture {
protected:
    ProgramRun Run(const std::string& script, const std::vector<std::string>& environment = {},
                   const std::function<void(pid_t)>& whileRunning = {}) {
        return Start({"/run=" + script}, environment, std::chrono::minutes(2), whileRunning);
    }
    /// The path as a script from the other platform may write it: "\" and
    /// another case below the program folder.
    std::string Written(const std::string& relative) {
        std::string path = Home() + "\\";
        for (char c : relative)
            path += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return path;
    }
};

// "abc." and "abc. . " are "abc" for every kind of access: a copy, an
// existence test, a text file and an ini file all reach the same files, and
// no file with a trailing dot or blank appears.
TEST_F(FileWritesTest, NamesEndingInDotsOrBlanksMeanTheNamesWithoutThem) {
    Write("src.txt", "copied");
    Write("T/notes.txt", "first\r\n");
    Write("T/set.ini", "[Sec]\r\nOld=1\r\n");
    const std::string t = Home() + "\\T\\";
    const std::string script = Script("s.script", "Title=S",
                                      {"FileCopy," + Home() + "\\src.txt," + t + "abc.",
                                       "If,ExistFile," + t + "ABC. . ,Echo,found abc",
                                       "If,ExistFile," + t + "abc.txt.,Echo,found a missing file",
                                       "TXTAddLine," + t + "notes.txt.,second,append",
                                       "IniWrite," + t + "set.ini ,Sec,Key,Value",
                                       "FileCopy," + t + "abc. ," + t + "copy.bin.  ",
                                       // A mask keeps its dot: "*." names the files without one.
                                       "FileDelete," + Home() + "\\Masks\\*."});
    Write("Masks/noext", "x");
    Write("Masks/with.ext", "x");

    const ProgramRun run = Run(script);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed("found abc")) << run.out;
    EXPECT_FALSE(run.Printed("found a missing file")) << run.out;
    EXPECT_EQ(FolderNames(temp.file("T")), (std::vector<std::string>{"abc", "copy.bin", "notes.txt", "set.ini"}));
    EXPECT_EQ(readFile(temp.file("T/abc")), "copied");
    EXPECT_EQ(readFile(temp.file("T/copy.bin")), "copied");
    EXPECT_EQ(readFile(temp.file("T/notes.txt")), "first\r\nsecond\r\n");
    EXPECT_NE(readFile(temp.file("T/set.ini")).find("Key=Value"), std::string::npos);
    EXPECT_EQ(FolderNames(temp.file("Masks")), std::vector<std::string>{"with.ext"});
}

// A codec plug-in opens the files itself: it must get the host paths, not the
// text the script wrote with "\" and a case of its own.
TEST_F(FileWritesTest, CodecPlugInsGetTheHostPathsOfTheFiles) {
    fs::copy_file(QS_TEST_CODEC_PLUGIN, temp.file("CodecT.so"));
    Write("In/Data.txt", "data");
    const std::string target = Write("Out/Target.script", "[Main]\r\nTitle=T\r\n");
    const std::string script = Script("s.script", "Title=S",
                                      {"Encode," + Written("out/target.script") + ",F," + Written("in/data.txt") + ",T"});

    const ProgramRun run = Run(script);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(target + ".calls"), temp.file("In/Data.txt") + "|F\n");
    EXPECT_NE(readFile(target).find("[EncodedFile-F-Data.txt]"), std::string::npos) << readFile(target);
    EXPECT_EQ(FolderNames(temp.file("Out")), (std::vector<std::string>{"Target.script", "Target.script.calls"}));
}

// The printing program gets the file's host path; a missing file is a start
// error, and nothing is printed.
TEST_F(FileWritesTest, PrintingHandsTheHostPathToThePrinter) {
    const std::string printed = temp.file("printed.txt");
    const std::string lp = Write("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> " +
                                               printed + "\n");
    fs::permissions(lp, fs::perms::owner_all);
    Write("Docs/Read Me.txt", "text");
    const std::string script = Script("s.script", "Title=S",
                                      {"ShellExecute,print," + Written("docs/read me.txt"),
                                       "ShellExecute,print," + Written("docs/missing.txt")});

    const ProgramRun run = Run(script, {"PATH=" + temp.file("bin") + ":/usr/bin:/bin"});

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    for (int i = 0; i < 500 && !fs::exists(printed); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(readFile(printed), "[" + temp.file("Docs/Read Me.txt") + "]\n");
}

// A copy that meets a full disk fails and says so; the file it would have
// replaced keeps its old content, a new name stays free, and no temporary file
// is left in the folder.
TEST_F(FileWritesTest, CopiesOntoAFullDiskFailAndLeaveEveryFileOldOrNew) {
    SmallFileSystem small(temp.file("Small"), 1 << 20);
    if (!small.mounted())
        GTEST_SKIP() << small.reason();
    const std::string old(200 * 1024, 'o');
    Write("Small/kept.bin", old);
    Write("Src/big.bin", std::string(900 * 1024, 'n'));
    Write("Src/Many/big.bin", std::string(900 * 1024, 'm'));
    small.Fill(64 * 1024);
    const std::string script = Script("s.script", "Title=S",
                                      {"FileCopy," + Home() + "\\Src\\big.bin," + Home() + "\\Small\\kept.bin",
                                       "FileCopy," + Home() + "\\Src\\big.bin," + Home() + "\\Small\\new.bin",
                                       "FileCopy," + Home() + "\\Src\\Many\\*.bin," + Home() + "\\Small"});

    const ProgramRun run = Run(script);

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(readFile(temp.file("Small/kept.bin")), old);
    EXPECT_EQ(FolderNames(small.folder()), (std::vector<std::string>{".filler", "kept.bin"}));
}

/// True once the process holds a file open for writing in `folder` (a copy
/// under way there); false when it has ended.
bool WritesInto(pid_t pid, const std::string& folder) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (fs::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(it->path(), ignored).string();
        if (target.rfind(folder + "/", 0) != 0)
            continue;
        const std::string info = readFile("/proc/" + std::to_string(pid) + "/fdinfo/" + it->path().filename().string());
        const std::size_t flags = info.find("flags:");
        if (flags != std::string::npos && (std::stoul(info.substr(flags + 6), nullptr, 8) & 3) != 0)
            return true;
    }
    return false;
}

// A build killed while it copies a large file over an existing one leaves the
// old file or the new one, never a part, and no temporary file beside it.
TEST_F(FileWritesTest, ABuildKilledDuringACopyLeavesTheTargetOldOrNew) {
    const std::size_t size = 64 << 20;
    const std::string oldText(size, 'o');
    Write("Src/big.bin", std::string(size, 'n'));
    const std::string folder = temp.file("T");
    const std::string script =
        Script("s.script", "Title=S", {"FileCopy," + Home() + "\\Src\\big.bin," + Home() + "\\T\\big.bin"});
    int killedWhileCopying = 0;
    for (int delay : {0, 1, 2, 4, 8, 16}) {
        Write("T/big.bin", oldText);
        Run(script, {}, [&](pid_t pid) {
            // Wait for the copy to start writing, then kill it on its way.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!WritesInto(pid, folder) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (WritesInto(pid, folder))
                ++killedWhileCopying;
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            kill(pid, SIGKILL);
        });
        const std::string left = readFile(temp.file("T/big.bin"));
        ASSERT_EQ(left.size(), size) << delay;
        const bool isOld = left.front() == 'o' && left == oldText;
        const bool isNew = left.front() == 'n' && left.find_first_not_of('n') == std::string::npos;
        EXPECT_TRUE(isOld || isNew) << "killed " << delay << " ms into the copy";
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"big.bin"}) << delay;
    }
    EXPECT_GT(killedWhileCopying, 0);
}

}  // namespace
}  // namespace qs::test
