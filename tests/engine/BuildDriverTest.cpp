/*
 * Tests BuildDriver: how ElapsedTimeText writes a span, and how RunScript runs a BuildRequest in
 * All, One and Extra mode. The fixture replaces the clock with one that moves 250 ms forward on
 * each call, and fixes the wall clock, so every logged time and timestamped log name is
 * predictable. Scripts are written under Projects/P, and Node and AllRequest build the tree
 * entries and the request. Tests compare log rows (text and kind as a number), the BuildOutcome,
 * the files on disk and the engine state after the build. Hooks in ui.onPump act while a build
 * runs, for example to stop it or to start a second build.
 */
#include "engine/BuildDriver.h"

#include "EngineFixture.h"
#include "engine/SettingsFile.h"
#include "platform/FileSystem.h"
#include "services/ScriptIniFile.h"

#include <chrono>

namespace qs::test {
namespace {

using namespace std::chrono_literals;
using LogRows = std::vector<std::pair<std::string, int>>;

// Zero parts are left out, and a single unit takes the singular word. When the last parts are zero
// the separator before them is still written: 3602000 ms is 1 h 0 min 2 s 0 ms and gives "1 hour,
// 2 seconds and ". Only a span of zero writes a zero part.
TEST(ElapsedTimeTextTest, WritesEachNonZeroPartWithItsWord) {
    Options options;
    TLangMan lang(options);
    // The words and separators come from the language strings, so the default language must be
    // loaded first.
    lang.LoadDefaultLanguage();
    const struct {
        std::chrono::milliseconds elapsed;
        const char* text;
    } cases[] = {
        {3'602'000ms, "1 hour, 2 seconds and "},
        {125'300ms, "2 minutes, 5 seconds and 300 miliseconds"},
        {300ms, "300 miliseconds"},
        {1'001ms, "1 second and 1 milisecond"},
        {0ms, "0 miliseconds"},
        {7'260'000ms, "2 hours, 1 minute, "},
        // A build of more than a day keeps its days in the hours.
        {std::chrono::milliseconds(25LL * 3'600'000), "25 hours, "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedTimeText(c.elapsed, lang), c.text) << c.elapsed.count();
}

class BuildDriverTest : public EngineFixture {
protected:
    BuildDriverTest() {
        project = temp.file("Projects/P/script.project");
        // Each read of Clock adds one 250 ms step, so a logged time equals the number of reads
        // between its start and its end, times 250 ms.
        driver.Clock = [this] {
            now += 250ms;
            return now;
        };
        // A fixed wall clock makes the timestamped log file name known ahead of time.
        driver.WallClock = [] { return DateTime{2024, 3, 5, 14, 7, 9, 0}; };
    }

    /// A script of project P with a [process] section of the lines.
    std::string Script(const std::string& name, const std::string& title, const std::vector<std::string>& lines) {
        // Lines are joined with CRLF under a [process] section, after a [Main] section that sets
        // the title and Version=3.
        std::string text = "[Main]\r\nTitle=" + title + "\r\nVersion=3\r\n[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        return WriteScript("Projects/P/" + name, text);
    }
    void Project(const std::string& text) { writeFile(project, text); }

    // Nodes belong to the fixture's project by default; kind "script" marks an ordinary script
    // entry.
    BuildNode Node(const std::string& file, const std::string& title, bool ticked, std::string kind = "script") {
        BuildNode node;
        node.Kind = std::move(kind);
        node.FileName = file;
        node.ProjectFile = project;
        node.Ticked = ticked;
        node.Title = title;
        node.Version = "3";
        return node;
    }

    // Paths are copied from the fixture settings, with only the project file replaced.
    BuildRequest AllRequest(std::vector<BuildNode> nodes) {
        BuildRequest request;
        request.mode = BuildMode::All;
        request.paths = settings;
        request.paths.projectFileOrFolder = project;
        request.nodes = std::move(nodes);
        return request;
    }

    LogRows Log() const { return LogFrom(0); }

    std::chrono::steady_clock::time_point now{};
    std::string project;
    TSettingsFile settingsFile{state.SettingsFile};
    // Members are built in declaration order, so settingsFile already exists when the driver
    // receives it.
    BuildDriver driver{services, log, settingsFile};
};

TEST_F(BuildDriverTest, AllRunsProjectProcessThenTickedScriptsOfThisProjectInOrder) {
    Project("[Main]\r\nTitle=P\r\n[process]\r\nEcho,project first\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,in alpha"});
    const std::string b = Script("b.script", "Beta", {"Echo,in beta"});
    const std::string c = Script("c.script", "Gamma", {"Echo,in gamma"});
    const std::string other = WriteScript("Projects/Q/x.script", "[Main]\r\nTitle=X\r\n[process]\r\nEcho,in x\r\n");
    BuildNode foreign = Node(other, "X", true);
    foreign.ProjectFile = temp.file("Projects/Q/script.project");
    BuildNode folder = Node("", "Sub", true, "Folder");

    // Only ticked scripts of project P run, in node order (Gamma, then Alpha). The unticked Beta,
    // the folder node and the script of project Q are skipped, which gives scriptsRun 2.
    const BuildOutcome outcome =
        driver.RunScript(AllRequest({Node(c, "Gamma", true), folder, Node(b, "Beta", false), foreign,
                                     Node(a, "Alpha", true)}));

    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.scriptsRun, 2);
    const std::string base = "%BaseDir%/";
    // Kind 8 is LogKind::Comment (ShortBuildHasNoProjectTimeLine shows this) and kind 6 is the
    // script header. Each script time is one 250 ms step, and the project time of 1250 ms is five
    // steps.
    const LogRows expected = {
        {"project first", 8},
        {"", 7},
        {"Gamma ( ) Version [3]", 6},
        {"File [" + base + "Projects/P/c.script] Version [3]", 8},
        {"", 7},
        {"in gamma", 8},
        {"Script time: 250 miliseconds", 28},
        {"Finished processing script: Gamma", 3},
        {"", 7},
        {"", 7},
        {"Alpha ( ) Version [3]", 6},
        {"File [" + base + "Projects/P/a.script] Version [3]", 8},
        {"", 7},
        {"in alpha", 8},
        {"Script time: 250 miliseconds", 28},
        {"Finished processing script: Alpha", 3},
        {"", 7},
        {"", 7},
        {"Project time: 1 second and 250 miliseconds", 28},
    };
    EXPECT_EQ(Log(), expected);
    // The project time line stays readable after the build has finished.
    EXPECT_EQ(driver.ProjectTimeLine(), "Project time: 1 second and 250 miliseconds");
    EXPECT_FALSE(driver.Running());
}

TEST_F(BuildDriverTest, AScriptAsksForTheTreeToBeReadAgainAfterTheBuild) {
    Project("[Main]\r\nTitle=P\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,first"});
    const std::string b = Script("b.script", "Beta", {"System,RESCANSCRIPTS"});
    // The flag is set only by a build that runs System,RESCANSCRIPTS, and it is cleared again for
    // the next build.
    EXPECT_FALSE(driver.RunScript(AllRequest({Node(a, "Alpha", true)})).rescanRequested);
    EXPECT_TRUE(driver.RunScript(AllRequest({Node(a, "Alpha", true), Node(b, "Beta", true)})).rescanRequested);
    EXPECT_FALSE(driver.RunScript(AllRequest({Node(a, "Alpha", true)})).rescanRequested) << "one build only";
}

TEST_F(BuildDriverTest, AScriptStartedByExecAsksForTheTreeToBeReadAgainToo) {
    Project("[Main]\r\nTitle=P\r\n");
    Script("called.script", "Called", {"System,RESCANSCRIPTS"});
    const std::string caller = Script("caller.script", "Caller", {"Exec,%ScriptDir%\\called.script", "Echo,back"});
    // The request comes from a script that Exec starts, not from a node of the request.
    EXPECT_TRUE(driver.RunScript(AllRequest({Node(caller, "Caller", true)})).rescanRequested);
}

TEST_F(BuildDriverTest, UnattendedStyleWritesPlainTitleAndNoProjectTime) {
    Project("[Main]\r\nTitle=P\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,in alpha"});
    BuildRequest request = AllRequest({Node(a, "Alpha", true)});
    request.style = BuildLogStyle::Unattended;
    driver.RunScript(request);
    // In this style the header holds just the title, and no project time row follows; the project
    // has no [process] section, so no project rows come first.
    const LogRows expected = {
        {"", 7},
        {"Alpha", 6},
        {"File [%BaseDir%/Projects/P/a.script] Version [3]", 8},
        {"", 7},
        {"in alpha", 8},
        {"Script time: 250 miliseconds", 28},
        {"Finished processing script: Alpha", 3},
        {"", 7},
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(BuildDriverTest, PluginNodeRunsAsItsConvertedScriptWhichIsRemovedAfterwards) {
    Project("[Main]\r\nTitle=P\r\n");
    writeFile(temp.file("Projects/P/DATA.TXT"), "payload");
    // The INF names the plugin, maps the "out" directory to Out, and lists data.txt for it;
    // running the converted script copies the payload to Target/Out.
    const std::string inf = WriteScript("Projects/P/tool.inf",
                                        "[PEBuilder]\r\nName=\"Tool\"\r\nEnable=1\r\n[WinntDirectories]\r\n"
                                        "out=\"Out\",0\r\n[SourceDisksFiles]\r\ndata.txt=out\r\n");
    BuildNode plugin = Node(inf, "", true, "inf");
    plugin.PluginName = "Tool";
    const BuildOutcome outcome = driver.RunScript(AllRequest({plugin}));
    EXPECT_EQ(outcome.scriptsRun, 1);
    // On failure, every logged text is printed.
    EXPECT_FALSE(outcome.hadError) << ::testing::PrintToString(Texts());
    EXPECT_EQ(readFile(temp.file("Target/Out/data.txt")), "payload");
    // The converted script is deleted after it runs.
    EXPECT_FALSE(FileExists(inf + ".Script.txt"));
    const std::vector<std::string> headers = TextsOfKind(LogKind::ScriptHeader);
    ASSERT_FALSE(headers.empty());
    // The header takes the plugin name, since the node's own title is empty.
    EXPECT_EQ(headers.front(), "Tool ( ) Version [3]");
}

TEST_F(BuildDriverTest, PluginThatVanishedBeforeItsTurnLogsAnError) {
    Project("[Main]\r\nTitle=P\r\n");
    BuildNode plugin = Node(temp.file("Projects/P/gone.inf"), "Gone", true, "inf");
    const BuildOutcome outcome = driver.RunScript(AllRequest({plugin}));
    EXPECT_TRUE(outcome.hadError);
    // The path in the message is shortened to %BaseDir%, and the system's error text follows it.
    EXPECT_EQ(TextsOfKind(LogKind::Error),
              std::vector<std::string>{"Plugin - could not be converted [%BaseDir%/Projects/P/gone.inf]: The system "
                                       "cannot find the file specified."});
}

TEST_F(BuildDriverTest, ProjectEntryAndExitLinesFrameEveryScript) {
    // The entry and exit lines of the project run around each script in All mode, with
    // %ScriptTitle% expanded for the script in turn.
    Project("[Main]\r\nTitle=P\r\n[OnProcessEntry]\r\nEcho,enter %ScriptTitle%\r\n"
            "[OnProcessExit]\r\nEcho,leave %ScriptTitle%\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,in alpha"});
    const std::string b = Script("b.script", "Beta", {"Echo,in beta"});
    driver.RunScript(AllRequest({Node(a, "Alpha", true), Node(b, "Beta", true)}));
    const std::vector<std::string> echoed = TextsOfKind(LogKind::Comment);
    const std::vector<std::string> expected = {"File [%BaseDir%/Projects/P/a.script] Version [3]",
                                               "enter Alpha", "in alpha", "leave Alpha",
                                               "File [%BaseDir%/Projects/P/b.script] Version [3]",
                                               "enter Beta", "in beta", "leave Beta"};
    EXPECT_EQ(echoed, expected);
    EXPECT_TRUE(state.ProcessEntryLines.empty()) << "the project's lines live for one build";
}

TEST_F(BuildDriverTest, NoWarningOfTheProjectIsOnOnlyForTrue) {
    const std::string a = Script("a.script", "Alpha", {"Echo,x"});
    // Only "TRUE" turns the flag on; "yes" and a missing key both leave it off.
    for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{
             {"NoWarning=TRUE\r\n", true}, {"NoWarning=yes\r\n", false}, {"", false}}) {
        Project("[Main]\r\n" + value);
        driver.RunScript(AllRequest({Node(a, "Alpha", true)}));
        EXPECT_EQ(state.ProjectNoWarning, on) << value;
    }
}

TEST_F(BuildDriverTest, StopDuringProjectProcessSkipsScriptsAndExitCommandGetsStop) {
    Project("[Main]\r\nTitle=P\r\n[process]\r\nEcho,before\r\nEcho,after\r\n");
    const std::string fin = Script("fin.script", "Fin", {});
    // The file is replaced with a single [Fin] section, whose #2 is the second argument after the
    // section name.
    writeFile(fin, "[Fin]\r\nEcho,status #2\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,in alpha"});
    // Ensures that the stop is pressed only once.
    bool pressed = false;
    // The exit command is registered while the build runs, as a script would.
    BuildRequest request = AllRequest({Node(a, "Alpha", true)});
    // The project is rewritten before the build starts, so its process section runs Set first,
    // then the two Echo lines.
    writeFile(project, "[Main]\r\nTitle=P\r\n[process]\r\nSet,%f%,x\r\nEcho,before\r\nEcho,after\r\n");
    // On the first pump an exit command is registered; the stop is pressed as soon as "before" is
    // the last logged line.
    ui.onPump = [&] {
        if (state.OnBuildExitCommand.empty())
            state.OnBuildExitCommand = "Run," + fin + ",Fin,one";
        if (!pressed && !log.Empty() && log[log.Count() - 1].text == "before") {
            pressed = true;
            driver.Stop_Process();
        }
    };
    const BuildOutcome outcome = driver.RunScript(request);

    EXPECT_TRUE(outcome.stoppedByUser);
    EXPECT_EQ(outcome.scriptsRun, 0);
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "in alpha"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "after"), 0);
    // Stopping logs STOP once, and STOP is appended to the exit command as a further argument:
    // "Run,...,Fin,one,STOP" gives #1 = one and #2 = STOP, so the Fin section echoes "status
    // STOP".
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "STOP"), 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "OnBuildExit [Run," + ShortenBaseDir(fin, state.BaseDir) +
                                                        ",Fin,one,STOP]"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "status STOP"), texts.end());
    EXPECT_EQ(state.BuildStatus, kStatusDone);
    EXPECT_TRUE(state.StopRequested) << "the stop is restored after the exit command";
    EXPECT_TRUE(state.OnBuildExitCommand.empty());
}

TEST_F(BuildDriverTest, GlobalVariablesLiveForOneBuild) {
    Project("[Main]\r\nTitle=P\r\n");
    // A GLOBAL Set in Alpha is seen by Beta later in the same build.
    const std::string a = Script("a.script", "Alpha", {"Echo,seen [%kept%]", "Set,%kept%,yes,GLOBAL"});
    const std::string b = Script("b.script", "Beta", {"Echo,seen [%kept%]"});
    driver.RunScript(AllRequest({Node(a, "Alpha", true), Node(b, "Beta", true)}));
    const std::vector<std::string> first = Texts();
    EXPECT_NE(std::find(first.begin(), first.end(), "seen [%kept%]"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "seen [yes]"), first.end()) << "the next script sees it";
    // The build's variable store is released at the end, so the next build starts without %kept%.
    EXPECT_FALSE(state.BuildVars) << "freed when the build ends";

    driver.RunScript(AllRequest({Node(b, "Beta", true)}));
    const std::vector<std::string> second = Texts();
    EXPECT_NE(std::find(second.begin(), second.end(), "seen [%kept%]"), second.end()) << "the next build does not";
}

TEST_F(BuildDriverTest, SecondBuildDuringABuildIsRefusedWithoutTouchingTheFirst) {
    Project("[Main]\r\nTitle=P\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,one", "Echo,two"});
    BuildOutcome nested;
    // Once "one" is logged, the pump starts a second build of the same script; it must report that
    // it did not start.
    ui.onPump = [&] {
        if (!log.Empty() && log[log.Count() - 1].text == "one" && !nested.started)
            nested = driver.RunScript(AllRequest({Node(a, "Alpha", true)}));
    };
    const BuildOutcome outcome = driver.RunScript(AllRequest({Node(a, "Alpha", true)}));
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(nested.started);
    const std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "one"), texts.end()) << "the log of the first build is kept";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "two"), texts.end());
}

TEST_F(BuildDriverTest, ErrorWithErrorStopEndsTheBuildBeforeTheNextScript) {
    Project("[Main]\r\nTitle=P\r\n");
    options.ErrorStop = true;
    // The Run call names a section that does not exist, so with ErrorStop on the script stops
    // before "in alpha" and Beta never runs.
    const std::string a = Script("a.script", "Alpha", {"Run,%ScriptFile%,NoSuchSection", "Echo,in alpha"});
    const std::string b = Script("b.script", "Beta", {"Echo,in beta"});
    const BuildOutcome outcome = driver.RunScript(AllRequest({Node(a, "Alpha", true), Node(b, "Beta", true)}));
    EXPECT_TRUE(outcome.hadError);
    EXPECT_FALSE(outcome.stoppedByUser);
    EXPECT_EQ(outcome.scriptsRun, 1);
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "in alpha"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "in beta"), 0);
}

TEST_F(BuildDriverTest, LogFileFollowsTheOptionsAndIsRemembered) {
    Project("[Main]\r\nTitle=P\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,x", "Echo,y"});

    BuildOutcome outcome = driver.RunScript(AllRequest({Node(a, "Alpha", true)}));
    // Without LogAuto and without a stop, no log file is written.
    EXPECT_TRUE(outcome.logFile.empty()) << "no log without LogAuto or a stop";

    options.LogAuto = true;
    options.LogTimeStamp = true;
    outcome = driver.RunScript(AllRequest({Node(a, "Alpha", true)}));
    // The timestamped name is built from the fixed wall clock; it is saved automatically, so it is
    // not opened, but it is noted as the last log.
    EXPECT_EQ(outcome.logFile, state.BaseDir + "log_20240305_140709.html");
    EXPECT_TRUE(FileExists(outcome.logFile));
    EXPECT_FALSE(outcome.openLog);
    EXPECT_EQ(settingsFile.ReadLastLog(""), outcome.logFile);

    options.LogAuto = false;
    options.LogTimeStamp = false;
    options.LogStop = true;
    // The hook removes itself before stopping, so Stop_Process is called once, as soon as "x" is
    // logged.
    ui.onPump = [&] {
        if (!driver.Running() || log.Empty() || log[log.Count() - 1].text != "x")
            return;
        ui.onPump = nullptr;
        driver.Stop_Process();
    };
    outcome = driver.RunScript(AllRequest({Node(a, "Alpha", true)}));
    EXPECT_EQ(outcome.logFile, state.BaseDir + "stoplog.html");
    EXPECT_TRUE(FileExists(outcome.logFile));
    EXPECT_TRUE(outcome.openLog) << "shown, because it was not saved automatically";
    EXPECT_EQ(settingsFile.ReadLastLog(""), outcome.logFile);
}

// A settings file that cannot note the last log (read-only here) costs the
// build nothing, but the user is told; the file keeps its bytes.
TEST_F(BuildDriverTest, ASettingsFileThatCannotNoteTheLogIsReported) {
    Project("[Main]\r\nTitle=P\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,x"});
    writeFile(state.SettingsFile, "[Main]\r\nLastLog=old.html\r\n");
    // The settings file can only be read, so noting the last log must fail.
    std::filesystem::permissions(state.SettingsFile, std::filesystem::perms::owner_read);
    options.LogAuto = true;

    const BuildOutcome outcome = driver.RunScript(AllRequest({Node(a, "Alpha", true)}));

    EXPECT_TRUE(FileExists(outcome.logFile));
    EXPECT_FALSE(outcome.hadError);
    // The failure is the last row of the log, a Warning that names the log file, the settings file
    // and the system error.
    const auto [text, kind] = Log().back();
    EXPECT_EQ(kind, LogKind::Warning);
    EXPECT_TRUE(text.starts_with("Settings - ")) << text;
    EXPECT_TRUE(text.ends_with("log.html could not be noted as the last log in [%BaseDir%/Quillstack.ini]: "
                               "Access is denied."))
        << text;
    EXPECT_EQ(readFile(state.SettingsFile), "[Main]\r\nLastLog=old.html\r\n");
}

TEST_F(BuildDriverTest, ShortBuildHasNoProjectTimeLine) {
    Project("[Main]\r\nTitle=P\r\n[process]\r\nEcho,only\r\n");
    // With no nodes and no script headers, only the project's own Echo is logged, with no project
    // time row.
    driver.RunScript(AllRequest({}));
    EXPECT_EQ(Log(), (LogRows{{"only", LogKind::Comment}}));
}

TEST_F(BuildDriverTest, OneRunsProjectProcessThenTheScriptWithItsFooter) {
    Project("[Main]\r\nTitle=P\r\n[process]\r\nEcho,project\r\n[OnProcessEntry]\r\nEcho,entry\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,in alpha"});
    BuildRequest request;
    request.mode = BuildMode::One;
    request.paths = settings;
    request.paths.projectFileOrFolder = project;
    request.script = Node(a, "Alpha", true);
    driver.RunScript(request);
    // In One mode the script is framed by the "please wait" header, a title footer with kind 3, a
    // time row and a success row. The project time of 750 ms is three clock steps.
    const LogRows expected = {
        {"project", 8},
        {"", 7},
        {"This project is running, please wait until it is completed. Alpha", 6},
        {"File [%BaseDir%/Projects/P/a.script] Version", 8},
        {"", 7},
        {"in alpha", 8},
        {"Alpha", 3},
        {"", 7},
        {"Script time: 250 miliseconds", 28},
        {"Script has been sucessfully processed!", 3},
        {"", 7},
        {"Project time: 750 miliseconds", 28},
    };
    EXPECT_EQ(Log(), expected) << "a single run has no entry lines";
}

TEST_F(BuildDriverTest, ExtraRunsTheNamedSectionOfTheScript) {
    Project("[Main]\r\nTitle=P\r\n");
    const std::string a = Script("a.script", "Alpha", {"Echo,process"});
    writeFile(a, readFile(a) + "[Button]\r\nEcho,pressed\r\n");
    BuildRequest request;
    request.mode = BuildMode::Extra;
    request.paths = settings;
    request.paths.projectFileOrFolder = project;
    request.script = Node(a, "Alpha", true);
    request.section = "Button";
    // Only the [Button] section runs, announced by a first row that names the section and the
    // script title; the [process] lines of the script are not run.
    driver.RunScript(request);
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(texts.front(), "Processing section: [Button] in file: [Alpha]");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "pressed"), texts.end());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "process"), 0);
    // Extra mode ends without leaving the engine in single-run mode.
    EXPECT_FALSE(state.SingleRunMode);
}

}  // namespace
}  // namespace qs::test
