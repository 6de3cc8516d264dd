/*
 * Tests decompression of single SZDD files and of cabinets built by the gcab and mscompress tools,
 * and skips a test whose tool is missing. Kind detection reads the first bytes, not the name.
 * Single-file expansion restores the name from the header and replaces writable targets but
 * refuses read-only ones. On failure it sets the last error and leaves no file behind. Cabinet
 * expansion picks members by a mask that ignores case, keeps their folders, and lists what it
 * wrote, what failed and what it refused.
 */
#include "services/Expand.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "support/ArchiveTools.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

const std::string kText = "hello from a compressed file, long enough for the tool\r\n";

// GTEST_SKIP returns from the function it stands in, so this macro works only directly inside a
// test body.
#define REQUIRE_TOOL(name)                                                   \
    if (!test::ToolAvailable(name))                                          \
    GTEST_SKIP() << name << " is not installed; install it to run this test"

/// A cabinet made by gcab with two files at the top and one in a folder.
std::string MakePack(const ScopedTempDir& temp) {
    writeFile(temp.file("in/m1.txt"), "first member");
    writeFile(temp.file("in/m2.txt"), "second member");
    writeFile(temp.file("in/sub/m3.txt"), "third member");
    const std::string cab = temp.file("pack.cab");
    // EXPECT is used rather than ASSERT because ASSERT returns without a value and cannot stand in
    // a function that returns a string.
    EXPECT_TRUE(test::MakeCabinet(cab, temp.file("in"), {"m1.txt", "m2.txt", "sub/m3.txt"}));
    return cab;
}

TEST(ExpandTest, DetectsArchivesByTheirFirstBytes) {
    REQUIRE_TOOL("gcab");
    REQUIRE_TOOL("mscompress");
    ScopedTempDir temp;
    const std::string cab = MakePack(temp);
    writeFile(temp.file("foo.dll"), kText);
    ASSERT_TRUE(test::CompressFile(temp.file("foo.dll")));
    // This file has too few bytes to be a cabinet even though it is named like one, so detection
    // must go by content.
    writeFile(temp.file("plain.cab"), "MSC");
    EXPECT_EQ(DetectCompressedKind(cab), CompressedKind::Cabinet);
    EXPECT_EQ(DetectCompressedKind(temp.file("foo.dll_")), CompressedKind::Szdd);
    EXPECT_EQ(DetectCompressedKind(temp.file("foo.dll")), CompressedKind::None);
    EXPECT_EQ(DetectCompressedKind(temp.file("plain.cab")), CompressedKind::None);
    // A missing file and a folder are not errors here; both simply give None.
    EXPECT_EQ(DetectCompressedKind(temp.file("missing")), CompressedKind::None);
    EXPECT_EQ(DetectCompressedKind(temp.path().string()), CompressedKind::None);
}

TEST(ExpandTest, ExpandsAnSzddFileAndNamesItFromItsHeader) {
    REQUIRE_TOOL("mscompress");
    ScopedTempDir temp;
    writeFile(temp.file("src/foo.dll"), kText);
    ASSERT_TRUE(test::CompressFile(temp.file("src/foo.dll")));
    const std::string packed = temp.file("src/foo.dll_");
    // This tool keeps no missing letter: the "_" it added is dropped.
    EXPECT_EQ(ExpandedFileName(packed), "foo.dll");

    ASSERT_TRUE(ExpandCompressedFile(packed, temp.file("out.dll")));
    EXPECT_EQ(readFile(temp.file("out.dll")), kText);

    // Replacing an existing target, but never a read-only one.
    writeFile(temp.file("old.dll"), "old");
    ASSERT_TRUE(ExpandCompressedFile(packed, temp.file("old.dll")));
    EXPECT_EQ(readFile(temp.file("old.dll")), kText);
    writeFile(temp.file("ro.dll"), "keep");
    ASSERT_TRUE(SetFileAttributes(temp.file("ro.dll"), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(ExpandCompressedFile(packed, temp.file("ro.dll")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(temp.file("ro.dll")), "keep");
}

TEST(ExpandTest, TheLetterKeptInTheHeaderRestoresTheName) {
    REQUIRE_TOOL("mscompress");
    ScopedTempDir temp;
    writeFile(temp.file("setup.inf"), kText);
    ASSERT_TRUE(test::CompressFile(temp.file("setup.inf")));
    std::string bytes = readFile(temp.file("setup.inf_"));
    ASSERT_GT(bytes.size(), 9u);
    // Byte 9 is set to 'f' so that "setup.in_" expands to "setup.inf". A name with no trailing "_"
    // comes back unchanged.
    bytes[9] = 'f';  // the header's missing letter, as setup media store it
    writeFile(temp.file("setup.in_"), bytes);
    EXPECT_EQ(ExpandedFileName(temp.file("setup.in_")), "setup.inf");
    EXPECT_EQ(ExpandedFileName(temp.file("setup.inf")), "setup.inf");
}

TEST(ExpandTest, DamagedOrFalseCompressedFilesFailAndLeaveNothing) {
    REQUIRE_TOOL("mscompress");
    ScopedTempDir temp;
    writeFile(temp.file("foo.dll"), kText + kText + kText);
    ASSERT_TRUE(test::CompressFile(temp.file("foo.dll")));
    const std::string whole = readFile(temp.file("foo.dll_"));
    // Half of a real compressed file must fail with ERROR_INVALID_DATA, while text with no header
    // must fail with ERROR_BAD_FORMAT.
    writeFile(temp.file("cut.dl_"), whole.substr(0, whole.size() / 2));
    writeFile(temp.file("plain.dl_"), "no header at all");

    // Every failing case targets out/x.dll or a folder that does not exist, so the emptiness check
    // at the end covers all of them.
    std::filesystem::create_directory(temp.file("out"));
    struct Case {
        std::string source;
        std::string target;
        unsigned error;
    };
    // A target inside a missing folder gives ERROR_PATH_NOT_FOUND, unlike a missing source, which
    // gives ERROR_FILE_NOT_FOUND.
    for (const Case& c : {Case{"cut.dl_", "out/x.dll", ERROR_INVALID_DATA},
                          Case{"plain.dl_", "out/x.dll", ERROR_BAD_FORMAT},
                          Case{"missing.dl_", "out/x.dll", ERROR_FILE_NOT_FOUND},
                          Case{"foo.dll_", "nofolder/x.dll", ERROR_PATH_NOT_FOUND}}) {
        SCOPED_TRACE(c.source);
        EXPECT_FALSE(ExpandCompressedFile(temp.file(c.source), temp.file(c.target)));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.file("out")));  // no partial file, no scratch file
}

TEST(ExpandTest, ExpandsCabinetMembersByMaskKeepingTheirFolders) {
    REQUIRE_TOOL("gcab");
    ScopedTempDir temp;
    const std::string cab = MakePack(temp);

    // The test does not create "all" beforehand. The written list gives members relative to the
    // target, with "/" between folders.
    CabinetExpansion all = ExpandCabinet(cab, temp.file("all"), "*");
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(all.written, (std::vector<std::string>{"m1.txt", "m2.txt", "sub/m3.txt"}));
    EXPECT_EQ(readFile(temp.file("all/m1.txt")), "first member");
    EXPECT_EQ(readFile(temp.file("all/sub/m3.txt")), "third member");

    // A member is found by its name, also below a folder of the cabinet; case is ignored.
    std::filesystem::create_directory(temp.file("one"));
    CabinetExpansion one = ExpandCabinet(cab, temp.file("one"), "M2.TXT");
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.written, std::vector<std::string>{"m2.txt"});
    // This call reuses the folder "one": "m3.txt" matches the member stored under "sub" and is
    // written as "sub/m3.txt".
    EXPECT_EQ(ExpandCabinet(cab, temp.file("one"), "m3.txt").written, std::vector<std::string>{"sub/m3.txt"});

    // A mask that matches nothing counts as success with nothing written.
    CabinetExpansion none = ExpandCabinet(cab, temp.file("none"), "x.txt");
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.written.empty());
}

TEST(ExpandTest, CabinetFailuresAreReported) {
    REQUIRE_TOOL("gcab");
    ScopedTempDir temp;
    const std::string cab = MakePack(temp);
    writeFile(temp.file("fake.cab"), "MSCF and nothing that makes a cabinet");

    // Starting like a cabinet is not enough: the unreadable rest must give ok as false and some
    // nonzero error code.
    CabinetExpansion fake = ExpandCabinet(temp.file("fake.cab"), temp.file("out"), "*");
    EXPECT_FALSE(fake.ok);
    EXPECT_NE(fake.errorCode, 0u);
    EXPECT_EQ(ExpandCabinet(temp.file("missing.cab"), temp.file("out"), "*").errorCode, ERROR_FILE_NOT_FOUND);

    writeFile(temp.file("ro/m1.txt"), "keep");
    ASSERT_TRUE(SetFileAttributes(temp.file("ro/m1.txt"), FILE_ATTRIBUTE_READONLY));
    // Only m1.txt is read-only, so it fails and keeps "keep". m2.txt is still written, which shows
    // that one failure does not stop the rest.
    CabinetExpansion readOnly = ExpandCabinet(cab, temp.file("ro"), "*");
    EXPECT_FALSE(readOnly.ok);
    EXPECT_EQ(readOnly.failed, std::vector<std::string>{"m1.txt"});
    EXPECT_EQ(readOnly.errorCode, ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(temp.file("ro/m1.txt")), "keep");
    EXPECT_EQ(readFile(temp.file("ro/m2.txt")), "second member");
}

/// A cabinet whose second member is stored as "..\evil": gcab cleans such
/// names, so one of the same length is patched in after it is made.
std::string MakeEvilCabinet(const ScopedTempDir& temp) {
    writeFile(temp.file("in/good.txt"), "good");
    writeFile(temp.file("in/zz/evil"), "evil");
    const std::string cab = temp.file("evil.cab");
    EXPECT_TRUE(test::MakeCabinet(cab, temp.file("in"), {"good.txt", "zz/evil"}));
    std::string bytes = readFile(cab);
    // Member names are stored with a backslash. Swapping "zz" for ".." keeps the length, so the
    // rest of the cabinet's bytes stay where they were.
    const std::size_t at = bytes.find("zz\\evil");
    EXPECT_NE(at, std::string::npos);
    // string::replace at npos would throw std::out_of_range, so the patch is skipped after the
    // EXPECT above has already failed.
    if (at != std::string::npos)
        bytes.replace(at, 2, "..");
    writeFile(cab, bytes);
    return cab;
}

TEST(ExpandTest, MembersThatWouldLeaveTheTargetAreRefused) {
    REQUIRE_TOOL("gcab");
    ScopedTempDir temp;
    const std::string cab = MakeEvilCabinet(temp);
    // The target is two levels deep, so "..\evil" would land in deep/evil. That file must not
    // exist afterwards, while good.txt is still written.
    std::filesystem::create_directories(temp.file("deep/target"));

    CabinetExpansion result = ExpandCabinet(cab, temp.file("deep/target"), "*");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refused, std::vector<std::string>{"..\\evil"});
    EXPECT_EQ(result.errorCode, ERROR_INVALID_NAME);
    EXPECT_EQ(readFile(temp.file("deep/target/good.txt")), "good");
    EXPECT_FALSE(std::filesystem::exists(temp.file("deep/evil")));
}

}  // namespace
}  // namespace qs
