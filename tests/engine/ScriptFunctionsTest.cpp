/*
 * Unit tests for the engine's free helper functions: size text formatting, 64-bit file sizes, the
 * upward search for a project file and its source folder, turning a text file into escaped script
 * lines, exporting a registry hive as .reg lines, path splitting, and dialogs routed through a UI
 * host. Each test works on files it creates in a temporary folder. The hive test is skipped when
 * the hivexsh tool is not installed.
 */
#include "engine/ScriptFunctions.h"

#include "platform/HiveRegistryBackend.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "support/HiveTools.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::ScopedTempDir;
using test::writeFile;

// The unit is picked by 1024 thresholds before rounding to two decimals, so 1048575 / 1024 =
// 1023.999 stays in Kb and prints as "1,024.00". Byte counts have no decimals and no grouping.
TEST(SizeTextTest, ChoosesTheUnitAndFormatsTwoDecimals) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.00 Kb"},
        {1536, "1.50 Kb"},
        {1048575, "1,024.00 Kb"},  // rounds up into the next thousand
        {1048576, "1.00 Mb"},
        {1073741823, "1,024.00 Mb"},
        {1073741824, "1.00 Gb"},
        {5ULL << 30, "5.00 Gb"},
        {1234567ULL << 30, "1,234,567.00 Gb"},
        {UINT64_MAX, "17,179,869,184.00 Gb"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(SizeText(size), text) << size;

    FormatSettings german;
    german.decimalSeparator = ',';
    german.thousandSeparator = '.';
    // Both separators come from the settings; the Bytes case stays ungrouped even with German
    // settings.
    EXPECT_EQ(SizeText(1048575, german), "1.024,00 Kb");
    EXPECT_EQ(SizeText(1023, german), "1023 Bytes");
}

TEST(FileSizeOfTest, Is64BitAndFailsForWhatCannotBeRead) {
    ScopedTempDir dir;
    const std::string big = dir.file("big.img");
    writeFile(big, "");
    // Truncating to 6 GiB makes a large file without writing its data, which checks sizes beyond
    // 32 bits; the upper-case lookup below expects the name to match in any case.
    ASSERT_EQ(::truncate(big.c_str(), 6LL << 30), 0);
    EXPECT_EQ(FileSizeOf(dir.file("BIG.IMG")), 6ULL << 30);
    EXPECT_FALSE(FileSizeOf(dir.file("missing")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder path gives no size, the same as a missing file.
    EXPECT_FALSE(FileSizeOf(dir.path().string()));
}

class ProjectSearchTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    std::string at(const std::string& name) const { return dir.file(name); }
};

TEST_F(ProjectSearchTest, FindsTheNearestProjectUpTheTree) {
    writeFile(at("P/b.project"), "");
    // The name is compared ignoring case, so A.Project is found before b.project, and the hidden
    // file is skipped.
    writeFile(at("P/A.Project"), "");  // first ignoring case
    writeFile(at("P/.hidden.project"), "");
    writeFile(at("P/s1/folder.project"), "");
    fs::create_directory(at("P/s1/dir.project"));
    writeFile(at("P/s1/s2/s3/x.script"), "");

    std::string project = "unchanged";
    FindProjectFolder(at("P/s1/s2/s3/x.script"), project);
    EXPECT_EQ(project, at("P/A.Project"));

    writeFile(at("P/s1/s2/inner.PROJECT"), "");
    // A path with backslashes is searched the same way, and the newly written inner.PROJECT in s2
    // is nearer than P.
    FindProjectFolder(at("P\\s1\\s2\\s3\\x.script"), project);
    EXPECT_EQ(ExtractFileName(project), "inner.PROJECT");
}

TEST_F(ProjectSearchTest, StopsAtTheTopWhenThereIsNone) {
    writeFile(at("a/b/x.script"), "");
    std::string project = "unchanged";
    // When no project is found, the output argument keeps its value, whether the input is
    // relative, empty, a root, a drive-relative name or a missing folder.
    FindProjectFolder(at("a/b/x.script"), project);  // climbs through "/" and ends
    EXPECT_EQ(project, "unchanged");
    for (const char* file : {"x.script", "", "/", "\\\\", "C:x.script", "missing/dir/x.script"}) {
        FindProjectFolder(file, project);
        EXPECT_EQ(project, "unchanged") << file;
    }
}

TEST_F(ProjectSearchTest, ReadsTheSourceFolderOfTheProject) {
    writeFile(at("none.project"), "[Main]\r\nTitle=x\r\n");
    writeFile(at("set.project"), "[Main]\r\nSourceDir=\"C:\\My Source\",D:\\Other\r\n");
    // With no SourceDir, or no file at all, the result is "%basedir%\Source"; otherwise it is the
    // first comma-separated entry with its quotes removed.
    EXPECT_EQ(ReadSourceDir(at("none.project")), "%basedir%\\Source");
    EXPECT_EQ(ReadSourceDir(at("missing.project")), "%basedir%\\Source");
    EXPECT_EQ(ReadSourceDir(at("set.project")), "C:\\My Source");
}

TEST(TextFileToScriptLinesTest, EscapesEachLine) {
    ScopedTempDir dir;
    // Space, comma, percent and quote turn into "#$s", "#$c", "#$p" and "#$q", while a NUL byte
    // passes through untouched. A Set of %workdir% comes first, and the old content of the list is
    // replaced.
    writeFile(dir.file("t.txt"), std::string("a b\r\nx,y\r\n50%\"q\"\r\nlast") + '\0' + "nul");
    std::vector<std::string> lines = {"old"};
    ASSERT_TRUE(TextFileToScriptLines(dir.file("t.txt"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Set,%workdir%,%TargetDir%",
                         R"(TxtAddLine,"%workdir%\t.txt","a#$sb","append")",
                         R"(TxtAddLine,"%workdir%\t.txt","x#$cy","append")",
                         R"(TxtAddLine,"%workdir%\t.txt","50#$p#$qq#$q","append")",
                         std::string("TxtAddLine,\"%workdir%\\t.txt\",\"last") + '\0' + "nul\",\"append\"",
                     }));

    writeFile(dir.file("empty.txt"), "");
    // An empty file returns false and leaves the list empty.
    EXPECT_FALSE(TextFileToScriptLines(dir.file("empty.txt"), lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(TextFileToScriptLines(dir.file("missing.txt"), lines));
}

TEST(ExportHiveToLinesTest, GivesTheHiveAsRegLinesAndLeavesTheFileAsItWas) {
    if (std::string missing = test::MissingHiveTool({"hivexsh"}); !missing.empty())
        GTEST_SKIP() << missing;
    ScopedTempDir dir;
    const std::string hive = dir.file("soft.hiv");
    writeFile(hive, EmptyHiveBytes());
    // The hivexsh script adds key App with a string value and a dword value; the export must show
    // both under the temporary key.
    const std::string script = "add App\ncd App\nsetval 2\nName\nstring:Quill\nCount\ndword:0x2a\ncommit\n";
    ASSERT_EQ(test::RunCapture({"hivexsh", "-w", hive}, dir.path().string(), script).status, 0);
    const std::string bytes = test::readFile(hive);
    Registry reg;
    reg.SetHiveOpener(OpenHiveRegistryBackend);

    std::vector<std::string> lines{"old"};
    ASSERT_TRUE(ExportHiveToLines(hive, lines, reg));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Windows Registry Editor Version 5.00",
                         "",
                         "[HKEY_LOCAL_MACHINE\\TemporaryHive-QS]",
                         "",
                         "[HKEY_LOCAL_MACHINE\\TemporaryHive-QS\\App]",
                         "\"Name\"=\"Quill\"",
                         "\"Count\"=dword:0000002a",
                         "",
                     }));
    // The export must leave the hive bytes unchanged and the hive unloaded afterwards.
    EXPECT_EQ(test::readFile(hive), bytes);
    EXPECT_FALSE(reg.IsHiveFileLoaded(hive));

    const std::string damaged = dir.file("damaged.hiv");
    writeFile(damaged, "regf and nothing else");
    EXPECT_FALSE(ExportHiveToLines(damaged, lines, reg));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(test::readFile(damaged), "regf and nothing else");
    EXPECT_FALSE(ExportHiveToLines(dir.file("missing.hiv"), lines, reg));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.hiv")));
    // The last export succeeds only if the failed loads above released the temporary key.
    EXPECT_TRUE(ExportHiveToLines(hive, lines, reg)) << "the temporary key is free again";
}

TEST(PathHelpersTest, SplitAtTheLastSeparator) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // path, ParentPath, LastPathComponent
        {"C:\\a\\b\\a", "C:\\a\\b", "a"},
        {"abc", "", "abc"},
        {"/x/y.txt", "/x", "y.txt"},
        {"dir\\", "dir", ""},
        {"", "", ""},
    };
    for (const auto& [path, parent, last] : cases) {
        EXPECT_EQ(ParentPath(path), parent) << path;
        EXPECT_EQ(LastPathComponent(path), last) << path;
    }
    std::string path;
    TreeNodePath({"C", "B", "A"}, path);
    // The components are joined in reverse order, with "\" after each one.
    EXPECT_EQ(path, "A\\B\\C\\");
}

TEST(ScriptDialogsTest, GoThroughTheHost) {
    HeadlessUiHost host;
    host.yesNoAnswer = false;
    ShowInfo(host, "i");
    ShowWarning(host, "w");
    ShowError(host, "e");
    EXPECT_FALSE(AskYesNo(host, "q"));
    // The headless host records every dialog as an event, in call order.
    EXPECT_TRUE(TimedMessageDialog(host, DialogType::Confirmation, true, "t", 10, true));
    EXPECT_EQ(host.events, (std::vector<std::string>{"info: i", "warning: w", "error: e", "yesno: q", "timed: t"}));
}

}  // namespace
}  // namespace qs
