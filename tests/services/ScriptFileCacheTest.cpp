// The kept copies of script files: used only while the file on disk is
// still the one read, whatever way it changed.
#include "services/ScriptFileCache.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace qs::test {
namespace {

class ScriptFileCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetScriptFiles(); }
    void TearDown() override { ForgetScriptFiles(); }

    /// Waits until a file written now has a stamp that a later change must alter.
    static void LetSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }

    static std::string Value(const std::string& file) { return IniRead(file, "Main", "Key", "missing"); }

    ScopedTempDir temp;
};

TEST_F(ScriptFileCacheTest, AnUnchangedFileIsReadOnce) {
    const std::string file = temp.file("a.script");
    writeFile(file, "[Main]\r\nKey=one\r\n");
    LetSettle();
    const auto first = LoadScriptFile(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(LoadScriptFile(file), first) << "the kept copy serves the second look";
    // The path as a script may write it finds the same copy.
    EXPECT_EQ(LoadScriptFile(temp.file("A.SCRIPT")), first);
}

TEST_F(ScriptFileCacheTest, EveryKindOfChangeIsSeenAtOnce) {
    const std::string file = temp.file("a.script");
    const struct {
        const char* what;
        void (*change)(const std::string& file);
    } cases[] = {
        {"rewritten in place, same size, within the same moment",
         [](const std::string& f) { writeFile(f, "[Main]\r\nKey=two\r\n"); }},
        {"replaced by another file (rename)",
         [](const std::string& f) {
             writeFile(f + ".new", "[Main]\r\nKey=two\r\n");
             std::filesystem::rename(f + ".new", f);
         }},
        {"rewritten in place with its old modification time put back",
         [](const std::string& f) {
             struct stat before {};
             ::stat(f.c_str(), &before);
             writeFile(f, "[Main]\r\nKey=two\r\n");
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, f.c_str(), times, 0);
         }},
        {"grown", [](const std::string& f) { writeFile(f, "[Main]\r\nKey=two\r\nMore=1\r\n"); }},
    };
    for (const bool settled : {false, true}) {
        for (const auto& c : cases) {
            writeFile(file, "[Main]\r\nKey=one\r\n");
            if (settled)
                LetSettle();
            ASSERT_EQ(Value(file), "one") << c.what;
            c.change(file);
            EXPECT_EQ(Value(file), "two") << c.what << (settled ? ", read long after its last change" : "");
        }
    }
}

TEST_F(ScriptFileCacheTest, AFileWhoseCopyWouldHoldTooMuchMemoryIsNotKept) {
    // Five million empty lines are five megabytes on disk, but their line
    // index alone takes far more than one kept copy may hold.
    const std::string big = temp.file("short-lines.txt");
    writeFile(big, "[Main]\nKey=one\n" + std::string(5'000'000, '\n'));
    const std::string small = temp.file("a.script");
    writeFile(small, "[Main]\r\nKey=one\r\n");
    LetSettle();
    const auto first = LoadScriptFile(big);
    ASSERT_TRUE(first);
    EXPECT_EQ(Value(big), "one");
    EXPECT_NE(LoadScriptFile(big), first) << "each look reads the file again";
    const auto kept = LoadScriptFile(small);
    EXPECT_EQ(LoadScriptFile(small), kept) << "a small file is still kept";
}

TEST_F(ScriptFileCacheTest, AFileThatWentAwayReadsAsMissing) {
    const std::string file = temp.file("a.script");
    writeFile(file, "[Main]\r\nKey=one\r\n[process]\r\nEcho,x\r\n");
    LetSettle();
    ASSERT_EQ(Value(file), "one");
    std::filesystem::remove(file);
    EXPECT_EQ(Value(file), "missing");
    EXPECT_FALSE(SectionExists(file, "process"));
    EXPECT_FALSE(LoadScriptFile(file));
    std::filesystem::create_directory(file);
    EXPECT_FALSE(LoadScriptFile(file)) << "a folder of the name is no script";
}

TEST_F(ScriptFileCacheTest, SectionsAreFoundByNameWhateverTheirNumber) {
    // The index holds the rules of the line reader: the first header of a
    // name wins, any header ends a section, and a lone "[" line is a header
    // that names nothing.
    const std::string file = temp.file("many.script");
    std::string text = "\xEF\xBB\xBF[Main]\r\nKey=bom skipped\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "[S" + std::to_string(i) + "]\r\nEcho," + std::to_string(i) + ",\\\r\nnext\r\n";
    text += "[s5]\r\nEcho,second occurrence\r\n[broken\r\nEcho,after a broken header\n";
    writeFile(file, text);
    const auto script = LoadScriptFile(file);
    ASSERT_TRUE(script);
    EXPECT_EQ(Value(file), "bom skipped");
    EXPECT_EQ(*script->JoinedSection("s1999"), std::vector<std::string>{"Echo,1999,next"});
    EXPECT_EQ(*script->JoinedSection("S5"), std::vector<std::string>{"Echo,5,next"});
    std::vector<std::string> joined;
    ReadSection(file, "S5", joined, false);
    EXPECT_EQ(joined, (std::vector<std::string>{"Echo,5,\\", "next", "Echo,second occurrence"}));
    EXPECT_EQ(script->UnreadableHeaders(), std::vector<std::string>{"[broken"});
    EXPECT_TRUE(script->JoinedSection("S2000")->empty());
}

}  // namespace
}  // namespace qs::test
