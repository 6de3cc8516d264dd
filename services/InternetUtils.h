// The program's network client: HTTP and FTP downloads into a file, through
// an optional proxy, and the test whether a web host can be reached. Every
// request blocks the calling thread but calls back while it waits, so the
// caller can let the window run and abort the transfer when the user stops.
//
// Proxy user names and passwords are kept in clear text here only; the
// settings file stores them scrambled (ScrambleText). Nothing in this unit
// ever writes a password to a log or an error text.
#pragma once

#include "services/AddressText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qs {

class Registry;

// Seeds of the stored proxy credentials, one per settings key.
inline constexpr std::uint32_t kSeedHTTPUser = 64;
inline constexpr std::uint32_t kSeedHTTPPassword = 53;
inline constexpr std::uint32_t kSeedFTPUser = 36;
inline constexpr std::uint32_t kSeedFTPPassword = 71;

/// The stored form of a user name or password: padded with blanks to 21
/// characters, then every character of 32..122 shifted by a draw of a
/// generator seeded with `seed` (other characters are kept and take no draw).
/// This hides the text from a casual look only; it protects nothing.
std::string ScrambleText(std::string_view clear, std::uint32_t seed);
/// The clear text of a stored value, surrounding blanks trimmed.
std::string UnscrambleText(std::string_view stored, std::uint32_t seed);

/// One proxy, credentials in clear text.
struct TProxyValues {
    bool Use = false;
    std::string Host;
    std::int32_t Port = 0;
    std::string User;
    std::string Password;
    /// Send the credentials with basic authentication.
    bool BasicAuth = false;
};

/// Seconds a transfer may receive nothing before it fails.
inline constexpr std::int32_t kDefaultStallSeconds = 60;

/// What the client is configured with.
struct TLoginData {
    TProxyValues HTTP;
    TProxyValues FTP;
    std::string DNS;
    /// The online test: 0 an ICMP echo, 1 an HTTP request.
    std::int32_t PingType = 0;
    /// A transfer that receives nothing for this long fails (a server that
    /// stopped answering would otherwise hold the build until the user stops it).
    std::int32_t StallSeconds = kDefaultStallSeconds;
};

/// Applies a browser-style proxy list: ";" or "," separate items; an item is
/// "host:port" (both protocols) or "protocol=host:port", where a protocol
/// containing "ftp" sets the FTP proxy and one containing "http" the HTTP
/// proxy. Only host and port change.
void ApplyProxyServer(std::string_view proxyServer, TLoginData& data);
/// The browser proxy of the emulated registry: "ProxyServer" of the Internet
/// Settings key when its "ProxyEnable" is 1, first of HKEY_LOCAL_MACHINE,
/// then of HKEY_CURRENT_USER, which wins.
void ApplyBrowserProxy(Registry& registry, TLoginData& data);

/// Receives the bytes of a download in order; false stops the transfer (the
/// last error tells why).
using DownloadSink = std::function<bool(const char* data, std::size_t size)>;

class TQSInternet {
public:
    explicit TQSInternet(TLoginData login = {}) : login_(std::move(login)) {}

    const TLoginData& Login() const { return login_; }
    void SetLogin(TLoginData login) { login_ = std::move(login); }

    /// The FTP proxy's way of logging in, by the name of its option button:
    /// "optTypeNone" 0, "optTypeUserSite" 1, "optTypeSite" 2, "optTypeOpen" 3,
    /// "optTypeUserPass" 4, "optTypeTransparent" 5; another name leaves it.
    void SetFTPProxyType(std::string_view optionName);
    int FTPProxyType() const { return ftpProxyType_; }

    /// Called often while a request waits; false aborts the request. The
    /// window layer lets pending events run here.
    std::function<bool()> KeepGoing;
    /// Bytes received so far and the expected total (0 when unknown).
    std::function<void(std::int64_t received, std::int64_t total)> Progress;

    /// "http://" (any case) goes to HTTPDownload, "ftp://" to FTPDownload;
    /// any other address downloads nothing and gives false.
    bool DownloadFile(std::string_view url, std::string_view target);
    /// GET into a new hidden file beside the target, which then replaces the
    /// target in one step. The address is sent as RequestAddress makes it. An
    /// answer other than success (404, 500, ...), a cut transfer, a transfer
    /// that receives nothing for StallSeconds or an abort gives false, keeps
    /// the target as it was and leaves no temporary file.
    bool HTTPDownload(std::string_view url, std::string_view target);
    /// RETR of the address's path ("ftp://host/path", "ftp://host:port/path")
    /// with the anonymous login, or with the user and password the address
    /// names, through the FTP proxy when one is used; the same file handling
    /// as HTTPDownload.
    bool FTPDownload(std::string_view url, std::string_view target);
    /// The download of DownloadFile handed to `sink` as it arrives, for a
    /// caller that checks the bytes before it puts them anywhere. True when
    /// the whole answer arrived and the sink took all of it.
    bool DownloadTo(std::string_view url, const DownloadSink& sink);

    /// Whether the host of the address answers; never throws. Test kind 0
    /// sends an ICMP echo to the host (a port is ignored); kind 1 requests
    /// "/bla.bla" from it over HTTP (through the HTTP proxy when one is used):
    /// any answer, a 404 included, or a connection the server closes without
    /// a word counts as online. Offline keeps the reason as the last error.
    bool IsOnline(std::string_view address);

    /// The reason of the last failure.
    const std::string& LastError() const { return lastError_; }
    /// Whether the last request ended because KeepGoing answered false.
    bool Aborted() const { return aborted_; }

private:
    bool DownloadIntoFile(std::string_view url, std::string_view target, bool ftp);
    bool Transfer(const std::string& url, const DownloadSink& sink, bool ftp);
    int ftpProxyType_ = 0;
    bool HttpOnline(const std::string& host);
    bool IcmpOnline(const std::string& host);

    TLoginData login_;
    std::string lastError_;
    bool aborted_ = false;
};

}  // namespace qs
