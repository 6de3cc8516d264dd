// The real program cleaning up after killed runs: each run removes, when it
// starts, the private temporary folders that killed copies left behind, and
// nothing else in the system's temporary folder.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

class StaleTempFoldersTest : public ProgramRunFixture {
protected:
    /// The system temporary folder the runs are given.
    std::string Tmp() const { return temp.file("tmp"); }

    ProgramRun Build(const std::string& script, const std::function<void(pid_t)>& whileRunning = {},
                     const std::string& tag = "") {
        fs::create_directories(Tmp());
        return Start({"/run=" + script}, {"TMPDIR=" + Tmp()}, std::chrono::minutes(2), whileRunning, tag);
    }
    std::string QuickScript() { return Script("quick.script", "Title=Q", {"Echo,done"}); }
    std::string WaitingScript() { return Script("wait.script", "Title=W", {"Echo,waiting", "Wait,30"}); }

    /// The private folder of the running program, once it is made; empty
    /// when none appears.
    std::string FolderOf(pid_t pid) const {
        const std::string prefix = "quillstack-" + std::to_string(pid) + "-";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            for (const std::string& name : FolderNames(Tmp()))
                if (name.starts_with(prefix) && fs::exists(Tmp() + "/" + name + "/.owner"))
                    return Tmp() + "/" + name;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    std::set<std::string> Left() const {
        const std::vector<std::string> names = FolderNames(Tmp());
        return {names.begin(), names.end()};
    }
};

/// A process id that no process has (above the system's highest).
pid_t UnusedPid() {
    long highest = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> highest;
    return static_cast<pid_t>(highest + 1);
}

TEST_F(StaleTempFoldersTest, AKilledRunsFolderGoesAtTheNextStartWhileARunningCopysStays) {
    const std::string waiting = WaitingScript();
    std::string killedFolder;
    Build(waiting, [&](pid_t pid) {
        killedFolder = FolderOf(pid);
        writeFile(killedFolder + "/work/part.bin", std::string(4096, 'x'));
        kill(pid, SIGKILL);
    }, "-killed");
    ASSERT_FALSE(killedFolder.empty());
    ASSERT_TRUE(fs::is_directory(killedFolder)) << "a killed run cannot remove its folder";

    std::string liveFolder;
    ProgramRun next;
    Build(waiting, [&](pid_t live) {
        liveFolder = FolderOf(live);
        next = Build(QuickScript(), {}, "-next");
        kill(live, SIGKILL);
    }, "-live");
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_FALSE(fs::exists(killedFolder));
    ASSERT_FALSE(liveFolder.empty());
    EXPECT_TRUE(fs::is_directory(liveFolder)) << "the folder of a running copy stays";

    // Killed now, the second copy's folder goes at the following start.
    Build(QuickScript(), {}, "-last");
    EXPECT_EQ(Left(), std::set<std::string>{});
}

// Only folders of this program's naming, of this user, whose process has
// ended are removed: the lock the owner held tells, also when the process id
// has since been given to another process; without one, a running process of
// that id keeps the folder (it may be making it). Files, links, other users'
// folders and other names stay, and a link inside a removed folder is not
// followed.
TEST_F(StaleTempFoldersTest, OnlyThisUsersFoldersOfEndedRunsAreRemoved) {
    const std::string dead = std::to_string(UnusedPid());
    const std::string running = std::to_string(::getpid());
    writeFile(temp.file("outside/keep.txt"), "kept");
    struct Entry {
        std::string name;
        enum { OwnedFolder, FolderWithoutOwner, OtherUsersFolder, Link, File } kind;
        bool stays;
    };
    std::vector<Entry> entries = {
        {"quillstack-" + dead + "-aB3dEf", Entry::OwnedFolder, false},
        {"quillstack-" + running + "-reused", Entry::OwnedFolder, false},
        {"quillstack-" + dead + "-noownr", Entry::FolderWithoutOwner, false},
        {"quillstack-" + running + "-making", Entry::FolderWithoutOwner, true},
        {"quillstack-" + dead + "-linked", Entry::Link, true},
        {"quillstack-" + dead + "-afile0", Entry::File, true},
        {"quillstack-aBc123", Entry::OwnedFolder, true},
        {"quillstack-" + dead + "-toolong", Entry::OwnedFolder, true},
        {"quillstack-" + dead + "-", Entry::OwnedFolder, true},
        {"quillstack--abcdef", Entry::OwnedFolder, true},
        {"quillstack-" + dead + "x-abcdef", Entry::OwnedFolder, true},
        {"build-" + dead + "-abcdef", Entry::OwnedFolder, true},
    };
    if (::geteuid() == 0)
        entries.push_back({"quillstack-" + dead + "-others", Entry::OtherUsersFolder, true});
    std::set<std::string> staying;
    for (const Entry& entry : entries) {
        const std::string path = Tmp() + "/" + entry.name;
        switch (entry.kind) {
        case Entry::OwnedFolder:
        case Entry::OtherUsersFolder:
            writeFile(path + "/.owner", "1\n");
            writeFile(path + "/work/part.bin", "x");
            fs::create_directory_symlink(temp.file("outside"), path + "/work/out");
            if (entry.kind == Entry::OtherUsersFolder) {
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
            break;
        case Entry::FolderWithoutOwner:
            writeFile(path + "/part.bin", "x");
            break;
        case Entry::Link:
            fs::create_directories(Tmp());
            fs::create_directory_symlink(temp.file("outside"), path);
            break;
        case Entry::File:
            writeFile(path, "x");
            break;
        }
        if (entry.stays)
            staying.insert(entry.name);
    }

    const ProgramRun run = Build(QuickScript());

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Left(), staying);
    EXPECT_EQ(readFile(temp.file("outside/keep.txt")), "kept");
    EXPECT_EQ(FolderNames(temp.file("outside")), std::vector<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace qs::test
