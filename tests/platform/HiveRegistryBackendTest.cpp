/*
 * Drives Registry calls through the hive-file backend and checks the files it writes against
 * outside tools (hivexregedit, regfexport, hivexsh) and against its own reads. Each test loads a
 * file under a root key with RegLoadKey, edits keys and values through ScopedRegKey handles, and
 * then calls RegUnLoadKey, which writes the file; the tests expect nothing to reach the disk
 * before that unload. Tests that need a tool that is not installed are skipped. WriteValues and
 * ReadValues pass values as (name, type, bytes) tuples, so a round trip compares names, types and
 * raw data at once.
 */
#include "platform/HiveRegistryBackend.h"
#include "platform/LastError.h"
#include "support/HiveTools.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

namespace qs {
namespace {

using test::readFile;
using test::RunCapture;
using test::ScopedTempDir;
using test::writeFile;

using Values = std::vector<std::tuple<std::string, unsigned, std::string>>;

// String data here carries its terminating NUL: Sz("x") is the two bytes 'x', 0, and values read
// back are compared with that NUL included.
std::string Sz(std::string_view text) { return std::string(text) + '\0'; }

/// One value of each type 0..11, as the single-byte registry calls hold them.
const Values& TypedValues() {
    // Built once on first call and shared by every test. The order matters because ReadValues
    // results are compared with it element by element after a round trip.
    static const Values values{
        {"none", REG_NONE, ""},
        {"", REG_SZ, Sz("default \xE9")},
        {"expand", REG_EXPAND_SZ, Sz("%SystemRoot%\\x")},
        {"binary", REG_BINARY, std::string("\x01\x02\x03\x04\xFF", 5)},
        {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {"big endian", REG_DWORD_BIG_ENDIAN, std::string("\x12\x34\x56\x78", 4)},
        {"link", REG_LINK, std::string("L\0i\0", 4)},
        {"multi", REG_MULTI_SZ, std::string("A\0B\0\0", 5)},
        {"resources", REG_RESOURCE_LIST, "rl"},
        {"descriptor", REG_FULL_RESOURCE_DESCRIPTOR, "fd"},
        {"requirements", REG_RESOURCE_REQUIREMENTS_LIST, "rq"},
        {"qword", REG_QWORD, std::string("\x01\x00\x00\x00\x00\x00\x00\x80", 8)},
    };
    return values;
}

class HiveRegistryBackendTest : public ::testing::Test {
protected:
    // Without this opener the Registry has no way to open a hive file, so every RegLoadKey in
    // these tests goes through the backend under test.
    HiveRegistryBackendTest() { reg.SetHiveOpener(OpenHiveRegistryBackend); }

    void WriteValues(std::string_view path, const Values& values) {
        // The handle is released when the helper's scope ends, including when an ASSERT below
        // returns early from the helper.
        ScopedRegKey key(reg);
        // RegCreateKeyEx makes any missing keys along the path, as the [\Soft] line in the hivex
        // export shows. A failing ASSERT here only leaves this helper, and the calling test
        // carries on.
        ASSERT_EQ(reg.RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, key.out()), 0u) << path;
        for (const auto& [name, type, data] : values) ASSERT_EQ(reg.RegSetValueEx(key.get(), name, type, data), 0u);
    }
    Values ReadValues(std::string_view path) {
        ScopedRegKey key(reg);
        Values values;
        EXPECT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.out()), 0u) << path;
        std::string name, data;
        unsigned type = 0;
        // RegEnumValue returns 0 while index i names a value, so the loop stops at the first
        // nonzero code, which is normally the end of the list. A failed open leaves the list
        // empty, and the EXPECT above reports it.
        for (unsigned i = 0; reg.RegEnumValue(key.get(), i, &name, &type, &data) == 0; ++i)
            values.emplace_back(name, type, data);
        return values;
    }
    std::string Skip(const std::vector<std::string>& tools) {
        // Gives an empty string when every listed tool is on hand; otherwise it gives a message
        // naming what is missing, which the tests pass to GTEST_SKIP.
        return test::MissingHiveTool(tools);
    }

    ScopedTempDir temp;
    // Path only: the file does not exist until the first unload writes it.
    std::string hive = temp.file("target.hiv");
    Registry reg;
};

TEST_F(HiveRegistryBackendTest, WrittenHiveReadsBackInHivexAndLibregf) {
    if (std::string missing = Skip({"hivexregedit", "regfexport"}); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Target", hive), 0u) << "a missing file starts as an empty hive";
    // Two sibling keys under Soft check that the writer lays out more than one child.
    WriteValues("Target\\Soft\\Sub", TypedValues());
    WriteValues("Target\\Soft\\Other", {{"s", REG_SZ, Sz("x")}});
    EXPECT_FALSE(std::filesystem::exists(hive)) << "nothing is written before the unload";
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Target"), 0u);

    // Exports from the hive's root ("\\") so that the whole tree is compared.
    const test::ToolRun hivex = RunCapture({"hivexregedit", "--export", hive, "\\"}, temp.path().string());
    ASSERT_EQ(hivex.status, 0) << hivex.out;
    // Strings written as single bytes come out as hex(1), with two bytes per character and a
    // two-byte terminator; for example, "x" becomes 78,00,00,00. The dword bytes 78 56 34 12, read
    // low byte first, give dword:12345678. Values appear here in name order, not in the order they
    // were written.
    const std::string expected =
        "Windows Registry Editor Version 5.00\n\n"
        "[\\]\n\n"
        "[\\Soft]\n\n"
        "[\\Soft\\Other]\n"
        "\"s\"=hex(1):78,00,00,00\n\n"
        "[\\Soft\\Sub]\n"
        "@=hex(1):64,00,65,00,66,00,61,00,75,00,6c,00,74,00,20,00,e9,00,00,00\n"
        "\"big endian\"=hex(5):12,34,56,78\n"
        "\"binary\"=hex(3):01,02,03,04,ff\n"
        "\"descriptor\"=hex(9):66,64\n"
        "\"dword\"=dword:12345678\n"
        "\"expand\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,00,5c,00,78,00,00,00\n"
        "\"link\"=hex(6):4c,00,69,00\n"
        "\"multi\"=hex(7):41,00,00,00,42,00,00,00,00,00\n"
        "\"none\"=hex(0):\n"
        "\"qword\"=hex(b):01,00,00,00,00,00,00,80\n"
        "\"requirements\"=hex(a):72,71\n"
        "\"resources\"=hex(8):72,6c\n\n";
    EXPECT_EQ(hivex.out, expected);

    const test::ToolRun regf = RunCapture({"regfexport", hive}, temp.path().string());
    ASSERT_EQ(regf.status, 0) << regf.out;
    // Substring checks only. The same dword prints as 305419896, which is 0x12345678. The qword
    // bytes, read low byte first, give 2^63 + 1 = 9223372036854775809. The default string with its
    // byte above 0x7F prints as UTF-8.
    for (const char* line : {"Key path: ROOT\\Soft\\Sub", "Value: 0 none", "Type: expandable string (REG_EXPAND_SZ)",
                             "Data: %SystemRoot%\\x", "Data: 305419896", "Value: 11 qword",
                             "Data: 9223372036854775809", "00000000: 01 02 03 04 ff", "Data: default \xC3\xA9"})
        EXPECT_NE(regf.out.find(line), std::string::npos) << line << "\n" << regf.out;

    // And the program reads back what it wrote, in the registry's own form.
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Again", hive), 0u);
    // The mixed-case path shows that lookups ignore case. Matching TypedValues exactly shows that
    // enumeration keeps the order written and leaves every type's bytes unchanged, including
    // REG_NONE with empty data.
    EXPECT_EQ(ReadValues("Again\\soft\\SUB"), TypedValues());
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Again"), 0u);
}

// A hive of several megabytes is sent to the disk while it is written and
// the old file is let go beside the build: an edit of it still reads back
// whole, in hivexsh and in the program.
TEST_F(HiveRegistryBackendTest, ALargeHiveEditedAgainReadsBackWhole) {
    if (std::string missing = Skip({"hivexsh"}); !missing.empty())
        GTEST_SKIP() << missing;
    Values bulk;
    // Value i is filled with the letter 'a' + i % 26, so v8 is all 'i', which the hivexsh check
    // below looks for.
    for (int i = 0; i < 80; ++i)
        bulk.emplace_back("v" + std::to_string(i), REG_BINARY, std::string(64 * 1024, static_cast<char>('a' + i % 26)));
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Target", hive), 0u);
    WriteValues("Target\\Big", bulk);
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Target"), 0u);
    // The data alone is 80 × 64 KiB = 5,242,880 bytes, exactly 5 << 20, so the file must be larger
    // than that to hold all of it.
    ASSERT_GT(std::filesystem::file_size(hive), 5u << 20);

    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Target", hive), 0u);
    // The second session works on a file that already exists: it adds one string and replaces v7's
    // 64 KiB of binary data with the dword 42.
    WriteValues("Target\\Big", {{"added", REG_SZ, Sz("yes")}, {"v7", REG_DWORD, std::string("\x2a\0\0\0", 4)}});
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Target"), 0u);

    const test::ToolRun listed = RunCapture({"hivexsh", hive}, temp.path().string(),
                                            "cd Big\nlsval added\nlsval v7\nlsval v8\n");
    ASSERT_EQ(listed.status, 0) << listed.out;
    // The first 12 bytes are "yes\n" (4 bytes), "42\n" (3 bytes) and the first five of v8's 'i's,
    // since 'a' + 8 is 'i'.
    EXPECT_EQ(listed.out.substr(0, 12), "yes\n42\niiiii") << "hivexsh prints each value's data as it stands";

    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Again", hive), 0u);
    const Values read = ReadValues("Again\\Big");
    // One more value than was written: "added" comes at the end while v7 keeps index 7, so every
    // other value must read back byte for byte.
    ASSERT_EQ(read.size(), bulk.size() + 1);
    for (std::size_t i = 0; i < bulk.size(); ++i) {
        if (i != 7) {
            EXPECT_EQ(read[i], bulk[i]) << "value " << i;
        }
    }
    EXPECT_EQ(read[7], std::make_tuple(std::string("v7"), static_cast<unsigned>(REG_DWORD), std::string("\x2a\0\0\0", 4)));
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Again"), 0u);
}

TEST_F(HiveRegistryBackendTest, EditsOfAHiveMadeByHivexKeepEverythingElse) {
    if (std::string missing = Skip({"hivexsh"}); !missing.empty())
        GTEST_SKIP() << missing;
    // Starts from the empty hive bytes so that hivexsh -w has an existing file to commit into.
    writeFile(hive, EmptyHiveBytes());
    const std::string script =
        "add Keep\ncd Keep\nsetval 2\nkept\nstring:yes\nnumber\ndword:0x10\ncd ..\nadd Gone\ncd Gone\nadd Deep\n"
        "cd ..\ncd ..\nadd Edit\ncd Edit\nsetval 2\na\nstring:old\nb\nstring:drop\ncommit\n";
    // The script builds Keep with a string and a dword, Gone with a subkey Deep, and Edit with
    // values a and b, then commits. The program must edit this layout without disturbing the rest.
    ASSERT_EQ(RunCapture({"hivexsh", "-w", hive}, temp.path().string(), script).status, 0);

    ASSERT_EQ(reg.RegLoadKey(HKEY_USERS, "U", hive), 0u);
    ScopedRegKey users(reg);
    ASSERT_EQ(reg.RegOpenKeyEx(HKEY_USERS, "", 0, KEY_ALL_ACCESS, users.out()), 0u);
    // Deleting with an upper-case name removes Gone together with its subkey Deep.
    EXPECT_EQ(reg.RegDeleteTree(users.get(), "U\\GONE"), 0u);
    {
        ScopedRegKey edit(reg);
        ASSERT_EQ(reg.RegOpenKeyEx(HKEY_USERS, "U\\edit", 0, KEY_ALL_ACCESS, edit.out()), 0u);
        // "A" matches the stored "a": the data changes but the stored spelling stays, as the final
        // listing shows.
        EXPECT_EQ(reg.RegSetValueEx(edit.get(), "A", REG_SZ, Sz("new")), 0u);
        EXPECT_EQ(reg.RegDeleteValue(edit.get(), "b"), 0u);
        EXPECT_EQ(reg.RegSetValueEx(edit.get(), "c", REG_DWORD, std::string("\x02\0\0\0", 4)), 0u);
        EXPECT_EQ(reg.RegUnLoadKey(HKEY_USERS, "U"), ERROR_ACCESS_DENIED) << "a key inside the hive is open";
    }
    // Both handles are closed before the unload that writes the file succeeds.
    users.reset();
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_USERS, "U"), 0u);

    const test::ToolRun listed = RunCapture({"hivexsh", hive}, temp.path().string(),
                                                "ls\ncd Keep\nlsval\ncd ..\ncd Edit\nlsval\n");
    // Gone is absent, Keep is untouched, b is removed, c is new, and a keeps its lower-case name
    // with the new data.
    EXPECT_EQ(listed.out,
              "Edit\nKeep\n"
              "\"kept\"=\"yes\"\n\"number\"=dword:00000010\n"
              "\"a\"=\"new\"\n\"c\"=dword:00000002\n");
}

// Another tool may store a name twice in one key: the first is the one read,
// and once it is deleted the second is, in its place among the others.
TEST_F(HiveRegistryBackendTest, ANameStoredTwiceIsFoundAgainAfterTheFirstIsDeleted) {
    if (std::string missing = Skip({"hivexsh"}); !missing.empty())
        GTEST_SKIP() << missing;
    writeFile(hive, EmptyHiveBytes());
    // hivexsh stores "A" and "a" as two separate values, with "b" between them.
    ASSERT_EQ(RunCapture({"hivexsh", "-w", hive}, temp.path().string(),
                         "add Dup\ncd Dup\nsetval 3\nA\nstring:first\nb\nstring:middle\na\nstring:second\ncommit\n")
                  .status,
              0);

    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "U", hive), 0u);
    {
        ScopedRegKey dup(reg);
        ASSERT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "U\\Dup", 0, KEY_ALL_ACCESS, dup.out()), 0u);
        std::string data;
        // A query matches the first stored name, "A", whatever case it is asked in.
        EXPECT_EQ(reg.RegQueryValueEx(dup.get(), "a", nullptr, &data), 0u);
        EXPECT_EQ(data, Sz("first"));
        EXPECT_EQ(reg.RegDeleteValue(dup.get(), "a"), 0u);
        // With the first entry deleted, the same lookup reaches the second one.
        EXPECT_EQ(reg.RegQueryValueEx(dup.get(), "A", nullptr, &data), 0u);
        EXPECT_EQ(data, Sz("second"));
    }
    // The surviving "a" stays after "b", in the place where it was stored.
    EXPECT_EQ(ReadValues("U\\Dup"), (Values{{"b", REG_SZ, Sz("middle")}, {"a", REG_SZ, Sz("second")}}));
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "U"), 0u);
    // The written file keeps that order too.
    EXPECT_EQ(RunCapture({"hivexsh", hive}, temp.path().string(), "cd Dup\nlsval\n").out,
              "\"b\"=\"middle\"\n\"a\"=\"second\"\n");
}

TEST_F(HiveRegistryBackendTest, FailuresLeaveTheFileAsItWas) {
    writeFile(hive, EmptyHiveBytes());
    const std::string before = readFile(hive);
    {
        // A second Registry that goes out of scope at the end of this block with the hive still
        // loaded and a new key created in it.
        Registry dropped;
        dropped.SetHiveOpener(OpenHiveRegistryBackend);
        ASSERT_EQ(dropped.RegLoadKey(HKEY_LOCAL_MACHINE, "T", hive), 0u);
        ScopedRegKey key(dropped);
        ASSERT_EQ(dropped.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "T\\New", 0, KEY_ALL_ACCESS, key.out()), 0u);
    }
    EXPECT_EQ(readFile(hive), before) << "a hive never unloaded is not written";

    // Corrupted copies of the empty hive, each changed at the one spot its case label names;
    // truncated keeps only the first 0x1010 bytes. Each load must fail with ERROR_BADDB and leave
    // the bytes on disk as they were.
    std::string truncated = before.substr(0, 0x1010);
    std::string badChecksum = before;
    badChecksum[0x1FC] ^= 0x55;
    std::string badBin = before;
    badBin.replace(0x1000, 4, "hbix");
    std::string zeroCell = before;
    zeroCell.replace(0x1020, 4, std::string(4, '\0'));
    const struct {
        const char* what;
        std::string bytes;
        unsigned code;
    } cases[] = {
        {"empty file", "", ERROR_BADDB},
        {"text", "not a hive\n", ERROR_BADDB},
        {"truncated", truncated, ERROR_BADDB},
        {"bad checksum", badChecksum, ERROR_BADDB},
        {"bad bin signature", badBin, ERROR_BADDB},
        {"cell size 0", zeroCell, ERROR_BADDB},
    };
    for (const auto& c : cases) {
        writeFile(hive, c.bytes);
        EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Bad", hive), c.code) << c.what;
        EXPECT_TRUE(readFile(hive) == c.bytes) << c.what << ": the file changed";
    }
    // A path whose folder is missing gives ERROR_PATH_NOT_FOUND, and a folder passed as the hive
    // gives ERROR_ACCESS_DENIED.
    EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Bad", temp.file("no/such/folder/x.hiv")), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Bad", temp.path().string()), ERROR_ACCESS_DENIED);

    std::filesystem::remove(hive);
    // A missing file loads as a new hive. When it is unloaded without changes it is still written,
    // with the size of EmptyHiveBytes.
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Fresh", hive), 0u);
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Fresh"), 0u);
    const std::string fresh = readFile(hive);
    EXPECT_TRUE(fresh.starts_with("regf") && fresh.size() == EmptyHiveBytes().size())
        << "an untouched new hive is written as the empty hive";
}

TEST_F(HiveRegistryBackendTest, NamesMatchIgnoringWindows1252Case) {
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "T", hive), 0u);
    // Key and value names with bytes above 0x7F are written in one case here and looked up below
    // in the other case.
    WriteValues("T\\K\xE4se", {{"\xC9T\xC9", REG_SZ, Sz("v")}});
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "T"), 0u);
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "T", hive), 0u);
    ScopedRegKey key(reg);
    ASSERT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "T\\K\xC4SE", 0, KEY_READ, key.out()), 0u);
    std::string data;
    EXPECT_EQ(reg.RegQueryValueEx(key.get(), "\xE9t\xE9", nullptr, &data), 0u);
    EXPECT_EQ(data, Sz("v"));
    std::string name;
    ScopedRegKey root(reg);
    ASSERT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "T", 0, KEY_READ, root.out()), 0u);
    // Enumeration gives the key name as stored, not as it was spelled when opened.
    EXPECT_EQ(reg.RegEnumKeyEx(root.get(), 0, &name), 0u);
    EXPECT_EQ(name, "K\xE4se");
}

// Keys and paths found once are remembered: a deletion, a new key of the same
// name and a reload must never reach a key that is gone.
TEST_F(HiveRegistryBackendTest, RememberedKeysFollowDeletionsAndNewKeys) {
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "T", hive), 0u);
    WriteValues("T\\A\\B", {{"old", REG_SZ, Sz("1")}});
    ScopedRegKey held(reg);
    // Held open while its parent is deleted below through a lower-case path.
    ASSERT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "T\\A\\B", 0, KEY_ALL_ACCESS, held.out()), 0u);
    ASSERT_EQ(reg.RegDeleteTree(HKEY_LOCAL_MACHINE, "T\\a"), 0u);
    // The open handle now reports ERROR_KEY_DELETED instead of reaching the removed key.
    EXPECT_EQ(reg.RegQueryValueEx(held.get(), "old", nullptr, nullptr), ERROR_KEY_DELETED);
    held.reset();
    ScopedRegKey gone(reg);
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "T\\A\\B", 0, KEY_READ, gone.out()), ERROR_FILE_NOT_FOUND);

    // A new key at the same path starts empty: only "new" is read back, not the deleted "old".
    WriteValues("T\\A\\B", {{"new", REG_DWORD, std::string("\x05\0\0\0", 4)}});
    EXPECT_EQ(ReadValues("T\\a\\b"), (Values{{"new", REG_DWORD, std::string("\x05\0\0\0", 4)}}));
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "T"), 0u);
    // After the unload, the path under T no longer opens at all.
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "T\\A\\B", 0, KEY_READ, gone.out()), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "T", hive), 0u);
    // Reloading from disk shows that the deleted key's value was never written out.
    EXPECT_EQ(ReadValues("T\\A\\B"), (Values{{"new", REG_DWORD, std::string("\x05\0\0\0", 4)}}));
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "T"), 0u);
}

}  // namespace
}  // namespace qs
