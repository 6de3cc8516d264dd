/*
 * Tests WriteHtmlLog, which turns a TLogList into a standalone HTML build log, along with
 * FillVariablesTable, LogFileName and BuildLogTree. Fixture tests fill the log with rows of chosen
 * kinds and write the page to a temporary file with a fixed clock and version. They read the page
 * back and compare it whole, or look at single lines found with Lines and LineWith. Expected pages
 * are written with LF and {name} placeholders, which Expected turns into CR LF and picture data
 * URIs. ProgressHost records every progress call, so the tests can see the build bar advance once
 * per row and return to zero.
 */
#include "engine/HtmlBuildLog.h"

#include "engine/LanguageManager.h"
#include "engine/LogPictures.h"
#include "engine/ProgramState.h"
#include "engine/ScriptLogger.h"
#include "engine/UiHost.h"
#include "engine/VariablesManager.h"
#include "platform/FileSystem.h"
#include "platform/QSException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;

// One indent level in the page body: six non-breaking spaces in front of a row for each open
// block.
constexpr const char* kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

// One log row to add: its kind and its text.
struct Row {
    int kind;
    std::string text;
};

/// Keeps every progress call, so a test can see the bar run and come to rest.
class ProgressHost : public HeadlessUiHost {
public:
    // Only records the call; nothing is drawn.
    void SetProgress(ProgressBar bar, long long position, long long maximum) override {
        calls.push_back({bar, position, maximum});
    }
    struct Call {
        ProgressBar bar;
        long long position, maximum;
        // The defaulted equality lets EXPECT_EQ compare recorded calls field by field.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

// Passed in place of the clock, so the page title and time-stamped file names are the same on
// every run.
DateTime FixedDay() { return EncodeDateTime(2024, 3, 7, 14, 5, 9); }

/// Expected pages are written with LF and "{name}" for the data: URI of the
/// picture of that name; the file has CR LF after every line.
std::string Expected(std::string page) {
    // Copies the page one character at a time. Only a brace pair whose inner name has a picture is
    // replaced. Braces around other text are kept, for example the CSS rules in the style block.
    std::string out;
    for (std::size_t at = 0; at < page.size(); ++at) {
        // For any other character, close stays npos and the name stays empty.
        const std::size_t close = page[at] == '{' ? page.find('}', at) : std::string::npos;
        const std::string name = close == std::string::npos ? "" : page.substr(at + 1, close - at - 1);
        if (!LogPictureUri(name).empty()) {
            out += LogPictureUri(name);
            // Jumps to the closing brace; the loop's increment then steps past it.
            at = close;
        } else if (page[at] == '\n') {
            // Every LF becomes CR LF, matching the line ends the writer uses.
            out += "\r\n";
        } else {
            out += page[at];
        }
    }
    return out;
}

// Splits on CR LF. Text after the last CR LF is dropped, which loses nothing because the page ends
// with CR LF.
std::vector<std::string> Lines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text up to the next CR LF and starts the next search just after it.
    for (std::size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(page.substr(start, end - start));
    return lines;
}

class HtmlBuildLogTest : public ::testing::Test {
protected:
    // The base folder is shown in the %BaseDir% note. The default language supplies the page's
    // fixed texts.
    HtmlBuildLogTest() {
        state.BaseDir = "/q/";
        state.BaseDirNoSlash = "/q";
        lang.LoadDefaultLanguage();
    }

    // Clears first, so each loop pass in a test starts from an empty log.
    void SetLog(const std::vector<Row>& rows) {
        log.Clear();
        for (const Row& row : rows) log.Add(row.text, row.kind);
    }

    /// The page written for the log set before.
    std::string Page(const std::vector<std::string>& variables = {}, const std::string& version = "[078]") {
        std::string file = dir.file("log.html");
        EXPECT_TRUE(WriteHtmlLog(log, variables, file, ui, version, state, lang, FixedDay));
        return readFile(file);
    }

    /// The page's line that holds the text; empty when there is none.
    std::string LineWith(const std::string& page, const std::string& text) {
        for (const std::string& line : Lines(page))
            if (line.find(text) != std::string::npos)
                return line;
        return {};
    }

    ScopedTempDir dir;
    ProgramState state;
    // Built from state.options. This works only because state is declared above lang, so it is
    // constructed first; swapping the two members would hand over options that do not exist yet.
    TLangMan lang{state.options};
    TLogList log;
    ProgressHost ui;
};

// One row of every kind, plus kind 99, which appears nowhere on the page. Anchors are numbered in
// row order over headers, warnings and errors only: 01 Alpha, 02 the warning, 03 the error, 04
// Beta, 05 and 06. The Project time row also fills the summary line under the Scripts table.
TEST_F(HtmlBuildLogTest, WritesEveryKindOfRowWithItsSummaries) {
    SetLog({
        {LogKind::ScriptHeader, "Alpha Version 1.2"},
        {LogKind::Section, "Run - Processing section: [process] in file: [%BaseDir%\\Projects\\P\\alpha.script]"},
        {LogKind::Parameters, "Parameters: [a]"},
        {LogKind::Success, "If - [x] is equal to [x],Begin]"},
        {LogKind::Warning, "Watch out"},
        {LogKind::Success, "[End]"},
        {LogKind::Error, "Copy failed"},
        {LogKind::CallDone, "Run - Processed section: [process]"},
        {LogKind::Comment, "Note [Begin]"},
        {LogKind::Ignored, "Not run"},
        {LogKind::Skipped, "Skipped line"},
        {LogKind::Plain, ""},
        {LogKind::Time, "Script time: 1 minute, 5 seconds and 250 miliseconds"},
        {LogKind::Done, "Finished processing script: Alpha"},
        {LogKind::ScriptHeader, "Beta"},
        {LogKind::Warning, "Second warning"},
        {LogKind::Error, "Second error"},
        {LogKind::Time, "Project time: 2 seconds and 5 miliseconds"},
        {99, "a kind the page does not show"},
    });
    // The variable row is inserted into the Variables table unchanged.
    std::string page = Page({"<tr><td>%A%</td><td>1</td></tr>"});

    // Problems are labelled with their source: the error under Alpha's Section row shows
    // "(alpha.script)", and the ones under Beta show "(Beta)". Rows inside the If block sit one
    // kIndent deeper, and [End] returns to the outer level.
    EXPECT_EQ(page, Expected(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="content-type" content="text/html; charset=ISO-8859-1">
<title>Quillstack [078] - Project log dated from 3/7/2024</title>
<meta content="Quillstack [078]" name="author">
<meta content="This page constains a log which can be used by others to debug problems occured on the project"
name="description">
<style type="text/css">
table.s1        {width: 300%; text-align: left; font-size: small;background-color: rgb(229, 223, 255); font-family: Arial; white-space:nowrap}
td.s2           {background-color: rgb(153, 153, 255); text-align: left; white-space:nowrap}
span.s3         {font-weight: bold; color: rgb(255, 255, 255); font-family: Arial; white-space:nowrap}
</style>
  </head><body>
<br><table style="text-align: left;" width="100%" border="0" cellpadding="2" cellspacing="2">
<tr><td align="center"><big><big><img alt="Quillstack [078]" src="{logo}" border="0"></big></big>
</td></tr></table><br><br>
<table style="text-align: left; width: 952px; height: 141px; margin-left: auto; margin-right: auto;" border="1" cellpadding="2" cellspacing="2">
<tbody><tr><td style="background-color: rgb(158, 204, 133); text-align: left;">
<span style="font-weight: bold;"><span style="color: rgb(255, 255, 255);">
<span style="font-family: Arial;">&nbsp; <img alt="" src="{code}" border="0">&nbsp; &nbsp; &nbsp;Scripts</span><br></span></span></td></tr>
<tr><td style="background-color: rgb(201, 225, 130); font-family: Arial;">
<br>&nbsp;<a href="#01">Alpha</a> Version 1.2&nbsp;&nbsp;1 minute, 5.250 seconds
<br>&nbsp;<a href="#04">Beta</a> 
<br><br><span style="font-style: italic;">&nbsp;2 scripts processed.</span>
<br><span style="font-style: italic;">&nbsp;Project time: 2 seconds and 5 miliseconds</span>
</td></tr></tbody></table>
<br><br><table style="text-align: left; width: 100%; height: 141px; margin-left: auto; margin-right: auto;" border="1" cellpadding="2" cellspacing="2">
<tbody><tr><td style="background-color: rgb(255, 149, 52); text-align: left;">
<span style="font-weight: bold;"><span style="color: rgb(255, 255, 255);">
<span style="font-family: Arial;">&nbsp; <img alt="" src="{cross}" border="0">&nbsp; &nbsp; Errors</span><br></span></span></td></tr>
<tr><td style="background-color: rgb(255, 205, 140); font-family: Arial;"><br>
&nbsp;<img alt="[Failed]" src="{cross}" border="0">&nbsp; (alpha.script) <a href="#03">Copy failed</a><br>
&nbsp;<img alt="[Failed]" src="{cross}" border="0">&nbsp; (Beta) <a href="#06">Second error</a><br>
<br><br>&nbsp;<span style="font-weight: bold; font-style: italic;">2 errors occured!</span>
<br></tr></tbody></table>
<br><br><table style="text-align: left; width: 100%; height: 141px; margin-left: auto; margin-right: auto;" border="1" cellpadding="2" cellspacing="2">
<tbody><tr><td style="background-color: rgb(255, 204, 51); text-align: left;">
<span style="font-weight: bold;"><span style="color: rgb(255, 255, 255);">
<span style="font-family: Arial;">&nbsp; <img alt="" src="{warning}" border="0">&nbsp; &nbsp; Warnings</span><br></span></span></td></tr>
<tr><td style="background-color: rgb(247, 255, 159); font-family: Arial;"><br>
&nbsp;<img alt="[Warning]" src="{warning}" border="0">&nbsp; (alpha.script) <a href="#02">Watch out</a><br>
&nbsp;<img alt="[Warning]" src="{warning}" border="0">&nbsp; (Beta) <a href="#05">Second warning</a><br>
<br><br>&nbsp;<span style="font-weight: bold; font-style: italic;">2 warning messages</span>
<br></tr></tbody></table>
<br><br><table align="center" style="text-align: left; width: 800px; height: 58px; margin-left: auto; margin-right: auto;" border="1" cellpadding="2" cellspacing="2">
<tbody><tr><td style="background-color: rgb(229, 223, 255); text-align: center;">
<span style="color: rgb(0, 0, 0); font-family: Arial;">&nbsp;&nbsp; &nbsp; &nbsp;
<span style="font-weight: bold;">%BaseDir% = /q/</span>
<br><span style="font-style: italic;">(Quillstack's path is replaced by the variable %BaseDir% to make the log easier to read)</span>
<br>
<span style="font-weight: bold;">Quillstack Version [078]</span>
</span></td></tr></tbody></table>
<br><br><table style="text-align: left; vertical-align: middle; background-color: rgb(0, 225, 225); width: 100%; height: 100%;" border="1">
<tbody><tr><td><span style="font-weight: bold; color: rgb(255, 255, 255);">
<span style="font-family: Arial;">&nbsp; <img alt="" src="{info}" border="0">&nbsp; &nbsp; &nbsp;Variables<br>
</span></span>
<table style="font-family: Arial; background-color: rgb(150, 255, 255); width: 100%;" border="1" cellpadding="2" cellspacing="2"><colgroup><col width="1*"><col width="4*"></colgroup><tbody>
<tr><td>%A%</td><td>1</td></tr>
</tbody></table>
</table>
<br><br><table class="s1"><tbody><tr><td class="s2"><span class="s3"><a name="01"></a>&nbsp; &nbsp; &nbsp; &nbsp;<img alt="[Script]" src="{script}" border="0">&nbsp;Alpha</span></td></tr>
<tr><td style="background-color: rgb(229, 223, 255);  font-family: Arial;"><br>
<tr><td style="background-color: rgb(207, 209, 255); font-family: Arial;"><span style="font-weight: bold;">&nbsp;Run - Processing section: [process] in file: [%BaseDir%\Projects\P\alpha.script]</span><br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<span style="color: rgb(0, 0, 255);">&nbsp;<img alt="[Parameter]" src="{parameter}" border="0">&nbsp;Parameters: [a]</span><br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<img alt="[Success]" src="{accept}" border="0">&nbsp;If - [x] is equal to [x],Begin]<br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<a name="02"></a><img alt="[Warning]" src="{warning}" border="0">&nbsp;Watch out<br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<img alt="[Success]" src="{accept}" border="0">&nbsp;[End]<br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<a name="03"></a><img alt="[Failed]" src="{cross}" border="0">&nbsp;Copy failed<br>
<span style="font-weight: bold; ">&nbsp;Run - Processed section: [process]</span><br>
<tr><td style="background-color: rgb(229, 223, 255);  font-family: Arial;">
&nbsp;<img alt="[Info]" src="{info}" border="0">&nbsp;Note [Begin]<br>
<span style="color: rgb(130, 130, 130);">&nbsp;<img alt="[Ignore]" src="{ignore}" border="0">&nbsp;Not run</span><br>
<span style="color: rgb(130, 130, 65);">&nbsp;<img alt="[Skipped]" src="{ignore}" border="0">&nbsp;Skipped line</span><br>
<span style="color: rgb(130, 130, 130); font-style:italic;">&nbsp;<img alt="" src="{blank}" border="0">&nbsp;</span><br>
&nbsp;<img alt="[Clock]" src="{clock}" border="0">&nbsp;Script time: 1 minute, 5 seconds and 250 miliseconds<br>
<br>&nbsp;<img alt="[Done]" src="{app}" border="0">&nbsp;Finished processing script: Alpha<br>
<br></tr></tbody></table>
<br><br><table class="s1"><tbody><tr><td class="s2"><span class="s3"><a name="04"></a>&nbsp; &nbsp; &nbsp; &nbsp;<img alt="[Script]" src="{script}" border="0">&nbsp;Beta</span></td></tr>
<tr><td style="background-color: rgb(229, 223, 255);  font-family: Arial;"><br>
<a name="05"></a><img alt="[Warning]" src="{warning}" border="0">&nbsp;Second warning<br>
<a name="06"></a><img alt="[Failed]" src="{cross}" border="0">&nbsp;Second error<br>
&nbsp;<img alt="[Clock]" src="{clock}" border="0">&nbsp;Project time: 2 seconds and 5 miliseconds<br>
<br></tr></tbody></table>
<div style="text-align: center;font-style: italic;">
<br>Quillstack [078] build log. The entries of the Scripts, Errors and Warnings tables link to their lines below.
</div>
</body>
</html>
)html"));
    // There is one progress call per row plus a final one. The call at index 3 reports position 3
    // of 19 rows, and the last call resets the bar to 0 of 0.
    EXPECT_EQ(ui.calls.size(), log.Count() + 1);
    EXPECT_EQ(ui.calls[3], (ProgressHost::Call{ProgressBar::Build, 3, 19}));
    EXPECT_EQ(ui.calls.back(), (ProgressHost::Call{ProgressBar::Build, 0, 0}));
}


// Anchor width is the digit count of the total row count: 9 rows give "1", 10 rows give "01", and
// 100 rows give "001". Only the header, the warning and the error are numbered 1, 2 and 3.
TEST_F(HtmlBuildLogTest, AnchorsHaveAsManyDigitsAsTheRowCount) {
    struct Case {
        std::size_t rows;
        const char* firstAnchor;
        const char* thirdAnchor;
    };
    for (const Case& c : {Case{9, "1", "3"}, Case{10, "01", "03"}, Case{100, "001", "003"}}) {
        // Rows of other kinds widen the anchors but take no number.
        std::vector<Row> rows(c.rows, Row{LogKind::Success, "ok"});
        rows[1] = {LogKind::ScriptHeader, "S"};
        rows[3] = {LogKind::Warning, "w"};
        rows[5] = {LogKind::Error, "e"};
        SetLog(rows);
        std::string page = Page();
        SCOPED_TRACE(c.rows);
        // The first anchor belongs to the script header in the body. The third is the error's link
        // in the Errors table.
        EXPECT_NE(page.find(std::string("<a name=\"") + c.firstAnchor + "\"></a>&nbsp;"), std::string::npos);
        EXPECT_NE(LineWith(page, std::string("<a href=\"#") + c.thirdAnchor + "\">e</a>"), "");
    }
}

// A row ending ",Begin]", or exactly "[Begin]", deepens the following rows, and Ignored rows count
// too. "[End]" closes a level in any case and is written one level out. Comments and a lowercase
// ",begin]" open nothing, an unmatched [End] stays at zero, a Section opens a level and CallDone
// closes it.
TEST_F(HtmlBuildLogTest, BeginAndEndRowsIndentTheRowsBetweenThem) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        int indentOfLast;
    };
    const std::vector<Case> cases = {
        {"block opened by a command", {{LogKind::Success, "If - x,Begin]"}, {LogKind::Success, "last"}}, 1},
        {"bare [Begin]", {{LogKind::Success, "[Begin]"}, {LogKind::Success, "last"}}, 1},
        {"nested blocks",
         {{LogKind::Success, "a,Begin]"}, {LogKind::Ignored, "b,Begin]"}, {LogKind::Success, "last"}},
         2},
        {"closed block", {{LogKind::Success, "a,Begin]"}, {LogKind::Success, "[end]"}, {LogKind::Success, "last"}}, 0},
        {"[End] is written one level out",
         {{LogKind::Success, "a,Begin]"}, {LogKind::Success, "b,Begin]"}, {LogKind::Success, "last"},
          {LogKind::Success, "[End]"}},
         1},
        {"comment ending [Begin]", {{LogKind::Comment, "c [Begin]"}, {LogKind::Success, "last"}}, 0},
        {"[begin] in another case", {{LogKind::Success, "a,begin]"}, {LogKind::Success, "last"}}, 0},
        {"unbalanced [End]", {{LogKind::Success, "[End]"}, {LogKind::Success, "last"}}, 0},
        {"section", {{LogKind::Section, "Run - [s] in: [a.script]"}, {LogKind::Success, "last"}}, 1},
        {"section done",
         {{LogKind::Section, "Run - [s] in: [a.script]"}, {LogKind::CallDone, "done"}, {LogKind::Success, "last"}},
         0},
        {"section done without a section", {{LogKind::CallDone, "done"}, {LogKind::Success, "last"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLog(c.rows);
        std::vector<std::string> lines = Lines(Page());
        // The footer's opening div follows the body table, so it marks where the body ends.
        auto bodyEnd = std::find(lines.begin(), lines.end(), "<div style=\"text-align: center;font-style: italic;\">");
        // The last row is two lines above the footer, so at least two lines must come first.
        ASSERT_GE(bodyEnd - lines.begin(), 2);
        std::string last = *(bodyEnd - 2);  // the body's last row, before its closing line
        std::string indent;
        for (int i = 0; i < c.indentOfLast; ++i) indent += kIndent;
        // A Success row starts with "&nbsp;<img" after its kIndent levels, so the prefix shows the
        // exact depth.
        EXPECT_TRUE(last.starts_with(indent + "&nbsp;<img")) << last;
    }
}

// With no headers, errors or warnings, none of the three summary tables appears. One of each gives
// the tables but none of the "3 ..." texts. Three of each shows all four count lines, including
// the Project time text copied as written.
TEST_F(HtmlBuildLogTest, SummaryTablesAndTheirCountsFollowTheRows) {
    struct Case {
        int each;  // scripts, errors and warnings
        bool tables;
        bool countLines;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{3, true, true}}) {
        SCOPED_TRACE(c.each);
        // The Project time row gives the summary its time line but adds no script.
        std::vector<Row> rows{{LogKind::Success, "ok"}, {LogKind::Time, "Project time: 5 seconds and"}};
        for (int i = 0; i < c.each; ++i) {
            rows.push_back({LogKind::ScriptHeader, "S"});
            rows.push_back({LogKind::Error, "e"});
            rows.push_back({LogKind::Warning, "w"});
        }
        SetLog(rows);
        std::string page = Page();
        for (const char* table : {"Scripts</span><br>", "Errors</span><br>", "Warnings</span><br>"})
            EXPECT_EQ(page.find(table) != std::string::npos, c.tables) << table;
        for (const char* count : {">&nbsp;3 scripts processed.</span>", "<br><span style=\"font-style: "
                                  "italic;\">&nbsp;Project time: 5 seconds and</span>",
                                  ">3 errors occured!</span>", ">3 warning messages</span>"})
            EXPECT_EQ(page.find(count) != std::string::npos, c.countLines) << count;
    }
}

// The time is compacted as seconds.milliseconds, with milliseconds padded to three digits: 250
// becomes .250, 1 becomes .001, 5 becomes .005. Missing seconds show as 0 and missing milliseconds
// as .000. "hour" loses its following space, and the prefix matches in any case.
TEST_F(HtmlBuildLogTest, ScriptTimesAreCompactedInTheScriptsTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Script time: 1 minute, 5 seconds and 250 miliseconds", "1 minute, 5.250"},
        {"Script time: 2 minutes, 1 second and 1 milisecond", "2 minutes, 1.001"},
        {"Script time: 1 hour, 2 minutes, 3 seconds and 4 miliseconds", "1hour, 2 minutes, 3.004"},
        {"Script time: 250 miliseconds", "0.250"},
        {"Script time: 5 seconds and 5 miliseconds", "5.005"},
        {"script TIME: 5 seconds and", "5.000"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        SetLog({{LogKind::ScriptHeader, "S"}, {LogKind::Time, text}});
        // The header text "S" has no version, so only a space follows the link before the time.
        EXPECT_EQ(LineWith(Page(), "<a href=\"#1\">"),
                  "<br>&nbsp;<a href=\"#1\">S</a> &nbsp;&nbsp;" + shown + " seconds");
    }
    // A Project time row is not a script time, so the script's line ends right after the name and
    // a space.
    SetLog({{LogKind::ScriptHeader, "S"}, {LogKind::Time, "Project time: 5 seconds"}});
    EXPECT_EQ(LineWith(Page(), "<a href=\"#1\">"), "<br>&nbsp;<a href=\"#1\">S</a> ");
}

// The label in parentheses before a problem comes from the rows above it. A header gives the
// script name without " Version ...". A Section gives the file name after the last slash,
// backslash or space, ending at "]". Inside quotes, slashes and spaces are kept, and a trailing
// separator leaves "()". After CallDone the label returns to the header, and an extra CallDone
// keeps "()".
TEST_F(HtmlBuildLogTest, ProblemsNameTheFileOrScriptTheyHappenedIn) {
    struct Case {
        std::vector<Row> before;
        const char* context;
    };
    const std::vector<Case> cases = {
        {{}, "()"},
        {{{LogKind::ScriptHeader, "My Script Version 2"}}, "(My Script)"},
        {{{LogKind::Section, "Run - Processing section: [process] in file: [%BaseDir%\\Projects\\P\\a.script]"}},
         "(a.script)"},
        {{{LogKind::Section, "Run - [process] in file: [%BaseDir%\\P\\My Script.script]"}}, "(Script.script)"},
        {{{LogKind::Section, "Run - Processing section: [process] in file: [%BaseDir%\\Projects/Log/b_beta.script]"}},
         "(b_beta.script)"},
        {{{LogKind::Section, "Exec - [/q/Projects\\x/c.script]"}}, "(c.script)"},
        {{{LogKind::Section, "Exec - x/\"My/Script.script]\""}}, "(My/Script.script)"},
        {{{LogKind::Section, "Run - trailing/"}}, "()"},
        {{{LogKind::Section, "Exec - x\\\"My Script.script]\""}}, "(My Script.script)"},
        {{{LogKind::Section, "Run - trailing\\"}}, "()"},
        {{{LogKind::ScriptHeader, "S"}, {LogKind::Section, "Run - [a\\b.script]"}, {LogKind::CallDone, "done"}},
         "(S)"},
        {{{LogKind::CallDone, "done"}, {LogKind::CallDone, "done"}}, "()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        std::vector<Row> rows = c.before;
        rows.push_back({LogKind::Error, "boom"});
        SetLog(rows);
        // Looks for the error line in the Errors table, whose label sits between "&nbsp; " and the
        // link.
        EXPECT_NE(LineWith(Page(), std::string("&nbsp; ") + c.context + " <a href="), "");
    }
}

// Every inserted text is escaped, turning <, >, " and & into entities. That covers log rows, the
// Section file name, the Project time, variable names and values, the version and the base folder,
// so none of the tags in them appear raw on the page.
TEST_F(HtmlBuildLogTest, InsertedTextsAreEscaped) {
    const std::string attack = "<script>alert(\"x\")</script> & more";
    const std::string shown = "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more";
    state.BaseDir = "/q<b>/";
    SetLog({
        {LogKind::ScriptHeader, attack + " Version <1>"},
        {LogKind::Section, "Run - [p] in file: [x\\<i>.script]"},
        {LogKind::Success, attack},
        {LogKind::Warning, attack},
        {LogKind::Error, attack},
        {LogKind::Time, "Project time: <1> & 2"},
        {LogKind::ScriptHeader, "Second"},
    });
    // Built through FillVariablesTable, so variable rows reach the page by the same path the
    // program uses.
    TVariablesManager store("Program");
    store.SetVar("%X%", attack);
    store.SetVar("%Y<%", "a&b");
    std::string page = Page(FillVariablesTable(store, state), "[078]<Project>");

    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&nbsp;" + shown + "<br>"), std::string::npos);
    // The header is split at " Version" before escaping: the name becomes the link and the rest
    // follows it, both escaped.
    EXPECT_NE(page.find("<a href=\"#1\">" + shown + "</a> Version &lt;1&gt;"), std::string::npos);
    EXPECT_NE(page.find("(&lt;i&gt;.script) <a href=\"#2\">" + shown + "</a>"), std::string::npos);
    EXPECT_NE(page.find("&nbsp;Project time: &lt;1&gt; &amp; 2</span>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>%X%</td><td>" + shown + "</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>%Y&lt;%</td><td>a&amp;b</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("Quillstack Version [078]&lt;Project&gt;</span>"), std::string::npos);
    EXPECT_NE(page.find("<title>Quillstack [078]&lt;Project&gt; - Project log"), std::string::npos);
    EXPECT_NE(page.find("%BaseDir% = /q&lt;b&gt;/</span>"), std::string::npos);
}

TEST_F(HtmlBuildLogTest, BytesAboveAsciiAndNulAreWrittenAsTheyAre) {
    // The length argument keeps the embedded NUL, which a C string would end at.
    const std::string text("caf\xE9 \x80 a\0b", 10);
    SetLog({{LogKind::Success, text}});
    // Bytes above 0x7F and the NUL reach the file unchanged; no encoding step alters them.
    EXPECT_NE(Page().find("&nbsp;" + text + "<br>\r\n"), std::string::npos);
}

// An empty log returns false, writes no file and makes no progress calls.
TEST_F(HtmlBuildLogTest, AnEmptyLogWritesNothing) {
    std::string file = dir.file("log.html");
    EXPECT_FALSE(WriteHtmlLog(log, {}, file, ui, "[078]", state, lang, FixedDay));
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(ui.calls.empty());
}

// A path inside a folder that does not exist makes the write throw EInOutError. No file is left
// behind, and the last progress call still resets the bar to 0 of 0.
TEST_F(HtmlBuildLogTest, AFileThatCannotBeWrittenThrowsAndResetsTheProgress) {
    SetLog({{LogKind::Success, "ok"}});
    std::string file = dir.file("missing/log.html");
    EXPECT_THROW(WriteHtmlLog(log, {}, file, ui, "[078]", state, lang, FixedDay), EInOutError);
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(ui.calls.back(), (ProgressHost::Call{ProgressBar::Build, 0, 0}));
}

// ShowVariables off removes the Variables section even when rows are passed in. WarningsSuppressed
// adds a note block between the base folder table and the first body row.
TEST_F(HtmlBuildLogTest, OptionsChooseTheVariablesTableAndTheSuppressedWarningsNote) {
    const std::string note = "This log is probably not suited to be posted in the forum for support questions.<br>";
    SetLog({{LogKind::Success, "ok"}});
    std::string page = Page({"<tr><td>%A%</td><td>1</td></tr>"});
    EXPECT_NE(page.find("&nbsp;Variables<br>"), std::string::npos);
    EXPECT_EQ(page.find(note), std::string::npos);

    state.options.ShowVariables = false;
    state.WarningsSuppressed = true;
    page = Page({"<tr><td>%A%</td><td>1</td></tr>"});
    EXPECT_EQ(page.find("Variables"), std::string::npos);
    EXPECT_NE(page.find("</span></td></tr></tbody></table>\r\n"
                        "<br>\r\n"
                        "<span style=\"color: rgb(0, 0, 255)\">\r\n" +
                        note + "\r\n"
                        "To decrease build time, a couple of internal tests are switched off and not shown in the "
                        "log.<br>\r\n"
                        "That might make it impossible to find the real background of actual issues.<br>\r\n"
                        "To produce a 'qualified' log for support questions, please check 'Tools >> Options >> "
                        "Debug log'.\r\n"
                        "</span>\r\n"
                        "<br>\r\n"
                        "&nbsp;<img alt=\"[Success]\""),
              std::string::npos);
}

// Rows are sorted by name with case ignored: apple, BaseDir, Both, empty, TargetDir. In values,
// the base folder is replaced by %BaseDir% in any case and with either slash, but only when a
// separator follows, so "/Qx/" stays. %BaseDir% keeps its own value, and an empty value shows
// &nbsp;.
TEST(FillVariablesTableTest, RowsShowTheProgramFolderAsBaseDirAndSortByText) {
    ProgramState state;
    state.BaseDir = "/Q/";
    TVariablesManager store("Program");
    store.SetVar("%TargetDir%", "/q/Target");
    store.SetVar("%BaseDir%", "/Q/");
    store.SetVar("%empty%", "");
    store.SetVar("%Both%", "/Q/a;\\q\\b;/Qx/");
    store.SetVar("%apple%", "x");
    const std::vector<std::string> expected = {
        "<tr><td>%apple%</td><td>x</td></tr>",
        "<tr><td>%BaseDir%</td><td>/Q/</td></tr>",
        "<tr><td>%Both%</td><td>%BaseDir%/a;%BaseDir%\\b;/Qx/</td></tr>",
        "<tr><td>%empty%</td><td>&nbsp;</td></tr>",
        "<tr><td>%TargetDir%</td><td>%BaseDir%/Target</td></tr>",
    };
    EXPECT_EQ(FillVariablesTable(store, state), expected);
    state.options.ShowVariables = false;
    // With ShowVariables off, no rows are built at all.
    EXPECT_TRUE(FillVariablesTable(store, state).empty());
}

// stoplog.html is chosen only when the caller is BuildDriver, LogStop is on and the build stopped.
// A time stamp, when on, wins over the stop name. For LogViewer the stop is ignored and only the
// time stamp counts.
TEST(LogFileNameTest, TheCallerOptionsAndStopChooseTheFile) {
    struct Case {
        bool timeStamp, logStop;
        LogFileCaller caller;
        bool stopped;
        const char* file;
    };
    const Case cases[] = {
        {false, false, LogFileCaller::BuildDriver, false, "/q/log.html"},
        {false, false, LogFileCaller::BuildDriver, true, "/q/log.html"},
        {false, true, LogFileCaller::BuildDriver, false, "/q/log.html"},
        {false, true, LogFileCaller::BuildDriver, true, "/q/stoplog.html"},
        {true, true, LogFileCaller::BuildDriver, true, "/q/log_20240307_140509.html"},
        {true, false, LogFileCaller::LogViewer, false, "/q/log_20240307_140509.html"},
        {false, true, LogFileCaller::LogViewer, true, "/q/log.html"},
    };
    for (const Case& c : cases) {
        ProgramState state;
        state.BaseDir = "/q/";
        state.options.LogTimeStamp = c.timeStamp;
        state.options.LogStop = c.logStop;
        EXPECT_EQ(LogFileName(state, c.caller, c.stopped, FixedDay()), c.file);
    }
}

// Groups come in a fixed order: Scripts, Sections, Processed, Warnings, Ignored, Questions (kind
// 4), Info, Errors. Plain, CallDone and Time rows join no group. Each caption carries its count,
// and items keep the log order.
TEST(BuildLogTreeTest, RowsAreGroupedByKindWithCounts) {
    TLogList log;
    const std::vector<Row> rows = {
        {LogKind::Error, "e1"},   {LogKind::ScriptHeader, "s"}, {LogKind::Success, "ok"},  {LogKind::Error, "e2"},
        {LogKind::Plain, "p"},    {4, "question"},              {LogKind::Warning, "w"},   {LogKind::Comment, "c"},
        {LogKind::Section, "r"},  {LogKind::Ignored, "i"},      {LogKind::CallDone, "d"},  {LogKind::Time, "t"},
    };
    for (const Row& row : rows) log.Add(row.text, row.kind);

    std::vector<LogTreeNode> tree = BuildLogTree(log);
    struct Group {
        const char* caption;
        int kind;
        const char* description;
        std::vector<std::size_t> rows;
    };
    const std::vector<Group> expected = {
        {"Scripts (1)", LogKind::ScriptHeader, "Jump to processed script", {1}},
        {"Sections (1)", LogKind::Section, "Jump to processed section", {8}},
        {"Processed (1)", LogKind::Success, "Processed commands", {2}},
        {"Warnings (1)", LogKind::Warning, "Warnings", {6}},
        {"Ignored (1)", LogKind::Ignored, "Ignored", {9}},
        {"Questions (1)", 4, "Questions", {5}},
        {"Info (1)", LogKind::Comment, "Information", {7}},
        {"Errors (2)", LogKind::Error, "Processing errors", {0, 3}},
    };
    ASSERT_EQ(tree.size(), expected.size());
    for (std::size_t g = 0; g < tree.size(); ++g) {
        const LogTreeNode& group = tree[g];
        SCOPED_TRACE(expected[g].caption);
        EXPECT_EQ(group.caption, expected[g].caption);
        EXPECT_FALSE(group.isItem);
        EXPECT_EQ(group.imageIndex, expected[g].kind);
        EXPECT_EQ(group.description, expected[g].description);
        // Only the Errors group starts expanded.
        EXPECT_EQ(group.expanded, expected[g].kind == LogKind::Error);
        ASSERT_EQ(group.children.size(), expected[g].rows.size());
        for (std::size_t i = 0; i < group.children.size(); ++i) {
            const LogTreeNode& item = group.children[i];
            std::size_t row = expected[g].rows[i];
            EXPECT_TRUE(item.isItem);
            EXPECT_EQ(item.caption, log[row].text);
            EXPECT_EQ(item.imageIndex, log[row].kind);
            // Each item keeps its row's index in the log, its text and its kind.
            EXPECT_EQ(item.logRow, row);
        }
    }
}

// An empty log gives an empty tree. Groups without rows are left out, and a Plain row adds
// nothing, so two groups remain in their fixed order.
TEST(BuildLogTreeTest, GroupsWithoutRowsAreLeftOut) {
    TLogList log;
    EXPECT_TRUE(BuildLogTree(log).empty());
    log.Add("e", LogKind::Error);
    log.Add("e", LogKind::Error);
    log.Add("w", LogKind::Warning);
    log.Add("plain", LogKind::Plain);
    std::vector<LogTreeNode> tree = BuildLogTree(log);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].caption, "Warnings (1)");
    EXPECT_EQ(tree[1].caption, "Errors (2)");
}

}  // namespace
}  // namespace qs
