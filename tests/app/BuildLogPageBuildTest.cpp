// What a person reads after a console build with "/log=": the texts of its
// lines whatever the language files hold, the pictures of its page, the
// program folder in its paths, and a build that runs out of memory.
#include "ProgramRunFixture.h"
#include "services/Base64.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qs::test {
namespace {

// Runs the program on a one-script project in the fixture's home folder and reads back the HTML
// page that the "/log=" switch makes it write.
class BuildLogPageBuildTest : public ProgramRunFixture {
protected:
    // Each run of this fixture is given two minutes before Start stops waiting for it.
    ProgramRun Run(const std::vector<std::string>& args) { return Start(args, {}, std::chrono::minutes(2)); }

    /// The demo project with one ticked script of the given lines.
    void Project(const std::vector<std::string>& lines) {
        // The project's Title is the name the build gives to the project.
        Write("Projects/Demo/script.project", "[Main]\r\nTitle=Demo\r\n");
        // Level=1 with Selected=True ticks the script, so a whole-project build runs it and
        // reports it as "Greeting".
        Script("Projects/Demo/01-greeting.script", "Title=Greeting\r\nLevel=1\r\nSelected=True", lines);
    }
    std::string LogFile() const { return Home() + "/log.html"; }
    // Builds the whole project folder, not the single script, so the page gets its Scripts table,
    // and writes the page to LogFile().
    ProgramRun Build() { return Run({"/run=" + Home() + "/Projects/Demo", "/log=" + LogFile()}); }
};

/// The line of the page that holds the text; empty when none does.
std::string PageLine(const std::string& page, const std::string& text) {
    // Only the first place the text occurs counts.
    const std::size_t at = page.find(text);
    if (at == std::string::npos)
        return {};
    // Searching back from the match finds the line break before it; none means the match lies on
    // the first line.
    const std::size_t start = page.rfind("\r\n", at);
    // Adding 2 steps over "\r\n"; for the page "a\r\nxbc\r\n" and the text "b", at is 4, start is
    // 1 and from is 3.
    const std::size_t from = start == std::string::npos ? 0 : start + 2;
    // When no line break follows, npos - from runs past the end and substr stops at the page's
    // end; in the example the next break is at 6, giving "xbc".
    return page.substr(from, page.find("\r\n", at) - from);
}

// The language files define only a few rows, yet the console lines and the page keep the built-in
// English texts checked below.
TEST_F(BuildLogPageBuildTest, LinesUseTheBuiltInTextsWhateverTheLanguageFilesHold) {
    // A hand-edited English file and a chosen language that lack nearly every row.
    Write("Projects/Tools/Languages/_default.txt", "!#2045=edited\r\n!#2161=\r\n");
    // German.txt is the chosen language; the assertions show that its two rows do not replace the
    // built-in texts.
    Write("Projects/Tools/Languages/German.txt", "!#2026=Skriptzeit:\r\n!#2025=Fertig:\r\n");
    Write("quillstack.ini", "[Main]\r\nLanguage=German\r\n");
    // Grumble is no command, and $#2025 inside the Echo must expand to the built-in text for row
    // 2025.
    Project({"Grumble,on", "Echo,$#2025 T"});

    const ProgramRun run = Build();

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // An unrecognized command is reported but leaves the exit status at 0.
    EXPECT_TRUE(run.Printed("Unrecognized command: [Grumble,on]")) << run.out;
    EXPECT_TRUE(run.Printed("Finished processing script: T")) << run.out;
    EXPECT_TRUE(run.Printed("Finished processing script: Greeting")) << run.out;
    bool timeLine = false;
    for (const std::string& line : run.OutLines())
        timeLine = timeLine || (line.starts_with("Script time: ") &&
                                (line.ends_with("seconds") || line.ends_with("second")));
    EXPECT_TRUE(timeLine) << run.out;
    // The Scripts table gives the script's time with its unit.
    const std::string page = readFile(LogFile());
    // The script's row in the Scripts table starts with a link to its anchor.
    const std::string scriptRow = PageLine(page, "<br>&nbsp;<a href=\"#");
    // The script takes under a second, so its time starts "0.".
    EXPECT_NE(scriptRow.find("Greeting</a> &nbsp;&nbsp;0."), std::string::npos) << scriptRow;
    EXPECT_TRUE(scriptRow.ends_with(" seconds")) << scriptRow;
}

TEST_F(BuildLogPageBuildTest, EveryPictureOfThePageIsInsideIt) {
    // The lines give an echo, an unknown command, an If whose Echo is skipped and a FileCopy of a
    // missing file, so the page shows rows of several kinds.
    Project({"Echo,hello", "Grumble,on", "If,1,Equal,2,Echo,not shown", "FileCopy,missing.txt,%BaseDir%\\x.txt"});
    // ShowVariables adds the variables table with its title; ErrorStop=0 lets the build go on past
    // the failing FileCopy.
    Write("quillstack.ini", "[Main]\r\nShowVariables=1\r\nErrorStop=0\r\n");

    const ProgramRun run = Build();

    // The failed FileCopy still ends the build with status 1.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string page = readFile(LogFile());
    ASSERT_FALSE(page.empty()) << run.err;
    const std::string prefix = "data:image/png;base64,";
    // The eight bytes every PNG file starts with.
    const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);
    std::size_t pictures = 0;
    // Each search starts one past the last match, so every "<img" is visited once.
    for (std::size_t at = page.find("<img"); at != std::string::npos; at = page.find("<img", at + 1)) {
        const std::size_t src = page.find(" src=\"", at);
        const std::size_t end = page.find('"', src + 6);
        // The src must lie before the tag's closing '>', otherwise it belongs to a later tag; npos
        // also fails here.
        ASSERT_LT(src, page.find('>', at)) << page.substr(at, 80);
        const std::string uri = page.substr(src + 6, end - src - 6);
        ASSERT_TRUE(uri.starts_with(prefix)) << uri.substr(0, 60);
        std::string bytes;
        // Only the base64 text after the data-URI prefix is decoded.
        TBase64Decoder(bytes).Write(std::string_view(uri).substr(prefix.size()));
        EXPECT_TRUE(bytes.starts_with(pngSignature)) << uri.substr(0, 60);
        // IEND is the closing chunk of a PNG, so finding it shows the picture is not cut short.
        EXPECT_NE(bytes.find("IEND"), std::string::npos) << uri.substr(0, 60);
        ++pictures;
    }
    // The logo, the summary titles, the variables title and the rows.
    EXPECT_GE(pictures, 10u);
    // No picture or link points at a file beside the page.
    EXPECT_EQ(page.find("file:"), std::string::npos);
}

TEST_F(BuildLogPageBuildTest, ThePathsKeepTheSeparatorTheyWereWrittenWith) {
    Write("quillstack.ini", "[Main]\r\nShowVariables=1\r\n");
    // %ScriptFile% is made by the program, while the other two paths are written in the script
    // with backslashes.
    Project({"Echo,%ScriptFile%", "Echo,%BaseDir%\\Tools\\x.exe", "Set,%iso%,%BaseDir%\\ISO\\a.iso"});

    const ProgramRun run = Build();

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The program folder appears as %BaseDir%, and paths that the program builds use '/'.
    EXPECT_TRUE(run.Printed("File [%BaseDir%/Projects/Demo/01-greeting.script] Version [0]")) << run.out;
    EXPECT_TRUE(run.Printed("%BaseDir%/Projects/Demo/01-greeting.script")) << run.out;
    // A path written in the script keeps its backslashes.
    EXPECT_TRUE(run.Printed("%BaseDir%\\Tools\\x.exe")) << run.out;
    const std::string page = readFile(LogFile());
    // The variables table shows values with the separator they were written with.
    EXPECT_NE(page.find("<tr><td>%iso%</td><td>%BaseDir%\\ISO\\a.iso</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>%ProjectDir%</td><td>%BaseDir%/Projects/Demo</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("&nbsp;%BaseDir%/Projects/Demo/01-greeting.script<br>"), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under AddressSanitizer.
#define QS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature instead.
#define QS_ASAN 1
#endif
#endif

TEST_F(BuildLogPageBuildTest, ABuildThatRunsOutOfMemoryEndsWithAnErrorAndStillWritesItsPage) {
#ifdef QS_ASAN
    // AddressSanitizer itself reserves more address space than the limit set below.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // A 20,000-character value logged pass after pass fills any memory.
    std::vector<std::string> lines = {"Set,%a%,01234567890123456789"};
    // Each pass doubles the value: 20 characters times 2^10 is 20,480.
    for (int i = 0; i < 10; ++i)
        lines.push_back("Set,%a%,%a%%a%");
    // Up to a million passes of about 20 KB each would log about 20 GB.
    lines.push_back("Loop,%ScriptFile%,Pass,1,1000000");
    lines.push_back("[Pass]");
    lines.push_back("Echo,%a%");
    Project(lines);
    // 200 × 1024 × 1024 is 209,715,200 bytes, far below what the loop would log.
    addressSpaceLimit = 200ull * 1024 * 1024;

    const ProgramRun run = Build();

    // The build must end on its own, not at the fixture's two-minute limit.
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.Printed("Out of memory:  [Echo,%a%]")) << run.err;
    // No "terminate" on stderr means the shortage ended the build as a script error, not by an
    // uncaught exception.
    EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
    const std::string page = readFile(LogFile());
    // The page is still complete, down to its closing tag.
    EXPECT_TRUE(page.ends_with("</html>\r\n")) << run.err;
    EXPECT_NE(page.find("Out of memory:  [Echo,%a%]"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
