// Plugins of the outside boot-media tool converted and run in console builds:
// their folders, ini edits, appended files and drivers taken from the source's
// cabinets land in the target, and nothing a plugin names leaves it.

#include "ProgramRunFixture.h"
#include "support/ArchiveTools.h"

#include <filesystem>

namespace qs::test {
namespace {

#define REQUIRE_TOOL(name)         \
    if (!test::ToolAvailable(name)) \
    GTEST_SKIP() << name << " is not installed; install it to run this test"

class PluginBuildTest : public ProgramRunFixture {
protected:
    void SetUp() override { Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n"); }
    ProgramRun Build() { return Run({"/run=" + Home() + "/Projects/P", "/target=" + Home() + "/Target"}); }
    ProgramRun Run(const std::vector<std::string>& args) {
        return Start(args, {}, std::chrono::seconds(60));
    }
    std::string Target(const std::string& name) { return temp.file("Target/" + name); }
    bool Exists(const std::string& name) { return std::filesystem::exists(temp.file(name)); }
};

TEST_F(PluginBuildTest, PluginIniEditsAppendsAndCabinetDriversLandInTheTarget) {
    REQUIRE_TOOL("gcab");
    // The setup media: a cabinet of drivers, as plugins expect to find it.
    writeFile(temp.file("cabin/tool.dll"), "tool library from the cabinet");
    writeFile(temp.file("cabin/other.sys"), "another driver from the cabinet");
    std::filesystem::create_directories(temp.file("Source/i386"));
    ASSERT_TRUE(MakeCabinet(temp.file("Source/i386/sp.cab"), temp.file("cabin"), {"tool.dll", "other.sys"}));
    Write("Projects/P/infconvert.ini", "[variables]\r\n%spFile%=sp.cab\r\n%drFile%=driver.cab\r\n"
                                       "%source_win%=" + Home() + "/Source/i386\r\n"
                                       "%target_sys%=%TargetDir%\\I386\\system32\r\n");
    Write("Target/I386/system32/keep.txt", "the target's system folder");
    Write("Target/i386/txtsetup.sif", "[SourceDisksFiles]\r\n");
    Write("Projects/P/add.txt", "tool.sys = 1,,,,,,4_,4,1\r\n");
    Write("Projects/P/Files/more.txt", "more lines\r\n");
    Write("Projects/P/tool.inf",
          "[PEBuilder]\r\nName=\"Tool plugin\"\r\nEnable=1\r\n"
          "[WinntDirectories]\r\nwk=\"wk\",0\r\n"
          "[SourceDisksFiles]\r\ntool.dll=2,renamed.dll\r\nother.sys=2\r\n"
          "[SetValue]\r\n\"@OutDir@\\wk\\settings.ini\",\"Main\",\"Mode\",\"fast\"\r\n"
          "\"i386\\tool.ini\",\"Main\",\"Where\",\"@OutDir@\"\r\n"
          "[Append]\r\n\"i386\\txtsetup.sif\",\"add.txt\"\r\n"
          "\"@OutDir@\\new\\list.txt\",\"@PluginDir@\\Files\\more.txt\"\r\n");

    const ProgramRun run = Build();

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed("Finished processing script: Tool plugin")) << run.out;
    // An ini path that names the target is written there, not below a copy of it.
    EXPECT_EQ(readFile(Target("wk/settings.ini")).rfind("[Main]\r\nMode=fast\r\n", 0), 0u) << run.out;
    EXPECT_FALSE(Exists("Target/%TargetDir%")) << run.out;
    EXPECT_NE(readFile(Target("i386/tool.ini")).find("Where="), std::string::npos);
    // Appends join the files byte for byte; a missing target starts empty.
    EXPECT_EQ(readFile(Target("i386/txtsetup.sif")), "[SourceDisksFiles]\r\ntool.sys = 1,,,,,,4_,4,1\r\n");
    EXPECT_EQ(readFile(Target("new/list.txt")), "more lines\r\n") << run.out;
    // Drivers come out of the cabinet under a new name or into the folder.
    EXPECT_EQ(readFile(Target("I386/system32/renamed.dll")), "tool library from the cabinet") << run.out;
    EXPECT_EQ(readFile(Target("I386/system32/other.sys")), "another driver from the cabinet") << run.out;
    EXPECT_EQ(FolderNames(Target("I386/system32")),
              (std::vector<std::string>{"keep.txt", "other.sys", "renamed.dll"}));
}

TEST_F(PluginBuildTest, FoldersAndFilesOutsideTheTargetAreRefusedAndNothingIsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"[WinntDirectories]\r\na=\"..\\..\\outside\",2\r\n[SourceDisksFiles]\r\nx.txt=a\r\n", "outside"},
        {"[WinntDirectories]\r\na=\"sub\\..\\..\\..\\outside\",0\r\n", "outside"},
        {"[WinntDirectories]\r\na=\"..\",0\r\n[SourceDisksFiles]\r\nx.txt=a\r\n", "x.txt"},
        {"[WinntDirectories]\r\na=\". .\",0\r\n[SourceDisksFiles]\r\nx.txt=a\r\n", "x.txt"},
        {"[SetValue]\r\n\"@OutDir@\\..\\outside.ini\",\"S\",\"K\",\"V\"\r\n", "outside.ini"},
        {"[Strings]\r\nup=\"..\"\r\n[AddLine]\r\n\"%up%\\outside.ini\",\"S\",\"L\"\r\n", "outside.ini"},
        {"[Append]\r\n\"@OutDir@\\..\\outside\",\"x.txt\"\r\n", "outside"},
    };
    for (const auto& [sections, escaped] : cases) {
        std::filesystem::remove_all(temp.file("Target"));
        std::filesystem::remove_all(temp.file(escaped));
        Write("Target/I386/keep.txt", "target");
        Write("Projects/P/x.txt", "plugin file");
        Write("Projects/P/bad.inf", std::string("[PEBuilder]\r\nName=\"Bad plugin\"\r\nEnable=1\r\n") + sections);

        const ProgramRun run = Build();

        EXPECT_FALSE(Exists(escaped)) << sections << run.out;
        EXPECT_FALSE(Exists("x.txt")) << sections;
        const std::vector<std::string> lines = run.OutLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("Unsafe name: ") == 0 ||
                                                                     line.find("Syntax: ") == 0; }))
            << sections << run.out;
        EXPECT_TRUE(run.Printed(
            "This plugin could not be converted correctly to Quillstack syntax. Please check the .INF!"))
            << sections << run.out;
        EXPECT_EQ(FolderNames(temp.file("Target")), (std::vector<std::string>{"I386"})) << sections << run.out;
    }
}

// The two Windows programs are carried out only in the forms converted plugins
// use; their results reach %ExitCode% as a program's would.
TEST_F(PluginBuildTest, ScriptsAppendAndExpandThroughTheWindowsProgramsAndOtherUsesAreRefused) {
    REQUIRE_TOOL("gcab");
    REQUIRE_TOOL("mscompress");
    writeFile(temp.file("cabin/a.txt"), "member a");
    Write("Target/one.txt", "one\r\n");
    ASSERT_TRUE(MakeCabinet(temp.file("Target/pack.cab"), temp.file("cabin"), {"a.txt"}));
    Write("Target/driver.sys", "a driver long enough for the compressor\r\n");
    ASSERT_TRUE(CompressFile(Target("driver.sys")));
    std::filesystem::remove(Target("driver.sys"));
    Write("Target/one.txt", "one\r\n");
    Write("Target/two.txt", "two\r\n");
    const std::string script = Script(
        "Projects/P/tools.script", "Title=Tools",
        {"ShellExecute,Hide,cmd.exe,\"/c copy /y #$q%TargetDir%\\one.txt#$q + #$q%TargetDir%\\two.txt#$q "
         "#$q%TargetDir%\\both.txt#$q\"",
         "Echo,append=%ExitCode%",
         "ShellExecute,Hide,CMD.EXE,\"/C COPY /Y one.txt+two.txt one.txt\",%TargetDir%",
         "ShellExecute,Hide,cmd.exe,\"/c copy /y one.txt + missing.txt three.txt\",%TargetDir%",
         "Echo,missing=%ExitCode%",
         "ShellExecute,Hide,expand.exe,\"pack.cab -F:a.txt out\",%TargetDir%",
         "Echo,cabinet=%ExitCode%",
         "ShellExecute,Hide,expand.exe,\"pack.cab -F:none.txt none.txt\",%TargetDir%",
         "Echo,nomember=%ExitCode%",
         "ShellExecute,Hide,%TargetDir%\\expand.exe,\"#$q%TargetDir%\\driver.sys_#$q #$q%TargetDir%\\drv.sys#$q\"",
         "Echo,single=%ExitCode%"});

    const ProgramRun run = Run({"/run=" + script, "/target=" + Home() + "/Target"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(Target("both.txt")), "one\r\ntwo\r\n");
    EXPECT_EQ(readFile(Target("one.txt")), "one\r\ntwo\r\n");
    EXPECT_FALSE(Exists("Target/three.txt"));
    EXPECT_EQ(readFile(Target("out")), "member a");
    EXPECT_FALSE(Exists("Target/none.txt"));
    EXPECT_EQ(readFile(Target("drv.sys")), "a driver long enough for the compressor\r\n");
    for (const char* line : {"append=0", "missing=1", "cabinet=0", "nomember=1", "single=0"})
        EXPECT_TRUE(run.Printed(line)) << line << "\n" << run.out;

    // Anything else these programs would do is refused with an error line.
    for (const char* line : {"ShellExecute,Hide,cmd.exe,\"/c del /q %TargetDir%\\one.txt\"",
                             "ShellExecute,Hide,cmd.exe,\"/c copy /y one.txt two.txt\",%TargetDir%",
                             "ShellExecute,Open,cmd.exe",
                             "ShellExecute,Hide,expand.exe,\"-D pack.cab\",%TargetDir%",
                             "ShellExecute,Hide,expand.exe,\"-R pack.cab out\",%TargetDir%"}) {
        const std::string refused = Script("Projects/P/refused.script", "Title=Refused", {line});
        const ProgramRun bad = Run({"/run=" + refused, "/target=" + Home() + "/Target"});
        EXPECT_EQ(bad.status, 1) << line << "\n" << bad.out;
        EXPECT_NE(bad.out.find("is a Windows program that cannot run here"), std::string::npos)
            << line << "\n" << bad.out;
        EXPECT_EQ(readFile(Target("one.txt")), "one\r\ntwo\r\n") << line;
    }
}

}  // namespace
}  // namespace qs::test
