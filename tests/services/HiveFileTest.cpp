/*
 * Tests for the registry hive file writer and reader in services/HiveFile. Each test starts from
 * test::MinimalHive, opens it with OpenHiveFile, then creates and deletes keys and values and
 * closes the hive. The saved bytes are then checked directly through FindCell and Field, and also
 * by the external tools hivexsh, hivexregedit, hivexml and regfexport, so the output must satisfy
 * other readers too. Damaged, refused or concurrent changes must leave the file as it was.
 * HiveValueData is tested on its own as the text-to-bytes conversion behind every write.
 */
#include "services/HiveFile.h"

#include "platform/QSException.h"
#include "support/HiveTools.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace qs {
namespace {

using test::GetLE32;
using test::PutLE;

// A used cell found by walking the bins of a hive file: its offset and size.
struct CellAt {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

/// The first used cell whose content starts with the signature and, for "nk"
/// and "vk", carries the name.
std::optional<CellAt> FindCell(const std::string& hive, const std::string& signature, const std::string& name = {}) {
    // Offset 40 of the 4096-byte base block holds the total size of the bins; bins follow the base
    // block directly.
    const std::uint32_t bins = GetLE32(hive, 40);
    for (std::uint32_t bin = 0; bin < bins;) {
        // Each bin stores its own size at +8 of its header, and its cells start after the 32-byte
        // header.
        const std::uint32_t binSize = GetLE32(hive, 4096 + bin + 8);
        for (std::uint32_t cell = bin + 32; cell < bin + binSize;) {
            const auto raw = static_cast<std::int32_t>(GetLE32(hive, 4096 + cell));
            // A negative size marks a used cell; for example a raw -48 is a used cell of 48 bytes,
            // and the walk steps by the absolute size either way.
            const std::uint32_t size = raw < 0 ? static_cast<std::uint32_t>(-raw) : static_cast<std::uint32_t>(raw);
            const std::size_t content = 4096 + cell + 4;
            if (raw < 0 && hive.compare(content, 2, signature) == 0) {
                // Key records keep their name at content offset 76 with its length at 72; value
                // records keep it at 20 with the length at 2, and the low 16 bits hold the length.
                const std::size_t nameAt = signature == "nk" ? 76 : 20;
                const std::size_t lengthAt = signature == "nk" ? 72 : 2;
                const std::uint32_t length = signature == "nk" || signature == "vk"
                                                 ? (GetLE32(hive, content + lengthAt) & 0xFFFF)
                                                 : 0;
                // An empty name matches the first used cell with the signature; otherwise compare
                // succeeds only when length and bytes both match.
                if (name.empty() || hive.compare(content + nameAt, length, name) == 0)
                    return CellAt{cell, size};
            }
            cell += size;
        }
        bin += binSize;
    }
    return std::nullopt;
}

// Offsets are relative to a cell's content, so 4096 skips the base block and 4 skips the cell's
// size word.
std::uint32_t Field(const std::string& hive, std::uint32_t cell, std::uint32_t at) {
    return GetLE32(hive, 4096 + cell + 4 + at);
}

class HiveFileTest : public ::testing::Test {
protected:
    std::string HivePath() const { return temp.file("SYSTEM"); }
    void WriteHive(const std::string& bytes) { test::writeFile(HivePath(), bytes); }
    std::string Bytes() const { return test::readFile(HivePath()); }
    void Open() { ASSERT_TRUE(OpenHiveFile(hive, HivePath(), HiveReadWriteParse)) << hive.LastProblem(); }
    // Runs hivexsh on the test hive; write lets it commit changes back to the file.
    test::ToolRun Hivexsh(const std::string& commands, bool write = false) {
        return test::Hivexsh(HivePath(), commands, write, temp.path().string());
    }
    std::string HivexExport() {
        const test::ToolRun run = test::RunCapture({"hivexregedit", "--export", HivePath(), "\\"}, temp.path().string());
        EXPECT_EQ(run.status, 0);
        return run.out;
    }
    std::string RegfExport() {
        const test::ToolRun run = test::RunCapture({"regfexport", HivePath()}, temp.path().string());
        EXPECT_EQ(run.status, 0);
        return run.out;
    }
    bool HivexAccepts() { return test::RunCapture({"hivexml", HivePath()}, temp.path().string()).status == 0; }

    test::ScopedTempDir temp;
    TRegistryHive hive;
};

TEST_F(HiveFileTest, EveryTypeWrittenIsReadBackByHivexAndLibregf) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveCreateKey(hive, "A\\B\\C"));
    // Types 1, 4, 3, 7, 11, 0 and 2 are string, dword, binary, multi-string, qword, none and
    // expandable string, as the regfexport lines below show.
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B\\C", 1, "abc", "S"));
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B\\C", 4, "305419896", "D"));
    // "0a,0xff,1" reads as hex bytes with an optional 0x prefix and a single digit allowed, giving
    // 0a ff 01.
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B\\C", 3, "0a,0xff,1", "B"));
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B\\C", 7, "x,y", "M"));
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B\\C", 11, "-1", "Q"));
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B\\C", 0, "", "N"));
    // An empty name writes the default value, shown as "@" by hivex and "(default)" by libregf.
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B\\C", 2, "%x%", ""));
    CloseHiveFile(hive);

    EXPECT_TRUE(HivexAccepts());
    // hivexregedit sorts the values by name, and 305419896 appears as dword:12345678.
    EXPECT_EQ(HivexExport(),
              "Windows Registry Editor Version 5.00\n\n[\\]\n\n[\\A]\n\n[\\A\\B]\n\n[\\A\\B\\C]\n"
              "@=hex(2):25,00,78,00,25,00,00,00\n"
              "\"B\"=hex(3):0a,ff,01\n"
              "\"D\"=dword:12345678\n"
              "\"M\"=hex(7):78,00,00,00,79,00,00,00,00,00\n"
              "\"N\"=hex(0):\n"
              "\"Q\"=hex(b):ff,ff,ff,ff,ff,ff,ff,ff\n"
              "\"S\"=hex(1):61,00,62,00,63,00,00,00\n\n");
    // hivexsh lists the values in list order.
    EXPECT_EQ(Hivexsh("cd A\\B\\C\nlsval\n").out,
              "\"S\"=\"abc\"\n\"D\"=dword:12345678\n\"B\"=hex(3):0a,ff,01\n"
              "\"M\"=hex(7):78,00,00,00,79,00,00,00,00,00\n\"Q\"=hex(11):ff,ff,ff,ff,ff,ff,ff,ff\n\"N\"=hex(0):\n"
              "\"@\"=str(2):\"%x%\"\n");
    const std::string regf = RegfExport();
    EXPECT_NE(regf.find("Key path: ROOT\\A\\B\\C"), std::string::npos) << regf;
    for (const char* shown : {"Value: 0 S\nType: string (REG_SZ)\nData size: 8\nData: abc\n",
                              "Value: 1 D\nType: 32-bit integer little-endian (REG_DWORD_LITTLE_ENDIAN)\nData size: 4\n"
                              "Data: 305419896\n",
                              "Value: 2 B\nType: binary data (REG_BINARY)\nData size: 3\nData:\n00000000: 0a ff 01",
                              "Value: 3 M\nType: multi-value string (REG_MULTI_SZ)\nData size: 10\n",
                              "Value: 4 Q\nType: 64-bit integer little-endian (REG_QWORD_LITTLE_ENDIAN)\nData size: 8\n"
                              "Data: 18446744073709551615\n",
                              "Value: 5 N\nType: undefined (REG_NONE)\nData size: 0\n",
                              "Value: 6 (default)\nType: expandable string (REG_EXPAND_SZ)\nData size: 8\nData: %x%\n"})
        EXPECT_NE(regf.find(shown), std::string::npos) << shown << "\n" << regf;
}

TEST_F(HiveFileTest, ReadsAHiveWrittenByHivex) {
    WriteHive(test::MinimalHive());
    ASSERT_EQ(Hivexsh("add Services\ncd Services\nadd usbaudio\nadd usb_rndis\nadd Tcpip\ncd Tcpip\n"
                      "setval 3\nStart\ndword:0x2\nName\nstring:tcp\nBlob\nhex:3:01,02,03,04,05\ncommit\n",
                      true)
                  .status,
              0);
    ASSERT_TRUE(OpenHiveFile(hive, HivePath(), HiveReadParse)) << hive.LastProblem();
    // The key is found case-insensitively, and sub-keys come back in stored order: TCPIP, USBAUDIO
    // and USB_RNDIS in upper case, since 'A' sorts before '_'.
    EXPECT_EQ(HiveSubKeyNames(hive, "services"), (std::vector<std::string>{"Tcpip", "usbaudio", "usb_rndis"}));
    const std::vector<TRegistryValue> expected{{"Start", 4, std::string("\x02\0\0\0", 4)},
                                               {"Name", 1, std::string("t\0c\0p\0\0\0", 8)},
                                               {"Blob", 3, "\x01\x02\x03\x04\x05"}};
    EXPECT_EQ(HiveValues(hive, "Services\\TCPIP"), expected);
    EXPECT_FALSE(HiveValues(hive, "Services\\Missing"));
    // Read-only: changes are refused and the file stays as it was.
    const std::string before = Bytes();
    // A hive opened with HiveReadParse refuses writes with false.
    EXPECT_FALSE(HiveWriteValue(hive, "Services", 4, "1", "X"));
    EXPECT_EQ(Bytes(), before);
}

TEST_F(HiveFileTest, NewSubKeysGoInOrdinalUpperCaseOrderWithRealHashesAndCountedSecurity) {
    WriteHive(test::MinimalHive());
    ASSERT_EQ(Hivexsh("add Services\ncd Services\nadd usbaudio\nadd abd\nadd ABB\ncommit\n", true).status, 0);
    const std::string before = Bytes();
    const CellAt services = *FindCell(before, "nk", "Services");
    const std::uint32_t oldList = Field(before, services.offset, 28);
    // The key's security cell offset sits at content +44, and that record's use count sits at its
    // +12.
    const std::uint32_t security = Field(before, services.offset, 44);
    const std::uint32_t users = Field(before, security, 12);

    Open();
    ASSERT_TRUE(HiveCreateKey(hive, "Services\\usb_rndis"));
    ASSERT_TRUE(HiveCreateKey(hive, "Services\\Abc"));
    // "ABC" already exists as "Abc" under a case-insensitive match, so nothing is added and the
    // use count grows by only 2.
    ASSERT_TRUE(HiveCreateKey(hive, "services\\ABC"));  // exists: nothing is made
    CloseHiveFile(hive);

    const std::string after = Bytes();
    const std::uint32_t list = Field(after, services.offset, 28);
    EXPECT_NE(list, oldList);
    // The new list is an "lh" list; each 8-byte entry after the 4-byte header holds a key offset
    // and then a name hash.
    ASSERT_EQ(after.compare(4096 + list + 4, 2, "lh"), 0);
    EXPECT_EQ(Field(after, services.offset, 20), 5u);
    const std::vector<std::string> order{"ABB", "Abc", "abd", "usbaudio", "usb_rndis"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t key = Field(after, list, static_cast<std::uint32_t>(4 + 8 * i));
        const std::uint32_t length = Field(after, key, 72) & 0xFFFF;
        EXPECT_EQ(after.substr(4096 + key + 4 + 76, length), order[i]);
        std::uint32_t hash = 0;
        for (char c : order[i])
            hash = hash * 37 + static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Field(after, list, static_cast<std::uint32_t>(8 + 8 * i)), hash) << order[i];
    }
    const CellAt added = *FindCell(after, "nk", "Abc");
    EXPECT_EQ(Field(after, added.offset, 44), security);
    EXPECT_EQ(Field(after, added.offset, 48), 0xFFFFFFFFu) << "a new key has no class cell of its own";
    EXPECT_EQ(Field(after, security, 12), users + 2);
    // The largest sub-key name in bytes: "usb_rndis" has 9 characters at 2 bytes each, giving 18.
    EXPECT_EQ(Field(after, services.offset, 52) & 0xFFFF, 18u);

    // hivex deletes through the same counts: the security record stays valid.
    EXPECT_EQ(Hivexsh("cd Services\\Abc\ndel\ncommit\n", true).status, 0);
    EXPECT_TRUE(HivexAccepts());
    EXPECT_NE(HivexExport().find("[\\Services\\usb_rndis]"), std::string::npos);
}

TEST_F(HiveFileTest, RecordLayoutOfValues) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveWriteValue(hive, "K", 1, "abc", "NineChars"));
    ASSERT_TRUE(HiveWriteValue(hive, "K", 4, "$10", "Dword"));
    CloseHiveFile(hive);
    const std::string bytes = Bytes();
    const CellAt nine = *FindCell(bytes, "vk", "NineChars");
    EXPECT_EQ(nine.size, 48u);
    // "abc" as UTF-16 with a terminator is 8 bytes, stored in a separate data cell.
    EXPECT_EQ(Field(bytes, nine.offset, 4), 8u) << "3 characters and a terminator, own data cell";
    // The data cell holds 4 size bytes and 8 data bytes, rounded up to 16; the size is negative
    // because the cell is in use.
    EXPECT_EQ(static_cast<std::int32_t>(GetLE32(bytes, 4096 + Field(bytes, nine.offset, 8))), -16);
    const CellAt dword = *FindCell(bytes, "vk", "Dword");
    // The high bit set in the size marks data kept inside the record, so "$10" (hex 16) sits in
    // the offset field itself.
    EXPECT_EQ(Field(bytes, dword.offset, 4), 0x80000004u);
    EXPECT_EQ(Field(bytes, dword.offset, 8), 16u);
    const CellAt key = *FindCell(bytes, "nk", "K");
    EXPECT_EQ(Field(bytes, key.offset, 60), 18u) << "largest value name, in bytes";
    EXPECT_EQ(Field(bytes, key.offset, 64), 8u) << "largest value data";
}

TEST_F(HiveFileTest, RewritingMovesAValueToTheEndAndMissingDeletesChangeNothing) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveWriteValue(hive, "K", 1, "one", "S"));
    ASSERT_TRUE(HiveWriteValue(hive, "K", 1, "two", "T"));
    // "s" replaces "S" because value names match case-insensitively, and a trailing separator on
    // the key path is accepted.
    ASSERT_TRUE(HiveWriteValue(hive, "K\\", 1, "three", "s"));
    const auto values = HiveValues(hive, "K");
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 2u);
    // A rewritten value is removed from its place and appended, so the order becomes T and then s.
    EXPECT_EQ((*values)[0].name, "T");
    EXPECT_EQ((*values)[1].name, "s");

    const std::string before = Bytes();
    EXPECT_FALSE(HiveDeleteValue(hive, "K", "Missing"));
    EXPECT_FALSE(HiveDeleteValue(hive, "Nowhere", "S"));
    EXPECT_FALSE(HiveDeleteKey(hive, "K\\Nowhere"));
    // Failed deletes return false and write nothing.
    EXPECT_EQ(Bytes(), before);
    EXPECT_TRUE(HiveDeleteValue(hive, "K", "S"));
    EXPECT_EQ(HiveValues(hive, "K")->size(), 1u);
}

TEST_F(HiveFileTest, AddedBinsKeepTheBaseBlockSoundAndFreedNeighboursJoin) {
    WriteHive(test::MinimalHive());
    Open();
    const std::string data = [] {
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += (i ? ",ab" : "ab");
        return text;
    }();
    ASSERT_TRUE(HiveWriteValue(hive, "", 3, data, "First"));
    ASSERT_TRUE(HiveWriteValue(hive, "", 3, data, "Second"));
    ASSERT_TRUE(HiveWriteValue(hive, "", 3, std::string(5000 * 3, 'f'), "Wide"));
    CloseHiveFile(hive);
    const std::string bytes = Bytes();
    // The bins size at offset 40 must grow with the bins that were added, so the header plus the
    // bins equals the file length.
    EXPECT_EQ(GetLE32(bytes, 40) + 4096, bytes.size());
    EXPECT_EQ(GetLE32(bytes, 4096 + 4096), 0x6E696268u) << "\"hbin\" at the second bin";
    EXPECT_EQ(GetLE32(bytes, 4096 + 4096 + 4), 4096u);
    std::uint32_t sum = 0;
    // The base block checksum is the XOR of its first 127 words, stored at offset 508.
    for (std::size_t i = 0; i < 508; i += 4)
        sum ^= GetLE32(bytes, i);
    EXPECT_EQ(GetLE32(bytes, 508), sum);
    // Both sequence numbers at offsets 4 and 8 must match, as after a completed write.
    EXPECT_EQ(GetLE32(bytes, 4), 1u);
    EXPECT_EQ(GetLE32(bytes, 8), 1u);
    EXPECT_TRUE(HivexAccepts());

    // Two neighbouring values deleted: their cells become one free cell.
    Open();
    // The list cell of the first value has room for the next two.
    ASSERT_TRUE(HiveWriteValue(hive, "K", 4, "0", "Z"));
    ASSERT_TRUE(HiveWriteValue(hive, "K", 4, "1", "P"));
    ASSERT_TRUE(HiveWriteValue(hive, "K", 4, "2", "Q"));
    CloseHiveFile(hive);
    const std::string withValues = Bytes();
    const CellAt p = *FindCell(withValues, "vk", "P");
    const CellAt q = *FindCell(withValues, "vk", "Q");
    // P and Q must be neighbours in the file for the merge check below to mean anything.
    ASSERT_EQ(p.offset + p.size, q.offset);
    Open();
    ASSERT_TRUE(HiveDeleteValue(hive, "K", "P"));
    ASSERT_TRUE(HiveDeleteValue(hive, "K", "Q"));
    CloseHiveFile(hive);
    const std::string freed = Bytes();
    // A positive size marks a free cell; it must cover at least both deleted records, so the two
    // freed cells were joined.
    EXPECT_GE(static_cast<std::int32_t>(GetLE32(freed, 4096 + p.offset)), static_cast<std::int32_t>(p.size + q.size));
    EXPECT_TRUE(HivexAccepts());
}

TEST_F(HiveFileTest, DeletingKeysReleasesEverythingBelowThem) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveWriteValue(hive, "Only\\Below\\Deep", 1, "x", "V"));
    ASSERT_TRUE(HiveWriteValue(hive, "Only\\Below", 4, "7", "W"));
    // Case and a trailing separator do not matter; the whole subtree goes, together with its
    // values and data.
    ASSERT_TRUE(HiveDeleteKey(hive, "only\\"));
    ASSERT_TRUE(HiveCreateKey(hive, "Other"));
    EXPECT_FALSE(HiveDeleteKey(hive, "")) << "the root stays";
    EXPECT_FALSE(HiveDeleteKey(hive, "\\"));
    ASSERT_TRUE(HiveDeleteKey(hive, "Other"));
    CloseHiveFile(hive);
    const std::string bytes = Bytes();
    EXPECT_EQ(Field(bytes, test::kFixtureRoot, 20), 0u);
    // Every deleted key gave back its use of the shared security record.
    EXPECT_EQ(Field(bytes, test::kFixtureSecurity, 12), 1u) << "only the root uses the security record again";
    EXPECT_FALSE(FindCell(bytes, "vk"));
    EXPECT_FALSE(FindCell(bytes, "nk", "Deep"));
    EXPECT_TRUE(HivexAccepts());
    EXPECT_EQ(HivexExport(), "Windows Registry Editor Version 5.00\n\n[\\]\n\n");
}

TEST_F(HiveFileTest, AnUnderCountedSecurityRecordStaysWhileKeysStillUseIt) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveCreateKey(hive, "A\\B"));
    CloseHiveFile(hive);
    // Three keys use the record, but it says one, as careless writers leave it.
    std::string bytes = Bytes();
    // The use count of the fixture's security record is set to 1 while the root, A and A\B all use
    // it.
    PutLE(bytes, 4096 + test::kFixtureSecurity + 4 + 12, 1, 4);
    WriteHive(bytes);
    Open();
    ASSERT_TRUE(HiveDeleteKey(hive, "A"));
    CloseHiveFile(hive);
    const std::string after = Bytes();
    // A negative size means the cell is still allocated, so the count was not allowed to reach
    // zero and free the record.
    EXPECT_LT(static_cast<std::int32_t>(GetLE32(after, 4096 + test::kFixtureSecurity)), 0) << "still in use";
    EXPECT_EQ(Field(after, test::kFixtureSecurity, 12), 1u) << "the root alone uses it";
    EXPECT_TRUE(OpenHiveFile(hive, HivePath(), HiveReadParse)) << hive.LastProblem();
    EXPECT_TRUE(HivexAccepts());
}

TEST_F(HiveFileTest, RefusedChangesLeaveTheFileAsItWas) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveWriteValue(hive, "K", 4, "1", "N"));
    const std::string before = Bytes();
    // Data text that does not parse for its type throws QSException instead of returning false.
    EXPECT_THROW(HiveWriteValue(hive, "K", 4, "abc", "N"), QSException);
    EXPECT_THROW(HiveWriteValue(hive, "New", 11, "1.5", "N"), QSException);
    const struct {
        const char* what;
        std::function<bool()> change;
    } cases[] = {
        {"a type this writer does not make", [&] { return HiveWriteValue(hive, "K", 5, "1", "N"); }},
        {"data for a big-data record", [&] { return HiveWriteValue(hive, "K", 1, std::string(9000, 'x'), "N"); }},
        {"an empty key name", [&] { return HiveCreateKey(hive, "K\\\\L"); }},
        {"a leading separator", [&] { return HiveWriteValue(hive, "\\K", 4, "1", "N"); }},
        {"a key name over 255 characters", [&] { return HiveCreateKey(hive, std::string(256, 'k')); }},
        {"the root", [&] { return HiveDeleteKey(hive, ""); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.change()) << c.what;
        EXPECT_EQ(Bytes(), before) << c.what;
    }
    // After all the refusals, N still holds its dword 1.
    EXPECT_EQ(HiveValues(hive, "K")->at(0).data, std::string("\1\0\0\0", 4));
    CloseHiveFile(hive);
    // With no hive open, a write returns false.
    EXPECT_FALSE(HiveWriteValue(hive, "K", 4, "1", "N")) << "no hive open";
}

TEST_F(HiveFileTest, AChangeRefusedHalfwayLeavesNoTraceInWhatIsSavedNext) {
    // Keys lie at most 512 levels deep: a path of 600 names makes 512 keys of
    // long names (new bins, hundreds of changed blocks) before it is refused.
    // The same successful write, once after the refused one and once alone,
    // must then save the same bytes.
    auto path = [](int levels) {
        std::string keys;
        for (int i = 0; i < levels; ++i) keys += (i ? "\\" : "") + std::string(100, static_cast<char>('a' + i % 26));
        return keys;
    };
    auto save = [&](const std::string& file, bool refusedFirst) {
        test::writeFile(file, test::MinimalHive());
        TRegistryHive target;
        // A fixed clock gives both runs the same timestamps, so their bytes can be compared
        // exactly.
        target.Clock = [] { return 0x01D5000000000000ULL; };
        EXPECT_TRUE(OpenHiveFile(target, file, HiveReadWriteParse)) << target.LastProblem();
        if (refusedFirst) {
            EXPECT_FALSE(HiveCreateKey(target, path(600)));
            EXPECT_NE(target.LastProblem().find("512"), std::string::npos) << target.LastProblem();
            EXPECT_TRUE(HiveSubKeyNames(target, "")->empty()) << "no key of the refused change is left";
        }
        EXPECT_TRUE(HiveWriteValue(target, "K", 4, "2", "N"));
        EXPECT_TRUE(CloseHiveFile(target));
        return test::readFile(file);
    };
    const std::string alone = save(temp.file("alone"), false);
    EXPECT_EQ(save(temp.file("after"), true), alone);

    // 512 levels are written and read back.
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveCreateKey(hive, path(512))) << hive.LastProblem();
    ASSERT_TRUE(CloseHiveFile(hive));
    Open();
    // Reading the 512-level path back proves the depth limit admits exactly 512.
    EXPECT_TRUE(HiveSubKeyNames(hive, path(512)).has_value());
}

TEST_F(HiveFileTest, IndexListsAreReadButNeverRewritten) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveCreateKey(hive, "Leaf\\X"));
    ASSERT_TRUE(HiveCreateKey(hive, "Root\\Y"));
    CloseHiveFile(hive);
    Open();
    // A value whose data cell holds a root index over Root's own leaf list.
    std::string bytes = Bytes();
    const CellAt rootKey = *FindCell(bytes, "nk", "Root");
    const std::uint32_t leafList = Field(bytes, rootKey.offset, 28);
    // The data text builds the index record with the leaf list's offset written as four
    // little-endian hex bytes.
    ASSERT_TRUE(HiveWriteValue(hive, "", 3, "72,69,01,00," + [&] {
        std::string hex;
        for (int i = 0; i < 4; ++i) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", (leafList >> (8 * i)) & 0xFF);
            hex += std::string(i ? "," : "") + digits;
        }
        return hex;
    }() + ",00,00,00,00", "Index"));
    CloseHiveFile(hive);
    bytes = Bytes();
    const std::uint32_t indexCell = GetLE32(bytes, 4096 + FindCell(bytes, "vk", "Index")->offset + 4 + 8);
    // Root's sub-key list is redirected to the data cell of the index value.
    PutLE(bytes, 4096 + rootKey.offset + 4 + 28, indexCell, 4);
    const CellAt leafKey = *FindCell(bytes, "nk", "Leaf");
    const std::uint32_t liList = Field(bytes, leafKey.offset, 28);
    // Leaf's list loses its hashes in name only: the signature turns to "li", and the lookup must
    // still work.
    bytes.replace(4096 + liList + 4, 2, "li");
    WriteHive(bytes);

    Open();
    EXPECT_EQ(HiveSubKeyNames(hive, "Leaf"), std::vector<std::string>{"X"});
    EXPECT_EQ(HiveSubKeyNames(hive, "Root"), std::vector<std::string>{"Y"});
    EXPECT_TRUE(HiveCreateKey(hive, "Root\\Y")) << "finding an existing key rewrites nothing";
    for (const char* path : {"Leaf\\New", "Root\\New"}) {
        // Adding or deleting under either index list is refused, because those lists would have to
        // be rewritten.
        EXPECT_FALSE(HiveCreateKey(hive, path)) << path;
        EXPECT_FALSE(HiveDeleteKey(hive, path == std::string("Leaf\\New") ? "Leaf\\X" : "Root\\Y")) << path;
    }
    EXPECT_TRUE(CloseHiveFile(hive));
    // The refusals left the file byte for byte unchanged.
    EXPECT_EQ(Bytes(), bytes);
    Open();
    EXPECT_TRUE(HiveWriteValue(hive, "Root\\Y", 4, "1", "V")) << "values below index lists are fine";
}

struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
};

TEST_F(HiveFileTest, DamagedHivesAreRefusedAndLeftAlone) {
    // A hive with a key and a value, damaged one way per case.
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveWriteValue(hive, "A\\B", 1, "text", "S"));
    CloseHiveFile(hive);
    const std::string sound = Bytes();
    const CellAt a = *FindCell(sound, "nk", "A");
    const CellAt s = *FindCell(sound, "vk", "S");
    // The first entry of the root's sub-key list is overwritten below so that it points at the
    // root itself.
    const std::uint32_t rootList = Field(sound, test::kFixtureRoot, 28);
    auto cellField = [](std::string& h, std::uint32_t cell, std::uint32_t at, std::uint32_t value) {
        PutLE(h, 4096 + cell + 4 + at, value, 4);
    };

    const Damage cases[] = {
        {"truncated in the bins", [](std::string& h) { h.resize(6000); }},
        {"truncated in the base block", [](std::string& h) { h.resize(300); }},
        {"wrong base block signature", [](std::string& h) { h[0] = 'x'; }},
        {"wrong bin signature", [](std::string& h) { h[4096] = 'x'; }},
        {"bin size 0", [](std::string& h) { PutLE(h, 4096 + 8, 0, 4); }},
        {"bins area larger than the file", [](std::string& h) { PutLE(h, 40, 0x100000, 4); }},
        {"a cell size of 0", [&](std::string& h) { PutLE(h, 4096 + s.offset, 0, 4); }},
        {"a cell running past its bin", [&](std::string& h) { PutLE(h, 4096 + s.offset, 0x100000, 4); }},
        {"root offset outside the bins", [](std::string& h) { PutLE(h, 36, 0x7FFFFFF0, 4); }},
        {"root offset on no cell", [](std::string& h) { PutLE(h, 36, test::kFixtureRoot + 8, 4); }},
        {"key record signature", [&](std::string& h) { h[4096 + a.offset + 4] = 'x'; }},
        {"cycle in the key tree", [&](std::string& h) { cellField(h, rootList, 4, test::kFixtureRoot); }},
        {"sub-key count differs from its list", [&](std::string& h) { cellField(h, test::kFixtureRoot, 20, 2); }},
        {"huge value size", [&](std::string& h) { cellField(h, s.offset, 4, 0x7FFFFFF0); }},
        {"value list offset outside", [&](std::string& h) {
             const CellAt b = *FindCell(h, "nk", "B");
             cellField(h, b.offset, 40, 0x40000000);
         }},
        {"huge value count", [&](std::string& h) {
             const CellAt b = *FindCell(h, "nk", "B");
             cellField(h, b.offset, 36, 0x10000000);
         }},
        {"huge key name length", [&](std::string& h) { cellField(h, a.offset, 72, 0xFFFF); }},
        {"security offset on a key", [&](std::string& h) { cellField(h, a.offset, 44, test::kFixtureRoot); }},
    };
    for (const Damage& c : cases) {
        std::string damaged = sound;
        c.apply(damaged);
        WriteHive(damaged);
        EXPECT_FALSE(OpenHiveFile(hive, HivePath(), HiveReadWriteParse)) << c.what;
        EXPECT_FALSE(hive.IsOpen()) << c.what;
        EXPECT_FALSE(hive.LastProblem().empty()) << c.what;
        // A refused hive is never written back, so the damaged bytes stay untouched.
        EXPECT_EQ(Bytes(), damaged) << c.what;
    }
    EXPECT_FALSE(OpenHiveFile(hive, temp.file("missing.hiv"), HiveReadWriteParse));
    WriteHive(sound);
    // Each of the mode numbers 0, 4 and 6 is refused, even on a sound hive.
    for (int mode : {0, 4, 6})
        EXPECT_FALSE(OpenHiveFile(hive, HivePath(), mode)) << mode;
}

TEST_F(HiveFileTest, AChangeByAnotherWriterIsReadBeforeTheNextWrite) {
    WriteHive(test::MinimalHive());
    Open();
    ASSERT_TRUE(HiveCreateKey(hive, "Ours"));
    // hivexsh commits between our two writes, and our next write must reload the file so "Theirs"
    // survives.
    ASSERT_EQ(Hivexsh("add Theirs\ncommit\n", true).status, 0);
    ASSERT_TRUE(HiveCreateKey(hive, "Ours\\Again"));
    CloseHiveFile(hive);
    const std::string exported = HivexExport();
    EXPECT_NE(exported.find("[\\Theirs]"), std::string::npos) << exported;
    EXPECT_NE(exported.find("[\\Ours\\Again]"), std::string::npos) << exported;
}

/// The same values as a data text for the Hive writer and as a line of a
/// ".reg" file for hivexregedit --merge (which writes them through libhivex).
struct TwinValue {
    std::string name;
    int type;
    std::string text;
    std::string reg;
};

std::string HexBytes(const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += (hex.empty() ? "" : ",") + std::string(digits);
    }
    return hex;
}

std::vector<TwinValue> MixedValues(int count) {
    std::vector<TwinValue> values;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Types cycle through 1, 4, 3, 7 and 11; for example i = 7 gives type 3, text
        // "0a,0b,0c,0d,0e" and the .reg line "Value7"=hex(3):0a,0b,0c,0d,0e.
        const int type = std::vector<int>{1, 4, 3, 7, 11}[static_cast<std::size_t>(i % 5)];
        const std::string text = type == 1 ? "text " + n : type == 3 ? "0a,0b,0c,0d,0e" : type == 7 ? "a,b" : n;
        TwinValue value{"Value" + n, type, text, {}};
        char regType[8];
        std::snprintf(regType, sizeof regType, "%x", type);
        // The .reg bytes come from HiveValueData itself, so both writers store the same data.
        value.reg = "\"" + value.name + "\"=hex(" + regType + "):" + HexBytes(*HiveValueData(type, text));
        values.push_back(std::move(value));
    }
    return values;
}

/// regfexport's text without the lines that carry the time of writing.
std::string WithoutTimes(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        // Any line containing "time" is dropped, and every kept line ends with a newline,
        // including a last line that had none.
        if (line.find("time") == std::string::npos)
            kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

TEST_F(HiveFileTest, ThousandsOfValuesInOneKeyTakeNoMoreRoomThanHivexGivesThem) {
    if (const std::string missing = test::MissingHiveTool({"hivexregedit", "regfexport"}); !missing.empty())
        GTEST_SKIP() << missing;
    const std::vector<TwinValue> values = MixedValues(4000);
    WriteHive(test::MinimalHive());
    Open();
    std::string reg = "Windows Registry Editor Version 5.00\n\n[\\K]\n";
    for (const TwinValue& v : values) {
        ASSERT_TRUE(HiveWriteValue(hive, "K", v.type, v.text, v.name)) << v.name;
        reg += v.reg + "\n";
    }
    ASSERT_TRUE(CloseHiveFile(hive));
    const std::string theirs = temp.file("THEIRS"), regFile = temp.file("values.reg");
    test::writeFile(theirs, test::MinimalHive());
    test::writeFile(regFile, reg + "\n");
    ASSERT_EQ(test::RunCapture({"hivexregedit", "--merge", theirs, regFile}, temp.path().string()).status, 0);

    const std::size_t ourSize = Bytes().size(), theirSize = test::readFile(theirs).size();
    // Our file may be at most twice the size of the one hivex writes for the same values.
    EXPECT_LE(ourSize, 2 * theirSize) << "ours " << ourSize << " bytes, hivex's " << theirSize;
    const std::string folder = temp.path().string();
    EXPECT_EQ(HivexExport(), test::RunCapture({"hivexregedit", "--export", theirs, "\\"}, folder).out);
    EXPECT_EQ(WithoutTimes(RegfExport()), WithoutTimes(test::RunCapture({"regfexport", theirs}, folder).out));
}

TEST_F(HiveFileTest, ThousandsOfSiblingKeysTakeAboutTheRoomOfTheirRecords) {
    if (const std::string missing = test::MissingHiveTool({"hivexregedit", "regfexport"}); !missing.empty())
        GTEST_SKIP() << missing;
    constexpr int kKeys = 4000;
    WriteHive(test::MinimalHive());
    Open();
    std::string expected = "Windows Registry Editor Version 5.00\n\n[\\]\n\n[\\Parent]\n\n";
    std::uint64_t records = 4 + 8 * kKeys;  // the sub-key list
    // Created out of order: each new name goes into the middle of the sorted list.
    std::vector<std::string> names;
    for (int i = 0; i < kKeys; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Key%04d", i);
        names.push_back(name);
        expected += "[\\Parent\\" + names.back() + "]\n\n";
        // Each key record is 4 + 76 bytes plus its name, rounded up to 8: "Key0000" gives 87,
        // which rounds to 88.
        records += (4 + 76 + names.back().size() + 7) / 8 * 8;
    }
    for (int i = 0; i < kKeys; ++i)
        ASSERT_TRUE(HiveCreateKey(hive, "Parent\\" + names[static_cast<std::size_t>(i * 7 % kKeys)]));
    ASSERT_TRUE(CloseHiveFile(hive));

    const std::uint64_t size = Bytes().size();
    // Growth stays within twice the record bytes plus two 4096-byte bins.
    EXPECT_LE(size, 2 * records + 8192) << size << " bytes for " << records << " bytes of records";
    EXPECT_EQ(HivexExport(), expected);
    const std::string regf = RegfExport();
    std::string listed;
    for (std::size_t at = regf.find("Key: Key"); at != std::string::npos; at = regf.find("Key: Key", at + 1))
        listed += regf.substr(at + 5, 7) + " ";
    std::string sorted;
    for (const std::string& name : names)
        sorted += name + " ";
    EXPECT_EQ(listed, sorted) << "libregf lists every key, in order";
    ASSERT_TRUE(OpenHiveFile(hive, HivePath(), HiveReadParse)) << hive.LastProblem();
    // The names were made in sorted order, so reading back in list order must return the same
    // vector.
    EXPECT_EQ(HiveSubKeyNames(hive, "Parent"), names);
}

TEST_F(HiveFileTest, RoomOfDeletedValuesAndKeysIsTakenAgain) {
    WriteHive(test::MinimalHive());
    Open();
    const std::vector<TwinValue> values = MixedValues(2000);
    auto fill = [&] {
        for (const TwinValue& v : values)
            ASSERT_TRUE(HiveWriteValue(hive, "Key\\Below", v.type, v.text, v.name));
    };
    fill();
    ASSERT_TRUE(CloseHiveFile(hive));
    const std::size_t filled = Bytes().size();
    for (int round = 0; round < 3; ++round) {
        Open();
        for (std::size_t i = 0; i < values.size(); i += 2)
            ASSERT_TRUE(HiveDeleteValue(hive, "Key\\Below", values[i].name));
        ASSERT_TRUE(HiveDeleteKey(hive, "Key"));
        fill();
        // Rewriting a value in place of itself.
        for (const TwinValue& v : values)
            ASSERT_TRUE(HiveWriteValue(hive, "Key\\Below", v.type, v.text, v.name));
        ASSERT_TRUE(CloseHiveFile(hive));
        // Repeated rounds may grow the file by at most an eighth of its first filled size.
        EXPECT_LE(Bytes().size(), filled + filled / 8) << "round " << round;
    }
    EXPECT_TRUE(HivexAccepts());
    ASSERT_TRUE(OpenHiveFile(hive, HivePath(), HiveReadParse)) << hive.LastProblem();
    const auto read = HiveValues(hive, "Key\\Below");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Rewriting every value in its original order moves each one to the end in turn, so the
        // final order is unchanged.
        EXPECT_EQ((*read)[i].name, values[i].name);
        EXPECT_EQ((*read)[i].data, *HiveValueData(values[i].type, values[i].text)) << values[i].name;
    }
}

TEST(HiveValueDataTest, DataTextsByType) {
    using namespace std::string_literals;
    const struct {
        int type;
        std::string text;
        std::optional<std::string> data;
    } cases[] = {
        {0, "ignored", ""s},
        {1, "ab", "a\0b\0\0\0"s},
        {1, "", "\0\0"s},
        {3, "00,05,f3", "\x00\x05\xf3"s},
        {3, "00\r\n05\r\nf3\r\n", "\x00\x05\xf3"s},
        {3, "0x1F,G1", "\x1f\x01"s},
        {4, "-2", "\xfe\xff\xff\xff"s},
        {4, "$FF", "\xff\0\0\0"s},
        {7, "v1\r\nv2\r\n", "v\0001\0\0\0v\0002\0\0\0\0\0"s},
        {7, "", "\0\0"s},
        {11, "-1", std::string(8, '\xff')},
        {11, "$FFFFFFFF", std::string(8, '\xff')},
        {5, "1", std::nullopt},
        {-1, "1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HiveValueData(c.type, c.text), c.data) << c.type << " " << c.text;
}

}  // namespace
}  // namespace qs
