/*
 * Tests the process commands against real programs and a local web server. The ShellExecute
 * variants run shell scripts written into the temporary program folder, Visible edits a control's
 * line in the script's Interface section, and the WebGet variants download from a loopback HTTP
 * server. A Stop is requested from the UI pump callback, which the commands call while they wait,
 * so a running program or a slow download can be cut short without extra threads. The last tests
 * build DefaultHostQueries and the network client from a settings file and check the reachability
 * probes and the stored proxy login.
 */
#include "EngineFixture.h"

#include "engine/DefaultHostQueries.h"
#include "engine/ProcessCommands.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "services/Md5.h"
#include "services/ScriptIniFile.h"
#include "support/LoopbackHttpServer.h"

#include <filesystem>
#include <sys/stat.h>

namespace qs::test {
namespace {

using LogRows = std::vector<std::pair<std::string, int>>;

/// Runs with ErrorStop off, so a line's error line is the last line logged.
class ProcessFixture : public EngineFixture {
protected:
    ProcessFixture() { options.ErrorStop = false; }
    /// A text as the build log shows it: the program folder written as "%BaseDir%\".
    std::string Shown(const std::string& text) const {
        // Only the folder followed by a slash is replaced, so <temp>/args.sh is shown as
        // %BaseDir%/args.sh.
        return ReplaceAll(text, temp.path().string() + "/", "%BaseDir%/");
    }
};

class ShellExecuteTest : public ProcessFixture {
protected:
    /// An executable shell script below the program folder.
    std::string WriteProgram(const std::string& name, const std::string& body) {
        // The #! line and mode 0755 let the file be started directly, as any program is.
        const std::string path = temp.file(name);
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
};

TEST_F(ShellExecuteTest, WaitsForTheProgramAndPassesArgumentsByTheWindowsRules) {
    // The script writes each argument it receives in brackets, one per line, into args.txt in its
    // working directory, then exits with 3.
    const std::string program = WriteProgram("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\nexit 3");
    std::filesystem::create_directories(temp.file("work"));
    // The escaped item decodes to "a b" c "it""s": quotes group a b, and a doubled quote inside
    // quotes gives one quote, so three arguments arrive. The fourth item, the work folder, becomes
    // the working directory, which is where args.txt appears.
    RunProcess({"ShellExecute,Hide," + program + ",#$qa#$sb#$q#$sc#$s#$qit#$q#$qs#$q," + temp.file("work")});
    EXPECT_EQ(readFile(temp.file("work/args.txt")), "[a b]\n[c]\n[it\"s]\n");
    // ShellExecute waits for the program, so its exit code 3 is stored in %ExitCode%.
    EXPECT_EQ(ScriptVar("%ExitCode%"), "3");
    EXPECT_EQ(LogFrom(), (LogRows{{"ShellExecute: [Hide] using: [" + Shown(program) + "] with parameters: [\"a b\" c \"it\"\"s\"]",
                                  LogKind::Success}}));
}

TEST_F(ShellExecuteTest, ParametersAreExpandedAgainAndShellExecuteExNeverWaits) {
    const std::string program = WriteProgram("echo.sh", "printf '%s' \"$1\" > \"$2\"\nexit 7");
    const std::string out = temp.file("out.txt");
    // %outer% stores the text %inner%, and the extra expansion of the parameters turns it into
    // value. The Set of %ExitCode% plants a marker that ShellExecuteEx leaves alone because it
    // does not wait.
    RunProcess({"Set,%inner%,value", "Set,%outer%,#$pinner#$p", "Set,%ExitCode%,unchanged",
                "ShellExecuteEx,open," + program + ",%outer% " + out});
    EXPECT_EQ(ScriptVar("%ExitCode%"), "unchanged");
    EXPECT_EQ(Lines().back().text, Shown("ShellExecuteEx: [open] using: [" + program + "] with parameters: [value " + out + "]"));
    // The program runs on its own, so the test polls up to 100 times at 20 ms, about two seconds,
    // for the output file.
    for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(out), "value");
}

TEST_F(ShellExecuteTest, StartFailuresAreErrorLinesWithTheSystemText) {
    struct Case {
        std::string line;
        unsigned error;
    };
    const std::string program = WriteProgram("ok.sh", "exit 0");
    // Each start failure is logged as the system text for its error code followed by the expanded
    // line: a missing program, a verb that is not known, and a .cmd file.
    const Case cases[] = {
        {"ShellExecute,Hide," + temp.file("no-such-program.exe"), ERROR_FILE_NOT_FOUND},
        {"ShellExecute,frobnicate," + program, ERROR_NO_ASSOCIATION},
        {"ShellExecute,open,setup.cmd", ERROR_NOT_SUPPORTED},
    };
    options.ErrorStop = false;
    for (const Case& c : cases) {
        log.Clear();
        Runner().ExecuteLine(c.line);
        EXPECT_EQ(LogFrom(), (LogRows{{SysErrorMessage(c.error) + "!:  [" + Shown(c.line) + "]", LogKind::Error}})) << c.line;
    }
}

TEST_F(ShellExecuteTest, StopEndsTheProgramWithCode18) {
    // exec replaces the shell with sleep, so the stop has to end sleep itself. The file started
    // tells the pump that the program is already running before it asks for the stop.
    const std::string program = WriteProgram("long.sh", "touch started\nexec sleep 60");
    ui.onPump = [this] {
        if (std::filesystem::exists(temp.file("started")))
            state.StopRequested = true;
    };
    const auto start = std::chrono::steady_clock::now();
    // The empty third item passes no parameters, the fourth makes the temporary folder the working
    // directory where started appears, and SHOW is a fifth item.
    RunProcess({"ShellExecute,Hide," + program + ",," + temp.file("") + ",SHOW"});
    // The bound of ten seconds is far below the 60-second sleep, so passing shows the program was
    // ended rather than waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ScriptVar("%ExitCode%"), "18");
}

TEST_F(ShellExecuteTest, ShellExecuteDeleteRemovesTheStartedFileAndNeverHangsOnAMissingOne) {
    const std::string program = WriteProgram("once.sh", "exit 0");
    // The script file is gone after it finishes, and its exit code still reaches %ExitCode%.
    RunProcess({"ShellExecuteDelete,Hide," + program});
    EXPECT_FALSE(std::filesystem::exists(program));
    EXPECT_EQ(ScriptVar("%ExitCode%"), "0");

    // A program found through PATH leaves no file of its own to delete; one
    // that removed itself neither.
    const std::string selfRemoving = WriteProgram("gone.sh", "rm -f \"$0\"\nexit 4");
    // true is found through PATH, and the second script deletes itself and exits with 4, the last
    // code stored. Neither missing file produces a warning.
    RunProcess({"ShellExecuteDelete,Hide,true", "ShellExecuteDelete,Hide," + selfRemoving});
    EXPECT_EQ(ScriptVar("%ExitCode%"), "4");
    EXPECT_TRUE(TextsOfKind(LogKind::Warning).empty());
}

// Window-mode words such as Hide and Minimize act as the open verb, Explore and Print keep their
// own verbs, anything else is Unknown, and case is ignored.
TEST(ShellVerbTest, ModeWords) {
    EXPECT_EQ(ShellVerbOf("HIDE"), ShellVerb::Open);
    EXPECT_EQ(ShellVerbOf("Minimize"), ShellVerb::Open);
    EXPECT_EQ(ShellVerbOf("open"), ShellVerb::Open);
    EXPECT_EQ(ShellVerbOf("Explore"), ShellVerb::Explore);
    EXPECT_EQ(ShellVerbOf("print"), ShellVerb::Print);
    EXPECT_EQ(ShellVerbOf("frob"), ShellVerb::Unknown);
}

class VisibleTest : public ProcessFixture {};

TEST_F(VisibleTest, ChangesTheControlAndWithPermanentItsLine) {
    const std::string iface = "[Interface]\r\npCheck1=\"a caption\",1,3,10,10,100,20,True\r\n";
    // With PERMANENT the second field of the control's stored line becomes the new value, 1 to 0,
    // and every other field is kept.
    RunProcess({"Visible,%pCheck1%,0,PERMANENT"}, iface);
    EXPECT_EQ(IniRead(scriptFile, "Interface", "pCheck1"), "\"a caption\",0,3,10,10,100,20,True");
    EXPECT_EQ(LogFrom(), (LogRows{{"Visibility - Sucessfuly changed the value of [%pCheck1%] to: [0]", LogKind::Success}}));

    // The log shows ON, the expanded value of %on%, so the value is expanded before use.
    RunProcess({"Set,%on%,ON", "Visible,%pCheck1%,%on%"}, iface);
    EXPECT_EQ(IniRead(scriptFile, "Interface", "pCheck1"), "\"a caption\",1,3,10,10,100,20,True");  // rewritten by the script
    EXPECT_EQ(Lines().back().text, "Visibility - Sucessfuly changed the value of [%pCheck1%] to: [ON]");

    // True is stored as 1 in a line of only seven fields. %missing% has no line in the section and
    // gets no key, and the third line names no variable.
    RunProcess({"Visible,%pCheck1%,True,PERMANENT", "Visible,%missing%,0,PERMANENT", "Visible,x,1"},
               "[Interface]\r\npCheck1=c,0,3,1,1,1,1\r\n");
    EXPECT_EQ(IniRead(scriptFile, "Interface", "pCheck1"), "c,1,3,1,1,1,1");
    EXPECT_EQ(IniRead(scriptFile, "Interface", "missing"), "");
}

class WebGetTest : public ProcessFixture {
protected:
    // Serves the body new at /new.txt, so a target reading new shows that the download replaced
    // it.
    LoopbackHttpServer server{{{"/new.txt", "new"}}};
    // The target sits in a subfolder and starts as old, so a target still reading old shows that
    // the download was refused or undone.
    std::string target = temp.file("Target/file.txt");
    std::string url = server.base() + "/new.txt";

    WebGetTest() { writeFile(target, "old"); }
    std::string Operands(const std::string& address) const {
        return " [" + address + "] to directory: [" + Shown(target) + "]";
    }
    // A leftover target.bak after any outcome fails the tests.
    bool NoBackup() const { return !std::filesystem::exists(target + ".bak"); }
};

TEST_F(WebGetTest, TheDigestDecidesBetweenTheNewFileAndThePreviousOne) {
    struct Case {
        std::string digest;
        std::string content;
        LogRows logged;
    };
    const std::string right = StringMD5("new");
    // An upper-case correct digest is accepted, so case is ignored. A wrong digest keeps old and
    // logs an error. No digest, or a digest of 0, downloads without a check and says so in the
    // log.
    const Case cases[] = {
        {"," + AsciiUpperCase(right), "new", {{"WebGet - Downloaded file:" + Operands(url), LogKind::Success}}},
        {",0123456789abcdef0123456789abcdef", "old", {{"WebGet - MD5 not matching from file:" + Operands(url), LogKind::Error}}},
        {"", "new", {{"WebGet - Downloaded file:" + Operands(url) + " (md5 check was not available)", LogKind::Success}}},
        {",0", "new", {{"WebGet - Downloaded file:" + Operands(url) + " (md5 check was not available)", LogKind::Success}}},
    };
    for (const Case& c : cases) {
        writeFile(target, "old");
        log.Clear();
        Runner().ExecuteLine("WebGet," + url + "," + target + c.digest);
        EXPECT_EQ(readFile(target), c.content) << c.digest;
        EXPECT_EQ(LogFrom(), c.logged) << c.digest;
        EXPECT_TRUE(NoBackup()) << c.digest;
    }
}

TEST_F(WebGetTest, AFailedDownloadRestoresThePreviousTarget) {
    const std::string missing = server.base() + "/missing.txt";
    RunProcess({"WebGet," + missing + "," + target});
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(NoBackup());
    // The server's 404 status line is logged as the error, and old is put back.
    EXPECT_EQ(LogFrom(), (LogRows{{"WebGet - HTTP/1.1 404 Not Found" + Operands(missing), LogKind::Error}}));

    log.Clear();
    const std::string cut = server.base() + "/cut";
    // A cut-off reply also puts old back; only the count and kind of the log line are checked.
    Runner().ExecuteLine("WebGet," + cut + "," + target);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log[0].kind, LogKind::Error);
}

TEST_F(WebGetTest, OptionsAndAnExistingTargetSkipTheDownload) {
    const std::size_t requestsBefore = server.requests().size();
    // The target exists, so WebGetIfNotExist logs an Ignored line, and with NetworkEnabled off
    // WebGet logs a warning. The unchanged request count shows that neither line reached the
    // server.
    RunProcess({"WebGetIfNotExist," + url + "," + target});
    options.NetworkEnabled = false;
    Runner().ExecuteLine("WebGet," + url + "," + target);
    EXPECT_EQ(LogFrom(), (LogRows{{"WebGetIfNotExist - File [" + Shown(target) + "] already exists", LogKind::Ignored},
                                 {"WebGet - Download disabled by Quillstack Option" + Operands(url), LogKind::Warning}}));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(server.requests().size(), requestsBefore);

    options.NetworkEnabled = true;
    std::filesystem::remove(target);
    log.Clear();
    Runner().ExecuteLine("WebGetIfNotExist," + url + "," + target);
    EXPECT_EQ(readFile(target), "new");
}

TEST_F(WebGetTest, TheDownloadQuestionMayCancel) {
    options.AskForDownload = true;
    RunProcess({"WebGet," + url + "," + target + ",,,-5"});  // counts down to No
    EXPECT_EQ(LogFrom(), (LogRows{{"WebGet - Download cancelled by user [" + url + "]", LogKind::Warning}}));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(NoBackup());

    Runner().ExecuteLine("WebGet," + url + "," + target + ",,,-4");  // too short to replace the option: asked
    EXPECT_EQ(readFile(target), "new");
    // The question was put to the UI host, which records it as a download event naming the
    // address.
    EXPECT_EQ(ui.events.back(), "download: " + url);
}

TEST_F(WebGetTest, StopCancelsASlowDownloadAndStaysInForce) {
    const std::string drip = server.base() + "/drip";
    int pumps = 0;
    // The third pump requests the stop while the reply is still arriving.
    ui.onPump = [&] {
        if (++pumps == 3)
            state.StopRequested = true;
    };
    const auto start = std::chrono::steady_clock::now();
    Runner().ExecuteLine("WebGet," + drip + "," + target);
    // The eight-second bound shows the stop ended the download rather than the reply running to
    // its end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(LogFrom(), (LogRows{{"WebGet - Download cancelled by user" + Operands(drip), LogKind::Warning}}));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(NoBackup());
    // The stop request is still set after WebGet returns, so later lines see it too.
    EXPECT_TRUE(state.StopRequested);
}

class NetworkQueriesTest : public EngineFixture {};

TEST_F(NetworkQueriesTest, AddressesAndTheOnlineTestGoThroughTheConfiguredClient) {
    LoopbackHttpServer server{{}};
    writeFile(state.SettingsFile, "[Proxy]\r\nPingType=1\r\n");
    DefaultHostQueries queries(registry, state);
    EXPECT_TRUE(queries.AddressReachable(server.base() + "/index.html"));
    // The port from ClosedLoopbackPort gets a false result from both the address check and the
    // online check.
    EXPECT_FALSE(queries.AddressReachable("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/"));
    options.WebCheckDomain = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_TRUE(queries.CheckOnline());
    options.WebCheckDomain = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    EXPECT_FALSE(queries.CheckOnline());
}

TEST_F(NetworkQueriesTest, TheClientReadsTheStoredProxyInClearText) {
    // User and password are stored scrambled, each with its own seed, and Login returns them as
    // plain text.
    writeFile(state.SettingsFile, "[Proxy]\r\nuseHTTPProxy=True\r\nHTTPhost=px\r\nHTTPport=3128\r\nHTTPuser=\"" +
                                      ScrambleText("user", kSeedHTTPUser) + "\"\r\nHTTPpwd=\"" +
                                      ScrambleText("pw", kSeedHTTPPassword) + "\"\r\nHTTPRFC2617=True\r\n");
    const TLoginData login = NetworkClientFor(state.SettingsFile, registry).Login();
    EXPECT_TRUE(login.HTTP.Use);
    EXPECT_EQ(login.HTTP.Host, "px");
    EXPECT_EQ(login.HTTP.Port, 3128);
    EXPECT_EQ(login.HTTP.User, "user");
    EXPECT_EQ(login.HTTP.Password, "pw");
    EXPECT_TRUE(login.HTTP.BasicAuth);
}

}  // namespace
}  // namespace qs::test
