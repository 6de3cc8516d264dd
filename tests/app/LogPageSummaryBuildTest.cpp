// The page a console build writes with "/log=": what its title and its
// summary tables tell a reader about where the build went wrong.
#include "ProgramRunFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qs::test {
namespace {

class LogPageSummaryBuildTest : public ProgramRunFixture {
protected:
    ProgramRun Run(const std::vector<std::string>& args) { return Start(args, {}, std::chrono::minutes(2)); }
};

/// The names in brackets that the summary rows of one table give, in order.
std::vector<std::string> SummaryPlaces(const std::string& html, const std::string& alt) {
    const std::string rowStart = "&nbsp;<img alt=\"" + alt + "\"";
    std::vector<std::string> places;
    for (std::size_t at = html.find(rowStart); at != std::string::npos; at = html.find(rowStart, at + 1)) {
        const std::size_t lineEnd = html.find("\r\n", at);
        const std::string line = html.substr(at, lineEnd - at);
        const std::size_t open = line.find("&nbsp; (");
        const std::size_t close = line.find(") <a href=\"#");
        if (open != std::string::npos && close != std::string::npos)
            places.push_back(line.substr(open + 8, close - open - 8));
    }
    return places;
}

TEST_F(LogPageSummaryBuildTest, SummaryRowsNameTheScriptFileAndTheTitleTheProject) {
    Write("Projects/Log/script.project", "[Main]\r\nTitle=Log <Demo>\r\n");
    Write("Projects/Log/Sub/a.txt", "a");
    Write("Projects/Log/Sub/b.txt", "b");
    // Copying over an existing file with PRESERVE keeps the target: a warning.
    const std::string warn = "FileCopy,%ProjectDir%\\Sub\\a.txt,%ProjectDir%\\Sub\\b.txt,PRESERVE";
    // A script that lies in a sub-folder, found by the project tree (its path
    // made by the program) and one it starts by a path written with "\".
    Write("Projects/Log/Sub/b_beta.script", "[Main]\r\nTitle=Beta\r\nLevel=1\r\nSelected=True\r\n"
                                            "[process]\r\n" +
                                                warn +
                                                "\r\nExec,%ProjectDir%\\Other\\c_gamma.script\r\n"
                                                "Run,%ScriptFile%,Inner\r\n"
                                                "[Inner]\r\nRun,%ScriptFile%,NoSuchSection\r\n");
    Script("Projects/Log/Other/c_gamma.script", "Title=Gamma", {warn});
    const std::string logFile = Home() + "/log.html";

    const ProgramRun run = Run({"/run=" + Home() + "/Projects/Log", "/log=" + logFile});

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string html = readFile(logFile);
    ASSERT_FALSE(html.empty()) << run.out << run.err;
    // The script's own process section is named by its title; a section it
    // runs or starts, by the file that holds it.
    EXPECT_EQ(SummaryPlaces(html, "[Warning]"),
              (std::vector<std::string>{"Beta", "c_gamma.script", "b_beta.script"}))
        << html;
    EXPECT_EQ(SummaryPlaces(html, "[Failed]"), std::vector<std::string>{"b_beta.script"}) << html;
    // The title carries the version text the summary box shows, escaped.
    EXPECT_NE(html.find("<title>Quillstack [078]&lt;Log &lt;Demo&gt;&gt; - Project log dated from "),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("Quillstack Version [078]&lt;Log &lt;Demo&gt;&gt;</span>"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
