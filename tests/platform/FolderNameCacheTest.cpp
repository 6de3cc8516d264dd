#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/FolderNameCache.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::ScopedTempDir;

/// A change another program makes: straight to the disk, the cache untold.
void MadeElsewhere(const fs::path& file) { std::ofstream(file) << "x"; }

/// Dates the folder back, as one that has not changed for a while: its names,
/// once read, are kept rather than read again at the next lookup.
void Settle(const fs::path& folder) {
    const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), past, 0), 0);
}

timespec ModifiedOf(const fs::path& folder) {
    struct stat st {};
    EXPECT_EQ(::stat(folder.c_str(), &st), 0);
    return st.st_mtim;
}

/// Gives the folder the time stamp `stamp` again, as a file system whose
/// stamps advance by clock ticks (by whole seconds on some) leaves it after a
/// second change within the tick of the first.
void StampInSameTick(const fs::path& folder, const timespec& stamp) {
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

class FolderNameCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetFolderNames(); }
    void TearDown() override { ForgetFolderNames(); }

    std::optional<std::string> Find(std::string_view name) { return FindEntryIgnoringCase(dir.path().string(), name); }

    ScopedTempDir dir;
};

TEST_F(FolderNameCacheTest, OfSeveralNamesEqualIgnoringCaseTheFirstInByteOrderIsGiven) {
    MadeElsewhere(dir.path() / "Alpha.txt");
    MadeElsewhere(dir.path() / "ALPHA.txt");
    EXPECT_EQ(Find("alpha.TXT"), "ALPHA.txt");
    EXPECT_EQ(Find("beta.txt"), std::nullopt);
    // Once removed, a kept name is not given out.
    fs::remove(dir.path() / "ALPHA.txt");
    EXPECT_EQ(Find("alpha.txt"), "Alpha.txt");
    fs::remove(dir.path() / "Alpha.txt");
    EXPECT_EQ(Find("alpha.txt"), std::nullopt);
}

// Whatever another program does to the folder between two lookups shows in
// the second, whether the folder had just changed before the first or not.
TEST_F(FolderNameCacheTest, NamesAnotherProgramAddsAreFound) {
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "a folder that had not changed for a while" : "a folder that had just changed");
        const std::string name = settled ? "Late.txt" : "Early.txt";
        if (settled)
            Settle(dir.path());
        EXPECT_EQ(Find(name), std::nullopt);
        MadeElsewhere(dir.path() / name);
        EXPECT_EQ(Find(AsciiUpperCase(name)), name);
    }
}

// The program's own new names are kept as it makes them, and a change of
// another program in between is not hidden by them.
TEST_F(FolderNameCacheTest, TheProgramsOwnNamesAreKeptWithoutHidingOthers) {
    Settle(dir.path());
    EXPECT_EQ(Find("mine.txt"), std::nullopt);
    ASSERT_TRUE(WriteFileAtomic((dir.path() / "Mine.txt").string(), "new"));
    ASSERT_TRUE(CreateDir((dir.path() / "Folder").string()));
    EXPECT_EQ(Find("MINE.TXT"), "Mine.txt");
    EXPECT_EQ(ResolvePath((dir.path() / "folder" / "x.txt").string()), (dir.path() / "Folder" / "x.txt").string());

    // A file rewritten where it is needs no lookup before it is written.
    Settle(dir.path());
    EXPECT_EQ(Find("theirs.txt"), std::nullopt);
    MadeElsewhere(dir.path() / "Theirs.txt");
    ASSERT_TRUE(WriteFileAtomic((dir.path() / "Mine.txt").string(), "newer"));
    EXPECT_EQ(Find("THEIRS.TXT"), "Theirs.txt");
    EXPECT_EQ(Find("mine.txt"), "Mine.txt");
}

/// A program started by this one that makes the file and is waited for.
void MadeByAProgramItRan(const fs::path& file) {
    StartedProcess process;
    ASSERT_TRUE(StartProcess("/bin/sh", "-c \"printf x > '" + file.string() + "'\"", "", process));
    WaitForProcess(process, std::chrono::milliseconds(10), {});
}

// On a file system that stamps changes coarsely, a change made within the
// tick of an earlier one leaves the folder's time as it was. The names kept
// must not hide such a change: neither one the program made itself (a log
// file, a copied link) nor one a program it ran made, whether the folder was
// read long after its last change or just after it, and whether the program
// changes the folder again before the next lookup or not.
TEST_F(FolderNameCacheTest, AChangeInTheTickOfAnEarlierOneIsNotHidden) {
    struct Case {
        const char* what;
        bool readJustAfterAChange;  // the names read within the settle time
        bool ownChangeFirst;        // the program makes (and tells) an entry before the change
        bool ownChangeAfter;        // ... or rewrites one after it
        void (*change)(const fs::path& file);
    };
    const Case cases[] = {
        {"the program's own log file", false, true, false,
         [](const fs::path& file) {
             const int fd = OpenLogFileForAppending(file.string());
             ASSERT_GE(fd, 0);
             ::close(fd);
         }},
        {"the program's own copy of a link", false, true, false,
         [](const fs::path& file) {
             const fs::path from = file.parent_path().parent_path() / "from";
             fs::create_directory(from);
             fs::create_symlink("nowhere", from / file.filename());
             ASSERT_TRUE(CopyFolder((from / "*").string(), file.parent_path().string()));
         }},
        {"a program it ran, after a settled read", false, true, false, MadeByAProgramItRan},
        {"a program it ran, before a change of its own", true, false, true, MadeByAProgramItRan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetFolderNames();
        const fs::path folder = dir.path() / "f";
        fs::remove_all(folder);
        fs::remove_all(dir.path() / "from");
        fs::create_directory(folder);
        MadeElsewhere(folder / "Kept.txt");
        if (!c.readJustAfterAChange)
            Settle(folder);
        EXPECT_EQ(FindEntryIgnoringCase(folder.string(), "other"), std::nullopt);
        if (c.ownChangeFirst)
            ASSERT_TRUE(CreateDir((folder / "Before").string()));
        const timespec stamp = ModifiedOf(folder);
        c.change(folder / "Added.txt");
        StampInSameTick(folder, stamp);
        if (c.ownChangeAfter)
            ASSERT_TRUE(WriteFileAtomic((folder / "Kept.txt").string(), "rewritten"));
        EXPECT_EQ(FindEntryIgnoringCase(folder.string(), "ADDED.TXT"), "Added.txt");
    }
}

}  // namespace
}  // namespace qs
