#include "engine/HtmlBuildLog.h"

#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/ScriptLogger.h"
#include "engine/UiHost.h"
#include "engine/VariablesManager.h"
#include "platform/FileSystem.h"
#include "platform/QSException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qs {
namespace {

using test::readFile;
using test::ScopedTempDir;

constexpr const char* kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

struct Row {
    int kind;
    std::string text;
};

/// Keeps every progress call, so a test can see the bar run and come to rest.
class ProgressHost : public HeadlessUiHost {
public:
    void SetProgress(ProgressBar bar, long long position, long long maximum) override {
        calls.push_back({bar, position, maximum});
    }
    struct Call {
        ProgressBar bar;
        long long position, maximum;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

DateTime FixedDay() { return EncodeDateTime(2024, 3, 7, 14, 5, 9); }

/// Expected pages are written with LF and "{icons}" for the icon folder; the
/// file has CR LF after every line.
std::string Expected(std::string page) {
    std::string out;
    for (std::size_t at = 0; at < page.size(); ++at) {
        if (page.compare(at, 7, "{icons}") == 0) {
            out += "file:///q/Projects/Tools/Icons/";
            at += 6;
        } else if (page[at] == '\n') {
            out += "\r\n";
        } else {
            out += page[at];
        }
    }
    return out;
}

std::vector<std::string> Lines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(page.substr(start, end - start));
    return lines;
}

class HtmlBuildLogTest : public ::testing::Test {
protected:
    HtmlBuildLogTest() {
        state.BaseDir = "/q/";
        state.BaseDirNoSlash = "/q";
        lang.LoadDefaultLanguage();
    }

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
    TLangMan lang{state.options};
    TLogList log;
    ProgressHost ui;
};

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
    std::string page = Page({"<tr><td>%A%</td><td>1</td></tr>"});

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
<tr><td align="center"><big><big><img alt="Quillstack [078]" src="{icons}Quillstack.gif" border="0"></big></big>
</td></tr></table><br><br>
<table style="text-align: left; width: 952px; height: 141px; margin-left: auto; margin-right: auto;" border="1" cellpadding="2" cellspacing="2">
<tbody><tr><td style="background-color: rgb(158, 204, 133); text-align: left;">
<span style="font-weight: bold;"><span style="color: rgb(255, 255, 255);">
<span style="font-family: Arial;">&nbsp; <img alt="" src="{icons}code.gif" border="0">&nbsp; &nbsp; &nbsp;Scripts</span><br></span></span></td></tr>
<tr><td style="background-color: rgb(201, 225, 130); font-family: Arial;">
<br>&nbsp;<a href="#01">Alpha</a> Version 1.2&nbsp;&nbsp;1 minute, 5.250 seconds
<br>&nbsp;<a href="#04">Beta</a> 
<br><br><span style="font-style: italic;">&nbsp;2 scripts processed.</span>
<br><span style="font-style: italic;">&nbsp;Project time: 2 seconds and 5 miliseconds</span>
</td></tr></tbody></table>
<br><br><table style="text-align: left; width: 100%; height: 141px; margin-left: auto; margin-right: auto;" border="1" cellpadding="2" cellspacing="2">
<tbody><tr><td style="background-color: rgb(255, 149, 52); text-align: left;">
<span style="font-weight: bold;"><span style="color: rgb(255, 255, 255);">
<span style="font-family: Arial;">&nbsp; <img alt="" src="{icons}cross.gif" border="0">&nbsp; &nbsp; Errors</span><br></span></span></td></tr>
<tr><td style="background-color: rgb(255, 205, 140); font-family: Arial;"><br>
&nbsp;<img alt="[Failed]" src="{icons}cross.gif" border="0">&nbsp; (alpha.script) <a href="#03">Copy failed</a><br>
&nbsp;<img alt="[Failed]" src="{icons}cross.gif" border="0">&nbsp; (Beta) <a href="#06">Second error</a><br>
<br><br>&nbsp;<span style="font-weight: bold; font-style: italic;">2 errors occured!</span>
<br></tr></tbody></table>
<br><br><table style="text-align: left; width: 100%; height: 141px; margin-left: auto; margin-right: auto;" border="1" cellpadding="2" cellspacing="2">
<tbody><tr><td style="background-color: rgb(255, 204, 51); text-align: left;">
<span style="font-weight: bold;"><span style="color: rgb(255, 255, 255);">
<span style="font-family: Arial;">&nbsp; <img alt="" src="{icons}warning.gif" border="0">&nbsp; &nbsp; Warnings</span><br></span></span></td></tr>
<tr><td style="background-color: rgb(247, 255, 159); font-family: Arial;"><br>
&nbsp;<img alt="[Warning]" src="{icons}warning.gif" border="0">&nbsp; (alpha.script) <a href="#02">Watch out</a><br>
&nbsp;<img alt="[Warning]" src="{icons}warning.gif" border="0">&nbsp; (Beta) <a href="#05">Second warning</a><br>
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
<span style="font-family: Arial;">&nbsp; <img alt="" src="{icons}info.gif" border="0">&nbsp; &nbsp; &nbsp;Variables<br>
</span></span>
<table style="font-family: Arial; background-color: rgb(150, 255, 255); width: 100%;" border="1" cellpadding="2" cellspacing="2"><colgroup><col width="1*"><col width="4*"></colgroup><tbody>
<tr><td>%A%</td><td>1</td></tr>
</tbody></table>
</table>
<br><br><table class="s1"><tbody><tr><td class="s2"><span class="s3"><a name="01"></a>&nbsp; &nbsp; &nbsp; &nbsp;<img alt="[Script]" src="{icons}script.gif" border="0">&nbsp;Alpha</span></td></tr>
<tr><td style="background-color: rgb(229, 223, 255);  font-family: Arial;"><br>
<tr><td style="background-color: rgb(207, 209, 255); font-family: Arial;"><span style="font-weight: bold;">&nbsp;Run - Processing section: [process] in file: [%BaseDir%\Projects\P\alpha.script]</span><br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<span style="color: rgb(0, 0, 255);">&nbsp;<img alt="[Parameter]" src="{icons}parameter.gif" border="0">&nbsp;Parameters: [a]</span><br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<img alt="[Success]" src="{icons}accept.gif" border="0">&nbsp;If - [x] is equal to [x],Begin]<br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<a name="02"></a><img alt="[Warning]" src="{icons}warning.gif" border="0">&nbsp;Watch out<br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<img alt="[Success]" src="{icons}accept.gif" border="0">&nbsp;[End]<br>
&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<a name="03"></a><img alt="[Failed]" src="{icons}cross.gif" border="0">&nbsp;Copy failed<br>
<span style="font-weight: bold; ">&nbsp;Run - Processed section: [process]</span><br>
<tr><td style="background-color: rgb(229, 223, 255);  font-family: Arial;">
&nbsp;<img alt="[Info]" src="{icons}info.gif" border="0">&nbsp;Note [Begin]<br>
<span style="color: rgb(130, 130, 130);">&nbsp;<img alt="[Ignore]" src="{icons}ignore.gif" border="0">&nbsp;Not run</span><br>
<span style="color: rgb(130, 130, 65);">&nbsp;<img alt="[Skipped]" src="{icons}ignore.gif" border="0">&nbsp;Skipped line</span><br>
<span style="color: rgb(130, 130, 130); font-style:italic;">&nbsp;<img alt="" src="'" border="0">&nbsp;</span><br>
&nbsp;<img alt="[Clock]" src="{icons}clock.gif" border="0">&nbsp;Script time: 1 minute, 5 seconds and 250 miliseconds<br>
<br>&nbsp;<img alt="[Done]" src="{icons}app.gif" border="0">&nbsp;Finished processing script: Alpha<br>
<br></tr></tbody></table>
<br><br><table class="s1"><tbody><tr><td class="s2"><span class="s3"><a name="04"></a>&nbsp; &nbsp; &nbsp; &nbsp;<img alt="[Script]" src="{icons}script.gif" border="0">&nbsp;Beta</span></td></tr>
<tr><td style="background-color: rgb(229, 223, 255);  font-family: Arial;"><br>
<a name="05"></a><img alt="[Warning]" src="{icons}warning.gif" border="0">&nbsp;Second warning<br>
<a name="06"></a><img alt="[Failed]" src="{icons}cross.gif" border="0">&nbsp;Second error<br>
&nbsp;<img alt="[Clock]" src="{icons}clock.gif" border="0">&nbsp;Project time: 2 seconds and 5 miliseconds<br>
<br></tr></tbody></table>
<div style="text-align: center;font-style: italic;">
<br>Quillstack [078] build log. The entries of the Scripts, Errors and Warnings tables link to their lines below.
</div>
</body>
</html>
)html"));
    EXPECT_EQ(ui.calls.size(), log.Count() + 1);
    EXPECT_EQ(ui.calls[3], (ProgressHost::Call{ProgressBar::Build, 3, 19}));
    EXPECT_EQ(ui.calls.back(), (ProgressHost::Call{ProgressBar::Build, 0, 0}));
}

}  // namespace
}  // namespace qs
