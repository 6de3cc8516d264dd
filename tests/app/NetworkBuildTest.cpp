// Downloads as a console build meets them: the old target stays until the
// new file is complete and checked, the program's own proxy settings are the
// only ones, a password in an address never shows, a "#" names part of a
// file name, and a server that falls silent fails the line.
#include "ProgramRunFixture.h"
#include "services/Md5.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NetworkBuildTest : public ProgramRunFixture {
protected:
    NetworkBuildTest() {
        Write("Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
        fs::create_directories(Target(""));
    }

    std::string Target(const std::string& name = "data.txt") const { return temp.file("Target/" + name); }
    std::string SettingsFile() const { return temp.file("quillstack.ini"); }

    ProgramRun Build(const std::vector<std::string>& lines, const std::vector<std::string>& environment = {},
                     const std::vector<std::string>& extra = {}) {
        const std::string script = Script("Projects/P/get.script", "Title=Get", lines);
        std::vector<std::string> args{"/run=" + script};
        args.insert(args.end(), extra.begin(), extra.end());
        return Start(args, environment, 2min);
    }

    /// The printed line that begins with the text; empty when none does.
    static std::string LineStarting(const ProgramRun& run, const std::string& head) {
        for (const std::string& line : run.OutLines())
            if (line.starts_with(head))
                return line;
        return {};
    }
};

// The old target is replaced only by a complete file that passed its check.
TEST_F(NetworkBuildTest, TheOldTargetStaysUntilTheNewFileIsCompleteAndChecked) {
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/data.txt", "the new content"}});
    const std::string url = server.base();
    struct Case {
        std::string line;
        int status;
        std::string content;  // the target's afterwards
        std::string printed;  // the start of the command's line
    };
    const std::vector<Case> cases = {
        {"WebGet," + url + "/data.txt,%TargetDir%\\data.txt," + StringMD5("the new content"), 0, "the new content",
         "WebGet - Downloaded file: [" + url + "/data.txt]"},
        {"WebGet," + url + "/data.txt,%TargetDir%\\data.txt,0123456789abcdef0123456789abcdef", 1, "the old content",
         "WebGet - MD5 not matching from file:"},
        {"WebGet," + url + "/cut,%TargetDir%\\data.txt", 1, "the old content", "WebGet - "},
        {"WebGet," + url + "/missing,%TargetDir%\\data.txt", 1, "the old content", "WebGet - HTTP/1.1 404 Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::remove_all(Target(""));
        writeFile(Target(), "the old content");
        writeFile(Target("data.txt.bak"), "a file of the user's");

        const ProgramRun run = Build({c.line}, {}, {"/target=" + Target("")});

        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_FALSE(LineStarting(run, c.printed).empty()) << run.out;
        EXPECT_EQ(readFile(Target()), c.content);
        EXPECT_EQ(readFile(Target("data.txt.bak")), "a file of the user's") << "no backup name is used";
        EXPECT_EQ(FolderNames(Target("")), (std::vector<std::string>{"data.txt", "data.txt.bak"}));
    }
}

// A build killed half-way through a transfer leaves the old target whole; the
// partial file beside it is hidden and named after it.
TEST_F(NetworkBuildTest, AKilledTransferLeavesTheOldTargetWhole) {
    LoopbackHttpServer server(std::map<std::string, std::string>{}, 4, 30s);
    writeFile(Target(), "the old content");
    const std::string script =
        Script("Projects/P/get.script", "Title=Get", {"WebGet," + server.base() + "/drip," + Target()});
    const ProgramRun run = Start({"/run=" + script}, {}, 1min, [&](pid_t pid) {
        for (int i = 0; i < 200 && server.requests().empty(); ++i)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(300ms);  // a few bytes arrive
        ::kill(pid, SIGKILL);
    });

    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_EQ(readFile(Target()), "the old content");
    for (const std::string& name : FolderNames(Target("")))
        if (name != "data.txt")
            EXPECT_EQ(name.rfind(".data.txt.", 0), 0u) << name;
}

// The environment's proxy variables, in either case, are not the program's:
// a configured proxy is used for every host, and without one nothing goes
// through the environment's.
TEST_F(NetworkBuildTest, OnlyTheProgramsOwnProxySettingsApply) {
    LoopbackHttpServer proxy(std::map<std::string, std::string>{{"/data.txt", "through the proxy"}});
    LoopbackHttpServer direct(std::map<std::string, std::string>{{"/data.txt", "straight from the server"}});
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::vector<std::string> environment = {
        "http_proxy=" + proxyAddress, "HTTP_PROXY=" + proxyAddress, "ALL_PROXY=" + proxyAddress,
        "all_proxy=" + proxyAddress,  "NO_PROXY=*",                 "no_proxy=127.0.0.1,localhost,example.invalid"};

    const ProgramRun plain = Build({"WebGet," + direct.base() + "/data.txt," + Target()}, environment);
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(readFile(Target()), "straight from the server");
    EXPECT_TRUE(proxy.requests().empty()) << "the environment's proxy was used";

    writeFile(SettingsFile(), "[Proxy]\r\nuseHTTPProxy=True\r\nHTTPhost=127.0.0.1\r\nHTTPport=" +
                                  std::to_string(proxy.port()) + "\r\n");
    const ProgramRun proxied = Build({"WebGet,http://example.invalid/data.txt," + Target()}, environment);
    EXPECT_EQ(proxied.status, 0) << proxied.out << proxied.err;
    EXPECT_EQ(readFile(Target()), "through the proxy");
    ASSERT_EQ(proxy.requests().size(), 1u) << "NO_PROXY made the request bypass the configured proxy";
    EXPECT_EQ(proxy.requests()[0].rfind("GET http://example.invalid/data.txt ", 0), 0u) << proxy.requests()[0];
}

// Neither the console, the HTML log nor the developer log shows a password
// written into an address, whether the download succeeds or fails, with the
// lines logged as written too, and wherever a line quotes the address: a
// variable's value, an echoed text, a called section's parameters, the
// page's table of variables.
TEST_F(NetworkBuildTest, APasswordInAnAddressNeverShows) {
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/data.txt", "secret data"}});
    writeFile(SettingsFile(), "[Main]\r\nDebugLogEnabled=true\r\nLogOriginal=True\r\nShowVariables=1\r\n");
    const std::string port = std::to_string(server.port());
    const std::string logFile = temp.file("log.html");
    const ProgramRun run = Build({"WebGet,http://user:Pa55word@127.0.0.1:" + port + "/data.txt," + Target(),
                                  "WebGet,http://user:Pa55 w0rd@127.0.0.1:" + port + "/data.txt," + Target("b.txt"),
                                  "Set,%mirror%,http://user:Pa55word@127.0.0.1:" + port + "/data.txt",
                                  "Echo,Mirror: %mirror%",
                                  "Exec,%ScriptFile%,Mirror,%mirror%",
                                  "WebGet,http://user:Pa55word@127.0.0.1:" + port + "/missing," + Target("m.txt"),
                                  "WebGet,ftp://ftpuser:Pa55word@127.0.0.1:1/x.bin," + Target("x.bin"),
                                  "[Mirror]",
                                  "Echo,Called with #1"},
                                 {}, {"/log=" + logFile});

    EXPECT_EQ(readFile(Target()), "secret data") << run.out;
    EXPECT_FALSE(LineStarting(run, "WebGet - Downloaded file: [http://user:***@127.0.0.1:" + port).empty()) << run.out;
    EXPECT_EQ(run.out.find("Pa55word"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Pa55word"), std::string::npos) << run.err;
    const std::string page = readFile(logFile);
    EXPECT_NE(page.find("user:***@"), std::string::npos);
    EXPECT_EQ(page.find("Pa55word"), std::string::npos);
    const std::string developerLog = readFile(temp.file("Quillstack.log"));
    EXPECT_NE(developerLog.find("Download of http://user:***@127.0.0.1"), std::string::npos) << developerLog;
    EXPECT_EQ(developerLog.find("Pa55word"), std::string::npos) << developerLog;
    EXPECT_FALSE(LineStarting(run, "Mirror: http://user:***@127.0.0.1:" + port).empty()) << run.out;
    EXPECT_FALSE(LineStarting(run, "Called with http://user:***@127.0.0.1:" + port).empty()) << run.out;
    EXPECT_NE(page.find("<td>http://user:***@127.0.0.1:" + port + "/data.txt</td>"), std::string::npos) << page;
    EXPECT_NE(developerLog.find("with params=http://user:***@"), std::string::npos) << developerLog;
    // A password holding a blank is hidden whole.
    EXPECT_EQ(readFile(Target("b.txt")), "secret data") << run.out;
    for (const std::string* shown : {&run.out, &run.err, &page, &developerLog})
        EXPECT_EQ(shown->find("w0rd"), std::string::npos) << *shown;
}

// A "#" is part of the name, as blanks are: both are sent encoded.
TEST_F(NetworkBuildTest, AHashAndABlankInTheAddressArePartOfTheName) {
    LoopbackHttpServer server(std::map<std::string, std::string>{{"/disk%23A%20a.img", "disk one"}, {"/disk", "wrong"}});
    const ProgramRun run = Build({"WebGet," + server.base() + "/disk#A a.img," + Target("disk.img")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(Target("disk.img")), "disk one");
}

// A server that stops sending fails the line after the settings' time.
TEST_F(NetworkBuildTest, AServerThatFallsSilentFailsTheLine) {
    LoopbackHttpServer server(std::map<std::string, std::string>{}, 4, 40s);
    writeFile(SettingsFile(), "[Proxy]\r\nStallTimeout=2\r\n");
    writeFile(Target(), "the old content");
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Build({"WebGet," + server.base() + "/stall," + Target()});
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_FALSE(LineStarting(run, "WebGet - The server sent nothing for 2 seconds").empty()) << run.out;
    EXPECT_LT(took, 20s);
    EXPECT_EQ(readFile(Target()), "the old content");
    EXPECT_EQ(FolderNames(Target("")), std::vector<std::string>{"data.txt"});
}

}  // namespace
}  // namespace qs::test
