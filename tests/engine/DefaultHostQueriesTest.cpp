/*
 * Tests DefaultHostQueries against an in-memory registry and the live host. The fixture seeds one
 * machine key that holds a named value and a value with an empty name. The table-driven test then
 * probes root-name aliases, letter case, leading separators and unknown roots. The second test
 * looks up the test binary's own process and expects the network checks to report offline.
 */
#include "engine/DefaultHostQueries.h"

#include "platform/LastError.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::test {
namespace {

class DefaultHostQueriesTest : public ::testing::Test {
protected:
    // Runs before each test, so every case sees "Software\Test" under HKEY_LOCAL_MACHINE with
    // "Val" and the empty-named value. Each value is two bytes, the second a NUL.
    DefaultHostQueriesTest() {
        ScopedRegKey key(registry);
        EXPECT_EQ(registry.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_ALL_ACCESS, key.out()),
                  ERROR_SUCCESS);
        EXPECT_EQ(registry.RegSetValueEx(key.get(), "Val", REG_SZ, std::string("x\0", 2)), ERROR_SUCCESS);
        EXPECT_EQ(registry.RegSetValueEx(key.get(), "", REG_SZ, std::string("d\0", 2)), ERROR_SUCCESS);
    }

    // Members are built in declaration order, so the registry exists before queries is constructed
    // from it.
    Registry registry{MakeMemoryRegistryBackend()};
    DefaultHostQueries queries{registry};
};

TEST_F(DefaultHostQueriesTest, RegistryKeysAndValuesByTheRootNamesOfScripts) {
    struct Case {
        std::string root, key, value;
        bool keyExists, valueExists;
    };
    // The HKEY_LOCAL_MACHINE row shows that the long root name, a leading backslash and lower case
    // still find the key. "Software" is a key but has no "Val" of its own. The seeded key lives
    // only under the machine root, so HKCU misses it.
    const std::vector<Case> cases{
        {"HKLM", "Software\\Test", "Val", true, true},
        {"HKEY_LOCAL_MACHINE", "\\software\\test", "val", true, true},
        {"HKLM", "Software\\Test", "", true, true},
        {"HKLM", "Software\\Test", "Other", true, false},
        {"HKLM", "Software", "Val", true, false},
        {"HKLM", "Software\\Missing", "Val", false, false},
        // Any root name that is not known means the current user.
        {"HKCU", "Software\\Test", "Val", false, false},
        {"Nonsense", "Software\\Test", "Val", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(queries.RegistryKeyExists(c.root, c.key), c.keyExists) << c.root << "\\" << c.key;
        EXPECT_EQ(queries.RegistryValueExists(c.root, c.key, c.value), c.valueExists)
            << c.root << "\\" << c.key << "\\" << c.value;
    }
}

TEST_F(DefaultHostQueriesTest, ProcessesAreLookedUpAndTheNetworkIsOffline) {
    // The running test executable is named through /proc/self/exe, so that file name must count as
    // a running process.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_TRUE(queries.IsProcessRunning(self));
    EXPECT_FALSE(queries.IsProcessRunning("no-such-process-qs.exe"));
    EXPECT_FALSE(queries.CheckOnline());
    EXPECT_FALSE(queries.AddressReachable("http://127.0.0.1/"));
}

}  // namespace
}  // namespace qs::test
