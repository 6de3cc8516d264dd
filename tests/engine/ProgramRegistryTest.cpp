/*
 * Checks that the program's registry outlives one Registry object. A string value written under
 * HKEY_CURRENT_USER by one instance is read back, trailing zero included, by a second instance
 * opened on the same folder, and a hive loads and unloads. A registry file overwritten with
 * garbage makes OpenProgramRegistry report that it cannot be used.
 */
#include "engine/StartUp.h"
#include "platform/FileRegistryBackend.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qs {
namespace {

TEST(ProgramRegistryTest, HostKeysPersistInTheProgramFolderAndHivesLoad) {
    test::ScopedTempDir home;
    const std::string folder = home.path().string() + "/";
    {
        Registry reg;
        std::ostringstream errors;
        OpenProgramRegistry(reg, folder, errors);
        EXPECT_EQ(errors.str(), "");
        ScopedRegKey key(reg);
        ASSERT_EQ(reg.RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_ALL_ACCESS, key.out()), 0u);
        ASSERT_EQ(reg.RegSetValueEx(key.get(), "v", REG_SZ, std::string("x\0", 2)), 0u);
        EXPECT_EQ(reg.RegLoadKey(HKEY_LOCAL_MACHINE, "Hive", home.file("new.hiv")), 0u);
        EXPECT_EQ(reg.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Hive"), 0u);
    }
    Registry reg;
    std::ostringstream errors;
    OpenProgramRegistry(reg, folder, errors);
    ScopedRegKey key(reg);
    std::string data;
    ASSERT_EQ(reg.RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, key.out()), 0u);
    EXPECT_EQ(reg.RegQueryValueEx(key.get(), "v", nullptr, &data), 0u);
    EXPECT_EQ(data, std::string("x\0", 2));

    test::writeFile(folder + kRegistryFileName, "garbage");
    Registry damaged;
    std::ostringstream damagedErrors;
    OpenProgramRegistry(damaged, folder, damagedErrors);
    EXPECT_NE(damagedErrors.str().find("cannot be used"), std::string::npos) << damagedErrors.str();
    // The damaged store no longer holds the key.
    EXPECT_NE(damaged.RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, key.out()), 0u);
}

}  // namespace
}  // namespace qs
