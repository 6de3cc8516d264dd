/*
 * Checks the file-backed registry store: a Registry built on MakeFileRegistryBackend keeps its
 * keys and values in one file, and a second store opened on the same path must read them back,
 * matching names in any letter case. Each test gets a fresh temporary folder from the fixture, so
 * the file starts absent. The tests also fix when the file is rewritten, which is only after a
 * change, on Flush or when the store goes away. They also fix what a damaged file gives: an empty
 * store, a message in the optional error string, and a copy of the bad bytes in a file with a .bad
 * suffix.
 */
#include "platform/FileRegistryBackend.h"
#include "platform/LastError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

class FileRegistryBackendTest : public ::testing::Test {
protected:
    ScopedTempDir temp;
    // Declared after temp because members are initialised in declaration order and this path is
    // built from temp.
    std::string file = temp.file("Quillstack.registry");
};

TEST_F(FileRegistryBackendTest, KeysAndValuesOutliveTheStore) {
    // Holds a space, a percent sign, a byte above 0x7F and a control byte, so the round trip
    // covers bytes a text file format could mangle.
    const std::string oddName("a b%c\xE9\x01", 7);
    // The explicit length is needed because the data starts with NUL, which would otherwise give
    // an empty string.
    const std::string binary("\0\xFF\r\n ", 5);
    {
        Registry reg(MakeFileRegistryBackend(file));
        HKEY key = HKEY_NULL;
        ASSERT_EQ(reg.RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\" + oddName, 0, KEY_ALL_ACCESS, &key), 0u);
        // A value with an empty name, whose data keeps its trailing NUL through the explicit
        // length of 8.
        EXPECT_EQ(reg.RegSetValueEx(key, "", REG_SZ, std::string("default\0", 8)), 0u);
        EXPECT_EQ(reg.RegSetValueEx(key, oddName, REG_BINARY, binary), 0u);
        // A type number outside the named REG_ constants must be stored and read back unchanged.
        EXPECT_EQ(reg.RegSetValueEx(key, "odd type", 0x12345678u, "x"), 0u);
        reg.RegCloseKey(key);
        HKEY empty = HKEY_NULL;
        // This key gets no values, so the reload below shows that keys without values are saved
        // too.
        ASSERT_EQ(reg.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Empty\\Below", 0, KEY_ALL_ACCESS, &empty), 0u);
        reg.RegCloseKey(empty);
    }
    Registry again(MakeFileRegistryBackend(file));
    HKEY key = HKEY_NULL;
    // Opened as "SOFTWARE" after being created as "Software": key lookups ignore letter case.
    ASSERT_EQ(again.RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\" + oddName, 0, KEY_READ, &key), 0u);
    std::string name, data;
    unsigned type = 0;
    std::vector<std::tuple<std::string, unsigned, std::string>> values;
    // Enumeration runs until RegEnumValue returns nonzero. The expected order is both the order of
    // creation and byte order, so the test does not tell the two rules apart.
    for (unsigned i = 0; again.RegEnumValue(key, i, &name, &type, &data) == 0; ++i) values.emplace_back(name, type, data);
    const std::vector<std::tuple<std::string, unsigned, std::string>> expected{
        {"", REG_SZ, std::string("default\0", 8)}, {oddName, REG_BINARY, binary}, {"odd type", 0x12345678u, "x"}};
    EXPECT_EQ(values, expected);
    HKEY below = HKEY_NULL;
    EXPECT_EQ(again.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "empty\\below", 0, KEY_READ, &below), 0u);
}

TEST_F(FileRegistryBackendTest, FileIsWrittenOnlyWhenSomethingChanged) {
    { Registry first(MakeFileRegistryBackend(file)); }  // makes the roots
    // An hour back, so any rewrite visibly moves the time whatever the file system's timestamp
    // resolution.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(file, old);
    { Registry reg(MakeFileRegistryBackend(file)); }
    EXPECT_EQ(std::filesystem::last_write_time(file), old) << "a registry that was only opened writes nothing";

    // The backend is used directly, without a Registry, so Flush can be called explicitly.
    auto store = MakeFileRegistryBackend(file);
    bool created = false;
    store->CreateKey({"HKEY_CURRENT_USER", "K"}, created);
    EXPECT_EQ(store->Flush(), 0u);
    const std::string written = readFile(file);
    EXPECT_TRUE(written.starts_with("QuillstackRegistry 1\r\n")) << written;
    EXPECT_NE(written.find("K :HKEY_CURRENT_USER :K\r\n"), std::string::npos) << written;
    // The file is removed before the store is destroyed: if destruction wrote again, the file
    // would reappear.
    std::filesystem::remove(file);
    store.reset();
    EXPECT_FALSE(std::filesystem::exists(file)) << "a flushed store has nothing left to write";
}

TEST_F(FileRegistryBackendTest, DamagedFilesGiveAnEmptyRegistryAndAreKeptAside) {
    std::string good;
    {
        auto store = MakeFileRegistryBackend(file);
        bool created = false;
        store->CreateKey({"HKEY_CURRENT_USER", "Keep"}, created);
        store->SetValue({"HKEY_CURRENT_USER", "Keep"}, RegValue{"v", REG_DWORD, std::string("\1\0\0\0", 4)});
        // The bytes the store would write, used as the base for each damaged variant below.
        good = SerializeRegistryStore(*store);
    }
    std::string flipped = good;
    // Changes one letter of the key name in its record, so the file differs from a valid one by
    // one byte. It must still be rejected, so a file that merely parses is not enough.
    flipped[flipped.find(":Keep") + 2] = 'X';
    // Swaps the version on the header line and keeps every byte after it.
    const std::string version2 = "QuillstackRegistry 2" + good.substr(good.find("\r\n"));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a changed byte", flipped},
        {"another version", version2},
        {"no line ends and NUL bytes", std::string("QuillstackRegistry\0\0END", 24)},
        {"a very long line", std::string(1 << 20, 'K')},
        {"bytes above 0x7F", "\xFF\xFE\x80\x81"},
    };
    for (const auto& c : cases) {
        writeFile(file, c.bytes);
        // The old .bad copy is removed so each case checks its own copy, not one left by the case
        // before.
        std::filesystem::remove(file + ".bad");
        std::string error;
        auto store = MakeFileRegistryBackend(file, &error);
        EXPECT_NE(error.find("cannot be used"), std::string::npos) << c.what << ": " << error;
        std::vector<std::string> roots;
        // Listing the empty path gives the root keys, so an empty result means not even the roots
        // were made.
        store->ListSubKeys({}, roots);
        EXPECT_TRUE(roots.empty()) << c.what;
        EXPECT_EQ(readFile(file + ".bad"), c.bytes) << c.what;
    }
    // The untouched file loads with no error, and both the key and value names are found in a
    // different letter case.
    writeFile(file, good);
    std::string error;
    auto store = MakeFileRegistryBackend(file, &error);
    EXPECT_EQ(error, "");
    RegValue value;
    EXPECT_EQ(store->GetValue({"HKEY_CURRENT_USER", "keep"}, "V", value), 0u);
}

}  // namespace
}  // namespace qs
