/*
 * Checks FolderIndex, a snapshot of one folder read once by FolderIndex::Read and then queried in
 * memory. Find gives the stored name that a lookup in any letter case lands on, and HostPath gives
 * the full path that ResolvePath would give. Add and Remove bring the snapshot up to date after
 * changes the caller made, without touching the disk. ForceFolder is the call here that creates on
 * disk. The tests compare with ResolvePath directly and also check how entry kinds follow links
 * and how an unreadable folder reports its error.
 */
#include "platform/FolderIndex.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::ScopedTempDir;
using test::writeFile;

class FolderIndexTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    std::string at(const std::string& name) const { return dir.file(name); }
    std::string Folder() const { return dir.path().string() + "/"; }

    // Records a failed read but still returns an empty index, so the test can continue.
    FolderIndex Read() {
        auto index = FolderIndex::Read(dir.path().string());
        EXPECT_TRUE(index.has_value());
        return index ? std::move(*index) : FolderIndex::OfEmptyFolder(dir.path().string());
    }
};

// The index stands in for ResolvePath: for every name it must pick the very
// entry ResolvePath picks, or a copy would write beside a file instead of over it.
TEST_F(FolderIndexTest, ResolvesEveryNameAsResolvePathDoes) {
    for (const char* name : {"Alpha.txt", "ALPHA.TXT", "beta", "\xC9mile.doc", "Sub"})
        writeFile(at(name), "x");
    fs::remove(at("Sub"));
    fs::create_directory(at("Sub"));
    // The folder holds two files whose names differ only in letter case, plus a folder, a name
    // with a byte above 0x7F, and a plain name.
    const FolderIndex index = Read();
    // Names with no match at all, such as "new.txt" and "alpha", must fall back the same way
    // ResolvePath does.
    for (const char* name : {"Alpha.txt", "alpha.TXT", "ALPHA.TXT", "BETA", "\xE9mile.DOC", "sub", "new.txt",
                             "\xE9mile.doc.bak", "alpha"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(index.HostPath(name), ResolvePath(Folder() + name));
    }
    // Worked example: "ALPHA.TXT" and "Alpha.txt" share 'A' and then compare 'L' (0x4C) against
    // 'l' (0x6C), so "ALPHA.TXT" wins.
    EXPECT_EQ(index.Find("alpha.txt"), "ALPHA.TXT");  // of two matches, the first in byte order
    EXPECT_EQ(index.Find("new.txt"), std::nullopt);
}

TEST_F(FolderIndexTest, ListsEachEntryWithItsKindLinksFollowed) {
    writeFile(at("file.txt"), "x");
    fs::create_directory(at("folder"));
    fs::create_symlink(at("folder"), at("to-folder"));
    fs::create_symlink(at("file.txt"), at("to-file"));
    // A link to a missing entry is Broken, the fifo is Other, and links to a file or a folder take
    // the kind of their target.
    fs::create_symlink(at("gone"), at("dangling"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    std::vector<std::pair<std::string, FolderIndex::Kind>> entries;
    const FolderIndex index = Read();
    for (const auto& entry : index.Entries()) entries.emplace_back(entry.name, entry.kind);
    std::sort(entries.begin(), entries.end());
    using K = FolderIndex::Kind;
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, K>>{{"dangling", K::Broken},
                                                                {"file.txt", K::File},
                                                                {"folder", K::Folder},
                                                                {"pipe", K::Other},
                                                                {"to-file", K::File},
                                                                {"to-folder", K::Folder}}));
}

TEST_F(FolderIndexTest, UnreadableFoldersTellWhy) {
    writeFile(at("file.txt"), "x");
    struct Case {
        std::string folder;
        unsigned error;
    };
    // A missing folder gives ERROR_PATH_NOT_FOUND, and a regular file in its place gives
    // ERROR_DIRECTORY.
    for (const Case& c : {Case{at("missing"), ERROR_PATH_NOT_FOUND}, Case{at("file.txt"), ERROR_DIRECTORY}}) {
        SCOPED_TRACE(c.folder);
        SetLastError(0);
        EXPECT_FALSE(FolderIndex::Read(c.folder).has_value());
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Names made or removed after the reading are found as ResolvePath would find them then.
TEST_F(FolderIndexTest, EntriesAddedAndRemovedChangeTheLookups) {
    writeFile(at("b.txt"), "x");
    FolderIndex index = Read();
    // Only the index learns of the new name; nothing is written to disk.
    index.Add("a.TXT", FolderIndex::Kind::File);
    EXPECT_EQ(index.Find("A.txt"), "a.TXT");
    index.Add("B.TXT", FolderIndex::Kind::File);
    EXPECT_EQ(index.Find("b.Txt"), "B.TXT");  // "B.TXT" sorts before "b.txt"
    index.Remove("B.TXT");
    EXPECT_EQ(index.Find("b.Txt"), "b.txt");
    index.Remove("b.txt");
    EXPECT_EQ(index.Find("B.TXT"), std::nullopt);
    // With no match left, HostPath joins the folder and the name exactly as given.
    EXPECT_EQ(index.HostPath("B.TXT"), Folder() + "B.TXT");
    // Disk still holds only b.txt, because the Add and Remove calls above changed the snapshot
    // alone.
    EXPECT_EQ(Read().Entries().size(), 1u) << "the index never touches the disk by itself";
}

TEST_F(FolderIndexTest, ForceFolderTakesTheFolderThereOrMakesOne) {
    fs::create_directory(at("Data"));
    writeFile(at("file"), "x");
    FolderIndex index = Read();
    bool made = true;
    // The existing folder is found in any letter case, returned under its on-disk spelling, and
    // reported as not made.
    EXPECT_EQ(index.ForceFolder("DATA", made), Folder() + "Data");
    EXPECT_FALSE(made);

    EXPECT_EQ(index.ForceFolder("New", made), Folder() + "New");
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(at("New")));
    // The folder just made is now in the index, so a different letter case finds it.
    EXPECT_EQ(index.ForceFolder("NEW", made), Folder() + "New");
    EXPECT_FALSE(made);

    SetLastError(0);
    // A regular file with the same name blocks the folder, giving no path and ERROR_ALREADY_EXISTS
    // and leaving the file in place.
    EXPECT_EQ(index.ForceFolder("FILE", made), std::nullopt);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(fs::is_regular_file(at("file")));
}

}  // namespace
}  // namespace qs
