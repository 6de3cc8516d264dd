#include "services/Links.h"

#include "platform/Path.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs {
namespace {

using test::ScopedTempDir;
using test::writeFile;
using Lines = std::vector<std::string>;

class LinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = dir.file("base") + "/";
        for (const char* folder : {"base/x/b", "base/x/A", "base/x/.hidden", "base/y/c", "drive/Z"})
            std::filesystem::create_directories(dir.path() / folder);
        writeFile(dir.file("base/x/file.txt"), "not a folder");
        SetDriveTable({{'D', dir.file("drive")}});
    }
    void TearDown() override { SetDriveTable({}); }

    ScopedTempDir dir;
    std::string base;
};

TEST_F(LinksTest, EntriesAreJoinedExpandedAndSorted) {
    std::string file = dir.file("a.link");
    writeFile(file, "[Main]\r\nTitle=t\r\n[links]\r\n; comment\r\n   \r\nx\\\r\ny/*.*\r\nplain\r\nC:\\abs\r\n"
                    "\\\\srv\\share\r\nD:\\*.*\r\nmissing\\\r\n[Other]\r\nignored\r\n");
    Lines list{"stale"};
    ReadLinks(base, file, list);
    EXPECT_EQ(list, (Lines{base + "plain", base + "x\\A", base + "x\\b", base + "y/c", "C:\\abs", "D:\\Z",
                           "\\\\srv\\share"}));
}

TEST_F(LinksTest, BaseWithoutSeparatorGetsOne) {
    std::string file = dir.file("a.link");
    writeFile(file, "[Links]\nx\\\n");
    Lines list;
    ReadLinks(dir.file("base"), file, list);
    EXPECT_EQ(list, (Lines{base + "x\\A", base + "x\\b"}));
}

TEST_F(LinksTest, NoFileOrNoSectionGivesEmptyList) {
    std::string file = dir.file("a.link");
    writeFile(file, "[Main]\nx\\\n");
    Lines list{"stale"};
    ReadLinks(base, file, list);
    EXPECT_TRUE(list.empty());
    list = {"stale"};
    ReadLinks(base, dir.file("missing.link"), list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace qs
