// The real program, started as a user starts it, on small projects in a
// temporary program folder.
#include "support/HiveTools.h"
#include "support/LoopbackHttpServer.h"
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

// Runs the real program in the fixture's temporary folder and hands back its exit status and its
// printed output.
class ConsoleBuildTest : public ProgramRunFixture {
protected:
    /// Starts the program with the arguments; `whileRunning` is called with
    /// its process id once it runs (to interrupt it). Waits for its end.
    ProgramRun Run(const std::vector<std::string>& args, const std::function<void(pid_t)>& whileRunning = {}) {
        // Builds here get five minutes; `whileRunning` is handed on to Start unchanged.
        return Start(args, {}, std::chrono::minutes(5), whileRunning);
    }
};

// The expected order follows Level: b and d (1), then a and e (2), then shared (3). c is not
// ticked, and Q is a separate project, so neither runs.
TEST_F(ConsoleBuildTest, WholeProjectRunsTheTickedScriptsInTreeOrder) {
    // The project's [process] section runs before any script.
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n[process]\r\nEcho,project process\r\n");
    Script("Projects/P/b.script", "Title=B\r\nLevel=1\r\nSelected=True", {"Echo,in b"});
    Script("Projects/P/a.script", "Title=A\r\nLevel=2\r\nSelected=True", {"Echo,in a"});
    Script("Projects/P/c.script", "Title=C\r\nLevel=1\r\nSelected=False", {"Echo,in c"});
    Script("Projects/P/Sub/d.script", "Title=D\r\nLevel=1\r\nSelected=True", {"Echo,in d"});
    // A link stands for a script elsewhere and keeps its own tick.
    Script("Library/shared.script", "Title=Shared\r\nLevel=3\r\nSelected=False", {"Echo,in shared"});
    // The link's Selected=True ticks the library script even though the script itself is not
    // ticked.
    Write("Projects/P/shared.link", "[Main]\r\nlink=%BaseDir%\\Library\\shared.script\r\nSelected=True\r\n");
    // folder.project brings a folder from outside the project into its tree.
    Script("Extra/e.script", "Title=E\r\nLevel=2\r\nSelected=True", {"Echo,in e"});
    // folder.project holds a single folder path, whose scripts join this project's tree.
    Write("Projects/P/folder.project", "%BaseDir%\\Extra\\\r\n");
    // Q is a project of its own, so its lines must not appear when P is built.
    Script("Projects/Q/script.project", "Title=Q", {"Echo,other project"});
    Script("Projects/Q/q.script", "Title=Q1\r\nLevel=1\r\nSelected=True", {"Echo,in q"});

    const ProgramRun run = Run({"/run=" + Home() + "/Projects/P"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> order;
    // Only the marker lines are kept, so other console output cannot upset the order.
    for (const std::string& line : run.OutLines())
        if (line.starts_with("in ") || line == "project process" || line == "other project")
            order.push_back(line);
    EXPECT_EQ(order, (std::vector<std::string>{"project process", "in b", "in d", "in a", "in e", "in shared"}));
    // Scripts without a version are shown as Version [0].
    EXPECT_TRUE(run.Printed("File [%BaseDir%/Projects/P/b.script] Version [0]"));
    EXPECT_TRUE(run.Printed("Finished processing script: B"));
    // A linked script is reported by its own path, not by the link's.
    EXPECT_TRUE(run.Printed("File [%BaseDir%/Library/shared.script] Version [0]")) << run.out;
}

// tool.inf has Enable=1 and is built; off.inf has Enable=0 and must leave no trace in the target.
TEST_F(ConsoleBuildTest, TickedPluginIsConvertedAndRunInTheBuild) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    Script("Projects/P/a.script", "Title=A\r\nLevel=1\r\nSelected=True", {"Echo,in a"});
    // The file on disk is Tool.EXE while the .inf names files\tool.exe; the check below shows it
    // is found anyway and copied under the lower-case name.
    Write("Projects/P/Files/Tool.EXE", "tool");
    // [WinntDirectories] maps "prog" to Apps\Tool in the target; [SourceDisksFiles] places
    // tool.exe there.
    Write("Projects/P/tool.inf", "[PEBuilder]\r\nName=\"Tool plugin\"\r\nEnable=1\r\n[WinntDirectories]\r\n"
                                 "prog=\"Apps\\Tool\",0\r\n[SourceDisksFiles]\r\nfiles\\tool.exe=prog\r\n");
    Write("Projects/P/off.inf", "[PEBuilder]\r\nName=\"Unticked\"\r\nEnable=0\r\n[WinntDirectories]\r\n"
                                "x=\"Never\",0\r\n");

    const ProgramRun run = Run({"/run=" + Home() + "/Projects/P", "/target=" + Home() + "/Target"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed("Tool plugin")) << run.out;
    EXPECT_TRUE(run.Printed("Finished processing script: Tool plugin")) << run.out;
    EXPECT_EQ(readFile(temp.file("Target/Apps/Tool/tool.exe")), "tool") << run.out;
    EXPECT_FALSE(std::filesystem::exists(temp.file("Target/Never")));
    // The conversion leaves no script file beside the .inf.
    EXPECT_FALSE(std::filesystem::exists(temp.file("Projects/P/tool.inf.Script.txt")));
}

// A single script still runs its project's [process] first, but prints no "Script time:" lines.
TEST_F(ConsoleBuildTest, SingleScriptRunsAfterItsProjectsProcessWithoutTimeLines) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n[process]\r\nEcho,project process\r\n");
    const std::string script = Script("Projects/P/Sub/one.script", "Title=One", {"Set,%v%,42", "Echo,v=%v%"});

    const ProgramRun run = Run({"/run=" + script});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The list is the whole of stdout, so any extra line, such as a time line, fails the
    // comparison; blank lines separate the parts.
    const std::vector<std::string> expected = {
        "project process", "", "One", "File [%BaseDir%/Projects/P/Sub/one.script]", "",
        "SetVar - Sucessfuly changed the value of [%v%] to: [42]", "v=42", ""};
    EXPECT_EQ(run.OutLines(), expected);
}

// Long lines as the console shows them: the program folder shortened deep in
// a line that holds other backslash paths, Windows-1252 text turned into
// UTF-8, UTF-8 text as it is.
TEST_F(ConsoleBuildTest, LongLogLinesShowTheProgramFolderShortAndTheirTextAsUtf8) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    // The first line mixes a registry path, a backslash path under the program folder and a '/'
    // path; the second holds single Windows-1252 bytes; the third is UTF-8 already.
    const std::string script =
        Script("Projects/P/one.script", "Title=One",
               {"Echo,Section [HKLM\\Work\\Software] and the tool %BaseDir%\\Tools\\x.exe beside [%BaseDir%/ISO/a.iso]",
                "Echo,Caf\xE9 au lait with a na\xEFve r\xE9sum\xE9 at the end of a long line \xE9",
                "Echo,Already UTF-8: caf\xC3\xA9 costs 3 \xE2\x82\xAC in 12345678 places"});

    const ProgramRun run = Run({"/run=" + script});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(
        run.Printed("Section [HKLM\\Work\\Software] and the tool %BaseDir%\\Tools\\x.exe beside [%BaseDir%/ISO/a.iso]"))
        << run.out;
    // Each single byte such as \xE9 is printed as its two-byte UTF-8 form.
    EXPECT_TRUE(run.Printed("Caf\xC3\xA9 au lait with a na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 at the end of a long line \xC3\xA9"))
        << run.out;
    // Text that is already UTF-8 is printed unchanged.
    EXPECT_TRUE(run.Printed("Already UTF-8: caf\xC3\xA9 costs 3 \xE2\x82\xAC in 12345678 places")) << run.out;
}

TEST_F(ConsoleBuildTest, ScriptsEditTheTextFilesOfTheTarget) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    // The padded line, the blank line and the REM line are removed step by step by the first three
    // commands.
    Write("Target/boot.ini", "[boot]\r\n  timeout=30  \r\n\r\nREM old\r\n");
    // UTF-16LE with its byte-order mark; the length is given because the text holds NUL bytes.
    Write("Target/notes.txt", std::string("\xFF\xFE" "a\0\n\0", 6));
    const std::string script = Script("Projects/P/edit.script", "Title=Edit",
                                      {"TXTDelSpaces,%TargetDir%\\*.ini", "TXTDelEmptyLines,%TargetDir%\\boot.ini",
                                       "TXTDelLine,%TargetDir%\\boot.ini,REM", "TXTReplace,%TargetDir%\\*.ini,30,5",
                                       "TXTAddLine,%TargetDir%\\boot.ini,default=1,place,1",
                                       "TXTAddLine,%TargetDir%\\notes.txt,b,append,,unicode"});

    const ProgramRun run = Run({"/run=" + script, "/target=" + Home() + "/Target"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Spaces trimmed, blank line and REM line gone, 30 replaced by 5, and default=1 inserted right
    // after "[boot]".
    EXPECT_EQ(readFile(temp.file("Target/boot.ini")), "[boot]\r\ndefault=1\r\ntimeout=5\r\n");
    // "b" is appended in the file's own UTF-16LE form, line break included: 10 bytes in all.
    EXPECT_EQ(readFile(temp.file("Target/notes.txt")), std::string("\xFF\xFE" "a\0\n\0b\0\n\0", 10));
}

// A build fetches a program from a web server into the target and runs it; the
// program's own work and its exit code reach the build.
TEST_F(ConsoleBuildTest, ScriptsDownloadAProgramAndRunIt) {
    // The server offers one path; the script it serves writes its first argument to marker.txt and
    // exits with 3.
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/tools/make-marker.sh", "#!/bin/sh\necho \"built $1\" > marker.txt\nexit 3\n"}});
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script =
        Script("Projects/P/fetch.script", "Title=Fetch",
               {"DirMake,%TargetDir%", "WebGet," + server.base() + "/tools/make-marker.sh,%TargetDir%\\make-marker.sh",
                "ShellExecute,Hide,/bin/sh,make-marker.sh#$sdemo,%TargetDir%", "Echo,exit code %ExitCode%"});

    const ProgramRun run = Run({"/run=" + script, "/target=" + Home() + "/Target"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(temp.file("Target/marker.txt")), "built demo\n");
    // The tool's exit code 3 reaches %ExitCode%, while the build itself still ends with 0.
    EXPECT_NE(run.out.find("exit code 3"), std::string::npos) << run.out;
}

// A build edits a hive of the target twice: mounted in the registry and
// through the program's own hive writer; hivex reads back what was written.
TEST_F(ConsoleBuildTest, ScriptsEditAHiveOfTheTarget) {
    // hivexregedit reads the hive back; without it the test cannot check anything.
    if (const std::string missing = MissingHiveTool({"hivexregedit"}); !missing.empty())
        GTEST_SKIP() << missing;
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    // The first part mounts the hive and writes a string (0x1) and a dword (0x4); the second
    // writes through Hive,Load on the same file.
    const std::string script = Script(
        "Projects/P/hive.script", "Title=Hive",
        {"DirMake,%TargetDir%", "RegHiveLoad,WB-Setup,%TargetDir%\\setup.hiv",
         "RegWrite,HKLM,0x1,WB-Setup\\ControlSet001\\Services,Start,demo",
         "RegWrite,HKLM,0x4,WB-Setup\\ControlSet001\\Services,Count,7", "RegHiveUnload,WB-Setup",
         "Hive,Load,%TargetDir%\\setup.hiv", "Hive,Write,0x1,ControlSet001\\Extra,Name,written", "Hive,Unload"});

    const ProgramRun run = Run({"/run=" + script, "/target=" + Home() + "/Target"});

    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Exporting from the root "\\" lists every key that was written.
    const ToolRun exported =
        RunCapture({"hivexregedit", "--export", temp.file("Target/setup.hiv"), "\\"}, Home());
    ASSERT_EQ(exported.status, 0);
    // Strings are stored as UTF-16, which hivexregedit shows as hex(1).
    EXPECT_NE(exported.out.find("\"Start\"=hex(1):64,00,65,00,6d,00,6f,00,00,00"), std::string::npos) << exported.out;
    EXPECT_NE(exported.out.find("\"Count\"=dword:00000007"), std::string::npos) << exported.out;
    // The key written through Hive,Write is present, with its value stored as UTF-16.
    EXPECT_NE(exported.out.find("[\\ControlSet001\\Extra]\n\"Name\"=hex(1):77,00,72,00,69,00,74,00,74,00,65,00,6e,00,00,00"),
              std::string::npos)
        << exported.out;
}

TEST_F(ConsoleBuildTest, ExitStatusTellsErrorsAndBuildsThatCannotStart) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string bad = Script("Projects/P/bad.script", "Title=Bad", {"Run,%ScriptFile%,NoSuchSection"});
    const std::string warn = Script("Projects/P/warn.script", "Title=Warn", {"Echo,careful,WARN"});
    // A script error gives 1, a warning 0, and a build that cannot start 2.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* printed;
    } cases[] = {
        {{"/run=" + bad}, 1, "Halt"},
        {{"/run=" + warn}, 0, "careful"},
        {{"/run=" + Home() + "/Projects/Missing"}, 2, "was not found?"},
        {{"/run=" + Home() + "/Projects/P/none.script"}, 2, "none.script was not found?"},
        {{"/run=" + warn, "/targte=x"}, 2, ""},
        {{"/edit=" + warn}, 2, ""},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << c.args.back() << "\n" << run.out;
    }
    // A misspelled switch is named on stderr.
    EXPECT_NE(Run({"/run=" + warn, "/targte=x"}).err.find("Unknown switch: /targte=x"), std::string::npos);
    // /edit needs a display, which a console build does not have.
    EXPECT_NE(Run({"/edit=" + warn}).err.find("needs a display"), std::string::npos);
}

TEST_F(ConsoleBuildTest, RunOutranksTheOtherModesOnTheSameLine) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A\r\nLevel=1\r\nSelected=True", {"Echo,in a"});
    const std::string project = "/run=" + Home() + "/Projects/P";
    // With /run present, /edit, /read, /open, an upper-case switch and a bare absolute or relative
    // path are all ignored, in any order.
    const std::vector<std::vector<std::string>> lines = {
        {project, "/edit=" + script},
        {"/EDIT=" + script, project},
        {"/read=" + script, project, "/open=" + script},
        {script, project},
        {"Projects/P/a.script", project},
    };
    for (const std::vector<std::string>& args : lines) {
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.status, 0) << args.front() << "\n" << run.out << run.err;
        EXPECT_TRUE(run.Printed("in a")) << args.front() << "\n" << run.out;
        // The other arguments are not reported as unknown switches.
        EXPECT_EQ(run.err.find("Unknown switch"), std::string::npos) << run.err;
    }
}

// Without a target or an image, both are named after the project title: Target/Demo and
// ISO/Demo.iso.
TEST_F(ConsoleBuildTest, ProjectWithoutTargetOrImageBuildsWherePlayBuilds) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=Demo\r\n");
    Script("Projects/P/a.script", "Title=A\r\nLevel=1\r\nSelected=True",
           {"FileCreateBlank,%TargetDir%\\made.txt", "Echo,iso=%IsoFile%"});

    const ProgramRun run = Run({"/run=" + Home() + "/Projects/P"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::exists(temp.file("Target/Demo/made.txt"))) << run.out;
    EXPECT_FALSE(std::filesystem::exists(temp.file("Target/made.txt")));
    const std::vector<std::string> lines = run.OutLines();
    const auto iso =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("iso="); });
    ASSERT_NE(iso, lines.end()) << run.out;
    // Either separator is accepted before the image name.
    EXPECT_TRUE(iso->ends_with("ISO\\Demo.iso") || iso->ends_with("ISO/Demo.iso")) << *iso;

    // A title given on the line names them in the same way.
    const ProgramRun titled = Run({"/run=" + Home() + "/Projects/P", "/title=Given"});
    EXPECT_EQ(titled.status, 0) << titled.out << titled.err;
    EXPECT_TRUE(std::filesystem::exists(temp.file("Target/Given/made.txt"))) << titled.out;
}

TEST_F(ConsoleBuildTest, LogSwitchWritesTheHtmlLogOfTheBuild) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=Project <P>\r\n");
    Script("Projects/P/a.script", "Title=Alpha\r\nLevel=1\r\nSelected=True", {"Echo,hello & welcome"});
    const std::string logFile = Home() + "/logs/out.html";

    // The project is given as %BaseDir% with backslashes; /debug, /x=10 and /showlog must not stop
    // the build.
    const ProgramRun run = Run({"/run=%BaseDir%\\Projects\\P", "/log=" + logFile, "/debug", "/x=10", "/showlog"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string html = readFile(logFile);
    ASSERT_FALSE(html.empty()) << run.out << run.err;
    EXPECT_NE(html.find("hello &amp; welcome"), std::string::npos);
    EXPECT_NE(html.find("Finished processing script: Alpha"), std::string::npos);
    EXPECT_NE(html.find("Script time:"), std::string::npos);
    // The title's angle brackets are escaped on the page, and 078 is the version that --version
    // prints.
    EXPECT_NE(html.find("[078]&lt;Project &lt;P&gt;&gt;"), std::string::npos);
    // The console keeps the expanded backslash path and joins script.project with '/'.
    EXPECT_TRUE(run.Printed("[info] Project: " + Home() + "\\Projects\\P/script.project"));
    EXPECT_TRUE(run.Printed("ISO: " + Home() + "\\ISO\\Project <P>.iso"));

    // A log that cannot be written is reported and counts as a failed build.
    const ProgramRun blocked = Run({"/run=%BaseDir%\\Projects\\P", "/log=" + Home() + "/logs"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("could not be written"), std::string::npos) << blocked.err;
}

TEST_F(ConsoleBuildTest, SettingsOptionsApplyToConsoleBuilds) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script =
        Script("Projects/P/a.script", "Title=A", {"Run,%ScriptFile%,NoSuchSection", "Echo,went on"});
    // The settings file is named after the executable.
    const std::string program = QS_TEST_PROGRAM;
    // find_last_of gives the last '/'; without one, npos + 1 wraps to 0 and the whole name is
    // used.
    const std::string ini = Home() + "/" + program.substr(program.find_last_of('/') + 1) + ".ini";
    writeFile(ini, "[Main]\r\nErrorStop=False\r\n");

    const ProgramRun run = Run({"/run=" + script});

    // The error still gives status 1, while ErrorStop=False lets the next line run.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.Printed("went on")) << run.out;
}

TEST_F(ConsoleBuildTest, InterruptStopsTheBuildWithStatusTwo) {
    Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = Script("Projects/P/a.script", "Title=A", {"Echo,waiting", "Wait,30", "Echo,after"});

    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run = Run({"/run=" + script}, [&](pid_t pid) {
        // Interrupt once the build is inside its wait.
        for (int i = 0; i < 500 && readFile(temp.file("stdout.txt")).find("waiting") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A short pause lets the build enter the 30-second Wait before it is interrupted.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(pid, SIGINT);
    });

    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_TRUE(run.Printed("STOP"));
    EXPECT_FALSE(run.Printed("after"));
    // Stopping well within 20 seconds shows that the interrupt cut the 30-second Wait short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(ConsoleBuildTest, DemoProjectBesideTheProgramBuildsCleanly) {
    const std::string program = QS_TEST_PROGRAM;
    const std::filesystem::path demo = std::filesystem::path(program).parent_path();
    // The demo's project and its Source folder are copied into the temporary program folder.
    std::filesystem::copy(demo / "Projects", temp.path() / "Projects", std::filesystem::copy_options::recursive);
    std::filesystem::copy(demo / "Source", temp.path() / "Source", std::filesystem::copy_options::recursive);

    const ProgramRun run = Run({"/run=" + Home() + "/Projects/Demo", "/log=" + Home() + "/log.html"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed("The source folder has its readme"));
    EXPECT_TRUE(run.Printed("Piece 3 of 3"));
    EXPECT_TRUE(run.Printed("The helper reports for project Demo"));
    // A line of an unticked script must not print.
    EXPECT_FALSE(run.Printed("This line only runs when the script is ticked"));
    EXPECT_NE(readFile(Home() + "/log.html").find("Finished processing script: Calling another script"),
              std::string::npos);
}

TEST_F(ConsoleBuildTest, HelpAndVersionAnswerWithoutStarting) {
    ProgramRun run = Run({"--version"});
    EXPECT_EQ(run.status, 0);
    // The whole of stdout is compared, so anything printed after the version line fails.
    EXPECT_EQ(run.out, "Quillstack 078\n");
    run = Run({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("/run=file"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
