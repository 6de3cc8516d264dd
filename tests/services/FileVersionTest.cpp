/*
 * Tests for reading the fixed version of a Windows program image, for both 32- and 64-bit images.
 * Images are built in memory by BuildPeImage or BuildPeImageWithVersions. ReadFixedFileVersion
 * takes the image bytes and returns an empty optional whenever any header, offset or size fails a
 * check. FileVersionText turns the first two version words into dotted text. GetFileVersionText
 * reads a file from disk and returns an empty string when there is no version.
 */
#include "services/FileVersion.h"

#include "support/PeImageBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qs::test {
namespace {

TEST(FileVersionTest, ReadsTheFixedVersionOf32And64BitImages) {
    // The same version must come out of both image widths, so the optional-header layouts differ
    // but the result does not.
    for (bool is64 : {false, true}) {
        const PeImage image = BuildPeImage(1, 2, 3, 4, is64);
        const std::optional<FixedFileVersion> version = ReadFixedFileVersion(image.bytes);
        ASSERT_TRUE(version) << is64;
        EXPECT_EQ(*version, (FixedFileVersion{0x00010002, 0x00030004, 0x00090008, 0x00070006}));
        EXPECT_EQ(FileVersionText(*version), "1.2.3.4");
    }
    // Each part is a full unsigned 16-bit half, so 65535 prints as is and a zero part stays "0".
    EXPECT_EQ(FileVersionText(*ReadFixedFileVersion(BuildPeImage(65535, 0, 10, 65534).bytes)), "65535.0.10.65534");
}

TEST(FileVersionTest, ATruncatedImageHasNoVersion) {
    const PeImage image = BuildPeImage(1, 2, 3, 4);
    // Every prefix that ends before fixedInfo + 24 bytes, from the empty string upward, cuts off
    // part of the fixed info the result is read from, so none of them may yield a version.
    const std::size_t needed = image.fixedInfo + 24;
    for (std::size_t length = 0; length < needed; ++length)
        EXPECT_FALSE(ReadFixedFileVersion(std::string_view(image.bytes).substr(0, length))) << length;
}

TEST(FileVersionTest, AnImageThatLiesAboutItsOffsetsHasNoVersion) {
    struct Case {
        const char* what;
        std::function<void(PeImage&)> damage;
    };
    // Each case corrupts one header field of an otherwise sound image; the reader must reject it
    // instead of reading out of range.
    const std::vector<Case> cases = {
        {"no MZ", [](PeImage& i) { i.bytes[0] = 'X'; }},
        {"PE header past the end", [](PeImage& i) { i.Put32(0x3C, 0xFFFFFFF0u); }},
        {"no PE signature", [](PeImage& i) { i.Put32(0x3C, 0); }},
        {"huge section count", [](PeImage& i) { i.Put16(i.peHeader + 6, 0xFFFF); }},
        {"no optional header", [](PeImage& i) { i.Put16(i.peHeader + 20, 0); }},
        {"optional header past the end", [](PeImage& i) { i.Put16(i.peHeader + 20, 0xFFFF); }},
        {"optional header too short", [](PeImage& i) { i.Put16(i.peHeader + 20, 96); }},
        {"unknown magic", [](PeImage& i) { i.Put16(i.optionalHeader, 0x107); }},
        {"no resource directory entry", [](PeImage& i) { i.Put32(i.optionalHeader + 92, 2); }},
        {"resource address outside every section", [](PeImage& i) { i.Put32(i.optionalHeader + 96 + 16, 0xFFFFFFF0u); }},
        {"section data past the end", [](PeImage& i) { i.Put32(i.sectionTable + 20, 0xFFFFFF00u); }},
        {"root claims 65535 entries", [](PeImage& i) {
             // The id count at +14 claims 65535 entries while the first entry at +16 no longer
             // names the version type, so the reader must stop at the end of the data.
             i.Put16(i.resourceRoot + 14, 0xFFFF);
             i.Put32(i.resourceRoot + 16, 3);
         }},
        {"all root entries named", [](PeImage& i) {
             // With one named entry and no id entries, no entry can be looked up by type id.
             i.Put16(i.resourceRoot + 12, 1);
             i.Put16(i.resourceRoot + 14, 0);
         }},
        {"type entry is data, not a directory", [](PeImage& i) { i.Put32(i.resourceRoot + 20, 0x48); }},
        {"name directory far outside", [](PeImage& i) { i.Put32(i.resourceRoot + 20, 0xFFFFFFF0u); }},
        {"name level points back at the root", [](PeImage& i) { i.Put32(i.resourceRoot + 0x18 + 20, 0x80000000u); }},
        {"empty language directory", [](PeImage& i) { i.Put16(i.resourceRoot + 0x30 + 14, 0); }},
        {"data outside the section", [](PeImage& i) { i.Put32(i.dataEntry, 0x5000); }},
        {"data runs past the section", [](PeImage& i) { i.Put32(i.dataEntry + 4, 0x1000); }},
        {"data size of 4 GiB", [](PeImage& i) { i.Put32(i.dataEntry + 4, 0xFFFFFFFFu); }},
        {"data too short for the fixed info", [](PeImage& i) { i.Put32(i.dataEntry + 4, 40); }},
        {"fixed info too short", [](PeImage& i) { i.Put16(i.versionBlock + 2, 20); }},
        {"wrong signature", [](PeImage& i) { i.Put32(i.fixedInfo, 0xFEEF04BE); }},
        {"key without its end", [](PeImage& i) {
             // Filling from the key start to past the end of the 52-byte fixed info leaves the key
             // with no terminator inside the block.
             for (std::size_t at = i.versionBlock + 6; at < i.fixedInfo + 52; ++at)
                 i.bytes[at] = 'K';
         }},
    };
    // Each case damages its own fresh image, so one failure cannot hide another.
    for (const Case& c : cases) {
        PeImage image = BuildPeImage(1, 2, 3, 4);
        c.damage(image);
        EXPECT_FALSE(ReadFixedFileVersion(image.bytes)) << c.what;
    }
}

// Only resource id 1 counts; among its languages, US English wins, then neutral or user default,
// else the lowest language id.
TEST(FileVersionTest, OnlyTheResourceOfId1CountsInUsEnglishElseNeutralElseTheFirstLanguage) {
    struct Case {
        const char* what;
        std::vector<VersionResource> resources;
        std::optional<std::string> version;
    };
    const std::vector<Case> cases = {
        {"only id 2", {{2, 0x409, 2, 0, 0, 0}}, std::nullopt},
        {"ids 1 and 2", {{2, 0x409, 2, 0, 0, 0}, {1, 0x407, 1, 0, 0, 0}}, "1.0.0.0"},
        {"US English among others", {{1, 0x407, 7, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0x409, 9, 0, 0, 0}}, "9.0.0.0"},
        {"neutral before a foreign first", {{1, 0x407, 7, 0, 0, 0}, {1, 0, 3, 0, 0, 0}}, "3.0.0.0"},
        {"user default counts as neutral", {{1, 0x40C, 12, 0, 0, 0}, {1, 0x400, 4, 0, 0, 0}}, "4.0.0.0"},
        {"the lowest language when none fits", {{1, 0x419, 19, 0, 0, 0}, {1, 0x40C, 12, 0, 0, 0}}, "12.0.0.0"},
    };
    for (const Case& c : cases) {
        const std::optional<FixedFileVersion> version = ReadFixedFileVersion(BuildPeImageWithVersions(c.resources));
        ASSERT_EQ(version.has_value(), c.version.has_value()) << c.what;
        if (version)
            EXPECT_EQ(FileVersionText(*version), *c.version) << c.what;
    }
}

TEST(FileVersionTest, FilesAreReadFromDiskAndAnythingElseHasNoVersion) {
    ScopedTempDir temp;
    writeFile(temp.file("tool.exe"), BuildPeImage(5, 1, 2600, 0).bytes);
    writeFile(temp.file("notes.txt"), "MZ but not a program");
    writeFile(temp.file("empty.dll"), "");
    EXPECT_EQ(GetFileVersionText(temp.file("tool.exe")), "5.1.2600.0");
    // The upper-case name still finds "tool.exe", so the lookup ignores case.
    EXPECT_EQ(GetFileVersionText(temp.file("TOOL.EXE")), "5.1.2600.0");
    EXPECT_EQ(GetFileVersionText(temp.file("notes.txt")), "");
    EXPECT_EQ(GetFileVersionText(temp.file("empty.dll")), "");
    EXPECT_EQ(GetFileVersionText(temp.file("missing.exe")), "");
    // A directory, like a text file, an empty file or a missing path, gives an empty string and no
    // exception.
    EXPECT_EQ(GetFileVersionText(temp.path().string()), "");
}

}  // namespace
}  // namespace qs::test
