/*
 * Runs registry script commands through the EngineFixture engine against a registry whose hives
 * are opened from files, and checks each line's log rows and the values it leaves behind. RunLines
 * runs lines as one process and returns only the rows they added, as text and kind pairs. Raw and
 * KeyExists read the registry directly, so a result never rests on the command under test. The
 * tests cover RegWrite's data forms and overwrite rules, RegRead's stored escapes, RegDelete's
 * refusals, numbered names, hive load and unload counts, and RegImport.
 */
#include "EngineFixture.h"

#include "engine/DefaultHostQueries.h"
#include "engine/ProgramUtilities.h"
#include "engine/RegistryCommands.h"
#include "platform/HiveRegistryBackend.h"
#include "platform/LastError.h"
#include "services/RegistryRootName.h"
#include "support/HiveTools.h"

namespace qs::test {
namespace {

using LogRows = std::vector<std::pair<std::string, int>>;

class RegistryCommandsTest : public EngineFixture {
protected:
    RegistryCommandsTest() {
        // Lets RegHiveLoad mount real hive files, which the hive test later reads back with
        // hivexsh.
        registry.SetHiveOpener(OpenHiveRegistryBackend);
        options.ErrorStop = false;  // every line of a table runs
    }

    LogRows RunLines(const std::vector<std::string>& lines) {
        // Rows before this index belong to earlier lines, so only the new ones are returned.
        const std::size_t first = log.Count();
        RunProcess(lines);
        return LogFrom(first);
    }
    // Returns a value's raw bytes (REG_SZ with its terminating NUL), or "<missing>" when the key
    // or the value cannot be opened; type, when given, receives the stored type.
    std::string Raw(const std::string& root, const std::string& key, const std::string& name, unsigned* type = nullptr) {
        ScopedRegKey handle(registry);
        std::string data;
        if (registry.RegOpenKeyEx(RegRootFromName(root), key, 0, KEY_READ, handle.out()) != 0 ||
            registry.RegQueryValueEx(handle.get(), name, type, &data) != 0)
            return "<missing>";
        return data;
    }
    bool KeyExists(const std::string& root, const std::string& key) {
        return DefaultHostQueries(registry).RegistryKeyExists(root, key);
    }

    /// Files outside the program folder keep their paths in log lines.
    ScopedTempDir outside;
};

TEST_F(RegistryCommandsTest, RegWriteFormsAndTheirLogLines) {
    // Each row holds one line, its log rows and the bytes of HKCU\K v afterwards. Four items
    // create a key only; five give a key and name with no data and write nothing; 0x4 data is four
    // hex bytes in little-endian order (78,56,34,12 logs 305419896) or one decimal (256 stores 00
    // 01 00 00); 0x3 rejects the unseparated 0a0b; data that fails to parse leaves the old value.
    const struct {
        std::string line;
        LogRows log;
        std::string value;  // of HKCU\K "v" afterwards
    } cases[] = {
        {"RegWrite,HKLM,0x1,Soft\\K", {{"RegWrite - root key: [HKLM] Type: [0x1] Section [Soft\\K]", 2}}, "<missing>"},
        {"RegWrite,HKCU,0x1,K,v", {{"RegWrite - root key: [HKCU] Type: [0x1] Section [K] Key [v]", 2}}, "<missing>"},
        {"RegWrite,HKCU,0x4,K,v,01,00,00,00",
         {{"RegWrite - Type: [0x4] Section [HKCU\\K] Key [v]: 1", 2}}, std::string("\1\0\0\0", 4)},
        {"RegWrite,HKCU,0x4,K,v,256",
         {{"RegWrite - Type: [0x4] Section [HKCU\\K] Key [v]: 256", 2},
          {"RegWrite ! Overwrote existing key \"1\" with different data", 5}},
         std::string("\0\1\0\0", 4)},
        {"RegWrite,HKCU,0x4,K,v,78,56,34,12",
         {{"RegWrite - Type: [0x4] Section [HKCU\\K] Key [v]: 305419896", 2},
          {"RegWrite ! Overwrote existing key \"256\" with different data", 5}},
         "\x78\x56\x34\x12"},
        {"RegWrite,HKCU,0x4,K,v,abc",
         {{"RegWrite - Type: [0x4] Section [HKCU\\K] Key [v]: : The data is invalid.", 32}}, "\x78\x56\x34\x12"},
        {"RegWrite,HKCU,0x3,K,b,0a0b",
         {{"RegWrite - Type: [0x3] Section [HKCU\\K] Key [b]: 0a0b: The data is invalid.", 32}}, "\x78\x56\x34\x12"},
    };
    for (const auto& c : cases) {
        // The cases share one registry in order, so each overwrite row quotes the previous case's
        // value.
        EXPECT_EQ(RunLines({c.line}), c.log) << c.line;
        EXPECT_EQ(Raw("HKCU", "K", "v"), c.value) << c.line;
    }
    unsigned type = 0;
    // The HKLM key exists but holds no default value.
    EXPECT_EQ(Raw("HKLM", "Soft\\K", "", &type), "<missing>") << "0x1 with four items makes the key only";
    EXPECT_TRUE(KeyExists("HKLM", "Soft\\K"));
}

TEST_F(RegistryCommandsTest, RegWriteComparesWithTheStoredValue) {
    RunLines({"RegWrite,HKCU,0x1,K,v,abc"});
    // Starting from abc: a write equal ignoring case logs no overwrite and leaves abc stored;
    // PRESERVE keeps an existing value; NOWARN writes without the overwrite row.
    const struct {
        std::string line;
        LogRows log;
        std::string value;
    } cases[] = {
        {"RegWrite,HKCU,0x1,K,v,ABC", {{"RegWrite - Type: [0x1] Section [HKCU\\K] Key [v]: ABC", 2}}, "abc"},
        {"RegWrite,HKCU,0x1,K,v,xyz,PRESERVE",
         {{"RegWrite - Type: [0x1] Section [HKCU\\K] Key [v]: xyz", 2},
          {"RegWrite ! Preserved existing key \"abc\" ", 5}},
         "abc"},
        {"RegWrite,HKCU,0x1,K,v,xyz",
         {{"RegWrite - Type: [0x1] Section [HKCU\\K] Key [v]: xyz", 2},
          {"RegWrite ! Overwrote existing key \"xyz\" with different data", 5}},
         "xyz"},
        {"RegWrite,HKCU,0x1,K,v,new,NOWARN", {{"RegWrite - Type: [0x1] Section [HKCU\\K] Key [v]: new", 2}}, "new"},
        // A missing value is written even with PRESERVE: there is nothing to keep.
        {"RegWrite,HKCU,0x1,K,fresh,p,PRESERVE", {{"RegWrite - Type: [0x1] Section [HKCU\\K] Key [fresh]: p", 2}},
         "new"},
    };
    Raw("HKCU", "K", "v");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        if (i == 2)  // the overwrite line quotes the old value
            RunLines({"RegWrite,HKCU,0x1,K,v,xyz,NOWARN"}), RunLines({"RegWrite,HKCU,0x1,K,v,qqq,NOWARN"});
        LogRows expected = c.log;
        if (i == 2)
            expected[1].first = "RegWrite ! Overwrote existing key \"qqq\" with different data";
        EXPECT_EQ(RunLines({c.line}), expected) << c.line;
        // Strings are stored with a terminating NUL, hence the appended '\0'.
        EXPECT_EQ(Raw("HKCU", "K", "v"), c.value + '\0') << c.line;
    }
    EXPECT_EQ(Raw("HKCU", "K", "fresh"), std::string("p\0", 2));

    // A number of 2^31 and more reads back signed and still counts as the same.
    RunLines({"RegWrite,HKCU,0x4,K,big,4294967295"});
    // The second identical write of 4294967295 logs no overwrite although the value reads back as
    // -1; the hex-byte form of the same number matches as well.
    EXPECT_EQ(RunLines({"RegWrite,HKCU,0x4,K,big,4294967295"}),
              (LogRows{{"RegWrite - Type: [0x4] Section [HKCU\\K] Key [big]: 4294967295", 2}}));
    EXPECT_EQ(RunLines({"RegWrite,HKCU,0x4,K,big,ff,ff,ff,ff"}),
              (LogRows{{"RegWrite - Type: [0x4] Section [HKCU\\K] Key [big]: 4294967295", 2}}));
    // 0x4 texts compare as 32-bit numbers, so -1 equals 4294967295; 0x1 texts compare ignoring
    // case.
    EXPECT_TRUE(SameRegValueText("0x4", "-1", "4294967295"));
    EXPECT_FALSE(SameRegValueText("0x4", "-1", "4294967294"));
    EXPECT_TRUE(SameRegValueText("0x1", "Abc", "aBC"));
}

// The value a line replaces is the one a read of the written key finds: one
// separator before the key and one after it name the same key; a doubled one
// names none, so nothing is quoted, and the write (which trims them all) still
// goes to the key.
TEST_F(RegistryCommandsTest, RegWriteQuotesTheValueItReplacesWhateverTheSeparators) {
    RunLines({"RegWrite,HKCU,0x1,K,w,one"});
    const struct {
        std::string line;
        std::string warning;  // empty: no overwrite line
    } cases[] = {
        {"RegWrite,HKCU,0x1,\\K,w,two", "RegWrite ! Overwrote existing key \"one\" with different data"},
        {"RegWrite,HKCU,0x1,K\\,w,three", "RegWrite ! Overwrote existing key \"two\" with different data"},
        {"RegWrite,HKCU,0x1,\\\\K,w,four", ""},
        {"RegWrite,HKCU,0x1,K\\\\,w,five", ""},
        {"RegWrite,HKCU,0x1,k,w,six", "RegWrite ! Overwrote existing key \"five\" with different data"},
    };
    for (const auto& c : cases) {
        const LogRows rows = RunLines({c.line});
        ASSERT_FALSE(rows.empty()) << c.line;
        // Every form succeeds; only the overwrite row depends on whether the read found the old
        // value.
        EXPECT_EQ(rows[0].second, LogKind::Success) << c.line << ": " << rows[0].first;
        EXPECT_EQ(rows.size() == 2 ? rows[1].first : std::string(), c.warning) << c.line;
    }
    // All six writes reached K, the lowercase k included, and six is stored with its NUL.
    EXPECT_EQ(Raw("HKCU", "K", "w"), std::string("six", 4));
}

TEST_F(RegistryCommandsTest, RegReadStoresEscapedForms) {
    HKEY key = HKEY_NULL;
    ASSERT_EQ(registry.RegCreateKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key), 0u);
    // Values of five types are set through the backend directly, so only RegRead is exercised.
    registry.RegSetValueEx(key, "bin", REG_BINARY, "\x0A\xFF");
    registry.RegSetValueEx(key, "sz", REG_SZ, std::string("a,b\0", 4));
    registry.RegSetValueEx(key, "dw", REG_DWORD, "\xFF\xFF\xFF\xFF");
    registry.RegSetValueEx(key, "multi", REG_MULTI_SZ, std::string("a,1\0b\0\0", 7));
    registry.RegSetValueEx(key, "qw", REG_QWORD, std::string("\x00\x01\0\0\0\0\0\0", 8));
    registry.RegCloseKey(key);
    // In the stored form #$q and #$c stand where the logged form has a quote and a comma: binary
    // bytes become quoted hex pairs, REG_SZ commas are escaped, a multi-string lists each string
    // quoted, an all-ones DWORD reads as -1, and the QWORD bytes 00 01 then zeros read as 256.
    const struct {
        const char* name;
        const char* stored;
        const char* logged;
    } cases[] = {
        {"bin", "#$q0A#$q#$c#$qFF#$q", "\"0A\",\"FF\""},
        {"sz", "a#$cb", "a,b"},
        {"dw", "-1", "-1"},
        {"multi", "#$qa#$c1#$q#$c#$qb#$q", "\"a,1\",\"b\""},
        {"qw", "256", "256"},
    };
    for (const auto& c : cases) {
        const std::string line = std::string("RegRead,HKCU,K,") + c.name + ",%v%";
        EXPECT_EQ(RunLines({line}),
                  (LogRows{{"RegRead - read specified key from: [HKCU]Section: [K]  Key: [" + std::string(c.name) +
                              "] to variable:: [%v%] with value: [" + c.logged + "]",
                          2}}))
            << c.name;
        EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%v%"), c.stored) << c.name;
    }
    // The qw read sets %v% to 256 first, so the failed read of a missing value can be seen to
    // leave it alone.
    const LogRows failed = RunLines({"RegRead,HKCU,K,qw,%v%", "RegRead,HKCU,K,nothing,%v%"});
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1],
              (std::pair<std::string, int>{
                  "RegRead - Failed to read specified key from: [HKCU]Section: [K]  Key: [nothing] to variable:: [%v%]",
                  32}));
    EXPECT_EQ(Runner().Vars.ScriptVarsOri.GetVar("%v%"), "256") << "a failed read leaves the variable";
}

TEST_F(RegistryCommandsTest, RegDeleteRefusesToEmptyARoot) {
    RunLines({"RegWrite,HKCU,0x1,A\\B,v,1", "RegWrite,HKCU,0x1,Keep,v,1"});
    // After a value delete and a HKEY_CLASSES_ROOT key given by its full name, HKCU\A, an empty
    // key path and a lone separator are refused; NOWARN changes only the kind of the last refusal
    // row.
    EXPECT_EQ(RunLines({"RegDelete,HKCU,A\\B,v", "RegDelete,HKEY_CLASSES_ROOT,A", "RegDelete,HKCU,A",
                   "RegDelete,HKCU,", "RegDelete,HKCU,\\,NOWARN"}),
              (LogRows{{"RegDelete - Deleted registry key in: [HKCU\\A\\B],v", 2},
                     {"RegDelete - Deleted registry key in: [HKEY_CLASSES_ROOT\\A]", 2},
                     {"RegDelete - Failed to delete registry key in: [HKCU\\A]", 5},
                     {"RegDelete - Failed to delete registry key in: [HKCU\\]", 5},
                     {"RegDelete - Failed to delete registry key in: [HKCU\\\\]", 2}}));
    // Keep, written beside A, survives every line.
    EXPECT_FALSE(KeyExists("HKCU", "A"));
    EXPECT_TRUE(KeyExists("HKCU", "Keep"));
}

TEST_F(RegistryCommandsTest, NextNumberedNames) {
    // The next name is one more than the largest numeric name, in the width of those names (0009
    // gives 0010, 12 gives 13); with no numeric names it starts at 0000.
    const struct {
        std::vector<std::string> names;
        const char* next;
    } cases[] = {
        {{"0001", "0002"}, "0003"}, {{}, "0000"}, {{"a", "b"}, "0000"}, {{"0009"}, "0010"}, {{"12"}, "13"},
        {{"1", "2", "9", "10"}, "11"},  // the largest number, not the last text
    };
    for (const auto& c : cases) EXPECT_EQ(NextNumberedName(c.names), c.next) << c.next;

    // N gets subkeys 0001 and 0002; V gets values named 1, 9 and 10.
    RunLines({"RegWrite,HKCU,0x1,N\\0001", "RegWrite,HKCU,0x1,N\\0002", "RegWrite,HKCU,0x1,V,1,x",
         "RegWrite,HKCU,0x1,V,9,y", "RegWrite,HKCU,0x1,V,10,z"});
    // RegGetNext numbers subkeys and RegWriteNext numbers value names; a missing key fails both,
    // and invalid data writes nothing, so 12 stays missing.
    EXPECT_EQ(RunLines({"RegGetNext,HKCU,N,%n%", "RegGetNext,HKCU,Missing,%n%", "RegWriteNext,HKCU,0x1,V,data",
                   "RegWriteNext,HKCU,0x1,Empty,data", "RegWriteNext,HKCU,0x3,V,0a0b"}),
              (LogRows{{"RegGetNext - [HKCU\\N=0003", 2},
                     {"RegGetNext - Failed [HKCU\\Missing=%n%]", 32},
                     {"RegWriteNext - [HKCU\\V=11", 2},
                     {"RegWriteNext - Failed [HKCU\\Empty", 32},
                     {"RegWriteNext - Failed [HKCU\\V: The data is invalid.", 32}}));
    EXPECT_EQ(ScriptVar("%n%"), "0003");
    EXPECT_EQ(Raw("HKCU", "V", "11"), std::string("data\0", 5));
    EXPECT_EQ(Raw("HKCU", "V", "12"), "<missing>");
}

TEST_F(RegistryCommandsTest, HivesLoadEditAndUnloadWithAnExactCount) {
    const std::string hive = outside.file("target/system.hiv");
    // Creates the folder the hive file is saved in.
    writeFile(outside.file("target/.keep"), "");
    const std::string name = "QS_Target";
    // A file already mounted cannot be loaded a second time under another name.
    EXPECT_EQ(RunLines({"RegHiveLoad," + name + "," + hive, "RegHiveLoad,Other," + hive}),
              (LogRows{{"RegHiveLoad - File: [" + hive + "] Section [" + name + "]", 2},
                     {"RegHiveLoad - Failed to load registry hive: [Other] From file: [" + hive +
                          "]: The process cannot access the file because it is being used by another process.",
                      32}}));
    EXPECT_EQ(state.LoadedHiveCount, 1);
    // Writes through HKLM\name land in the mounted hive.
    RunLines({"RegWrite,HKLM,0x1," + name + "\\Setup,Path,C:\\x", "RegWrite,HKLM,0x4," + name + "\\Setup,n,7",
         "RegWrite,HKLM,0x7," + name + "\\Setup,m,a,b"});
    EXPECT_TRUE(KeyExists("HKLM", name + "\\Setup")) << "existregsection sees keys of a mounted hive";
    EXPECT_TRUE(DefaultHostQueries(registry).RegistryValueExists("HKLM", name + "\\Setup", "n"));
    EXPECT_FALSE(KeyExists("HKLM", name + "\\Nope"));

    EXPECT_EQ(RunLines({"RegHiveUnload," + name, "RegHiveUnload," + name}),
              (LogRows{{"RegHiveUnLoad - Unloaded registry hive: [" + name + "]", 2},
                     {"RegHiveUnLoad - Failed to unload registry hive: [" + name +
                          "]: The system cannot find the file specified.",
                      32}}));
    EXPECT_EQ(state.LoadedHiveCount, 0) << "a failed unload never lowers the count";
    EXPECT_FALSE(KeyExists("HKLM", name + "\\Setup"));

    // The saved file is checked with hivexsh only when that tool is installed.
    if (std::string missing = MissingHiveTool({"hivexsh"}); !missing.empty())
        GTEST_SKIP() << missing;
    const ToolRun listed = RunCapture({"hivexsh", hive}, outside.path().string(), "cd Setup\nlsval\n");
    // The hive on disk keeps all three writes; the multi-string is UTF-16 with NUL terminators.
    EXPECT_EQ(listed.out,
              "\"Path\"=\"C:\\\\x\"\n\"n\"=dword:00000007\n\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00\n");
}

TEST_F(RegistryCommandsTest, RegImportAppliesAFileOrSaysWhyNot) {
    const std::string good = outside.file("in.reg"), bad = outside.file("bad.reg");
    // Full root names are accepted; the error row names the line and the short root HKCU that the
    // file is refused for.
    writeFile(good, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Imported]\r\n\"v\"=dword:00000002\r\n");
    writeFile(bad, "REGEDIT4\r\n\r\n[HKCU\\Imported]\r\n");
    EXPECT_EQ(RunLines({"RegImport," + good, "RegImport," + bad}),
              (LogRows{{"RegImport - Imported registry file: [" + good + "]", 2},
                     {"RegImport - Failed to import registry file: [" + bad +
                          "]: line 3: \"HKCU\" is not a root key (full names such as HKEY_LOCAL_MACHINE only)",
                      32}}));
    // The dword 2 was written little-endian.
    EXPECT_EQ(Raw("HKCU", "Imported", "v"), std::string("\2\0\0\0", 4));
}

}  // namespace
}  // namespace qs::test
