#include "services/InternetUtils.h"

#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "services/Base64.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace qs::test {
namespace {

TEST(ScrambleTest, StoredFormsAndRoundTrips) {
    EXPECT_EQ(ScrambleText("user", kSeedHTTPUser), "u#JVg'8XgF3VAl 4dD0y&");
    EXPECT_EQ(ScrambleText("secret", kSeedHTTPPassword), "Se^j.o <23p$pGG@hs(sI");

    struct Case {
        std::string clear;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"", kSeedHTTPUser},
        {"abcde", kSeedHTTPPassword},
        {"exactly-21-characters", kSeedFTPUser},
        {"a user name of thirty chars!!", kSeedFTPPassword},
        {"p\xe4ss~{|}", kSeedHTTPPassword},  // outside 32..122: kept as they are
    };
    for (const Case& c : cases) {
        const std::string stored = ScrambleText(c.clear, c.seed);
        EXPECT_EQ(stored.size(), std::max<std::size_t>(c.clear.size(), 21)) << c.clear;
        EXPECT_EQ(UnscrambleText(stored, c.seed), c.clear) << c.clear;
    }
    // Characters outside the shifted range take no draw: the rest is scrambled
    // as if they were not there.
    const std::string withTilde = ScrambleText("a~b", 64);
    const std::string without = ScrambleText("ab", 64);
    EXPECT_EQ(withTilde[0], without[0]);
    EXPECT_EQ(withTilde[1], '~');
    EXPECT_EQ(withTilde[2], without[1]);
}

TEST(ProxyServerTest, ItemsSetTheirProxies) {
    struct Case {
        std::string text;
        std::string ftpHost;
        int ftpPort;
        std::string httpHost;
        int httpPort;
    };
    const Case cases[] = {
        {"ftp=a:21;http=b:8080", "a", 21, "b", 8080},
        {"proxy.lan:3128", "proxy.lan", 3128, "proxy.lan", 3128},
        {"https=s:443", "", 0, "s", 443},
        {"http=b:notaport;;ftp=", "", 0, "", 0},
    };
    for (const Case& c : cases) {
        TLoginData data;
        ApplyProxyServer(c.text, data);
        EXPECT_EQ(data.FTP.Host, c.ftpHost) << c.text;
        EXPECT_EQ(data.FTP.Port, c.ftpPort) << c.text;
        EXPECT_EQ(data.HTTP.Host, c.httpHost) << c.text;
        EXPECT_EQ(data.HTTP.Port, c.httpPort) << c.text;
    }
}

TEST(ProxyServerTest, TheCurrentUsersBrowserProxyWins) {
    Registry registry{MakeMemoryRegistryBackend()};
    const auto set = [&](HKEY root, std::uint32_t enable, const std::string& server) {
        ScopedRegKey key(registry);
        ASSERT_EQ(registry.RegCreateKeyEx(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                                          KEY_ALL_ACCESS, key.out()),
                  ERROR_SUCCESS);
        const std::string dword(reinterpret_cast<const char*>(&enable), 4);
        registry.RegSetValueEx(key.get(), "ProxyEnable", REG_DWORD, dword);
        registry.RegSetValueEx(key.get(), "ProxyServer", REG_SZ, server);
    };
    set(HKEY_LOCAL_MACHINE, 1, "ftp=a:21;http=b:8080");
    set(HKEY_CURRENT_USER, 1, "http=c:3128");
    TLoginData data;
    ApplyBrowserProxy(registry, data);
    EXPECT_EQ(data.FTP.Host, "a");
    EXPECT_EQ(data.HTTP.Host, "c");
    EXPECT_EQ(data.HTTP.Port, 3128);

    set(HKEY_CURRENT_USER, 0, "http=d:1");  // switched off: not applied
    TLoginData again;
    ApplyBrowserProxy(registry, again);
    EXPECT_EQ(again.HTTP.Host, "b");
}

TEST(AddressTextTest, PasswordsAreHiddenAndNamesEncoded) {
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"http://user:secret@host/a.txt", "http://user:***@host/a.txt"},
        {"ftp://u:p@ss@host:21/x", "ftp://u:***@host:21/x"},          // the last "@" ends the password
        {"http://user:pa/ss@host/x", "http://user:***@host/x"},       // a "/" in it is still a password
        {"http://user@host/x", "http://user@host/x"},                 // no password
        {"http://host:8080/pkg@1.0/x", "http://host:8080/pkg@1.0/x"},  // a port, and an "@" in the path
        {"http://[::1]:8080/a@b", "http://[::1]:8080/a@b"},
        {"http://host/a.txt", "http://host/a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownAddress(c.written), c.shown) << c.written;
    EXPECT_EQ(HideAddressPasswords("WebGet,http://a:b@h/x,\"ftp://c:d@h/y\",http://h:80/z"),
              "WebGet,http://a:***@h/x,\"ftp://c:***@h/y\",http://h:80/z");
    // Lines and messages: an address keeps its item's blanks, so a password
    // holding one is hidden whole; text after an address stays as it is.
    const Case lines[] = {
        {"WebGet,http://u:pa ss@h/x,%t%", "WebGet,http://u:***@h/x,%t%"},
        {"Echo,\"ftp://u:a b c@h/x\" done", "Echo,\"ftp://u:***@h/x\" done"},
        {"Get http://h:8080/file to x@y failed", "Get http://h:8080/file to x@y failed"},
        {"Get http://h/a.txt, then http://u:p w@h/b", "Get http://h/a.txt, then http://u:***@h/b"},
        {"WebGet,http://u:p@h/x\tftp://v:q r@h/y", "WebGet,http://u:***@h/x\tftp://v:***@h/y"},
    };
    for (const Case& c : lines)
        EXPECT_EQ(HideAddressPasswords(c.written), c.shown) << c.written;

    // The online test goes to the host alone, never to the user's name.
    const Case hosts[] = {
        {"http://user:secret@host:8080/a.txt", "host:8080"},
        {"ftp://u:pa/ss@host/x", "host"},
        {"user@host", "host"},
        {"http://host/a@b", "host"},
        {"www.example.com", "www.example.com"},
        {"http://host?q=1", "host"},
    };
    for (const Case& c : hosts)
        EXPECT_EQ(HostOfAddress(c.written), c.shown) << c.written;

    EXPECT_EQ(RequestAddress("http://h/a b#1.txt"), "http://h/a%20b%231.txt");
    EXPECT_EQ(PercentEncodedPath("Sub Dir#/100%.txt"), "Sub%20Dir%23/100%25.txt");
    EXPECT_EQ(PercentEncodedPath("a-b_c.d~/E9"), "a-b_c.d~/E9");
    EXPECT_EQ(PercentEncodedPath("\xe9?"), "%E9%3F");
}

class HttpDownloadTest : public ::testing::Test {
protected:
    ScopedTempDir temp;
    LoopbackHttpServer server{{{"/new.txt", "new content"}, {"/a%20b.txt", "blank"}}};
    TQSInternet client;
    std::string target = temp.file("target.txt");

    /// No partial download is left beside the target.
    bool NoTemporaryFile() const {
        for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
            if (entry.path().filename().string().rfind(".target.txt.", 0) == 0)
                return false;
        return true;
    }
};

TEST_F(HttpDownloadTest, DownloadsAndReplacesTheTarget) {
    writeFile(target, "old");
    writeFile(target + ".tmp", "a file of the user's");
    ASSERT_TRUE(client.DownloadFile(server.base() + "/new.txt", target)) << client.LastError();
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_TRUE(NoTemporaryFile());
    EXPECT_EQ(readFile(target + ".tmp"), "a file of the user's") << "no other file is used on the way";

    ASSERT_TRUE(client.DownloadFile(server.base() + "/a b.txt", target)) << client.LastError();
    EXPECT_EQ(readFile(target), "blank");
    EXPECT_EQ(server.requests().back().rfind("GET /a%20b.txt HTTP/1.1\r\n", 0), 0u) << server.requests().back();
}

TEST_F(HttpDownloadTest, FailuresKeepTheTargetAndLeaveNoTemporaryFile) {
    struct Case {
        std::string path;
        std::string errorPart;
    };
    const Case cases[] = {
        {"/missing.txt", "HTTP/1.1 404 Not Found"},
        {"/cut", ""},
        {"/garbage", ""},
    };
    for (const Case& c : cases) {
        writeFile(target, "old");
        EXPECT_FALSE(client.DownloadFile(server.base() + c.path, target)) << c.path;
        EXPECT_EQ(readFile(target), "old") << c.path;
        EXPECT_TRUE(NoTemporaryFile()) << c.path;
        EXPECT_FALSE(client.LastError().empty()) << c.path;
        EXPECT_NE(client.LastError().find(c.errorPart), std::string::npos) << client.LastError();
        EXPECT_FALSE(client.Aborted());
    }
    EXPECT_FALSE(client.DownloadFile("https-less://127.0.0.1/x", target));
    EXPECT_FALSE(client.DownloadFile(server.base() + "/new.txt", temp.file("no/such/folder/x.txt")));
}

TEST_F(HttpDownloadTest, KeepGoingAbortsASlowTransfer) {
    int calls = 0;
    client.KeepGoing = [&] { return ++calls < 5; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.DownloadFile(server.base() + "/drip", target));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_TRUE(client.Aborted());
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(NoTemporaryFile());
}

TEST_F(HttpDownloadTest, TheProxyGetsTheRequestWithBasicCredentialsThatNoErrorShows) {
    TLoginData login;
    login.HTTP = {true, "127.0.0.1", server.port(), "user", "s3cret-pw", true};
    client.SetLogin(login);
    ASSERT_TRUE(client.DownloadFile("http://far.example/new.txt", target)) << client.LastError();
    EXPECT_EQ(readFile(target), "new content");
    const std::string head = server.requests().back();
    EXPECT_EQ(head.rfind("GET http://far.example/new.txt HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Proxy-Authorization: Basic " + Base64Encode("user:s3cret-pw")), std::string::npos) << head;

    EXPECT_FALSE(client.DownloadFile("http://far.example/missing", target));
    EXPECT_EQ(client.LastError().find("s3cret-pw"), std::string::npos);
}

TEST_F(HttpDownloadTest, AShortPasswordIsHiddenWithoutMaskingTheRestOfTheError) {
    // A port nobody listens on: the network library's text names host and port.
    int closedPort = 0;
    {
        LoopbackHttpServer gone{{}, 0};
        closedPort = gone.port();
    }
    const std::string address = "http://user:1@127.0.0.1:" + std::to_string(closedPort) + "/x.txt";
    EXPECT_FALSE(client.DownloadFile(address, target));
    EXPECT_NE(client.LastError().find("127.0.0.1"), std::string::npos) << client.LastError();
    EXPECT_EQ(client.LastError().find("***"), std::string::npos) << client.LastError();
    EXPECT_TRUE(NoTemporaryFile());
}

TEST(OnlineTest, AnHttpAnswerOf404CountsAsOnline) {
    LoopbackHttpServer server{{}};
    TLoginData login;
    login.PingType = 1;
    TQSInternet client(login);
    EXPECT_TRUE(client.IsOnline("127.0.0.1:" + std::to_string(server.port()))) << client.LastError();
    EXPECT_TRUE(client.IsOnline("http://127.0.0.1:" + std::to_string(server.port()) + "/some/page"));
    EXPECT_EQ(server.requests().back().rfind("GET /bla.bla HTTP/1.1\r\n", 0), 0u);

    EXPECT_FALSE(client.IsOnline("127.0.0.1:" + std::to_string(ClosedLoopbackPort())));
    EXPECT_FALSE(client.LastError().empty());
    EXPECT_FALSE(client.IsOnline(""));
}

TEST(OnlineTest, AnIcmpEchoOfTheLoopbackHostIsAnswered) {
    TQSInternet client;  // kind 0
    const bool online = client.IsOnline("http://127.0.0.1:1234/");
    if (!online && client.LastError().starts_with("No ICMP socket"))
        GTEST_SKIP() << "this system allows no ICMP socket: " << client.LastError();
    EXPECT_TRUE(online) << client.LastError();
    EXPECT_FALSE(client.IsOnline("no-such-host.invalid"));
}

/// pyftpdlib serving a folder on 127.0.0.1, stopped by itself after a while.
class FtpServer {
public:
    /// With a user, only that user (and its password) may log in.
    explicit FtpServer(const std::string& folder, const std::string& user = "", const std::string& password = "")
        : port_(ClosedLoopbackPort()) {
        std::string parameters = "30 /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p " + std::to_string(port_) +
                                 " -d \"" + folder + "\"";
        if (!user.empty())
            parameters += " -u " + user + " -P " + password;
        if (!std::filesystem::exists("/usr/bin/python3") || !StartProcess("timeout", parameters, "", process_))
            return;
        for (int i = 0; i < 100 && !ready_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ready_ = Accepts();
        }
    }
    ~FtpServer() { TerminateProcess(process_); }
    bool ready() const { return ready_; }
    int port() const { return port_; }

private:
    bool Accepts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return ok;
    }

    int port_;
    StartedProcess process_;
    bool ready_ = false;
};

TEST(FtpDownloadTest, RetrievesWithTheAnonymousLogin) {
    ScopedTempDir temp;
    writeFile(temp.file("served/sub/file.bin"), std::string("ftp\0data", 8));
    FtpServer server(temp.file("served"));
    if (!server.ready())
        GTEST_SKIP() << "pyftpdlib is not available (/usr/bin/python3 -m pyftpdlib)";
    TQSInternet client;
    const std::string target = temp.file("got.bin");
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(client.DownloadFile(base + "/sub/file.bin", target)) << client.LastError();
    EXPECT_EQ(readFile(target), std::string("ftp\0data", 8));

    EXPECT_FALSE(client.DownloadFile(base + "/sub/missing.bin", target));
    EXPECT_EQ(readFile(target), std::string("ftp\0data", 8));
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".got.bin.", 0), 0u) << "a partial download was left";
}

// A user and password written into the address log in as that user; the
// anonymous login is for addresses that name none.
TEST(FtpDownloadTest, AUserInTheAddressLogsInAsThatUser) {
    ScopedTempDir temp;
    writeFile(temp.file("served/private.bin"), "for the user");
    FtpServer server(temp.file("served"), "builder", "s3cret");
    if (!server.ready())
        GTEST_SKIP() << "pyftpdlib is not available (/usr/bin/python3 -m pyftpdlib)";
    TQSInternet client;
    const std::string port = std::to_string(server.port());
    ASSERT_TRUE(client.DownloadFile("ftp://builder:s3cret@127.0.0.1:" + port + "/private.bin", temp.file("got.bin")))
        << client.LastError();
    EXPECT_EQ(readFile(temp.file("got.bin")), "for the user");
    EXPECT_FALSE(client.DownloadFile("ftp://127.0.0.1:" + port + "/private.bin", temp.file("anon.bin")));
    EXPECT_EQ(client.LastError().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
