/*
 * Tests the registry, file-type and process helpers against an in-process Registry object.
 * RegWriteValue turns a RegWrite line's type code and data items into stored bytes, and
 * PlanRegWrite gives the text logged for such a line. RegDeleteEntry removes values or key trees,
 * and RegisterFileType writes class entries under HKEY_CLASSES_ROOT. Hive loading goes through an
 * opener set on the Registry. ShellExecuteAndWait starts programs and calls a message pump while
 * it waits. The fixture reads results back through the same Registry, and ScopedRegKey closes each
 * key it opened.
 */
#include "services/WindowsUtils.h"

#include "platform/LastError.h"
#include "platform/Process.h"
#include "services/ParamEscapes.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using namespace std::chrono_literals;

// A RegWrite line's parameters: the command word, root, type, key, value name, data items.
std::vector<std::string> Line(const std::string& type, std::vector<std::string> data) {
    // Data items start at index 5, after the command word, root, type, key and value name;
    // RegWriteValue receives the whole line.
    std::vector<std::string> params = {"RegWrite", "HKLM", type, "Software\\Test", "Value"};
    params.insert(params.end(), data.begin(), data.end());
    return params;
}

// Each int becomes one char, so values above 127 are stored as their low byte.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

class WindowsUtilsRegistryTest : public ::testing::Test {
protected:
    Registry registry;

    bool Write(const std::string& type, std::vector<std::string> data, const std::string& root = "HKLM") {
        auto params = Line(type, std::move(data));
        // The root in the line is set to match the root argument, so both name the same hive.
        params[1] = root;
        return RegWriteValue(root, "Software\\Test", type, "Value", params, registry);
    }
    // The value as written: true when it exists, with its type and bytes.
    bool Read(HKEY root, const std::string& key, const std::string& name, unsigned& type, std::string& data) {
        ScopedRegKey handle(registry);
        // The && means the query runs only after a successful open; the handle closes the key when
        // it goes out of scope.
        return registry.RegOpenKeyEx(root, key, 0, KEY_READ, handle.out()) == ERROR_SUCCESS &&
               registry.RegQueryValueEx(handle.get(), name, &type, &data) == ERROR_SUCCESS;
    }
    bool KeyExists(HKEY root, const std::string& key) {
        ScopedRegKey handle(registry);
        return registry.RegOpenKeyEx(root, key, 0, KEY_READ, handle.out()) == ERROR_SUCCESS;
    }
    std::string DefaultOf(const std::string& key) {
        unsigned type = 0;
        std::string data;
        return Read(HKEY_CLASSES_ROOT, key, "", type, data) ? data : "<none>";
    }
};

TEST_F(WindowsUtilsRegistryTest, WritesEachTypeByItsDataRule) {
    struct Case {
        const char* type;
        std::vector<std::string> data;
        unsigned storedType;
        std::string stored;
    };
    // String types are stored with a closing NUL, and the escapes #$c, #$s and #$q stand for
    // comma, blank and quote. For type 2, several hex items are taken as two-byte units, so 41 00
    // e9 00 42 00 stores A, 0xE9, B. For a DWORD, four items are bytes in stored order, while one
    // item is a decimal number: 256 becomes 00 01 00 00 and -1 becomes FF FF FF FF. Multi-strings
    // end with an extra NUL.
    const Case cases[] = {
        {"0x0", {"ignored"}, REG_NONE, ""},
        {"0x1", {"C:\\a#$cb#$sc"}, REG_SZ, Bytes({'C', ':', '\\', 'a', ',', 'b', ' ', 'c', 0})},
        {"0x2", {"%SystemRoot%\\x"}, REG_EXPAND_SZ, std::string("%SystemRoot%\\x") + '\0'},
        {"0x2", {"41", "00", "e9", "00", "42", "00"}, REG_EXPAND_SZ, Bytes({'A', 0xE9, 'B', 0})},
        {"0x3", {"0a", "FF", "00"}, REG_BINARY, Bytes({0x0A, 0xFF, 0x00})},
        {"0x3", {"7"}, REG_BINARY, Bytes({0x07})},
        {"0x4", {"78", "56", "34", "12"}, REG_DWORD, Bytes({0x78, 0x56, 0x34, 0x12})},  // 0x12345678
        {"0x4", {"256"}, REG_DWORD, Bytes({0x00, 0x01, 0x00, 0x00})},
        {"0X4", {"-1"}, REG_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"0x7", {"a,b"}, REG_MULTI_SZ, Bytes({'a', 0, 'b', 0, 0})},
        // A single item is split once unescaped; quoted parts keep their blanks and commas.
        {"0x7", {"\"one two\",x#$cy,#$qp,q#$q"}, REG_MULTI_SZ, std::string("one two\0x\0y\0p,q\0\0", 17)},
        {"0x7", {"a#$sb"}, REG_MULTI_SZ, Bytes({'a', 0, 'b', 0, 0})},
        {"0x7", {"p q", "r#$cs"}, REG_MULTI_SZ, std::string("p q\0r,s\0\0", 9)},
    };
    for (const auto& c : cases) {
        // data[0] is safe here because every case has at least one item.
        ASSERT_TRUE(Write(c.type, c.data)) << c.type << " " << c.data[0];
        unsigned type = 99;
        std::string data;
        ASSERT_TRUE(Read(HKEY_LOCAL_MACHINE, "Software\\Test", "Value", type, data)) << c.type;
        EXPECT_EQ(type, c.storedType) << c.type << " " << c.data[0];
        EXPECT_EQ(data, c.stored) << c.type << " " << c.data[0];
    }
}

TEST_F(WindowsUtilsRegistryTest, DataThatDoesNotFitWritesNothing) {
    struct Case {
        const char* type;
        std::vector<std::string> data;
        bool result;
    };
    // Bad DWORD text, no DWORD item, 2^32 (one past the largest) and a two-byte binary item all
    // return false. The cases marked true write only the key.
    const Case cases[] = {
        {"0x4", {"abc"}, false},
        {"0x4", {}, false},
        {"0x4", {"4294967296"}, false},
        {"0x3", {"0a0b"}, false},
        {"0x1", {}, true},          // creates the key only
        {"0x1", {"a", "b"}, true},  // not exactly one item
        {"0x9", {"x"}, true},       // unknown type: the key only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with " + std::to_string(c.data.size()) + " items");
        // The tree is removed first, so KeyExists proves that this write created the key, even
        // when the value itself was refused.
        registry.RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Test");
        EXPECT_EQ(Write(c.type, c.data), c.result);
        unsigned type = 0;
        std::string data;
        EXPECT_FALSE(Read(HKEY_LOCAL_MACHINE, "Software\\Test", "Value", type, data));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Test"));
    }
}

TEST_F(WindowsUtilsRegistryTest, RootNamesChooseTheRootAndOthersMeanTheCurrentUser) {
    // Short and long root names match in either case; an unknown name such as HKXX falls back to
    // the current user.
    const std::pair<const char*, HKEY> cases[] = {
        {"hkcu", HKEY_CURRENT_USER},         {"HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"hkey_users", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKXX", HKEY_CURRENT_USER},
    };
    for (const auto& [root, key] : cases) {
        registry.RegDeleteTree(key, "Software\\Test");
        // The data is the root name itself, so each read shows which root the write landed in.
        ASSERT_TRUE(Write("0x1", {root}, root)) << root;
        unsigned type = 0;
        std::string data;
        EXPECT_TRUE(Read(key, "Software\\Test", "Value", type, data)) << root;
        EXPECT_EQ(data, std::string(root) + '\0');
    }
}

/// The text RegWrite logs for a line's parameters (command word, root, type,
/// key, value name, data items), its data items unescaped as a line's are.
std::string LoggedText(const std::vector<std::string>& params) {
    std::vector<std::string> items;
    // Items from index 5 on are unescaped the way a script line's are; shorter lines give no
    // items.
    for (std::size_t i = 5; i < params.size(); ++i) items.push_back(DecodeParam(params[i]));
    const std::string type = params.size() > 2 ? params[2] : std::string();
    return PlanRegWrite(type, type, items).text;
}

TEST(RegWritePlanTest, GivesTheLoggedTextOfEachType) {
    struct Case {
        const char* type;
        std::vector<std::string> data;
        const char* text;
    };
    // DWORD bytes are read lowest first: 78 56 34 12 is 0x12345678, or 305419896, and 1 2 0 0 is 1
    // + 2×256 = 513. One bad byte or bad text gives empty text. Binary items lose their quotes and
    // are joined with commas. Each multi-string part is shown in brackets. Type 0 logs nothing.
    const Case cases[] = {
        {"0x1", {"a#$cb"}, "a,b"},
        {"0X2", {"%x%"}, "%x%"},
        {"0x3", {"\"0a\"", "ff"}, "0a,ff"},
        {"0x4", {"78", "56", "34", "12"}, "305419896"},
        {"0x4", {"1", "2", "0", "0"}, "513"},  // single digits are whole bytes
        {"0x4", {"ff", "ff", "ff", "ff"}, "4294967295"},
        {"0x4", {"zz", "0", "0", "0"}, ""},
        {"0x4", {"256"}, "256"},
        {"0x4", {"abc"}, ""},
        {"0x7", {"a", "b#$sc"}, "[a],[b c]"},
        {"0x7", {"a#$cb#$c#$qc,d#$q"}, "[a],[b],[c,d]"},
        {"0x0", {"x"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LoggedText(Line(c.type, c.data)), c.text) << c.type;
    // A line with no data items, or with nothing after the command word, logs empty text.
    EXPECT_EQ(LoggedText({"RegWrite", "HKLM", "0x1", "Key", "Name"}), "");
    EXPECT_EQ(LoggedText({"RegWrite"}), "");
}

TEST_F(WindowsUtilsRegistryTest, DeletesValuesAndKeyTrees) {
    // Only index 5, the first data item, matters to the write here; the leading slots are left
    // empty.
    ASSERT_TRUE(RegWriteValue("HKCU", "Software\\App\\Sub\\Deep", "0x1", "v", {"", "", "", "", "", "1"}, registry));
    ASSERT_TRUE(RegWriteValue("HKCU", "Software\\App\\Sub", "0x1", "keep", {"", "", "", "", "", "1"}, registry));
    ASSERT_TRUE(RegWriteValue("HKCU", "Software\\App\\Sub", "0x1", "gone", {"", "", "", "", "", "1"}, registry));

    // Given a value name, only that value under key\subkey is removed, and its sibling values
    // stay.
    EXPECT_TRUE(RegDeleteEntry("hkcu", "Software\\App", "Sub", "gone", registry));
    unsigned type = 0;
    std::string data;
    EXPECT_FALSE(Read(HKEY_CURRENT_USER, "Software\\App\\Sub", "gone", type, data));
    EXPECT_TRUE(Read(HKEY_CURRENT_USER, "Software\\App\\Sub", "keep", type, data));

    // Deleting under a missing key fails without creating the key on the way.
    EXPECT_FALSE(RegDeleteEntry("HKCU", "Software\\None", "", "v", registry));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\None"));  // not created by the attempt

    // With an empty value name the whole subkey tree goes, but the parent stays; leading and
    // trailing backslashes on the key are trimmed.
    EXPECT_TRUE(RegDeleteEntry("HKCU", "Software\\App", "Sub", "", registry));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\App\\Sub"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\App"));
    EXPECT_TRUE(RegDeleteEntry("HKCU", "\\Software\\App\\", "", "", registry));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\App"));
    EXPECT_FALSE(RegDeleteEntry("HKCU", "Software\\App", "", "", registry));

    // A whole root is never wiped.
    EXPECT_FALSE(RegDeleteEntry("HKCU", "", "", "", registry));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));
}

TEST_F(WindowsUtilsRegistryTest, RegistersAndUnregistersFileTypes) {
    // The extension is lower-cased into the class key, and a program path containing a blank is
    // quoted in both the command and the icon entry.
    ASSERT_TRUE(RegisterFileType(".Script", "open", true, "/edit=\"%1\"", "/opt/quill stack/quillstack", registry));
    EXPECT_EQ(DefaultOf(".script"), std::string("Quillstack.script") + '\0');
    EXPECT_EQ(DefaultOf("Quillstack.script\\Shell\\open\\command"),
              std::string("\"/opt/quill stack/quillstack\" /edit=\"%1\"") + '\0');
    EXPECT_EQ(DefaultOf("Quillstack.script\\DefaultIcon"), std::string("\"/opt/quill stack/quillstack\",1") + '\0');

    ASSERT_TRUE(RegisterFileType(".project", "open", true, "%1", "/usr/bin/qs", registry));
    // A path with no blank is written unquoted.
    EXPECT_EQ(DefaultOf("Quillstack.project\\Shell\\open\\command"), std::string("/usr/bin/qs %1") + '\0');

    // Unregistering removes only the command key; the verb key and DefaultIcon remain.
    ASSERT_TRUE(RegisterFileType(".script", "open", false, "", "", registry));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Quillstack.script\\Shell\\open\\command"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Quillstack.script\\Shell\\open"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Quillstack.script\\DefaultIcon"));

    // Never registered: nothing changes.
    EXPECT_TRUE(RegisterFileType(".link", "open", false, "", "", registry));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".link"));
    EXPECT_FALSE(RegisterFileType("", "open", true, "", "/usr/bin/qs", registry));
}

TEST_F(WindowsUtilsRegistryTest, HivesFailCleanlyWithoutAHiveStore) {
    EXPECT_FALSE(LoadRegistryHive("Target", "C:\\\\hives\\\\SYSTEM", registry));
    // With no opener set, loading fails with ERROR_CALL_NOT_IMPLEMENTED.
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_FALSE(UnloadRegistryHive("Target", registry));

    std::string seenFile;
    // The opener hands back a fresh in-memory store, which is mounted under HKEY_LOCAL_MACHINE at
    // the given name; doubled backslashes reach the opener as single ones.
    registry.SetHiveOpener([&](const std::string& file, std::unique_ptr<RegistryBackend>& store) {
        seenFile = file;
        store = MakeMemoryRegistryBackend();
        return unsigned(ERROR_SUCCESS);
    });
    ASSERT_TRUE(LoadRegistryHive("Target", "C:\\\\hives\\\\SYSTEM", registry));
    EXPECT_EQ(seenFile, "C:\\hives\\SYSTEM");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Target"));
    // The unload name matches the loaded hive's name regardless of case.
    EXPECT_TRUE(UnloadRegistryHive("target", registry));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Target"));
}

TEST(ShellExecuteAndWaitTest, WaitsWithThePumpAndReportsTheExitCode) {
    int pumps = 0;
    SetMessagePump([&] { ++pumps; });
    unsigned exitCode = 99;
    // The shell exits with 4 after half a second, during which the pump runs at least twice.
    EXPECT_TRUE(ShellExecuteAndWait("/bin/sh", R"(-c "sleep 0.5; exit 4")", "", true, true, &exitCode));
    EXPECT_EQ(exitCode, 4u);
    EXPECT_GE(pumps, 2);

    // A closing program stops waiting and stops the started one.
    SetMessagePump([] { SetApplicationTerminating(true); });
    EXPECT_TRUE(ShellExecuteAndWait("/bin/sleep", "30", "", true, true, &exitCode));
    EXPECT_EQ(exitCode, kStoppedExitCode);
    // Both are reset so later tests start with no pump and no terminating flag.
    SetApplicationTerminating(false);
    SetMessagePump(nullptr);

    // Not waiting: back well before the one-second program ends, with room
    // for starting it on a loaded machine.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ShellExecuteAndWait("/bin/sleep", "1", "", false, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_FALSE(ShellExecuteAndWait("/no/such/program", "", "", true, true));
    // A program that does not exist fails with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
}  // namespace qs
