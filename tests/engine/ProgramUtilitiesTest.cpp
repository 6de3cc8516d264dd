/*
 * Tests helpers for registry reads, root names, hex parsing, comma items, drive readiness, folder
 * image indexes and the codec list. SetUp stores one value of each registry type under
 * HKCU\Software\Test. RegReadValue returns nullopt where it gives no text, and RegReadValueText
 * returns an empty string in the same cases and writes binary and multi-string values in a
 * bracketed form. The drive test swaps the global drive table and puts it back, and the codec
 * tests build plug-in files in a temporary folder.
 */
#include "engine/ProgramUtilities.h"
#include "services/RegistryRootName.h"

#include "platform/Path.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

class RegistryValueTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY key = HKEY_NULL;
        ASSERT_EQ(reg.RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_ALL_ACCESS, &key), 0u);
        // Each data string is given its length, so embedded and trailing zero bytes are stored
        // exactly.
        const std::pair<const char*, RegValue> values[] = {
            {"sz", {"", REG_SZ, std::string("a,b c\0", 6)}},
            {"szNoZero", {"", REG_SZ, "plain"}},
            {"szEmbeddedZero", {"", REG_SZ, std::string("cut\0here\0", 9)}},
            {"expand", {"", REG_EXPAND_SZ, std::string("%SystemRoot%\0", 13)}},
            {"dword", {"", REG_DWORD, std::string("\x00\x01\x00\x00", 4)}},
            {"negative", {"", REG_DWORD, "\xFF\xFF\xFF\xFF"}},
            {"shortDword", {"", REG_DWORD, "\x01\x02"}},
            {"binary", {"", REG_BINARY, "\x0A\xFF"}},
            {"emptyBinary", {"", REG_BINARY, ""}},
            {"multi", {"", REG_MULTI_SZ, std::string("x\0y\0\0", 5)}},
            {"multiOne", {"", REG_MULTI_SZ, std::string("only\0\0", 6)}},
            {"multiEmpty", {"", REG_MULTI_SZ, std::string("\0\0", 2)}},
            {"none", {"", REG_NONE, "abc"}},
            {"qword", {"", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8)}},
            {"bigEndian", {"", REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x01", 4)}},
        };
        for (const auto& [name, value] : values) reg.RegSetValueEx(key, name, value.type, value.data);
        reg.RegCloseKey(key);
    }

    Registry reg;
};

TEST_F(RegistryValueTextTest, EachTypeReadsInBothTextForms) {
    struct Case {
        const char* name;
        std::optional<std::string> plain;
        std::string bracketed;
    };
    // A trailing zero is dropped, and szEmbeddedZero stops at its first zero. Bytes 00 01 00 00
    // read low byte first give 256, and FF FF FF FF gives -1. Binary keeps its raw bytes plainly
    // and becomes hex pairs joined by commas in the bracketed form. Multi-strings are quoted in
    // the plain form and bracketed in the other. A two-byte DWORD, an empty multi-string,
    // REG_NONE, QWORD, big-endian DWORD and a missing value give nothing.
    const Case cases[] = {
        {"sz", "a,b c", "a,b c"},
        {"szNoZero", "plain", "plain"},
        {"szEmbeddedZero", "cut", "cut"},
        {"expand", "%SystemRoot%", "%SystemRoot%"},
        {"dword", "256", "256"},
        {"negative", "-1", "-1"},
        {"shortDword", std::nullopt, ""},
        {"binary", "\x0A\xFF", "0A,FF"},
        {"emptyBinary", "", ""},
        {"multi", "\"x\",\"y\"", "[x],[y]"},
        {"multiOne", "\"only\"", "[only]"},
        {"multiEmpty", std::nullopt, ""},
        {"none", std::nullopt, ""},
        {"qword", std::nullopt, ""},
        {"bigEndian", std::nullopt, ""},
        {"missing", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegReadValue(reg, "HKCU", "Software\\Test", c.name), c.plain) << c.name;
        EXPECT_EQ(RegReadValueText(reg, "HKCU", "Software\\Test", c.name), c.bracketed) << c.name;
    }
    EXPECT_EQ(RegReadValue(reg, "HKCU", "Software\\Missing", "sz"), std::nullopt);
    EXPECT_EQ(RegReadValueText(reg, "HKCU", "Software\\Missing", "sz"), "");
}

TEST_F(RegistryValueTextTest, ReadingNeitherCreatesKeysNorLeavesThemOpen) {
    // Reading below a missing nested key must not create its parent, so opening Software\Missing
    // afterwards still fails with 2.
    EXPECT_EQ(RegReadValue(reg, "HKCU", "Software\\Missing\\Deeper", "v"), std::nullopt);
    HKEY key = HKEY_NULL;
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &key), 2u);
    // A leading backslash names the same key, as the program's callers write it.
    EXPECT_EQ(RegReadValue(reg, "HKCU", "\\Software\\Test", "szNoZero"), "plain");

    // A hive can only be unloaded when no handle into it is open, so a read
    // that left its key open would show here.
    reg.SetHiveOpener([](const std::string&, std::unique_ptr<RegistryBackend>& store) -> unsigned {
        store = MakeMemoryRegistryBackend();
        return 0;
    });
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Hive", "h.hiv"), 0u);
    ASSERT_EQ(reg.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hive\\K", 0, KEY_ALL_ACCESS, &key), 0u);
    reg.RegSetValueEx(key, "v", REG_SZ, std::string("in hive\0", 8));
    reg.RegCloseKey(key);
    EXPECT_EQ(RegReadValue(reg, "HKLM", "Hive\\K", "v"), "in hive");
    EXPECT_EQ(RegReadValueText(reg, "HKLM", "Hive\\K", "v"), "in hive");
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Hive"), 0u);
}

TEST(RegistryRootNames, ShortAndLongNamesChooseTheRootAndTheRestMeanTheCurrentUser) {
    // Short and long names ignore case and leading blanks are not trimmed. HKCR chooses the
    // classes root but the long HKEY_CLASSES_ROOT does not. HKU, an empty name and any unknown
    // text all fall back to the current user.
    const std::pair<const char*, HKEY> cases[] = {
        {"HKCU", HKEY_CURRENT_USER},
        {"hkcu", HKEY_CURRENT_USER},
        {"HKCR", HKEY_CLASSES_ROOT},
        {"HKLM", HKEY_LOCAL_MACHINE},
        {"hklm", HKEY_LOCAL_MACHINE},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"hkey_users", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_CLASSES_ROOT", HKEY_CURRENT_USER},
        {"HKU", HKEY_CURRENT_USER},
        {" HKLM", HKEY_CURRENT_USER},
        {"", HKEY_CURRENT_USER},
        {"bogus", HKEY_CURRENT_USER},
    };
    for (const auto& [name, root] : cases) EXPECT_EQ(RegRootFromName(name), root) << name;

    Registry reg;
    HKEY key = HKEY_NULL;
    reg.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "K", 0, KEY_ALL_ACCESS, &key);
    reg.RegSetValueEx(key, "v", REG_SZ, "machine");
    reg.RegCloseKey(key);
    reg.RegCreateKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key);
    reg.RegSetValueEx(key, "v", REG_SZ, "user");
    reg.RegCloseKey(key);
    EXPECT_EQ(RegReadValue(reg, "hklm", "K", "v"), "machine");
    EXPECT_EQ(RegReadValue(reg, "HKEY_LOCAL_MACHINE", "K", "v"), "machine");
    // The unknown root reads the current user's K and gets user, not machine.
    EXPECT_EQ(RegReadValue(reg, "somewhere", "K", "v"), "user");
}

TEST(ProgramUtilities, HexStrToIntRestartsAtStrayCharacters) {
    // In 1G2 the stray G restarts the count, so only 2 is left; x alone gives 0, and lower-case ff
    // is 255.
    const std::pair<const char*, std::int32_t> cases[] = {{"1F", 31}, {"1G2", 2}, {"", 0}, {"ff", 255}, {"x", 0}};
    for (const auto& [text, value] : cases) EXPECT_EQ(HexStrToInt(text), value) << text;
}

TEST(ProgramUtilities, GetCommaItemKeepsBlanksInsideItems) {
    // A negative index or one past the end gives an empty item. A blank inside an item comes back
    // as #$s. Quotes keep a comma inside one item and are removed.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"a,b,c", 0, "a"},
        {"a,b,c", 2, "c"},
        {"a,b,c", 3, ""},
        {"a,b,c", -1, ""},
        {"first item,second", 0, "first#$sitem"},
        {"\"x,y\",z", 0, "x,y"},
        {"\"x,y\",z", 1, "z"},
        {"a,,c", 1, ""},
        {"a,", 1, ""},
        {"", 0, ""},
    };
    for (const auto& [text, index, item] : cases) EXPECT_EQ(GetCommaItem(text, index), item) << text << " " << index;
}

TEST(ProgramUtilities, OnlyTheFloppyDrivesAreAskedWhetherTheyAreReady) {
    test::ScopedTempDir dir;
    std::map<char, std::string> saved = DriveTable();
    // A maps to an existing folder and is ready, and B to a missing one and is not. C also maps to
    // a missing folder yet is ready, as are other letters, relative paths, empty text and a letter
    // without a colon, so only A and B are checked.
    SetDriveTable({{'A', dir.path().string()}, {'B', dir.file("gone")}, {'C', dir.file("gone")}});
    const std::pair<const char*, bool> cases[] = {
        {"A:\\x", true},  {"a:", true},       {"b:\\setup.exe", false}, {"B:", false},
        {"C:\\x", true},  {"c:\\", true},     {"D:\\anything", true},  {"relative\\a:", true},
        {"", true},       {"A", true},
    };
    for (const auto& [path, ready] : cases) EXPECT_EQ(IsDriveReady(path), ready) << path;
    // With an empty table A has no folder and is not ready.
    SetDriveTable({});
    EXPECT_FALSE(IsDriveReady("A:\\x"));
    // Restoring the saved table keeps the change from reaching later tests.
    SetDriveTable(saved);
}

TEST(ProgramUtilities, FolderImageIndexes) {
    for (int index = -1; index <= 50; ++index) {
        // Across -1 to 50, only 13 and 14 count as folder images and only 41 and 42 as alternate
        // ones.
        bool folder = index == 13 || index == 14;
        bool alt = index == 41 || index == 42;
        EXPECT_EQ(IsFolderImage(index), folder) << index;
        EXPECT_EQ(IsAltFolderImage(index), alt) << index;
        EXPECT_EQ(IsAnyFolderImage(index), folder || alt) << index;
    }
}

TEST(CodecList, BuiltInCodecFirstThenThePlugInsOfTheProgramFolder) {
    test::ScopedTempDir dir;
    // Only regular .so files directly in the folder whose names start with Codec, in any case,
    // qualify, so NotACodec.so, the .txt, the .dll, the file in Sub and the folder CodecFolder.so
    // are skipped.
    for (const char* name : {"CodecZeta.so", "codecAlpha.SO", "Codec.so", "NotACodec.so", "CodecText.txt",
                             "CodecOld.dll", "Sub/CodecDeep.so", "CodecFolder.so/inner.txt"})
        test::writeFile(dir.file(name), "x");
    CodecList list = FillCodecList(dir.path().string() + "/");
    // The built-in CodecQSZip comes first, then the plug-in names without extension in
    // case-insensitive order: Codec, codecAlpha, CodecZeta.
    EXPECT_EQ(list.entries, (std::vector<std::string>{"CodecQSZip", "Codec", "codecAlpha", "CodecZeta"}));
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(list.currentCodecName, "CodecQSZip");
}

TEST(CodecList, APlugInNamedLikeTheBuiltInCodecIsChosen) {
    test::ScopedTempDir dir;
    for (const char* name : {"codecqszip.so", "CodecZip.so", "CodecA.so"}) test::writeFile(dir.file(name), "x");
    // The folder has no trailing slash and is still searched. codecqszip equals the built-in name
    // ignoring case, so it is listed, selected at index 2 and becomes the current name.
    CodecList list = FillCodecList(dir.path().string());
    EXPECT_EQ(list.entries, (std::vector<std::string>{"CodecQSZip", "CodecA", "codecqszip", "CodecZip"}));
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(list.currentCodecName, "codecqszip");
}

TEST(CodecList, AMissingProgramFolderOffersTheBuiltInCodecOnly) {
    test::ScopedTempDir dir;
    // A missing folder and an empty path both leave only the built-in codec, selected.
    for (const std::string& folder : {dir.file("missing"), std::string()}) {
        CodecList list = FillCodecList(folder);
        EXPECT_EQ(list.entries, std::vector<std::string>{"CodecQSZip"});
        EXPECT_EQ(list.selected, 0);
        EXPECT_EQ(list.currentCodecName, "CodecQSZip");
    }
}

}  // namespace
}  // namespace qs
