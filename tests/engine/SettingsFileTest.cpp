/*
 * Checks TSettingsFile, which reads and writes the program's ini settings file. Read fills Options
 * and WindowSettings, Change* and Write* methods store single values at once, and WriteAtExit
 * stores session state when the program closes; other readers cover proxy, drive table and
 * main-section keys. A fixture gives each test a temporary path and one TSettingsFile on it; tests
 * write raw bytes, call a method, and check values or the rewritten file. Cases cover the profile
 * parsing rules, normalising writes that must keep every key the readers see, UTF-16LE and lone-CR
 * files, full disks, file modes, and secrets kept out of the log.
 */
#include "engine/SettingsFile.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "services/DeveloperLogger.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;
using test::writeFile;
using namespace std::string_literals;

class SettingsFileTest : public ::testing::Test {
protected:
    // Options and window values read from a settings file holding `bytes`.
    void readFrom(const std::string& bytes) {
        // Options and window are reset before each read, so a value from an earlier case cannot
        // pass for one this file set.
        writeFile(path, bytes);
        options = Options{};
        window = WindowSettings{};
        // Read returns true only when the file exists, which every caller here expects.
        ASSERT_TRUE(settings.Read(options, window));
    }
    unsigned mode() const {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky and drops
        // the file type.
        return info.st_mode & 07777;
    }

    ScopedTempDir dir;
    std::string path = dir.file("quillstack.ini");
    // Built from path, so it must be declared after dir and path.
    TSettingsFile settings{path};
    Options options;
    WindowSettings window;
};

TEST_F(SettingsFileTest, MissingFileKeepsEveryInitialValueAndCreatesNothing) {
    const Options initial;
    const WindowSettings designed;
    // A missing file makes Read return false without creating it.
    EXPECT_FALSE(settings.Read(options, window));
    EXPECT_FALSE(FileExists(path));

    EXPECT_TRUE(options.ErrorStop);
    EXPECT_TRUE(options.SyntaxWarn);
    EXPECT_TRUE(options.LogComment);
    EXPECT_TRUE(options.NetworkEnabled);
    EXPECT_EQ(options.ValueTimeout, 15);
    EXPECT_EQ(options.AutoSave, 2);
    EXPECT_EQ(options.WebCheckDomain, kDefaultWebCheckDomain);
    EXPECT_EQ(window.WebServers, DefaultWebServers());
    // Eight built-in servers, the first of them selected.
    EXPECT_EQ(window.WebServers.size(), 8u);
    EXPECT_EQ(window.WebServerSelected, window.WebServers.front());
    EXPECT_EQ(window.RegisterExtensionsDouble, "\"%1\"");

    // Reading a file that holds nothing of ours changes nothing either.
    Options fromEmpty;
    WindowSettings windowFromEmpty;
    // Only an unrelated section: Read returns true because the file exists, yet the
    // ErrorStop=False under [Other] is ignored.
    writeFile(path, "[Other]\r\nErrorStop=False\r\n");
    EXPECT_TRUE(settings.Read(fromEmpty, windowFromEmpty));
    EXPECT_EQ(fromEmpty.ErrorStop, initial.ErrorStop);
    EXPECT_EQ(fromEmpty.ShowVariables, initial.ShowVariables);
    EXPECT_EQ(fromEmpty.LogEnglish, initial.LogEnglish);
    EXPECT_EQ(windowFromEmpty.WebServers, designed.WebServers);
    EXPECT_EQ(windowFromEmpty.RegisterExtensionsWith, designed.RegisterExtensionsWith);
}

// Each key has its own value form: exact "True", "True" in any case, exactly
// "1", integers with their default, and DisableNetwork's exact "False".
TEST_F(SettingsFileTest, ValueFormsOfTheOptions) {
    struct Case {
        const char* line;
        std::function<bool(const Options&)> holds;
    };
    // Traced from the cases: ErrorStop and ShowSourceTab turn on only for exact "True", so "true"
    // and "TRUE" leave them off; LogComment, LogOriginal and Mandatory take "True" in any case;
    // SyntaxWarn and LogTimeStamp want exactly "1", so "yes" gives false; a non-numeric or empty
    // integer keeps its default (ValueTimeout 15, AutoSave 2); only exact "False" leaves the
    // network enabled; and key names match in any case ("autosave").
    const Case cases[] = {
        {"ErrorStop=true", [](const Options& o) { return !o.ErrorStop; }},
        {"ErrorStop=True", [](const Options& o) { return o.ErrorStop; }},
        {"ErrorStop=False", [](const Options& o) { return !o.ErrorStop; }},
        {"LogComment=true", [](const Options& o) { return o.LogComment; }},
        {"LogComment=FALSE", [](const Options& o) { return !o.LogComment; }},
        {"LogOriginal=tRUE", [](const Options& o) { return o.LogOriginal; }},
        {"Mandatory=false", [](const Options& o) { return !o.Mandatory; }},
        {"ShowSourceTab=TRUE", [](const Options& o) { return !o.ShowSourceTab; }},
        {"DisableNetwork=false", [](const Options& o) { return !o.NetworkEnabled; }},
        {"DisableNetwork=False", [](const Options& o) { return o.NetworkEnabled; }},
        {"DisableNetwork=True", [](const Options& o) { return !o.NetworkEnabled; }},
        {"SyntaxWarn=yes", [](const Options& o) { return !o.SyntaxWarn; }},
        {"ViewLogInBrowser=0", [](const Options& o) { return !o.ViewLogInBrowser; }},
        {"LogTimeStamp=1", [](const Options& o) { return o.LogTimeStamp; }},
        {"ValueTimeout=abc", [](const Options& o) { return o.ValueTimeout == 15; }},
        {"ValueTimeout=30", [](const Options& o) { return o.ValueTimeout == 30; }},
        {"autosave=1", [](const Options& o) { return o.AutoSave == 1; }},
        {"AutoSave=", [](const Options& o) { return o.AutoSave == 2; }},
        {"LogEnglish=False", [](const Options& o) { return !o.LogEnglish; }},
        {"Run_External=True", [](const Options& o) { return o.RunExternal; }},
        {"WebCheckDomain=example.test", [](const Options& o) { return o.WebCheckDomain == "example.test"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The section is written as "[main]", so section names match in any case.
        readFrom("[main]\r\n"s + c.line + "\r\n");
        EXPECT_TRUE(c.holds(options));
    }
}

// The profile rules decide what odd files mean: names and values trimmed,
// quotes stripped, the first of repeated keys and sections wins, keys before
// any section belong to none.
TEST_F(SettingsFileTest, OddFilesReadByTheProfileRules) {
    // Traced: the ErrorStop=False before any section belongs to none, so ErrorStop stays true; "[
    // Main ]" trims to Main; "  0  " trims to 0; quotes around True are stripped; LogStop keeps
    // its first value 1; and the second [MAIN] is ignored, so LogAuto stays false.
    readFrom("ErrorStop=False\n[ Main ]\n  SyntaxWarn  =  0  \n   ForceWarning = \"True\"\nLogStop=1\nLogStop=0\n"
             "[MAIN]\nLogAuto=1\nErrorStop=False\n");
    EXPECT_TRUE(options.ErrorStop);
    EXPECT_FALSE(options.SyntaxWarn);
    EXPECT_TRUE(options.ForceWarning);
    EXPECT_TRUE(options.LogStop);
    EXPECT_FALSE(options.LogAuto);

    // Binary junk, a line without an end, no section at all: defaults, no crash.
    readFrom("\0\xff\xfe[Main\0]\r\nErrorStop=False"s + std::string(100000, 'x'));
    EXPECT_TRUE(options.ErrorStop);
    // A number far too long for an int yields 0 rather than a wrapped value.
    readFrom("[Main]\r\nX=" + std::string(5000, '9'));
    EXPECT_EQ(window.X, 0);
}

TEST_F(SettingsFileTest, WindowValuesAndCustomKeys) {
    readFrom(
        "[Main]\r\nXX=800\r\nYY=600\r\nX=-20\r\nY=junk\r\nSP=150\r\nDN=90\r\n"
        "WebServer=a.test/q,b.test,c.test/x/y\r\nWebServer_Selected=B.TEST\r\n"
        "RegisterExtensionsWith=/usr/bin/editor\r\n"
        "RegisterExtensionsDouble=#$q%1#$q -open\r\nRegisterExtensionsRight=#$Q%1#$Q\r\n"
        "InterfaceGrid=10\r\n[Custom]\r\nLogo=pics/logo.gif\r\nTitle=ACME Builder\r\n");
    EXPECT_EQ(window.XX, 800);
    EXPECT_EQ(window.YY, 600);
    EXPECT_EQ(window.X, -20);
    // A non-numeric Y gives 0, while a negative X is kept.
    EXPECT_EQ(window.Y, 0);
    EXPECT_EQ(window.SP, 150);
    EXPECT_EQ(window.DN, 90);
    // WebServer is split at commas into the list.
    EXPECT_EQ(window.WebServers, (std::vector<std::string>{"a.test/q", "b.test", "c.test/x/y"}));
    // The selection matches in any case: B.TEST selects b.test.
    EXPECT_TRUE(IsWebServerSelected("b.test", window.WebServerSelected));
    EXPECT_FALSE(IsWebServerSelected("a.test/q", window.WebServerSelected));
    EXPECT_EQ(window.RegisterExtensionsWith, "/usr/bin/editor");
    EXPECT_EQ(window.RegisterExtensionsDouble, "\"%1\" -open");
    // Both #$q and #$Q decode to a double quote.
    EXPECT_EQ(window.RegisterExtensionsRight, "\"%1\"");
    EXPECT_EQ(window.InterfaceGrid, 10);
    EXPECT_EQ(window.CustomLogo, "pics/logo.gif");
    EXPECT_EQ(window.CustomTitle, "ACME Builder");
    // A non-empty custom title gains the powered-by suffix with the version; an empty one stays
    // empty.
    EXPECT_EQ(CustomCaption(window.CustomTitle), "ACME Builder (Powered by Quillstack 078)");
    EXPECT_EQ(CustomCaption(""), "");
}

// What the launch and parameter-count boxes store is what the next start reads.
TEST_F(SettingsFileTest, OptionsWrittenAtCloseAndOnChangeReadBackAtTheNextStart) {
    Options session;
    // Change* methods set the value in the session and store it at once, while plain assignments
    // below reach the file only through WriteAtExit.
    ASSERT_TRUE(settings.ChangeParameterCount(session, true));
    EXPECT_TRUE(session.ParameterCount);
    ASSERT_TRUE(settings.ChangeSyntaxWarn(session, false));
    ASSERT_TRUE(settings.ChangeAutoSave(session, 1));
    ASSERT_TRUE(settings.ChangeLogEnglish(session, false));
    session.RunExternal = true;
    session.NetworkEnabled = false;
    session.ValueTimeout = 42;
    // Of the folder path only the last component is stored: Last_Project=Live CD.
    ExitSettings geometry{10, 20, 800, 600, 150, 90, 5, "/opt/qs/Projects/Live CD/"};
    settings.WriteAtExit(AppMode::Normal, geometry, session);

    std::string text = readFile(path);
    // Stored forms: Booleans as "True", SyntaxWarn as "0", the key spelt "Autosave", and
    // NetworkEnabled false inverted into DisableNetwork=True.
    for (const char* line : {"ParameterCount=True\r\n", "Run_External=True\r\n", "SyntaxWarn=0\r\n", "Autosave=1\r\n",
                             "DisableNetwork=True\r\n", "Last_Project=Live CD\r\n", "InterfaceGrid=5\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    settings.Read(options, window);
    EXPECT_TRUE(options.ParameterCount);
    EXPECT_TRUE(options.RunExternal);
    EXPECT_FALSE(options.SyntaxWarn);
    EXPECT_EQ(options.AutoSave, 1);
    EXPECT_FALSE(options.LogEnglish);
    EXPECT_FALSE(options.NetworkEnabled);
    EXPECT_EQ(options.ValueTimeout, 42);
    EXPECT_EQ(window.X, 10);
    EXPECT_EQ(window.DN, 90);
    EXPECT_EQ(settings.ReadLastProject(), "Live CD");
}

TEST_F(SettingsFileTest, CloseWritesNothingOutsideTheMainWindowAndSurvivesAnUnwritableFile) {
    // Closing from the editor or an unattended run writes nothing and creates no file.
    settings.WriteAtExit(AppMode::Editor, ExitSettings{}, Options{});
    settings.WriteAtExit(AppMode::Unattended, ExitSettings{}, Options{});
    EXPECT_FALSE(FileExists(path));

    // A folder where the file should be: every write fails, nothing escapes.
    std::filesystem::create_directory(path);
    EXPECT_FALSE(settings.WriteAtExit(AppMode::Normal, ExitSettings{}, Options{}));
    EXPECT_FALSE(settings.ChangeErrorStop(options, false));
    // The in-memory option still changes though its write failed.
    EXPECT_FALSE(options.ErrorStop);
}

// The writer is the normalising in-memory ini: comments, blank lines and
// lines before the first section go, blanks around "=" go, the key keeps its
// place and takes the spelling written.
TEST_F(SettingsFileTest, AWriteRewritesTheFileNormalised) {
    // Traced: the comment, the stray key before any section and the blank lines go; "  AutoSave =
    // 0 " becomes "Autosave=2" in the same place; "X = 5" becomes "X=5"; a blank line follows each
    // section.
    writeFile(path, "; my settings\nstray=1\n\n[Main]\n  AutoSave = 0 \n; note\nX = 5\n[Custom]\nTitle=T\n");
    ASSERT_TRUE(settings.ChangeAutoSave(options, 2));
    EXPECT_EQ(readFile(path), "[Main]\r\nAutosave=2\r\nX=5\r\n\r\n[Custom]\r\nTitle=T\r\n\r\n");
}

// A header the reader accepts but the normalising writer would not (a comment
// after it) must not make a write lose the section's keys, also when the
// first such header follows a UTF-8 mark. A line without any closing bracket
// is no header to the reader: it and its keys stay where they were, in the
// section before, and the written key goes before it.
TEST_F(SettingsFileTest, AWriteKeepsKeysUnderHeadersWithTrailingText) {
    // The same file is tried without and with a UTF-8 byte-order mark at the start.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(mark.empty() ? "no mark" : "UTF-8 mark");
        options = Options{};
        // "[Main] ; my options" and "[Custom] x]" have trailing text the reader accepts; "[Proxy"
        // and "[Main" lack a closing bracket, so they and their keys belong to Custom.
        writeFile(path, mark + "[Main] ; my options\nErrorStop=False\nSyntaxWarn=0\n[Custom] x]\nTitle=T\n[Proxy\n"
                                "DNS=1.2.3.4\n[Main\nLogStop=1\n");
        ASSERT_TRUE(settings.ChangeLogAuto(options, true));
        settings.Read(options, window);
        EXPECT_FALSE(options.ErrorStop);
        EXPECT_FALSE(options.SyntaxWarn);
        EXPECT_TRUE(options.LogAuto);
        EXPECT_EQ(window.CustomTitle, "T");
        EXPECT_EQ(settings.ReadProxySettings(ProxySettings{}).DNS, "");
        // DNS and LogStop are read under Custom, which shows where the reader put them.
        EXPECT_EQ(GetPrivateProfileString(path, "Custom", "DNS", ""), "1.2.3.4");
        EXPECT_EQ(GetPrivateProfileString(path, "Custom", "LogStop", ""), "1");
        // The unbracketed lines keep their order, now ending in CR LF.
        EXPECT_NE(readFile(path).find("[Proxy\r\nDNS=1.2.3.4\r\n[Main\r\nLogStop=1\r\n"), std::string::npos)
            << readFile(path);
    }
}

// The file is the program's own: a UTF-16LE file whose other lines hold
// characters without a Windows-1252 byte still takes a written value, and
// keeps those characters.
TEST_F(SettingsFileTest, AWriteKeepsCharactersWithoutAWindows1252Byte) {
    // The U+FFFF and the CJK character have no Windows-1252 byte. The "[Old" line lacks its
    // bracket, so X=1 belongs to Main, which is why window.X reads 1 below.
    writeFile(path, test::Utf16File(u"[Main]\r\nNote=\uFFFF\u4E2D\r\nErrorStop=False\r\n[Old\r\nX=1\r\n"));
    ASSERT_TRUE(settings.WriteLastLog("/logs/a b.html")) << LastErrorText();
    ASSERT_TRUE(settings.WriteLastLog("/logs/c.html")) << LastErrorText();
    EXPECT_EQ(readFile(path), test::Utf16File(u"[Main]\r\nNote=\uFFFF\u4E2D\r\nErrorStop=False\r\n"
                                              u"LastLog=/logs/c.html\r\n[Old\r\nX=1\r\n"));
    EXPECT_EQ(settings.ReadLastLog("none"), "/logs/c.html");
    settings.Read(options, window);
    EXPECT_FALSE(options.ErrorStop);
    EXPECT_EQ(window.X, 1);
}

// The readers take lone CR line ends and UTF-16LE files as the profile
// functions do; a write must see the same lines, or it loses every key after
// the first line.
TEST_F(SettingsFileTest, AWriteKeepsWhatTheReadersSeeInFilesOfAnyShape) {
    // Lone CR line ends throughout; without splitting on them the whole file would be one line.
    const std::string lines = "[Main]\rErrorStop=False\rSyntaxWarn=0\r[Custom]\rTitle=T\r";
    const std::string utf16 = test::Utf16File(u"[Main]\r\nErrorStop=False\r\nSyntaxWarn=0\r\n[Custom]\r\nTitle=T\r\n");
    for (const std::string& bytes : {lines, utf16}) {
        SCOPED_TRACE(bytes.starts_with("\xFF\xFE") ? "UTF-16LE" : "lone CR");
        options = Options{};
        writeFile(path, bytes);
        ASSERT_TRUE(settings.ChangeLogAuto(options, true));
        options = Options{};
        settings.Read(options, window);
        EXPECT_FALSE(options.ErrorStop);
        EXPECT_FALSE(options.SyntaxWarn);
        EXPECT_TRUE(options.LogAuto);
        EXPECT_EQ(window.CustomTitle, "T");
        // A write keeps the encoding it found: a file starting with FF FE keeps that mark, and one
        // without gets none.
        EXPECT_EQ(readFile(path).starts_with("\xFF\xFE"), bytes.starts_with("\xFF\xFE"));
    }
}

// On a full disk a write fails and the file keeps every byte it had, also
// when the write would first have tidied its section headers; no temporary
// file stays beside it.
TEST_F(SettingsFileTest, AWriteOnAFullDiskFailsAndKeepsTheOldFile) {
    // A 1 MiB file system; the test is skipped where one cannot be mounted.
    test::SmallFileSystem small(dir.file("Small"), 1 << 20);
    if (!small.mounted())
        GTEST_SKIP() << small.reason();
    const std::string file = small.folder() + "/quillstack.ini";
    std::string keys;
    // 3000 keys of roughly 30 bytes each make a file of about 90 KB.
    for (int i = 0; i < 3000; ++i) keys += "Key" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    // The second header carries trailing text, so the write would tidy headers first.
    for (const std::string& header : {"[Main]"s, "[Main] ; tidied first"s}) {
        const std::string old = header + "\r\nErrorStop=True\r\n" + keys;
        writeFile(file, old);
        // Fill puts a ".filler" file on the small file system before the writes.
        small.Fill(16 * 1024);
        TSettingsFile onSmall(file);
        EXPECT_FALSE(onSmall.ChangeErrorStop(options, false)) << header;
        EXPECT_FALSE(onSmall.WriteLastLog("/tmp/log.html")) << header;
        EXPECT_FALSE(onSmall.WriteAtExit(AppMode::Normal, ExitSettings{}, Options{})) << header;
        // Each failed write leaves the old bytes untouched.
        EXPECT_EQ(readFile(file), old) << header;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(small.folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // Only the filler and the settings file remain, so no temporary file was left.
        EXPECT_EQ(names, (std::vector<std::string>{".filler", "quillstack.ini"})) << header;
        // Removing the filler lets the next pass fill the disk afresh.
        std::filesystem::remove(small.folder() + "/.filler");
    }
}

TEST_F(SettingsFileTest, FileIsCreatedForTheOwnerOnlyAndAnExistingModeIsKept) {
    ASSERT_TRUE(settings.ChangeErrorStop(options, false));
    // A newly created file is readable and writable by its owner only.
    EXPECT_EQ(mode(), 0600u);
    ASSERT_TRUE(settings.ChangeLogComment(options, false));
    EXPECT_EQ(mode(), 0600u);

    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(settings.WriteLastLog("/tmp/log.html"));
    // An existing mode is kept by a rewrite rather than forced back to 0600.
    EXPECT_EQ(mode(), 0640u);
}

TEST_F(SettingsFileTest, DriveTableReachesThePathResolver) {
    writeFile(dir.file("drive-c/Sub/File.txt"), "x");
    // Traced: "C" maps to an absolute folder; "d:" with its colon is accepted, upper-cased, and
    // its relative path resolved against the settings file's folder; "foo" is no single letter and
    // "E=" is empty, so both are dropped; "c=/elsewhere" repeats C and loses to the first.
    writeFile(path, "[Drives]\r\nC=" + dir.file("drive-c") + "\r\nd:=relative/d\r\nfoo=/x\r\nE=\r\nc=/elsewhere\r\n");
    std::map<char, std::string> table = settings.ReadDriveTable();
    EXPECT_EQ(table, (std::map<char, std::string>{{'C', dir.file("drive-c")}, {'D', dir.file("relative/d")}}));

    // Installs the table into the global path resolver.
    settings.LoadDriveTable();
    // Drive letter, folder and file names match in any case, and backslashes become slashes.
    EXPECT_EQ(ResolvePath("c:\\SUB\\file.TXT"), dir.file("drive-c/Sub/File.txt"));
    EXPECT_EQ(ResolvePath("E:\\x"), "");
    // Clears the global table so later tests start without drives.
    SetDriveTable({});
}

TEST_F(SettingsFileTest, ProxyKeysKeepTheirStoredFormAndAreNeverLogged) {
    struct Capture : TLogAppender {
        // Collects every log line so the test can search them for the password.
        void Append(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } capture;
    GetRootLogger().AddAppender(&capture);

    ProxySettings proxy;
    proxy.UseHTTPProxy = true;
    proxy.HTTPHost = "proxy.test";
    proxy.HTTPPort = 3128;
    // Blanks at the ends, quotes, "=" and ";" are exactly what a trimming, quote-stripping reader
    // would change, so the round trip shows how each is stored.
    proxy.HTTPUser = "  scrambled user ";
    proxy.HTTPPassword = "\"s3cr=t;\"";
    proxy.FTPPassword = "'q'";
    proxy.DNS = "127.0.0.53";
    proxy.PingType = 1;
    ASSERT_TRUE(settings.WriteProxySettings(proxy));

    ProxySettings back = settings.ReadProxySettings(ProxySettings{});
    EXPECT_TRUE(back.UseHTTPProxy);
    EXPECT_EQ(back.HTTPHost, "proxy.test");
    EXPECT_EQ(back.HTTPPort, 3128);
    EXPECT_EQ(back.HTTPUser, proxy.HTTPUser);
    EXPECT_EQ(back.HTTPPassword, proxy.HTTPPassword);
    EXPECT_EQ(back.FTPPassword, proxy.FTPPassword);
    EXPECT_FALSE(back.UseFTPProxy);
    EXPECT_EQ(back.DNS, "127.0.0.53");
    EXPECT_EQ(back.PingType, 1);
    // A file made by the proxy write is owner-only too.
    EXPECT_EQ(mode(), 0600u);

    // Missing keys take the caller's defaults; Booleans ignore case.
    writeFile(path, "[proxy]\r\nusehttpproxy=TRUE\r\nHTTPPORT=x\r\n");
    ProxySettings defaults;
    defaults.HTTPHost = "from-environment";
    defaults.HTTPPort = 8080;
    back = settings.ReadProxySettings(defaults);
    EXPECT_TRUE(back.UseHTTPProxy);
    EXPECT_EQ(back.HTTPHost, "from-environment");
    // A non-numeric port falls back to the caller's default, not to zero.
    EXPECT_EQ(back.HTTPPort, 8080);

    // The appender is removed before capture goes out of scope.
    GetRootLogger().RemoveAppender(&capture);
    // No logged line may hold any part of the password.
    for (const std::string& line : capture.lines) EXPECT_EQ(line.find("s3cr"), std::string::npos) << line;
}

TEST_F(SettingsFileTest, OtherMainKeys) {
    // Without a file each reader gives its default: "_default", the caller's value, "0", "false".
    EXPECT_EQ(settings.ReadLanguage(), "_default");
    EXPECT_EQ(settings.ReadLastLog("/base/log.html"), "/base/log.html");
    EXPECT_EQ(settings.ReadAllowBeta(), "0");
    EXPECT_EQ(settings.ReadDebugLogEnabled(), "false");

    writeFile(path, "[Main]\r\nStopAgree=Really stop?\r\nstopagree-deutsch=Wirklich?\r\nLast_Download_Level=two\r\n"
                    "DebugLogEnabled= TRUE \r\n");
    // The language-specific StopAgree key is found in any case; other languages fall back to plain
    // StopAgree.
    EXPECT_EQ(settings.ReadStopAgree("Deutsch"), "Wirklich?");
    EXPECT_EQ(settings.ReadStopAgree("Francais"), "Really stop?");
    EXPECT_EQ(settings.ReadStopAgree("_default"), "Really stop?");
    // A non-numeric Last_Download_Level reads as 1.
    EXPECT_EQ(settings.ReadLastDownloadLevel(), 1);
    // The value " TRUE " is trimmed, and DeveloperLogRequested accepts it in that case.
    EXPECT_TRUE(DeveloperLogRequested(settings.ReadDebugLogEnabled()));

    ASSERT_TRUE(settings.WriteLastDownloadLevel(3));
    ASSERT_TRUE(settings.WriteLanguage("Deutsch"));
    ASSERT_TRUE(settings.WriteAllowBeta("1"));
    EXPECT_EQ(settings.ReadLastDownloadLevel(), 3);
    EXPECT_EQ(settings.ReadLanguage(), "Deutsch");
    EXPECT_EQ(settings.ReadAllowBeta(), "1");
}

TEST_F(SettingsFileTest, ToolsPageAndDownloadCenterValuesRoundTrip) {
    ASSERT_TRUE(settings.WriteRegisterExtensionsDouble("\"%1\" /x"));
    ASSERT_TRUE(settings.WriteWebServers({"a.test", "b.test/p"}));
    // A selection may name a server not in the list, and one with a blank.
    ASSERT_TRUE(settings.WriteWebServerSelected({"b.test/p", "with blank"}));
    ASSERT_TRUE(settings.WriteCustomLogo("logo.gif"));
    ASSERT_TRUE(settings.WriteCustomTitle("Mine"));
    // Double quotes are stored as #$q.
    EXPECT_NE(readFile(path).find("RegisterExtensionsDouble=#$q%1#$q /x\r\n"), std::string::npos);

    settings.Read(options, window);
    EXPECT_EQ(window.RegisterExtensionsDouble, "\"%1\" /x");
    EXPECT_EQ(window.WebServers, (std::vector<std::string>{"a.test", "b.test/p"}));
    // Selection checks ignore case.
    EXPECT_TRUE(IsWebServerSelected("B.test/P", window.WebServerSelected));
    EXPECT_TRUE(IsWebServerSelected("with blank", window.WebServerSelected));
    EXPECT_FALSE(IsWebServerSelected("a.test", window.WebServerSelected));
    EXPECT_EQ(window.CustomLogo, "logo.gif");

    // Clearing the logo removes its key and leaves the title.
    ASSERT_TRUE(settings.WriteCustomLogo(""));
    // window is reset so the empty logo must come from the file, not from the earlier read.
    window = WindowSettings{};
    settings.Read(options, window);
    EXPECT_EQ(window.CustomLogo, "");
    EXPECT_EQ(window.CustomTitle, "Mine");
}

TEST(SettingsWindowHelpers, StoredPositionIsUsedOnlyWhenOnScreen) {
    struct Case {
        int stored, screen, window;
        std::optional<int> expected;
    };
    // Traced: 0 counts as no stored position; the cut falls between 623 and 624, which is 1024 −
    // 800/2 = 624; a negative position such as -50 is used.
    const Case cases[] = {
        {5000, 1024, 800, std::nullopt}, {0, 1024, 800, std::nullopt}, {100, 1024, 800, 100},
        {623, 1024, 800, 623},           {624, 1024, 800, std::nullopt}, {-50, 1024, 800, -50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsableWindowPosition(c.stored, c.screen, c.window), c.expected) << c.stored;
}

TEST(SettingsWindowHelpers, CustomLogoNeedsAnExistingPictureOfAKnownFormat) {
    ScopedTempDir dir;
    std::string base = dir.path().string() + "/";
    // Files exist for png, uppercase GIF, a one-letter extension and wmf; missing.jpg does not.
    for (const char* name : {"logo.png", "pics/l.GIF", "x.g", "logo.wmf"}) writeFile(base + name, "picture");
    struct Case {
        const char* logo;
        LogoSource source;
    };
    // An empty name means the built-in logo; png, an unknown extension and a missing file give
    // None; GIF in any case and wmf give File.
    const Case cases[] = {
        {"", LogoSource::BuiltIn},   {"logo.png", LogoSource::None},  {"pics/l.GIF", LogoSource::File},
        {"x.g", LogoSource::None},   {"missing.jpg", LogoSource::None}, {"logo.wmf", LogoSource::File},
    };
    for (const Case& c : cases) {
        std::string file;
        EXPECT_EQ(ChooseCustomLogo(base, c.logo, file), c.source) << c.logo;
        // The out-parameter holds base plus name only when a file is chosen, and is empty
        // otherwise.
        EXPECT_EQ(file, c.source == LogoSource::File ? base + c.logo : "") << c.logo;
    }
}

}  // namespace
}  // namespace qs
