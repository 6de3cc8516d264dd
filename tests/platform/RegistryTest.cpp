/*
 * Checks that Registry behaves as a registry: keys are created, opened, listed and deleted through
 * the HKEY handles it hands out, values keep their type and raw bytes, and names match ignoring
 * case. Each test gets a fresh Registry from the fixture. The fixture's helpers wrap calls in
 * EXPECT checks and return HKEY_NULL or empty data on failure, so a test goes on after a failed
 * call. The hive tests mount stores through SetHiveOpener, using CountingStore, which passes each
 * call to a memory backend and only counts flushes. SplitMultiString is checked separately.
 */
#include "platform/LastError.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// REG_SZ data is written and compared with its terminating zero, so every string value in these
// tests goes through this helper; Sz("x") is two bytes.
std::string Sz(std::string_view text) { return std::string(text) + '\0'; }

class RegistryTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT, so a failed create is reported and the test carries on with
    // HKEY_NULL.
    HKEY Create(HKEY root, std::string_view path, unsigned access = KEY_ALL_ACCESS) {
        HKEY key = HKEY_NULL;
        EXPECT_EQ(reg.RegCreateKeyEx(root, path, 0, access, &key), ERROR_SUCCESS) << path;
        return key;
    }
    HKEY Open(HKEY root, std::string_view path, unsigned access = KEY_ALL_ACCESS) {
        HKEY key = HKEY_NULL;
        EXPECT_EQ(reg.RegOpenKeyEx(root, path, 0, access, &key), ERROR_SUCCESS) << path;
        return key;
    }
    // Closes the key again on success so that probing a path leaves no open handle; RegUnLoadKey
    // refuses while any handle into the hive is open.
    unsigned OpenCode(HKEY root, std::string_view path) {
        HKEY key = HKEY_NULL;
        unsigned rc = reg.RegOpenKeyEx(root, path, 0, KEY_READ, &key);
        if (rc == ERROR_SUCCESS)
            reg.RegCloseKey(key);
        return rc;
    }
    // Stops at the first index that does not return ERROR_SUCCESS, which for a valid key is
    // ERROR_NO_MORE_ITEMS after the last sub-key.
    std::vector<std::string> SubKeys(HKEY key) {
        std::vector<std::string> names;
        std::string name;
        for (unsigned i = 0; reg.RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
        return names;
    }
    std::string Data(HKEY key, std::string_view name) {
        std::string data;
        EXPECT_EQ(reg.RegQueryValueEx(key, name, nullptr, &data), ERROR_SUCCESS) << name;
        return data;
    }

    Registry reg;
};

TEST_F(RegistryTest, CreatesOpensWritesAndReadsKeys) {
    unsigned disposition = 0;
    HKEY key = HKEY_NULL;
    // The optional last argument reports whether the key was made or was already there.
    ASSERT_EQ(reg.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor\\App", 0, KEY_ALL_ACCESS, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(reg.RegSetValueEx(key, "Path", REG_SZ, Sz("C:\\x")), ERROR_SUCCESS);
    EXPECT_EQ(reg.RegSetValueEx(key, "", REG_SZ, Sz("default")), ERROR_SUCCESS);
    EXPECT_EQ(reg.RegCloseKey(key), ERROR_SUCCESS);

    HKEY again = HKEY_NULL;
    // A trailing backslash names the same key, so this opens the existing one rather than creating
    // an empty-named child.
    ASSERT_EQ(reg.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor\\App\\", 0, KEY_ALL_ACCESS, &again,
                                 &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    reg.RegCloseKey(again);

    HKEY read = Open(HKEY_LOCAL_MACHINE, "Software\\Vendor\\App", KEY_READ);
    unsigned type = 99;
    std::string data;
    ASSERT_EQ(reg.RegQueryValueEx(read, "Path", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, Sz("C:\\x"));
    EXPECT_EQ(Data(read, ""), Sz("default"));
    // Keys opened from an opened key, and with an empty sub-key, reach the same place.
    HKEY parent = Open(HKEY_LOCAL_MACHINE, "Software");
    HKEY child = Open(parent, "Vendor\\App");
    // An empty sub-key path yields a new handle to the key that was passed in.
    HKEY same = Open(child, "");
    EXPECT_EQ(Data(same, "Path"), Sz("C:\\x"));
    for (HKEY k : {read, parent, child, same}) EXPECT_EQ(reg.RegCloseKey(k), ERROR_SUCCESS);
    // The handle was closed in the loop above, so closing it a second time is refused.
    EXPECT_EQ(reg.RegCloseKey(read), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg.RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // roots stay usable
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "Software"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingKeysAndValuesAreErrorTwoAndSetTheLastError) {
    HKEY key = Create(HKEY_CURRENT_USER, "Exists");
    SetLastError(0);
    // Preset to a non-null value so the test shows that a failed open overwrites the output with
    // HKEY_NULL.
    HKEY missing = HKEY{1234};
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_CURRENT_USER, "Exists\\Not", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, HKEY_NULL);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegQueryValueEx(key, "nothing", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // The empty name addresses the key's default value, which exists only once it has been
    // written.
    EXPECT_EQ(reg.RegQueryValueEx(key, "", nullptr, nullptr), ERROR_FILE_NOT_FOUND);  // no default value yet
    EXPECT_EQ(reg.RegDeleteValue(key, "nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegDeleteKey(HKEY_CURRENT_USER, "Nowhere"), ERROR_FILE_NOT_FOUND);
    // Fails even though only the last part is asked for, because no part of the path exists.
    EXPECT_EQ(reg.RegDeleteTree(HKEY_CURRENT_USER, "Nowhere\\Deep"), ERROR_FILE_NOT_FOUND);
    // Each root is a tree of its own.
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "Exists"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenCode(HKEY_USERS, "Exists"), ERROR_FILE_NOT_FOUND);
    reg.RegCloseKey(key);
}

TEST_F(RegistryTest, NamesMatchIgnoringCaseAndKeepTheirFirstSpelling) {
    // The key is created with this spelling, and the open below uses the other case for every
    // part, including the non-ASCII letter.
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\MyApp\\\xC4rger");  // "Ärger"
    EXPECT_EQ(OpenCode(HKEY_CURRENT_USER, "SOFTWARE\\myapp\\\xE4RGER"), ERROR_SUCCESS);  // "äRGER"
    unsigned disposition = 0;
    HKEY other = HKEY_NULL;
    reg.RegCreateKeyEx(HKEY_CURRENT_USER, "software\\MYAPP", 0, KEY_ALL_ACCESS, &other, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Only the first spelling is stored: opening with "software\\MYAPP" made no second key.
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});
    EXPECT_EQ(SubKeys(other), std::vector<std::string>{"\xC4rger"});

    reg.RegSetValueEx(key, "Name", REG_SZ, Sz("one"));
    // A second write under another case replaces the type and data but keeps the name as first
    // written, so the key still holds one value.
    reg.RegSetValueEx(key, "NAME", REG_DWORD, std::string("\x02\0\0\0", 4));
    std::string name, data;
    unsigned type = 0;
    ASSERT_EQ(reg.RegEnumValue(key, 0, &name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(name, "Name");
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, std::string("\x02\0\0\0", 4));
    // One value only: index 1 is past the end.
    EXPECT_EQ(reg.RegEnumValue(key, 1, &name, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(reg.RegDeleteValue(key, "name"), ERROR_SUCCESS);
    reg.RegCloseKey(key);
    reg.RegCloseKey(other);
}

TEST_F(RegistryTest, EnumeratesSubKeysInNameOrderAndValuesInWritingOrder) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "List");
    // The sub-keys are created out of order and closed at once; their handles are not needed.
    for (const char* sub : {"b", "A", "c", "0010", "0009"}) reg.RegCloseKey(Create(key, sub));
    for (const char* value : {"zeta", "alpha", "Mid"}) reg.RegSetValueEx(key, value, REG_SZ, Sz(value));

    // Sub-keys come back sorted by name ignoring case, compared as text: "0009" before "0010", and
    // "A" before "b".
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"0009", "0010", "A", "b", "c"}));
    std::string name;
    SetLastError(0);
    // Index 5 equals the number of sub-keys, so it is one past the last.
    EXPECT_EQ(reg.RegEnumKeyEx(key, 5, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    std::vector<std::string> values;
    for (unsigned i = 0; reg.RegEnumValue(key, i, &name, nullptr, nullptr) == ERROR_SUCCESS; ++i)
        values.push_back(name);
    // Values, unlike sub-keys, keep the order they were written in.
    EXPECT_EQ(values, (std::vector<std::string>{"zeta", "alpha", "Mid"}));

    RegKeyInfo info;
    ASSERT_EQ(reg.RegQueryInfoKey(key, &info), ERROR_SUCCESS);
    // maxSubKeyLen is 4 from "0009" and "0010"; maxValueNameLen is 5 from "alpha"; maxValueLen is
    // 6 because "alpha" was stored with its terminator.
    EXPECT_EQ(info.subKeys, 5u);
    EXPECT_EQ(info.maxSubKeyLen, 4u);
    EXPECT_EQ(info.values, 3u);
    EXPECT_EQ(info.maxValueNameLen, 5u);
    EXPECT_EQ(info.maxValueLen, 6u);

    // Deleting while enumerating (always index 0) sees each change at once.
    int deleted = 0;
    // The bound of 10 stops the loop if a delete fails to take effect, which would otherwise hand
    // back the same name at index 0 forever.
    while (reg.RegEnumKeyEx(key, 0, &name) == ERROR_SUCCESS && deleted < 10) {
        ASSERT_EQ(reg.RegDeleteKey(key, name), ERROR_SUCCESS) << name;
        ++deleted;
    }
    EXPECT_EQ(deleted, 5);
    reg.RegCloseKey(key);
}

TEST_F(RegistryTest, EveryValueTypeKeepsItsRawBytes) {
    HKEY key = Create(HKEY_CURRENT_USER, "Types");
    // Built with an explicit length so that the leading zero byte is kept; the ten bytes mix a
    // zero, high bytes, a quote, a comma and CR LF.
    const std::string bytes("\x00\xFF\x7F\x80 a,\"\r\n", 10);
    // Runs one past REG_QWORD, so a type number beyond the named ones is stored and read back as
    // given too.
    for (unsigned type = REG_NONE; type <= REG_QWORD + 1; ++type) {
        std::string data = bytes + std::to_string(type);
        ASSERT_EQ(reg.RegSetValueEx(key, "v" + std::to_string(type), type, data), ERROR_SUCCESS);
    }
    // Empty data is a valid value, distinct from a missing one.
    ASSERT_EQ(reg.RegSetValueEx(key, "empty", REG_BINARY, ""), ERROR_SUCCESS);
    for (unsigned type = REG_NONE; type <= REG_QWORD + 1; ++type) {
        unsigned readType = 99;
        std::string data;
        ASSERT_EQ(reg.RegQueryValueEx(key, "v" + std::to_string(type), &readType, &data), ERROR_SUCCESS);
        EXPECT_EQ(readType, type);
        EXPECT_EQ(data, bytes + std::to_string(type));
    }
    EXPECT_EQ(Data(key, "empty"), "");
    reg.RegCloseKey(key);
}

TEST_F(RegistryTest, DeletesValuesKeysAndTrees) {
    HKEY app = Create(HKEY_CURRENT_USER, "App");
    reg.RegCloseKey(Create(app, "Sub\\Deep\\Deeper"));
    reg.RegSetValueEx(app, "v", REG_SZ, Sz("x"));
    HKEY deep = Open(app, "Sub\\Deep");

    // RegDeleteKey removes only a key without sub-keys; the tree below needs RegDeleteTree.
    EXPECT_EQ(reg.RegDeleteKey(app, "Sub"), ERROR_ACCESS_DENIED);  // it has sub-keys
    EXPECT_EQ(reg.RegDeleteKey(app, "Sub\\Deep\\Deeper"), ERROR_SUCCESS);
    EXPECT_EQ(OpenCode(app, "Sub\\Deep\\Deeper"), ERROR_FILE_NOT_FOUND);
    // The path is matched ignoring case, so "app\\SUB" reaches the key created as "App\\Sub".
    EXPECT_EQ(reg.RegDeleteTree(HKEY_CURRENT_USER, "app\\SUB"), ERROR_SUCCESS);
    EXPECT_EQ(OpenCode(app, "Sub"), ERROR_FILE_NOT_FOUND);
    // A handle to a deleted key says so.
    EXPECT_EQ(reg.RegQueryValueEx(deep, "x", nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.RegSetValueEx(deep, "x", REG_SZ, Sz("x")), ERROR_KEY_DELETED);
    HKEY none = HKEY_NULL;
    EXPECT_EQ(reg.RegCreateKeyEx(deep, "New", 0, KEY_ALL_ACCESS, &none), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.RegCloseKey(deep), ERROR_SUCCESS);

    // An empty sub-key empties the key and keeps it.
    reg.RegCloseKey(Create(app, "Other"));
    // With an empty path RegDeleteTree removes the key's sub-keys and values but keeps the key
    // itself.
    EXPECT_EQ(reg.RegDeleteTree(app, ""), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(app), std::vector<std::string>{});
    EXPECT_EQ(reg.RegQueryValueEx(app, "v", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenCode(HKEY_CURRENT_USER, "App"), ERROR_SUCCESS);
    // An empty path makes RegDeleteKey delete the key the handle points at; the handle is still
    // closed afterwards.
    EXPECT_EQ(reg.RegDeleteKey(app, ""), ERROR_SUCCESS);  // the opened key itself
    EXPECT_EQ(OpenCode(HKEY_CURRENT_USER, "App"), ERROR_FILE_NOT_FOUND);
    reg.RegCloseKey(app);
}

TEST_F(RegistryTest, RootsAndTheClassesRootSurviveDeletion) {
    // HKEY_CLASSES_ROOT is shown by the next line to lead into HKEY_LOCAL_MACHINE under
    // Software\Classes, with names matched ignoring case.
    reg.RegCloseKey(Create(HKEY_CLASSES_ROOT, ".script\\Shell"));
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "Software\\Classes\\.script\\shell"), ERROR_SUCCESS);
    reg.RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Vendor"));
    reg.RegSetValueEx(HKEY_LOCAL_MACHINE, "top", REG_SZ, Sz("x"));

    // A root cannot be deleted, nor can the SOFTWARE key that holds the classes tree.
    EXPECT_EQ(reg.RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg.RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg.RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
    // Emptying the root is allowed: every sub-key and value goes, including the classes contents,
    // yet the classes root remains usable afterwards.
    ASSERT_EQ(reg.RegDeleteTree(HKEY_LOCAL_MACHINE, ""), ERROR_SUCCESS);
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "Software\\Vendor"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenCode(HKEY_CLASSES_ROOT, ".script"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegQueryValueEx(HKEY_LOCAL_MACHINE, "top", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    reg.RegCloseKey(Create(HKEY_CLASSES_ROOT, ".link"));  // the classes root still works
    EXPECT_EQ(SubKeys(HKEY_CLASSES_ROOT), std::vector<std::string>{".link"});
}

TEST_F(RegistryTest, ViewFlagsAreAcceptedAndReachTheOneView) {
    // The view flag is combined with the access rights and, as the loop shows, every view reads
    // the same data.
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Both", KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    reg.RegSetValueEx(key, "v", REG_SZ, Sz("one"));
    for (unsigned view : {0u, unsigned(KEY_WOW64_64KEY), unsigned(KEY_WOW64_32KEY)}) {
        HKEY viewed = Open(HKEY_LOCAL_MACHINE, "Software\\Both", KEY_READ | view);
        EXPECT_EQ(Data(viewed, "v"), Sz("one")) << view;
        reg.RegCloseKey(viewed);
    }
    reg.RegCloseKey(key);
}

TEST_F(RegistryTest, AccessRightsOfTheHandleAreHonoured) {
    reg.RegCloseKey(Create(HKEY_CURRENT_USER, "Locked\\Child"));
    // Rights are a property of the handle, so two handles to the same key behave differently.
    HKEY readOnly = Open(HKEY_CURRENT_USER, "Locked", KEY_READ);
    EXPECT_EQ(reg.RegSetValueEx(readOnly, "v", REG_SZ, Sz("x")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg.RegDeleteValue(readOnly, "v"), ERROR_ACCESS_DENIED);
    std::string name;
    // Enumerating sub-keys counts as reading, so KEY_READ allows it.
    EXPECT_EQ(reg.RegEnumKeyEx(readOnly, 0, &name), ERROR_SUCCESS);
    HKEY writeOnly = Open(HKEY_CURRENT_USER, "Locked", KEY_SET_VALUE);
    EXPECT_EQ(reg.RegSetValueEx(writeOnly, "v", REG_SZ, Sz("x")), ERROR_SUCCESS);
    // A handle with only KEY_SET_VALUE may write but neither query nor enumerate.
    EXPECT_EQ(reg.RegQueryValueEx(writeOnly, "v", nullptr, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg.RegEnumKeyEx(writeOnly, 0, &name), ERROR_ACCESS_DENIED);
    reg.RegCloseKey(readOnly);
    reg.RegCloseKey(writeOnly);
}

TEST_F(RegistryTest, RefusesBadPathsNamesAndHandles) {
    // Empty components from a doubled, leading or lone backslash, or an embedded zero, give
    // ERROR_BAD_PATHNAME; a component of 256 characters is too long, while 255 is accepted. A
    // slash and a blank are ordinary name characters.
    const std::pair<std::string, unsigned> paths[] = {
        {"a\\\\b", ERROR_BAD_PATHNAME},
        {"\\a", ERROR_BAD_PATHNAME},
        {"\\", ERROR_BAD_PATHNAME},
        {std::string("a\0b", 3), ERROR_BAD_PATHNAME},
        {std::string(256, 'k'), ERROR_INVALID_PARAMETER},
        {std::string(255, 'k'), ERROR_SUCCESS},
        {"with/slash\\and blank", ERROR_SUCCESS},
    };
    for (const auto& [path, code] : paths) {
        HKEY key = HKEY_NULL;
        EXPECT_EQ(reg.RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key), code) << path;
        reg.RegCloseKey(key);
    }
    // Only the two accepted paths left keys; "with/slash\\and blank" made "with/slash" with a
    // child "and blank", and the 255 k's sort before 'w'.
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER), (std::vector<std::string>{std::string(255, 'k'), "with/slash"}));

    std::string deep;
    // Builds kMaxRegKeyDepth levels of "d", with a trailing backslash that is accepted as at the
    // top of the file; creating one more level below that key is refused.
    for (size_t i = 0; i < kMaxRegKeyDepth; ++i) deep += "d\\";
    HKEY key = Create(HKEY_CURRENT_USER, deep);
    HKEY tooDeep = HKEY_NULL;
    EXPECT_EQ(reg.RegCreateKeyEx(key, "one", 0, KEY_ALL_ACCESS, &tooDeep), ERROR_INVALID_PARAMETER);
    // Clears the deep chain so it does not stay in HKEY_CURRENT_USER.
    EXPECT_EQ(reg.RegDeleteTree(HKEY_CURRENT_USER, "d"), ERROR_SUCCESS);
    reg.RegCloseKey(key);

    HKEY values = Create(HKEY_CURRENT_USER, "Values");
    // A value name may not contain a zero byte, and may be at most kMaxRegValueNameLength
    // characters.
    EXPECT_EQ(reg.RegSetValueEx(values, std::string("a\0b", 3), REG_SZ, Sz("x")), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.RegSetValueEx(values, std::string(kMaxRegValueNameLength + 1, 'v'), REG_SZ, ""),
              ERROR_INVALID_PARAMETER);
    reg.RegCloseKey(values);

    // A null handle, a handle value never handed out and a null output pointer are each rejected
    // before any lookup.
    EXPECT_EQ(reg.RegQueryValueEx(HKEY_NULL, "v", nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg.RegEnumKeyEx(HKEY{0x4242}, 0, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_CURRENT_USER, "Values", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(RegistryMultiString, SplitsAtZerosAndStopsAtTheEmptyString) {
    // An empty string ends the list, so "a\0\0b" yields only "a"; data without a final terminator
    // still gives its last string.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {std::string("a\0bc\0\0", 6), {"a", "bc"}},
        {std::string("a\0\0b\0\0", 6), {"a"}},
        {std::string("\0\0", 2), {}},
        {"", {}},
        {"last", {"last"}},  // no terminator at all
        {std::string("x\0y", 3), {"x", "y"}},
    };
    for (const auto& [data, strings] : cases) EXPECT_EQ(SplitMultiString(data), strings);
}

/// A hive store for the mount tests: an in-memory store that counts its flushes.
class CountingStore : public RegistryBackend {
public:
    // Keeps a reference to the test's counter, so that counter must outlive every Flush call.
    // Every other call is passed to the memory store, while Flush only counts and returns the
    // given result without flushing that store.
    explicit CountingStore(int& flushes, unsigned flushResult = 0) : flushes_(flushes), flushResult_(flushResult) {}
    unsigned OpenKey(const RegKeyPath& p) override { return inner_->OpenKey(p); }
    unsigned CreateKey(const RegKeyPath& p, bool& c) override { return inner_->CreateKey(p, c); }
    unsigned GetValue(const RegKeyPath& p, std::string_view n, RegValue& v) override {
        return inner_->GetValue(p, n, v);
    }
    unsigned SetValue(const RegKeyPath& p, RegValue v) override { return inner_->SetValue(p, std::move(v)); }
    unsigned DeleteValue(const RegKeyPath& p, std::string_view n) override { return inner_->DeleteValue(p, n); }
    unsigned ListSubKeys(const RegKeyPath& p, std::vector<std::string>& n) override {
        return inner_->ListSubKeys(p, n);
    }
    unsigned ListValues(const RegKeyPath& p, std::vector<RegValue>& v) override { return inner_->ListValues(p, v); }
    unsigned DeleteKeyTree(const RegKeyPath& p) override { return inner_->DeleteKeyTree(p); }
    unsigned Flush() override {
        ++flushes_;
        return flushResult_;
    }

private:
    std::unique_ptr<RegistryBackend> inner_ = MakeMemoryRegistryBackend();
    int& flushes_;
    unsigned flushResult_;
};

TEST_F(RegistryTest, LoadingAHiveWithoutAnOpenerIsAClearError) {
    SetLastError(0);
    // With no hive opener set, loading fails with this code and no mount key is created.
    EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Target", "/tmp/SYSTEM"), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "Target"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Target"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ALoadedHiveIsAKeyOfItsOwnStore) {
    int flushes = 0;
    RegistryBackend* hive = nullptr;
    std::string openedFile;
    // The opener receives the file name and fills in the store, or returns an error and leaves it
    // empty; hive keeps a raw pointer so the test can read the store directly.
    reg.SetHiveOpener([&](const std::string& file, std::unique_ptr<RegistryBackend>& store) -> unsigned {
        if (file == "broken.hiv")
            return ERROR_BADDB;
        openedFile = file;
        store = std::make_unique<CountingStore>(flushes);
        hive = store.get();
        return ERROR_SUCCESS;
    });
    reg.RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Existing"));

    // Hives are mounted only under HKEY_LOCAL_MACHINE or HKEY_USERS, and only as one direct child
    // name.
    EXPECT_EQ(reg.RegLoadKey(HKEY_CURRENT_USER, "T", "t.hiv"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "A\\B", "t.hiv"), ERROR_INVALID_PARAMETER);
    // The mount name may not match an existing key, ignoring case, and a file already loaded may
    // not be loaded a second time anywhere.
    EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "existing", "t.hiv"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "T", "broken.hiv"), ERROR_BADDB);
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "T", "t.hiv"), ERROR_SUCCESS);
    EXPECT_EQ(openedFile, "t.hiv");
    EXPECT_TRUE(reg.IsHiveFileLoaded("t.hiv"));
    EXPECT_EQ(reg.RegLoadKey(HKEY_USERS, "Again", "t.hiv"), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "t", "other.hiv"), ERROR_ALREADY_EXISTS);

    // The mounted hive is listed among the root's sub-keys, sorted with the rest ignoring case.
    EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE), (std::vector<std::string>{"Existing", "SOFTWARE", "T"}));
    HKEY key = Create(HKEY_LOCAL_MACHINE, "t\\ControlSet001\\Services");
    reg.RegSetValueEx(key, "Start", REG_DWORD, std::string("\x03\0\0\0", 4));
    RegValue stored;
    // Paths in the hive store start below the mount point, so "T\\ControlSet001\\Services" becomes
    // {"ControlSet001", "Services"}; "start" matches "Start" ignoring case.
    ASSERT_EQ(hive->GetValue({"ControlSet001", "Services"}, "start", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored.data, std::string("\x03\0\0\0", 4));

    // The mount point cannot be deleted, and unloading waits until the handle opened above is
    // closed.
    EXPECT_EQ(reg.RegDeleteTree(HKEY_LOCAL_MACHINE, "T"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "T"), ERROR_ACCESS_DENIED);  // a handle is still open
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Existing"), ERROR_INVALID_PARAMETER);
    reg.RegCloseKey(key);
    // Emptying the root removes ordinary keys but not the mounted hive.
    ASSERT_EQ(reg.RegDeleteTree(HKEY_LOCAL_MACHINE, ""), ERROR_SUCCESS);  // leaves the hive alone
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "T\\ControlSet001"), ERROR_SUCCESS);
    // Flushing the root does not flush the hive; only the unload below does, once.
    EXPECT_EQ(reg.RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(flushes, 0);

    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "t"), ERROR_SUCCESS);
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(reg.IsHiveFileLoaded("t.hiv"));
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "T"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "T"), ERROR_FILE_NOT_FOUND);
}

// When the flush fails, the unload returns the store's error and the hive stays mounted.
TEST_F(RegistryTest, AHiveThatCannotBeWrittenStaysLoaded) {
    int flushes = 0;
    reg.SetHiveOpener([&](const std::string&, std::unique_ptr<RegistryBackend>& store) -> unsigned {
        store = std::make_unique<CountingStore>(flushes, ERROR_CANTWRITE);
        return ERROR_SUCCESS;
    });
    ASSERT_EQ(reg.RegLoadKey(HKEY_USERS, "U", "u.hiv"), ERROR_SUCCESS);
    EXPECT_EQ(reg.RegUnLoadKey(HKEY_USERS, "U"), ERROR_CANTWRITE);
    EXPECT_EQ(OpenCode(HKEY_USERS, "U"), ERROR_SUCCESS);
}

// A path is resolved when it is used, so the same path reaches nothing before the load, the hive
// while it is mounted, and nothing again after the unload.
TEST_F(RegistryTest, APathNamedBeforeAHiveWasLoadedReachesTheHive) {
    int flushes = 0;
    RegistryBackend* hive = nullptr;
    reg.SetHiveOpener([&](const std::string&, std::unique_ptr<RegistryBackend>& store) -> unsigned {
        store = std::make_unique<CountingStore>(flushes);
        hive = store.get();
        return ERROR_SUCCESS;
    });
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "T\\A"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "T", "t.hiv"), ERROR_SUCCESS);
    reg.RegCloseKey(Create(HKEY_LOCAL_MACHINE, "T\\A"));
    EXPECT_EQ(hive->OpenKey({"A"}), ERROR_SUCCESS);
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "T\\A"), ERROR_SUCCESS);
    ASSERT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "T"), ERROR_SUCCESS);
    EXPECT_EQ(OpenCode(HKEY_LOCAL_MACHINE, "T\\A"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace qs
