/*
 * Runs System script lines through a script runner and checks the log entries, the engine state
 * and the script variables they leave. The lines cover settings, build flags, the cursor,
 * ErrorOff, exit commands, environment and admin queries, drive queries, and saving the log.
 * SystemTest makes its own runner on demand with SystemUiHost, so cursor changes and the selected
 * script can be observed. Fresh drops that runner and clears the log between cases, and the
 * destructor puts back the drive table captured when the fixture was built. Expected log entries
 * are (text, kind) pairs compared through LogFrom.
 */
#include "EngineFixture.h"

#include "engine/SystemCommand.h"
#include "platform/Path.h"
#include "services/SystemInfo.h"
#include "services/WindowsUtils.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {
namespace {

using Logged = std::vector<std::pair<std::string, int>>;

/// Windows that remember the cursor and report a selected script.
class SystemUiHost : public TestUiHost {
public:
    // One entry per SetBusyCursor call, in call order: true for busy and false for normal.
    std::vector<bool> cursors;
    // Empty by default, so RefreshInterface finds no selected script and is logged as Ignored.
    std::string selected;
    void SetBusyCursor(bool busy) override { cursors.push_back(busy); }
    std::string SelectedScriptFile() const override { return selected; }
};

class SystemTest : public EngineFixture {
protected:
    // Failing lines must not halt the run, because several cases run failing lines in a row; the
    // ErrorOff test turns it back on.
    SystemTest() { options.ErrorStop = false; }
    // Tests replace the drive table with SetDriveTable, so the table captured in savedDrives at
    // construction is restored here.
    ~SystemTest() override { SetDriveTable(savedDrives); }

    /// Runs the lines as test.script with the windows above.
    bool Run(const std::vector<std::string>& lines, const std::string& moreSections = {}) {
        // The runner is created lazily from systemServices, so its windows are systemUi. After
        // Fresh the next Run builds a new runner; without Fresh, variables from an earlier Run are
        // still there.
        if (!runner)
            runner = std::make_unique<TScriptRunner>(systemServices, log, settings);
        return RunProcess(lines, moreSections);
    }
    // Afterwards LogFrom() counts from the first entry of the next Run and no script variables
    // remain.
    void Fresh() {
        ReleaseRunner();
        log.Clear();
    }
    // Reads the unexpanded variable store, where GetEnv values keep their commas escaped as #$c.
    std::string Ori(const std::string& name) { return Runner().Vars.ScriptVarsOri.GetVar(name); }

    SystemUiHost systemUi;
    // systemUi is declared before this member, so it is already constructed when it is passed in;
    // the other services are the fixture's own.
    EngineServices systemServices{state, systemUi, lang, globals, registry, host};
    // Taken when the fixture is constructed, before any test body changes the drive table.
    std::map<char, std::string> savedDrives = DriveTable();
};

// The text must match the engine's message byte for byte, spelling included. For example,
// ("System,IsAdmin - ", "%x%", "True") gives "System,IsAdmin - Sucessfuly changed the value of
// [%x%] to: [True]".
std::string Changed(const std::string& prefix, const std::string& name, const std::string& value) {
    return prefix + "Sucessfuly changed the value of [" + name + "] to: [" + value + "]";
}

TEST_F(SystemTest, SettingsAreStoredAndLogged) {
    struct Case {
        std::string line;
        Logged logged;
        // Expected flags after the line: 256 for 64, 512 for 32, and 0 for off. The failing
        // RegRedirect lines also expect 0.
        unsigned regViewFlags;
        // Expected after every case, since each case starts from false.
        bool splitRunParameters;
    };
    // Subcommand names match in any case and are logged in their own spelling: "regredirect" is
    // logged as "RegRedirect". A bad value for FileRedirect, SplitParameters or Cursor warns with
    // name and value, while an unknown subcommand warns with its name only. A missing value is an
    // Error.
    const std::vector<Case> cases = {
        {"System,RegRedirect,64", {{"System,RegRedirect,64", LogKind::Success}}, 256, false},
        {"System,regredirect,32", {{"System,RegRedirect,32", LogKind::Success}}, 512, false},
        {"System,RegRedirect,off", {{"System,RegRedirect,off", LogKind::Success}}, 0, false},
        {"System,RegRedirect,48", {{"System,RegRedirect,48", LogKind::Error}}, 0, false},
        {"System,RegRedirect", {{"System,RegRedirect", LogKind::Error}}, 0, false},
        {"System,FileRedirect,OFF", {{"System,FileRedirect,OFF", LogKind::Success}}, 0, false},
        {"System,FileRedirect,on", {{"System,FileRedirect,on", LogKind::Success}}, 0, false},
        {"System,FileRedirect,half", {{"System - Unrecognized setting [FileRedirect,half]", LogKind::Warning}}, 0,
         false},
        {"System,FileRedirect", {{"System,FileRedirect", LogKind::Error}}, 0, false},
        {"System,SplitParameters,ON", {{"System,SplitParameters,ON", LogKind::Success}}, 0, true},
        {"System,SplitParameters,maybe",
         {{"System - Unrecognized setting [SplitParameters,maybe]", LogKind::Warning}}, 0, false},
        {"System,SplitParameters", {{"System,SplitParameters", LogKind::Error}}, 0, false},
        {"System,Cursor,Busy", {{"System - Unrecognized setting [Cursor,Busy]", LogKind::Warning}}, 0, false},
        {"System,Frob,1", {{"System - Unrecognized setting [Frob]", LogKind::Warning}}, 0, false},
        {"System,RebuildVars", {{"System - Refreshing all variables", LogKind::Success}}, 0, false},
    };
    for (const Case& c : cases) {
        Fresh();
        // 0x300 (768) is none of the expected values, so a RegRedirect line that left the flags
        // alone would show up as a mismatch.
        state.RegViewFlags = 0x300;
        state.SplitRunParameters = false;
        ASSERT_TRUE(Run({c.line}));
        EXPECT_EQ(LogFrom(), c.logged) << c.line;
        // Flags are compared only for RegRedirect lines.
        if (c.line.find("RegRedirect") != std::string::npos) {
            EXPECT_EQ(state.RegViewFlags, c.regViewFlags) << c.line;
        }
        EXPECT_EQ(state.SplitRunParameters, c.splitRunParameters) << c.line;
    }
    Fresh();
    // The later line wins: ON then "off" leaves the flag false, so the value is read without
    // regard to case.
    ASSERT_TRUE(Run({"System,SplitParameters,ON", "System,SplitParameters,off"}));
    EXPECT_FALSE(state.SplitRunParameters);
}

TEST_F(SystemTest, RescanRefreshAndCursorReachTheBuildAndTheWindows) {
    // Only RescanScripts and RefreshInterface log anything. The two Cursor lines add the calls
    // true and false, and "NORMAL" is accepted in upper case.
    ASSERT_TRUE(Run({"System,RescanScripts", "System,RefreshInterface", "System,Cursor,Wait", "System,Cursor,NORMAL"}));
    EXPECT_TRUE(Runner().RescanAfterBuild);
    EXPECT_FALSE(state.RefreshInterfacePending);
    EXPECT_EQ(systemUi.cursors, (std::vector<bool>{true, false}));
    EXPECT_EQ(LogFrom(), (Logged{{"System - ReScanning all scripts after finishing processing", LogKind::Success},
                                 {"System - Refreshing interface after finishing processing", LogKind::Ignored}}));

    // Only the script the tree has selected asks for its interface again.
    Fresh();
    // RefreshInterface only takes effect when the selected script is the one being run; this is
    // the path of the script that Run writes.
    systemUi.selected = temp.file("test.script");
    ASSERT_TRUE(Run({"System,RefreshInterface"}));
    EXPECT_TRUE(state.RefreshInterfacePending);
    EXPECT_EQ(LogFrom(), (Logged{{"System - Refreshing interface after finishing processing", LogKind::Success}}));
}

// A bare ErrorOff covers the next line only. The first failure is logged as Ignored, the second as
// Error, and with ErrorStop set the build halts before the Echo.
TEST_F(SystemTest, ErrorOffIgnoresTheErrorsOfTheNextLinesOnly) {
    options.ErrorStop = true;
    // %v% is set to "x", which StrFormat cannot divide, so each of these lines fails the same way.
    const std::string failing = "StrFormat,div,%v%,2";
    const std::string failure = "StrFormat - Failed to convert [div] because [x] value is not valid:";
    ASSERT_TRUE(Run({"Set,%v%,x", "System,ErrorOff", failing, failing, "Echo,not reached"}));
    // LogFrom(1) skips the Set line's entry.
    EXPECT_EQ(LogFrom(1), (Logged{{"System,ErrorOff", LogKind::Success},
                                  {failure, LogKind::Ignored},
                                  {failure, LogKind::Error},
                                  {"Halt", LogKind::Warning}}));
    EXPECT_EQ(state.BuildStatus, kStatusError);

    Fresh();
    // Clears the error status left by the first run.
    state.Reset();
    // A count of 2 covers both failing lines, so the build goes on to the Echo.
    ASSERT_TRUE(Run({"Set,%v%,x", "System,ErrorOff,2", failing, failing, "Echo,reached"}));
    EXPECT_EQ(LogFrom(1), (Logged{{"System,ErrorOff,2", LogKind::Success},
                                  {failure, LogKind::Ignored},
                                  {failure, LogKind::Ignored},
                                  {"reached", LogKind::Comment}}));

    Fresh();
    state.Reset();
    options.ErrorStop = false;
    // Both a non-number and a number beyond the int range (99999999999 > 2147483647) are rejected
    // as invalid integers.
    ASSERT_TRUE(Run({"System,ErrorOff,two", "System,ErrorOff,99999999999"}));
    EXPECT_EQ(LogFrom(), (Logged{{"'two' is not a valid integer value:  [System,ErrorOff,two]", LogKind::Error},
                                 {"'99999999999' is not a valid integer value:  [System,ErrorOff,99999999999]",
                                  LogKind::Error}}));
    // After the rejected lines ifCounter is still 0. The int maximum 2147483647 is accepted and
    // raises it.
    EXPECT_EQ(state.Block.ifCounter, 0);
    ASSERT_TRUE(Run({"System,ErrorOff,2147483647"}));
    EXPECT_GT(state.Block.ifCounter, 0);
}

TEST_F(SystemTest, ExitCommandsKeepTheirLineAsWrittenExceptOnScriptExitsCommandWord) {
    // LogFrom(2) below skips the two Set lines.
    ASSERT_TRUE(Run({"Set,%c%,Echo", "Set,%x%,late", "System,OnBuildExit,%c%,%x%", "System,OnScriptExit,%c%,%x%"}));
    // The stored exit command is the text after the subcommand, with no variables expanded.
    EXPECT_EQ(state.OnBuildExitCommand, "%c%,%x%");
    // Both lines are logged as written. When the script ends, only the command word %c% is
    // expanded (the log shows "Echo,%x%"); %x% is expanded when that Echo runs and prints "late".
    EXPECT_EQ(LogFrom(2), (Logged{{"System - OnBuildExit [System,OnBuildExit,%c%,%x%]", LogKind::Success},
                                  {"System - OnScriptExit [System,OnScriptExit,%c%,%x%]", LogKind::Success},
                                  {"OnScriptExit [Echo,%x%]", LogKind::Plain},
                                  {"late", LogKind::Comment}}));
}

TEST_F(SystemTest, GetEnvStoresTheValueWithItsCommasEscapedUnderTheNameAsWritten) {
    ::setenv("QS_SYSTEM_TEST_FOO", "a,b c", 1);
    // The lower-case name still finds the variable through the case-insensitive lookup. A variable
    // that does not exist creates %n% with an empty value.
    ASSERT_TRUE(Run({"System,GetEnv,QS_SYSTEM_TEST_FOO,%p%", "Echo,%p%", "System,GetEnv,qs_system_test_foo,%q%",
                     "System,GetEnv,QS_SYSTEM_TEST_NONE,%n%"}));
    ::unsetenv("QS_SYSTEM_TEST_FOO");
    // The stored value has its comma escaped as #$c, while the log and the Echo show "a,b c".
    EXPECT_EQ(Ori("%p%"), "a#$cb c");
    EXPECT_EQ(Ori("%q%"), "a#$cb c");
    EXPECT_TRUE(Runner().Vars.ScriptVars.Exists("%n%"));
    EXPECT_EQ(LogFrom(), (Logged{{Changed("System,GetEnv [QS_SYSTEM_TEST_FOO] - ", "%p%", "a,b c"), LogKind::Success},
                                 {"a,b c", LogKind::Comment},
                                 {Changed("System,GetEnv [qs_system_test_foo] - ", "%q%", "a,b c"), LogKind::Success},
                                 {Changed("System,GetEnv [QS_SYSTEM_TEST_NONE] - ", "%n%", ""), LogKind::Success}}));
}

TEST_F(SystemTest, QueryResultsGoUnderTheRawNameWithoutExpansion) {
    // The target name is used raw: %i% inside it is not expanded, so no %Admin_2% appears.
    ASSERT_TRUE(Run({"Set,%i%,2", "System,IsAdmin,%Admin_%i%%"}));
    EXPECT_EQ(Ori("%Admin_%i%%"), "True");
    EXPECT_FALSE(Runner().Vars.ScriptVars.Exists("%Admin_2%"));
    EXPECT_EQ(LogFrom(1), (Logged{{Changed("System,IsAdmin - ", "%Admin_%i%%", "True"), LogKind::Success}}));
}

TEST_F(SystemTest, GetFreeDriveSkipsMappedAndRememberedNetworkDrives) {
    // C, D and Z are mapped, and the registry entry below marks Y as a remembered network drive.
    // The answer is X:, so neither Z nor Y is offered, and the search gives the highest letter
    // that is left.
    SetDriveTable({{'C', temp.path().string()}, {'D', temp.path().string()}, {'Z', temp.path().string()}});
    ASSERT_TRUE(RegWriteValue("HKCU", "Network\\Y", "0x1", "RemotePath",
                              {"RegWrite", "HKCU", "0x1", "Network\\Y", "RemotePath", "\\\\srv\\share"}, registry));
    ASSERT_TRUE(Run({"System,GetFreeDrive,%d%"}));
    EXPECT_EQ(ScriptVar("%d%"), "X:");
    EXPECT_EQ(LogFrom(), (Logged{{Changed("System,GetFreeDrive - ", "%d%", "X:"), LogKind::Success}}));

    // With every letter taken the variable stays and the line says so.
    std::map<char, std::string> all;
    // D to Z are all taken while C is absent from the table, yet no letter is found, so letters
    // below D are not offered.
    for (char letter = 'D'; letter <= 'Z'; ++letter)
        all[letter] = temp.path().string();
    SetDriveTable(all);
    Fresh();
    // The earlier value of %d% is kept, and only a warning is logged.
    ASSERT_TRUE(Run({"Set,%d%,old", "System,GetFreeDrive,%d%"}));
    EXPECT_EQ(ScriptVar("%d%"), "old");
    EXPECT_EQ(LogFrom(1), (Logged{{"System,GetFreeDrive - No free drive letter is left for [%d%]", LogKind::Warning}}));
}

TEST_F(SystemTest, FreeSpaceAndFileSystemComeFromTheDriveTable) {
    // The free space is in MB and is checked between the before and after readings, with 512 MB of
    // slack. A lower-case "c:\\" finds drive C, and Q, which is not in the table, gives "0".
    SetDriveTable({{'C', temp.path().string()}});
    // Other programs write to the same disk meanwhile: the answer must lie
    // between what the disk had free before and after, give or take.
    const auto before = GetDiskFreeMB("C:");
    ASSERT_TRUE(Run({"System,GetFreeSpace,C:,%free%", "System,GetFileSystem,c:\\,%fs%", "System,GetFreeSpace,Q:,%q%"}));
    const auto after = GetDiskFreeMB("C:");
    const std::string free = ScriptVar("%free%");
    const long long freeMB = std::stoll(free);
    constexpr long long kSlackMB = 512;
    EXPECT_GE(freeMB, static_cast<long long>(std::min(before, after)) - kSlackMB) << free;
    EXPECT_LE(freeMB, static_cast<long long>(std::max(before, after)) + kSlackMB) << free;
    EXPECT_FALSE(ScriptVar("%fs%").empty());
    EXPECT_EQ(ScriptVar("%fs%"), GetFileSystemName("C:"));
    EXPECT_EQ(ScriptVar("%q%"), "0");
    EXPECT_EQ(LogFrom(), (Logged{{Changed("System,GetFreeSpace - ", "%free%", free), LogKind::Success},
                                 {Changed("System,GetFileSystem - ", "%fs%", ScriptVar("%fs%")), LogKind::Success},
                                 {Changed("System,GetFreeSpace - ", "%q%", "0"), LogKind::Success}}));
}

// A missing operand shows as an out-of-range index. Items count from 0 with "System" at 0, so
// GetFreeSpace,C: lacks item 3 (the variable) and the others lack item 2.
TEST_F(SystemTest, QueriesWithoutTheirOperandsFailAsExceptions) {
    ASSERT_TRUE(Run({"System,GetFreeSpace,C:", "System,GetEnv", "System,IsAdmin", "System,SaveLog"}));
    EXPECT_EQ(LogFrom(), (Logged{{"List index out of bounds (3):  [System,GetFreeSpace,C:]", LogKind::Error},
                                 {"List index out of bounds (2):  [System,GetEnv]", LogKind::Error},
                                 {"List index out of bounds (2):  [System,IsAdmin]", LogKind::Error},
                                 {"List index out of bounds (2):  [System,SaveLog]", LogKind::Error}}));
}

TEST_F(SystemTest, SaveLogWritesTheBuildLogPage) {
    ScopedTempDir out;
    const std::string page = out.file("saved.html");
    // The echoed markup must be written into the page escaped as HTML.
    ASSERT_TRUE(Run({"Echo,<b>hello</b>", "System,SaveLog," + page}));
    const std::string html = readFile(page);
    EXPECT_NE(html.find("[078]"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;hello&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(LogFrom(1), (Logged{{"System - Saved the build log to: [" + page + "]", LogKind::Success}}));

    // A page that cannot be written is an error, not silence.
    writeFile(out.file("file"), "x");
    Fresh();
    ASSERT_TRUE(Run({"Echo,x", "System,SaveLog," + out.file("file/sub.html")}));
    // Two entries: the Echo and the SaveLog error.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log[1].kind, LogKind::Error);
    EXPECT_NE(log[1].text.find("[System,SaveLog,"), std::string::npos);
}

// Both variables differ only in case. An exact match is chosen first, any case works as a
// fallback, and an empty name or a name containing '=' finds nothing.
TEST(EnvironmentTest, NamesMatchExactlyFirstThenIgnoringCase) {
    ::setenv("QS_ENV_Case", "mixed", 1);
    ::setenv("QS_ENV_CASE", "upper", 1);
    EXPECT_EQ(GetEnvironmentVariable("QS_ENV_Case"), "mixed");
    EXPECT_EQ(GetEnvironmentVariable("QS_ENV_CASE"), "upper");
    EXPECT_TRUE(GetEnvironmentVariable("qs_env_case").has_value());
    EXPECT_FALSE(GetEnvironmentVariable("QS_ENV_NONE").has_value());
    EXPECT_FALSE(GetEnvironmentVariable("").has_value());
    EXPECT_FALSE(GetEnvironmentVariable("QS_ENV_CASE=upper").has_value());
    ::unsetenv("QS_ENV_Case");
    ::unsetenv("QS_ENV_CASE");
}

}  // namespace
}  // namespace qs::test
