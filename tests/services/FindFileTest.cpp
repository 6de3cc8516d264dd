/*
 * Tests for ThhFindFile, which lists the entries of Directory that match the semicolon-separated
 * masks in Filter. Attributes and StrictRO decide which hidden, read-only and directory entries
 * count, and Sorted orders the results case-insensitively. Recurse walks subfolders depth first,
 * calling OnNewPath with a stop flag before each folder. Execute clears the previous results and
 * fires BeforeExecute and AfterExecute around each search. Files, FileCount, FolderCount and
 * TotalSize are read afterwards.
 */
#include "services/FindFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <strings.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

class FindFileTest : public ::testing::Test {
protected:
    // The fixture sizes are a.txt 5, B.INI 3, c.dat 0, .hid 1, ro.txt 2 and sub/d.txt 7 bytes; the
    // sums in the tests below come from these.
    void SetUp() override {
        root_ = dir_.path().string() + "/";
        test::writeFile(dir_.file("a.txt"), "12345");
        test::writeFile(dir_.file("B.INI"), "123");
        test::writeFile(dir_.file("c.dat"), "");
        test::writeFile(dir_.file(".hid"), "1");
        test::writeFile(dir_.file("ro.txt"), "12");
        // Removing owner write is what makes ro.txt count as read-only here.
        fs::permissions(dir_.file("ro.txt"), fs::perms::owner_write, fs::perm_options::remove);
        test::writeFile(dir_.file("sub/d.txt"), "1234567");
        test::writeFile(dir_.file("sub/deeper/e.txt"), "");
        test::writeFile(dir_.file("Zeta/f.txt"), "");
    }

    // Each test gets a finder rooted at the fixture folder; the other settings keep their defaults
    // unless a test sets them.
    ThhFindFile Finder(const std::string& filter) {
        ThhFindFile find;
        find.Directory = dir_.path().string();
        find.Filter = filter;
        return find;
    }

    test::ScopedTempDir dir_;
    std::string root_;
};

TEST_F(FindFileTest, SeveralMasksAreSearchedInTheirOrder) {
    ThhFindFile find = Finder("*.ini; *.txt");
    // With sorting off, results come grouped by mask: "*.ini" matches first, so B.INI leads.
    find.Sorted = false;
    find.Execute();
    // Within one mask the order is the system's, so only the mask order is checked.
    ASSERT_EQ(find.Files().size(), 3u);
    EXPECT_EQ(find.Files()[0], root_ + "B.INI");
    EXPECT_EQ((std::set<std::string>(find.Files().begin() + 1, find.Files().end())),
              (std::set<std::string>{root_ + "a.txt", root_ + "ro.txt"}));

    find.Sorted = true;
    find.Execute();
    EXPECT_EQ(find.Files(), (Paths{root_ + "a.txt", root_ + "B.INI", root_ + "ro.txt"}));
    EXPECT_EQ(find.FileCount(), 3u);
    // 3 + 5 + 2 bytes from B.INI, a.txt and ro.txt.
    EXPECT_EQ(find.TotalSize(), 10u);
}

TEST_F(FindFileTest, EntryMatchingTwoMasksIsFoundOnce) {
    // Empty and blank masks are skipped, and a.txt matches two masks but appears once, so the
    // total is 5 + 2 = 7.
    ThhFindFile find = Finder("*.txt;a*;;  ");
    find.Execute();
    EXPECT_EQ(find.Files(), (Paths{root_ + "a.txt", root_ + "ro.txt"}));
    EXPECT_EQ(find.TotalSize(), 7u);
}

TEST_F(FindFileTest, AttributesDecideWhichEntriesCount) {
    struct Case {
        TFileAttrs attributes;
        bool strictRO;
        Paths expected;
    };
    // The three plain files count under every attribute set below.
    const Paths plain{root_ + "a.txt", root_ + "B.INI", root_ + "c.dat"};
    auto with = [&](Paths extra) {
        Paths all = plain;
        all.insert(all.end(), extra.begin(), extra.end());
        // Expected lists use the same case-insensitive order as the finder, so ".hid" sorts first
        // and "sub/" comes before "Zeta/".
        std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        return all;
    };
    // ".hid" counts only with ffHidden. ro.txt is dropped only when StrictRO is set without
    // ffReadOnly. Folders are listed with a trailing separator only with ffDirectory.
    const Case cases[] = {
        {ffReadOnly | ffHidden | ffSysFile, false, with({root_ + ".hid", root_ + "ro.txt"})},
        {ffReadOnly | ffSysFile, false, with({root_ + "ro.txt"})},
        {ffHidden, false, with({root_ + ".hid", root_ + "ro.txt"})},  // read-only alone never excludes
        {ffHidden, true, with({root_ + ".hid"})},
        {ffReadOnly | ffHidden, true, with({root_ + ".hid", root_ + "ro.txt"})},
        {ffDirectory, false,
         with({root_ + "ro.txt", root_ + "sub/", root_ + "Zeta/"})},
    };
    for (const Case& c : cases) {
        ThhFindFile find = Finder("*.*");
        find.Attributes = c.attributes;
        find.StrictRO = c.strictRO;
        find.Execute();
        EXPECT_EQ(find.Files(), c.expected) << "attributes " << c.attributes << " strict " << c.strictRO;
    }
}

TEST_F(FindFileTest, FoldersFoundAreCountedApart) {
    ThhFindFile find = Finder("*");
    find.Attributes = ffDirectory;
    find.Execute();
    // sub and Zeta count as folders; the four visible files sum to 5 + 3 + 0 + 2 = 10, and the
    // hidden file is left out.
    EXPECT_EQ(find.FolderCount(), 2u);
    EXPECT_EQ(find.FileCount(), 4u);
    EXPECT_EQ(find.TotalSize(), 10u);
}

TEST_F(FindFileTest, RecursionVisitsFoldersDepthFirstInNameOrder) {
    ThhFindFile find = Finder("*.txt");
    find.Recurse = true;
    Paths visited;
    find.OnNewPath = [&](const std::string& folder, bool&) { visited.push_back(folder); };
    find.Execute();
    // Folders are visited depth first in case-insensitive name order, so sub/deeper comes before
    // Zeta; the total is 5 + 2 + 7 + 0 + 0 = 14.
    EXPECT_EQ(visited, (Paths{root_, root_ + "sub/", root_ + "sub/deeper/", root_ + "Zeta/"}));
    EXPECT_EQ(find.Files(), (Paths{root_ + "a.txt", root_ + "ro.txt", root_ + "sub/d.txt", root_ + "sub/deeper/e.txt",
                                   root_ + "Zeta/f.txt"}));
    EXPECT_EQ(find.TotalSize(), 14u);
}

TEST_F(FindFileTest, StopFlagEndsTheSearch) {
    ThhFindFile find = Finder("*.txt");
    find.Recurse = true;
    // Setting stop on entering sub/deeper ends the whole search, so e.txt and Zeta/f.txt are never
    // reached.
    find.OnNewPath = [&](const std::string& folder, bool& stop) { stop = folder == root_ + "sub/deeper/"; };
    find.Execute();
    EXPECT_EQ(find.Files(), (Paths{root_ + "a.txt", root_ + "ro.txt", root_ + "sub/d.txt"}));
}

TEST_F(FindFileTest, LinkCycleDoesNotLoop) {
    // Both links lead back to folders already on the path; the walk must not follow them
    // endlessly, and d.txt is still reported once.
    fs::create_directory_symlink(dir_.path(), dir_.path() / "sub" / "back");
    fs::create_directory_symlink(dir_.path() / "sub", dir_.path() / "sub" / "deeper" / "up");
    ThhFindFile find = Finder("d.txt");
    find.Recurse = true;
    find.Execute();
    EXPECT_EQ(find.Files(), (Paths{root_ + "sub/d.txt"}));
}

TEST_F(FindFileTest, ResultKeepsTheSeparatorOfTheDirectory) {
    ThhFindFile find = Finder("*");
    // The folder is named with a backslash, and every result, including nested ones, is joined
    // with that same separator.
    find.Directory = dir_.path().string() + "\\sub";
    find.Recurse = true;
    find.Attributes |= ffDirectory;
    find.Execute();
    const std::string sub = dir_.path().string() + "\\sub\\";
    EXPECT_EQ(find.Files(), (Paths{sub + "d.txt", sub + "deeper\\", sub + "deeper\\e.txt"}));
}

TEST_F(FindFileTest, EventsFireAroundEverySearchAndResultsStartAfresh) {
    Paths log;
    ThhFindFile find;
    find.BeforeExecute = [&](ThhFindFile& f) { log.push_back("before " + std::to_string(f.Files().size())); };
    find.AfterExecute = [&](ThhFindFile& f) { log.push_back("after " + std::to_string(f.Files().size())); };
    // Events fire even when there is no Directory and nothing is searched.
    find.Execute();  // no Directory: nothing searched
    find.Directory = dir_.path().string();
    find.Execute();
    find.Execute();
    find.Directory = dir_.file("missing");
    find.Execute();
    // Each "before" shows 0, so results never carry over between runs; the repeated run ends with
    // the same 5, and the missing folder after it ends with 0.
    EXPECT_EQ(log, (Paths{"before 0", "after 0", "before 0", "after 5", "before 0", "after 5", "before 0", "after 0"}));
    EXPECT_EQ(find.FileCount(), 0u);
    EXPECT_EQ(find.TotalSize(), 0u);
}

}  // namespace
}  // namespace qs
