// A script run through the engine ends as an HTML page: the lines every
// group of commands logs reach the page with their kinds' row styles, and
// text from the script is escaped on the way.
#include "EngineFixture.h"

#include "engine/HtmlBuildLog.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

class ScriptToHtmlLogTest : public EngineFixture {};

TEST_F(ScriptToHtmlLogTest, AScriptOfEveryCommandGroupBecomesAPage) {
    options.ErrorStop = false;
    ASSERT_TRUE(RunProcess(
        {
            "Set,%who%,<b>&co</b>",
            "Echo,hello %who%",
            "If,%who%,Equal,x,Echo,never",
            "If,1,Equal,1,Begin",
            "Run,%ScriptFile%,Sub,one",
            "End",
            "Echo,careful,WARN",
            "Foo,1",
        },
        "[Sub]\r\nEcho,in sub #1\r\n"));
    const std::string page = temp.file("log.html");
    ASSERT_TRUE(WriteHtmlLog(log, {}, page, ui, GetBuildTag(), state, lang,
                             [] { return DateTime{2026, 12, 12, 10, 11, 12, 0, 7}; }));
    const std::string html = readFile(page);

    // Text from the script is escaped wherever it lands.
    EXPECT_EQ(html.find("<b>&co</b>"), std::string::npos);
    EXPECT_NE(html.find("hello &lt;b&gt;&amp;co&lt;/b&gt;"), std::string::npos);
    // The Run call, its parameters and the sub-section's line are on the page.
    EXPECT_NE(html.find("in sub one"), std::string::npos);
    EXPECT_NE(html.find("Processing section:"), std::string::npos);
    // Warnings (the WARN echo and the unknown command) reach the summary.
    EXPECT_NE(html.find("careful"), std::string::npos);
    EXPECT_NE(html.find("Unrecognized command:"), std::string::npos);
    EXPECT_NE(html.find("2 warning messages"), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
