#include "platform/FileSystem.h"
#include "platform/FolderNameCache.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace qs
