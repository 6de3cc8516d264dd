/*
 * Checks that the server index generator turns a Projects tree into an updates.ini for the
 * download center and an index.html page, byte for byte against fixed expected texts. A fixture
 * builds a tree with scripts, awkward file names, hidden entries, directory links and stale index
 * files. Tests call CreateServerIndex, which writes both files, or MakeServerIndex, which returns
 * their texts. Other tests read lines back the way the download center parses them, block writes
 * through permissions or a dropped user, and walk a deep, looping tree with WebIndexAddFolder to
 * check the depth limit.
 */
#include "engine/ServerIndex.h"

#include "engine/SplitSub.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScopedTempDir;
using test::writeFile;

// Every expected line ends in CR LF, as the generator writes them.
const std::string kCrLf = "\r\n";

// A CR LF follows every item, the last one too, so Lines({"a", ""}) is "a\r\n\r\n" and an empty
// item becomes a blank line.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + kCrLf;
    return text;
}

// A Projects folder as authors keep one: a project with scripts (one with
// attachments), other files with blanks, commas, "#" and non-ASCII bytes in
// their names, a sub-folder, an empty folder, hidden entries, a name no index
// line can carry, links back into the tree, and the index files of an
// earlier run. MD5s and sizes below were taken from these bytes by an
// outside tool.
class ServerIndexFixture : public ::testing::Test {
protected:
    // Declared before projects because members initialise in declaration order and projects is
    // built from it.
    ScopedTempDir dir;
    // Only a path: SetUp writes files under it without creating folders first, and the folder then
    // exists.
    std::string projects = dir.file("Projects");

    // Joins with a forward slash, so a name may reach into sub-folders, e.g. at("P/n.txt").
    std::string at(const std::string& name) const { return projects + "/" + name; }

    void SetUp() override {
        writeFile(at("readme.txt"), "hello\n");
        // Both index files start with stale content, so a test can tell a replaced file from one
        // left as it was.
        writeFile(at("updates.ini"), "old index\r\n");
        writeFile(at("index.html"), "old page\r\n");
        writeFile(at(".hidden.txt"), "x");
        writeFile(at(".git/config"), "[core]\n");
        // Gives the title "Demo project" and version 2 seen in the script.project line.
        writeFile(at("P/script.project"), "[Main]\r\nTitle=Demo project\r\nVersion=2\r\n");
        // The lowercase [main] section is still read (title A, version 3). In updates.ini the
        // description is escaped field by field: comma to #$c, blank to #$s, quote to #$q, percent
        // to #$p, while the #$x already present is left alone and shows as CR LF in the HTML.
        // Download_Level=1 becomes the last field, where other scripts get 2.
        writeFile(at("P/a.script"),
                  "[main]\r\nTitle=A\r\nVersion=3\r\nDescription=x, y#$xz \"q\" 100%\r\nAuthor=Ann <ann@x>\r\n"
                  "Download_Level=1\r\n\r\n[process]\r\nEcho,hi\r\n");
        // Without a [Main] section the title falls back to the file name, the version to 1 and the
        // author to the default community name.
        writeFile(at("P/att.script"),
                  "[Process]\r\nEcho,pic\r\n\r\n[EncodedFolders]\r\nFolder1\r\n\r\n"
                  "[EncodedFile-Folder1-pic.gif]\r\npic.gif=5,8\r\n0=SGVsbG8=\r\n");
        writeFile(at("P/n.txt"), "note\n");
        writeFile(at("P/my file, #1.txt"), "blank and comma\n");
        writeFile(at("P/caf\xE9.txt"), "\xE9\n");
        // An "=" in a key would end the key early, so the expected output has no line for this
        // file.
        writeFile(at("P/bad=name.txt"), "never listed\n");
        writeFile(at("P/Sub/b.script"), "[Main]\r\nTitle=B\r\n");
        // loop points at P and top at Projects; neither shows up in the expected output, so the
        // walk does not descend through these directory links.
        fs::create_directory_symlink("..", at("P/Sub/loop"));
        fs::create_directory_symlink("../..", at("P/Sub/top"));
        // A link to a file is listed as a file with its target's content: link.txt gets n.txt's
        // MD5 and size 5.
        fs::create_symlink("../n.txt", at("P/Sub/link.txt"));
        // An empty folder still gets an "Empty=folder" line and an empty [Updates\Empty] section,
        // but no HTML block.
        fs::create_directories(at("Empty"));
    }

    // title feeds the Title= line, webSite the Website= line, and imageBase prefixes every image
    // source, as in "img/folder.gif".
    ServerIndexOptions Options() const {
        ServerIndexOptions options;
        options.title = "Test Srv";
        options.webSite = "http://example.test/srv";
        options.imageBase = "img";
        return options;
    }
};

// Within a section, folders come first, then scripts, then other files, each group in byte order:
// "caf\xE9" sorts before "my" and "n". A sub-folder key holds its whole backslash path ("P\Sub").
// A file line carries path, MD5 and "#" plus size ("hello\n" is 6 bytes, so "#6"). A script line
// carries path, MD5, version, title, description, author, web site, size and download level. The
// key stays raw while the path field is escaped ("my#$sfile#$c#$s#1.txt").
const std::string kExpectedUpdatesIni = Lines({
    "; This file is used by the Download Center from Quillstack",
    "; to know which files are available for update and download",
    "",
    "[info]",
    "Title=Test Srv",
    "Version=078",
    "Website=http://example.test/srv",
    "",
    "[Updates]",
    "Empty=folder",
    "P=folder",
    "readme.txt=readme.txt,b1946ac92492d2347c6235b4d2611184,#6",
    "",
    "[Updates\\Empty]",
    "",
    "[Updates\\P]",
    "P\\Sub=folder",
    "a.script=P/a.script,a810acd06a29b8410d76d277b190b387,3,A,x#$c#$sy#$xz#$s#$qq#$q#$s100#$p,Ann#$s<ann@x>,"
    "http://localhost/quillstack/forum,#119,1",
    "att.script=P/att.script,128769d76efdfd1555e4d3aece09ca12,1,att.script,,Quillstack#$scommunity,"
    "http://localhost/quillstack/forum,#108,2",
    "script.project=P/script.project,90d053a0f3eef8c6fd6da377cc91a76a,2,Demo#$sproject,,Quillstack#$scommunity,"
    "http://localhost/quillstack/forum,#39,2",
    "caf\xE9.txt=P/caf\xE9.txt,cee0f29fa7a2b1ac5af489d9691e307f,#2",
    "my file, #1.txt=P/my#$sfile#$c#$s#1.txt,84a433ec88ea87187a9885a71144593d,#16",
    "n.txt=P/n.txt,e650f8d4343a4278d3450e0a1d737e54,#5",
    "",
    "[Updates\\P\\Sub]",
    "b.script=P/Sub/b.script,6c1edcefa8eabcd6dc15753249565e6c,1,B,,Quillstack#$scommunity,"
    "http://localhost/quillstack/forum,#17,2",
    "link.txt=P/Sub/link.txt,e650f8d4343a4278d3450e0a1d737e54,#5",
});

// Builds the row that opens each folder's HTML block: listed, in backslash form, goes into the
// leading comment, and path, in slash form, into the link and its label, e.g. FolderRow("P\\Sub",
// "P/Sub"); the root is ".".
std::string FolderRow(const std::string& listed, const std::string& path) {
    return "<!-- " + listed +
           " --><br><table class=\"dir\"><tbody><tr><td class=\"d1\"><span style=\"font-family: Arial;\"><a "
           "name=\"0001\"></a>&nbsp;&nbsp; &nbsp; &nbsp;<a href=\"" +
           path + "\"><img alt=\"\" src=\"img/folder.gif\" border=\"0\"> " + path +
           "</a></span><br></span></span></td></tr></tbody></table>";
}

// Scripts get a "container" row with title, version, size, description and author, with quotes and
// angle brackets turned into HTML entities; other files get a "file" row with name and size. Links
// are percent-encoded byte by byte: blank %20, comma %2C, "#" %23, byte E9 %E9. Empty gets no
// block since it holds no files.
const std::string kExpectedIndexHtml = Lines({
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
    "<html>",
    "<head>",
    "<meta content=\"text/html\"",
    "http-equiv=\"content-type\">",
    "<title>Quillstack [078]</title>",
    "<meta content=\"Quillstack [078]\" name=\"author\">",
    "<meta content=\"This page contains an index of files available for download\"",
    "name=\"description\">",
    "<style type=\"text/css\">",
    "table.container {width: 900px; text-align: left; margin-left: auto;margin-right: auto; cellpadding=\"1\" "
    "cellspacing=\"1\"}",
    "td.s1           {width: 180px; text-align: left; font-size: small;background-color: rgb(229, 223, 255); "
    "font-family: Arial}",
    "td.version      {width: 20px; font-family: Arial; text-align: center; font-size: small;background-color: "
    "rgb(229, 223, 255);}",
    "td.size         {width: 65px; font-family: Arial; text-align: center; font-size: small;background-color: "
    "rgb(229, 223, 255);}",
    "td.comment      {font-family: Arial; text-align: center; font-size: small;background-color: rgb(229, 223, 255);}",
    "td.author       {width: 80px; font-family: Arial; text-align: center; font-size: small; background-color: "
    "rgb(229, 223, 255);}",
    "table.file      {width: 900px; text-align: left; margin-left: auto; margin-right: auto; border=\"1\" "
    "cellpadding=\"1\" cellspacing=\"1\" font-size: small}",
    "td.f2           {width: 150px; text-align: left; font-size: small;background-color: rgb(229, 223, 255); "
    "font-family: Arial}",
    "td.f3           {width: 65px; text-align: right; font-size: small;background-color: rgb(229, 223, 255); "
    "font-family: Arial}",
    "table.dir       {width: 952px; text-align: left; margin-left: auto;margin-right: auto; cellpadding=\"2\" "
    "cellspacing=\"2\" height: 29px; border=\"1\"}",
    "td.d1           {background-color: rgb(153, 153, 255); text-align: left; height: 27px;}",
    "</style>",
    "</head><body>",
    "<br><big><big><span style=\"font-weight: bold;\"><div style=\"text-align: center;\"><img alt=\"Quillstack "
    "[078]\" src=\"img/Quillstack.gif\" border=\"0\"></div><br></span></big></big>",
    "",
    FolderRow(".", "."),
    "<!-- readme.txt --><tbody><table class=\"file\"><tr><tr><td class=\"f2\">&nbsp;<a href=\"readme.txt\"><img "
    "alt=\"\" src=\"img/page.gif\" border=\"0\"> readme.txt</a></td><td class=\"f3\">6 Bytes</td></tbody></table>",
    "",
    FolderRow("P", "P"),
    "<!-- a.script --><tbody><table class=\"container\"<tr><tr><td class=\"s1\">&nbsp;<a href=\"P/a.script\"><img "
    "alt=\"\" src=\"img/script.gif\" border=\"0\"> A</a></td><td class=\"version\">3</td><td class=\"size\">119 "
    "Bytes</td><td class=\"comment\">x, y\r\nz &quot;q&quot; 100%</td><td class=\"author\">Ann &lt;ann@x&gt;</td>"
    "</tbody></table>",
    "<!-- att.script --><tbody><table class=\"container\"<tr><tr><td class=\"s1\">&nbsp;<a href=\"P/att.script\">"
    "<img alt=\"\" src=\"img/script.gif\" border=\"0\"> att.script</a></td><td class=\"version\">1</td><td "
    "class=\"size\">108 Bytes</td><td class=\"comment\"></td><td class=\"author\">Quillstack community</td>"
    "</tbody></table>",
    "<!-- script.project --><tbody><table class=\"container\"<tr><tr><td class=\"s1\">&nbsp;<a "
    "href=\"P/script.project\"><img alt=\"\" src=\"img/script.gif\" border=\"0\"> Demo project</a></td><td "
    "class=\"version\">2</td><td class=\"size\">39 Bytes</td><td class=\"comment\"></td><td class=\"author\">"
    "Quillstack community</td></tbody></table>",
    "<!-- caf\xE9.txt --><tbody><table class=\"file\"><tr><tr><td class=\"f2\">&nbsp;<a href=\"P/caf%E9.txt\"><img "
    "alt=\"\" src=\"img/page.gif\" border=\"0\"> caf\xE9.txt</a></td><td class=\"f3\">2 Bytes</td></tbody></table>",
    "<!-- my file, #1.txt --><tbody><table class=\"file\"><tr><tr><td class=\"f2\">&nbsp;<a "
    "href=\"P/my%20file%2C%20%231.txt\"><img alt=\"\" src=\"img/page.gif\" border=\"0\"> my file, #1.txt</a></td>"
    "<td class=\"f3\">16 Bytes</td></tbody></table>",
    "<!-- n.txt --><tbody><table class=\"file\"><tr><tr><td class=\"f2\">&nbsp;<a href=\"P/n.txt\"><img alt=\"\" "
    "src=\"img/page.gif\" border=\"0\"> n.txt</a></td><td class=\"f3\">5 Bytes</td></tbody></table>",
    "",
    FolderRow("P\\Sub", "P/Sub"),
    "<!-- b.script --><tbody><table class=\"container\"<tr><tr><td class=\"s1\">&nbsp;<a href=\"P/Sub/b.script\">"
    "<img alt=\"\" src=\"img/script.gif\" border=\"0\"> B</a></td><td class=\"version\">1</td><td class=\"size\">17 "
    "Bytes</td><td class=\"comment\"></td><td class=\"author\">Quillstack community</td></tbody></table>",
    "<!-- link.txt --><tbody><table class=\"file\"><tr><tr><td class=\"f2\">&nbsp;<a href=\"P/Sub/link.txt\"><img "
    "alt=\"\" src=\"img/page.gif\" border=\"0\"> link.txt</a></td><td class=\"f3\">5 Bytes</td></tbody></table>",
    "",
    "<br><br><div style=\"text-align: center; font-family: Arial; font-style: italic;\">",
    "The scripts on this page are shared by their authors for everyone who builds media with Quillstack.<br>",
    "Questions, remarks and ideas about them are welcome in the community forum: <a "
    "href=\"http://localhost/quillstack/forum\">http://localhost/quillstack/forum</a><br>",
    "How to run, write and publish scripts is explained in the documentation: <a "
    "href=\"http://localhost/quillstack/docs\">http://localhost/quillstack/docs</a><br>",
    "</div>",
    "<br><div style=\"text-align: center; font-family: Arial; font-size: small;\">This index was made by Quillstack "
    "[078]; every file listed belongs to its author.</div>",
    "<span style=\"font-style: italic;\"></span>",
    "</html>",
    "</body>",
});

TEST_F(ServerIndexFixture, WritesBothFilesByteForByte) {
    const ServerIndexResult result = CreateServerIndex(projects, Options());
    // failedFile is streamed into the message so a failing run names the file it could not write.
    ASSERT_EQ(result.outcome, ServerIndexResult::Outcome::Written) << result.failedFile;
    EXPECT_EQ(readFile(at("updates.ini")), kExpectedUpdatesIni);
    EXPECT_EQ(readFile(at("index.html")), kExpectedIndexHtml);

    // Again over its own output: the same bytes, the index files never listed,
    // no temporary file left behind.
    ASSERT_EQ(CreateServerIndex(projects, Options()).outcome, ServerIndexResult::Outcome::Written);
    EXPECT_EQ(readFile(at("updates.ini")), kExpectedUpdatesIni);
    EXPECT_EQ(readFile(at("index.html")), kExpectedIndexHtml);
    for (const auto& entry : fs::directory_iterator(projects))
        EXPECT_NE(entry.path().filename().string().rfind(".qs-", 0), 0u) << entry.path();
}

TEST_F(ServerIndexFixture, TitleAndWebSiteLinesAreLeftOutWhenEmpty) {
    ServerIndexOptions options;
    // The CR and LF each turn into a blank, giving "Title=Two  lines" below.
    options.title = "Two\r\nlines";  // a line break must not make a line of its own
    // Only the returned text is checked; with an empty webSite the head has no Website= line.
    const std::string text = MakeServerIndex(projects, options).updatesIni;
    // Compares everything before the first "[Updates]" header.
    EXPECT_EQ(text.substr(0, text.find("[Updates]")),
              Lines({"; This file is used by the Download Center from Quillstack",
                     "; to know which files are available for update and download", "", "[info]", "Title=Two  lines",
                     "Version=078", ""}));
    // An empty imageBase makes the page take its logo from a fixed images address instead of a
    // relative folder.
    EXPECT_NE(MakeServerIndex(projects, options).indexHtml.find(
                  "src=\"http://localhost/quillstack/images/Quillstack.gif\""),
              std::string::npos);
}

// The download center reads a line by taking the key before the first "=",
// turning blanks and double quotes of the value into escapes, splitting it at
// commas and unescaping each field.
std::vector<std::string> ReadBack(const std::string& indexFile, const std::string& section, const std::string& key) {
    std::vector<std::string> lines;
    // Collects the raw lines of one section of the index file.
    ReadSection(indexFile, section, lines, true);
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        // Skips lines without "=" and lines for other keys; the first line for the key wins.
        if (eq == std::string::npos || line.substr(0, eq) != key)
            continue;
        // Blanks and quotes are escaped before the split, so only commas written raw act as field
        // separators.
        std::string value = ReplaceAll(ReplaceAll(line.substr(eq + 1), " ", "#$s"), "\"", "#$q");
        std::vector<std::string> fields = SplitParameters(value, ',');
        for (std::string& field : fields) field = DecodeParam(field);
        return fields;
    }
    // An empty result for a missing key makes the caller's size check fail and print the file.
    return {};
}

// Values full of commas, quotes, blanks, percent signs and a #$x escape, and a file name holding a
// literal "#$c", must each come back whole from one field.
TEST(ServerIndexReadBackTest, EveryFieldComesBackWholeThroughTheReader) {
    ScopedTempDir dir;
    const std::string projects = dir.file("Projects");
    writeFile(projects + "/P/v.script",
              "[Main]\r\nTitle=T, \"quoted\" 5%\r\nVersion=1, beta\r\nDescription=one#$xtwo, three\r\n"
              "Author=A,B\r\nWebSite=http://x.test/a b\r\nDownload_Level=3, later\r\n");
    writeFile(projects + "/P/odd#$c name,%.txt", "odd");
    // Default options; only updates.ini is examined.
    ASSERT_EQ(CreateServerIndex(projects, {}).outcome, ServerIndexResult::Outcome::Written);
    const std::string index = projects + "/updates.ini";

    const std::vector<std::string> script = ReadBack(index, "Updates\\P", "v.script");
    // Nine fields for a script: path, MD5, version, title, description, author, web site, size,
    // level; the MD5 and size are not checked here.
    ASSERT_EQ(script.size(), 9u) << readFile(index);
    EXPECT_EQ(script[0], "P/v.script");
    EXPECT_EQ(script[2], "1, beta");
    EXPECT_EQ(script[3], "T, \"quoted\" 5%");
    // The #$x in the description comes back as CR LF.
    EXPECT_EQ(script[4], "one\r\ntwo, three");
    EXPECT_EQ(script[5], "A,B");
    EXPECT_EQ(script[6], "http://x.test/a b");
    EXPECT_EQ(script[8], "3, later");

    const std::vector<std::string> file = ReadBack(index, "Updates\\P", "odd#$c name,%.txt");
    ASSERT_EQ(file.size(), 3u) << readFile(index);
    // The literal "#$c" in the name survives the write and the decode unchanged.
    EXPECT_EQ(file[0], "P/odd#$c name,%.txt");
    EXPECT_EQ(file[1], "a2b6f2a6066ed8700d83335fc50a2b8e");
    // The size field keeps its "#" prefix: "odd" is 3 bytes.
    EXPECT_EQ(file[2], "#3");
}

TEST(ServerIndexWriteTest, NothingHappensWithoutAProjectsFolder) {
    ScopedTempDir dir;
    // The Projects folder is never created, so the generator must stop before writing anything.
    const ServerIndexResult result = CreateServerIndex(dir.file("Projects"), {});
    EXPECT_EQ(result.outcome, ServerIndexResult::Outcome::NoProjectsFolder);
    // Not even the Projects folder may have been made.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(ServerIndexFixture, AnIndexFileThatCannotBeReplacedChangesNeither) {
    // Blocks each index file in turn by dropping its owner write bit.
    for (const char* blocked : {"updates.ini", "index.html"}) {
        SCOPED_TRACE(blocked);
        fs::permissions(at(blocked), fs::perms::owner_write, fs::perm_options::remove);
        // Either blocked file fails the whole run, and both files keep their old bytes, so neither
        // is replaced until both can be.
        const ServerIndexResult result = CreateServerIndex(projects, Options());
        EXPECT_EQ(result.outcome, ServerIndexResult::Outcome::WriteFailed);
        EXPECT_EQ(result.failedFile, at(blocked));
        EXPECT_EQ(result.error, ERROR_ACCESS_DENIED);
        EXPECT_EQ(readFile(at("updates.ini")), "old index\r\n");
        EXPECT_EQ(readFile(at("index.html")), "old page\r\n");
        // Restores the bit so the next pass sees only its own block and the temporary folder can
        // be removed.
        fs::permissions(at(blocked), fs::perms::owner_write, fs::perm_options::add);
    }
}

// Runs the generator as a user who may not write into the Projects folder:
// root drops to "nobody" in a child process, since root may write anywhere.
std::string RunWithoutWriteAccess(const std::string& projects) {
    // The child writes its result into this pipe, since its memory is gone once it exits.
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        // setgid must come before setuid: once the user id is dropped the process may no longer
        // change its group. Exit code 2 leaves the report empty, which fails the caller's
        // comparison.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const ServerIndexResult result = CreateServerIndex(projects, {});
        // Report format: outcome number, error code, failed file, separated by single blanks.
        const std::string report = std::to_string(static_cast<int>(result.outcome)) + " " +
                                   std::to_string(result.error) + " " + result.failedFile;
        (void)!::write(out[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buffer[512];
    // Reads until end of file, which comes when the child exits and its write end closes.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return report;
}

TEST_F(ServerIndexFixture, AnUnwritableProjectsFolderKeepsTheOldFilesWhole) {
    // Lets group and others enter and read the temporary folder so the dropped user can reach
    // Projects.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // Removes every write bit from Projects, so no new or temporary file can be made in it.
    fs::permissions(projects, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string report = RunWithoutWriteAccess(projects);
    // Gives write access back so the temporary folder can be cleaned up.
    fs::permissions(projects, fs::perms::owner_write, fs::perm_options::add);

    // The expected report names index.html as the file that failed, and both old files stay whole.
    EXPECT_EQ(report, std::to_string(static_cast<int>(ServerIndexResult::Outcome::WriteFailed)) + " " +
                          std::to_string(ERROR_ACCESS_DENIED) + " " + at("index.html"));
    EXPECT_EQ(readFile(at("updates.ini")), "old index\r\n");
    EXPECT_EQ(readFile(at("index.html")), "old page\r\n");
}

TEST(ServerIndexWalkTest, AVeryDeepTreeStopsAtTheDepthLimit) {
    ScopedTempDir dir;
    const std::string projects = dir.file("Projects");
    std::string deepest = projects;
    // Builds a chain of kMaxWebIndexDepth + 5 folders, each named "d".
    for (int depth = 1; depth <= kMaxWebIndexDepth + 5; ++depth) deepest += "/d";
    writeFile(deepest + "/bottom.txt", "bottom");
    // The link at depth 2 points back at Projects itself, a loop the walk must not follow forever.
    fs::create_directory_symlink(projects, projects + "/d/d/back");

    std::vector<std::string> html, index;
    // Called directly with an empty relative prefix and "Updates" as the section root.
    WebIndexAddFolder(projects, projects, "", html, index, "Updates");

    std::string lastListed = "d";
    // lastListed has exactly kMaxWebIndexDepth "d" parts joined by backslashes, the deepest folder
    // still listed.
    for (int depth = 2; depth <= kMaxWebIndexDepth; ++depth) lastListed += "\\d";
    const std::string tooDeep = lastListed + "\\d";
    auto has = [&index](const std::string& line) { return std::find(index.begin(), index.end(), line) != index.end(); };
    EXPECT_TRUE(has(lastListed + "=folder"));
    EXPECT_TRUE(has("[Updates\\" + lastListed + "]"));
    EXPECT_FALSE(has(tooDeep + "=folder"));
    EXPECT_FALSE(has("[Updates\\" + tooDeep + "]"));
    // One "=folder" line per level down to the limit and none through the back link:
    // kMaxWebIndexDepth lines in all.
    EXPECT_EQ(std::count_if(index.begin(), index.end(), [](const std::string& l) { return l.ends_with("=folder"); }),
              kMaxWebIndexDepth);
    // bottom.txt lies below the limit, so no HTML row is produced at all.
    EXPECT_TRUE(html.empty()) << "no folder holds a listed file";
}

}  // namespace
}  // namespace qs
