/*
 * Downloads over HTTP and FTP through libcurl, tests whether a host answers by an HTTP request or
 * an ICMP echo, reads proxy settings from a proxy-server string or the registry's Internet
 * Settings, and scrambles short texts with a seeded generator. Each libcurl request builds one
 * RequestState that its write, header and progress callbacks share. Transfer sets the request's
 * options, runs it and turns the outcome into lastError_ and aborted_. DownloadIntoFile writes
 * through a FileReplacement and commits it only after the transfer succeeds.
 */
#include "services/InternetUtils.h"

#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qs {

namespace {

TLogger& Log() {
    static TLogger logger(GetRootLogger(), "InternetUtils");
    return logger;
}

// ---- Scramble -------------------------------------------------------------

constexpr std::size_t kScrambledLength = 21;
// Only bytes 32 to 122 are shifted, wrapping within that range of 91 values, so a shifted byte
// stays in the range and every other byte passes unchanged.
constexpr int kFirstShifted = 32;
constexpr int kLastShifted = 122;
constexpr int kShiftRange = 91;

/// The linear congruential generator the stored values were made with.
class StoredValueGenerator {
public:
    explicit StoredValueGenerator(std::uint32_t seed) : state_(seed) {}
    // Advances the state as state * 134775813 + 1 modulo 2^32, then scales the new state to 0..n-1
    // by taking the high 32 bits of state * n: a new state of 0x80000000 with n = 90 gives 45.
    std::uint32_t Below(std::uint32_t n) {
        state_ = state_ * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
    }

private:
    std::uint32_t state_;
};

bool Shifted(unsigned char c) { return c >= kFirstShifted && c <= kLastShifted; }

// Only a single colon marks a port: "host:8080" gives "host", while "::1" or any text with two
// colons comes back whole.
std::string WithoutPort(const std::string& host) {
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos || host.find(':') != colon)
        return host;  // no port, or an IPv6 address
    return host.substr(0, colon);
}

// ---- libcurl --------------------------------------------------------------

void InitCurlOnce() {
    // Function-local static initialisation runs the global setup once per process on the first
    // request; its result is kept and not retried.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

using Clock = std::chrono::steady_clock;

/// What the callbacks of one request share.
struct RequestState {
    TQSInternet* client = nullptr;
    const DownloadSink* sink = nullptr;
    // Set when KeepGoing asks to stop; Transfer then reports an aborted operation.
    bool aborted = false;
    // Set when the sink refuses data; a refused write is a failure whatever libcurl returns.
    bool writeFailed = false;
    /// Why the sink refused the data (its last error).
    unsigned writeError = 0;
    /// The status line of the last HTTP answer ("HTTP/1.1 404 Not Found").
    std::string statusLine;
    /// When the last byte arrived (or the request began).
    Clock::time_point lastData = Clock::now();
    // Bytes received as last reported to the progress callback; a change moves lastData.
    curl_off_t received = 0;
};

// Returning fewer bytes than given makes libcurl end the transfer. The sink's last error is saved
// at once, before later calls can overwrite it. With no sink the body is accepted and dropped.
size_t WriteToSink(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<RequestState*>(user);
    const size_t bytes = size * count;
    if (!request->sink)
        return bytes;  // the answer's body is not wanted
    if (!(*request->sink)(data, bytes)) {
        request->writeFailed = true;
        request->writeError = GetLastError();
        return 0;
    }
    return bytes;
}

// Header lines arrive one per call; each line starting with "HTTP/" replaces the last, so after
// redirects the final answer's status remains.
size_t KeepStatusLine(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<RequestState*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/"))
        request->statusLine = Trim(line);
    return size * count;
}

// lastData moves only when the received count changes, so it marks the last byte, not the last
// call. A nonzero return makes libcurl abort the transfer.
int OnProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto* request = static_cast<RequestState*>(user);
    if (received != request->received) {
        request->received = received;
        request->lastData = Clock::now();
    }
    TQSInternet& client = *request->client;
    if (client.Progress)
        client.Progress(static_cast<std::int64_t>(received), static_cast<std::int64_t>(total));
    if (client.KeepGoing && !client.KeepGoing()) {
        request->aborted = true;
        return 1;
    }
    return 0;
}

constexpr long kConnectSeconds = 30;
constexpr long kMaxRedirects = 5;
// Limit on the whole HTTP online test, connect included.
constexpr long kOnlineTestMilliseconds = 5000;
// Large reads keep the calls per byte few: a download runs at the speed of
// the disk, not of the callbacks.
constexpr long kReceiveBuffer = 512 * 1024;

/// The program's own proxy settings are the only ones that apply. The
/// network library would read the environment's (http_proxy, ALL_PROXY,
/// NO_PROXY, in any case) by itself wherever an option is left unset, so
/// both are always set: an empty proxy means none, an empty exception list
/// means that every host goes through the proxy.
void SetProxy(CURL* curl, const TProxyValues& proxy) {
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    if (!proxy.Use || proxy.Host.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.Host.c_str());
    // A port of 0 or less sets no port option, leaving it to the host string or the library's
    // default.
    if (proxy.Port > 0)
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.Port));
    if (!proxy.User.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.User.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.Password.c_str());
        // BasicAuth forces Basic; otherwise the library may pick any method the proxy offers.
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, proxy.BasicAuth ? CURLAUTH_BASIC : CURLAUTH_ANY);
    }
}

// `request` and `errorBuffer` (CURL_ERROR_SIZE bytes) must outlive the handle, as the callbacks
// and the error option hold their addresses. The buffer is emptied first so CurlErrorText can tell
// whether the library wrote a message.
CurlHandle NewRequest(RequestState& request, const std::string& url, const char* protocols, char* errorBuffer) {
    InitCurlOnce();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return curl;
    CURL* c = curl.get();
    errorBuffer[0] = '\0';
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteToSink);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, KeepStatusLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &request);
    return curl;
}

// Prefers the library's detailed message and falls back to the generic text of the code.
std::string CurlErrorText(CURLcode code, const char* errorBuffer) {
    return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
}

// ---- ICMP echo ------------------------------------------------------------

std::uint16_t Checksum(const unsigned char* data, std::size_t size) {
    // Ones'-complement sum of big-endian 16-bit words, an odd last byte taken as a high byte,
    // carries folded back in, then inverted: words 0x0800 and 0x0001 sum to 0x0801 and give
    // 0xF7FE.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Owns one descriptor and closes it on destruction; a negative one, from a failed socket call, is
// kept and not closed.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

constexpr int kEchoMilliseconds = 1000;
// The only sequence number sent, and replies are matched on it.
constexpr std::uint16_t kEchoSequence = 1;

/// Whether `packet` (with the IP header when `raw`) is the reply to our echo.
bool IsEchoReply(const unsigned char* packet, std::size_t size, bool raw, std::uint16_t id) {
    // A raw socket also delivers the IP header, whose length is the low nibble of its first byte
    // in 4-byte words. 0x45 gives 20, so the ICMP type is at 20, the identifier at 24 and 25, and
    // the sequence at 26 and 27.
    std::size_t offset = 0;
    if (raw) {
        if (size < 20)
            return false;
        offset = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    }
    if (size < offset + 8)
        return false;
    const unsigned char* icmp = packet + offset;
    const auto replyId = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
    const auto replySeq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
    // A datagram socket's identifier is chosen by the kernel and filtered by it.
    return icmp[0] == ICMP_ECHOREPLY && replySeq == kEchoSequence && (!raw || replyId == id);
}

}  // namespace

// Pads to 21 characters with spaces, then shifts each byte from 32 to 122 up by the generator's
// next number below 90, wrapping by 91: 'z' (122) shifted by 5 gives 127, less 91 is 36. Bytes
// outside the range draw no number, and shifted bytes stay in the range, so unscrambling with the
// same seed meets the same draws in the same places.
std::string ScrambleText(std::string_view clear, std::uint32_t seed) {
    std::string text(clear);
    if (text.size() < kScrambledLength)
        text.append(kScrambledLength - text.size(), ' ');
    StoredValueGenerator generator(seed);
    for (char& ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!Shifted(c))
            continue;
        int shifted = c + static_cast<int>(generator.Below(90));
        if (shifted > kLastShifted)
            shifted -= kShiftRange;
        ch = static_cast<char>(shifted);
    }
    return text;
}

// Replays the draws of the same seed and subtracts them, wrapping up by 91 below 32; Trim then
// takes off the padding.
std::string UnscrambleText(std::string_view stored, std::uint32_t seed) {
    std::string text(stored);
    StoredValueGenerator generator(seed);
    for (char& ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!Shifted(c))
            continue;
        int shifted = c - static_cast<int>(generator.Below(90));
        if (shifted < kFirstShifted)
            shifted += kShiftRange;
        ch = static_cast<char>(shifted);
    }
    return Trim(text);
}

// Semicolons and commas both separate items. "proto=host:port" sets each proxy whose name the
// protocol contains ("https=" sets HTTP), and a bare "host:port" sets both. Items with no colon or
// an unparsable port are skipped, and later items overwrite earlier ones: "a:1;ftp=b:2" leaves FTP
// at b:2 and HTTP at a:1.
void ApplyProxyServer(std::string_view proxyServer, TLoginData& data) {
    const std::string list = ReplaceAll(proxyServer, ";", ",");
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = Trim(std::string_view(list).substr(start, end - start));
        start = end + 1;
        std::string protocol;
        std::string address = item;
        if (const std::size_t equals = item.find('='); equals != std::string::npos) {
            protocol = AsciiLowerCase(item.substr(0, equals));
            address = item.substr(equals + 1);
        }
        const std::size_t colon = address.rfind(':');
        if (address.empty() || colon == std::string::npos)
            continue;
        const std::string host = address.substr(0, colon);
        std::int32_t port = 0;
        if (!TryStrToInt(address.substr(colon + 1), port))
            continue;
        const bool both = protocol.empty();
        if (both || protocol.find("ftp") != std::string::npos) {
            data.FTP.Host = host;
            data.FTP.Port = port;
        }
        if (both || protocol.find("http") != std::string::npos) {
            data.HTTP.Host = host;
            data.HTTP.Port = port;
        }
    }
}

// The machine's settings are read before the user's, so an enabled user setting overrides them and
// a disabled one leaves them. A root lacking the key or ProxyEnable is skipped.
void ApplyBrowserProxy(Registry& registry, TLoginData& data) {
    static constexpr std::string_view kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        ScopedRegKey key(registry);
        if (registry.RegOpenKeyEx(root, kKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS)
            continue;
        unsigned type = 0;
        std::string enable;
        if (registry.RegQueryValueEx(key.get(), "ProxyEnable", &type, &enable) != ERROR_SUCCESS)
            continue;
        // A DWORD counts as enabled only when its first byte is 1 and the rest are zero; any other
        // type counts when its text before the first NUL is "1".
        const bool enabled = type == REG_DWORD ? (!enable.empty() && enable[0] == 1 &&
                                                  enable.find_first_not_of('\0', 1) == std::string::npos)
                                               : enable.substr(0, enable.find('\0')) == "1";
        std::string server;
        if (enabled && registry.RegQueryValueEx(key.get(), "ProxyServer", nullptr, &server) == ERROR_SUCCESS)
            ApplyProxyServer(server.substr(0, server.find('\0')), data);
    }
}

bool TQSInternet::DownloadFile(std::string_view url, std::string_view target) {
    if (StartsTextAscii(url, "http://"))
        return HTTPDownload(url, target);
    if (StartsTextAscii(url, "ftp://"))
        return FTPDownload(url, target);
    aborted_ = false;
    lastError_ = "Unsupported address: " + ShownAddress(url);
    return false;
}

// Accepts the same schemes as DownloadFile, but the body goes to the caller's sink and no file is
// written.
bool TQSInternet::DownloadTo(std::string_view url, const DownloadSink& sink) {
    const bool http = StartsTextAscii(url, "http://");
    if (!http && !StartsTextAscii(url, "ftp://")) {
        aborted_ = false;
        lastError_ = "Unsupported address: " + ShownAddress(url);
        return false;
    }
    return Transfer(RequestAddress(url), sink, !http);
}

// Stores the name's position in the table, 0 to 5; an unknown name leaves the type as it was.
void TQSInternet::SetFTPProxyType(std::string_view optionName) {
    static constexpr std::string_view kTypes[] = {"optTypeNone", "optTypeUserSite", "optTypeSite",
                                                  "optTypeOpen", "optTypeUserPass", "optTypeTransparent"};
    for (int i = 0; i < 6; ++i)
        if (SameTextAscii(optionName, kTypes[i]))
            ftpProxyType_ = i;
}

bool TQSInternet::HTTPDownload(std::string_view url, std::string_view target) {
    return DownloadIntoFile(url, target, false);
}

bool TQSInternet::FTPDownload(std::string_view url, std::string_view target) {
    return DownloadIntoFile(url, target, true);
}

namespace {
/// Why the download could not be written to its target.
std::string WriteFailureText(unsigned error, const std::string& target) {
    // Access denied on an existing target is reported as the target being undeletable; any other
    // error gets the system message and the path.
    if (error == ERROR_ACCESS_DENIED && FileExists(target))
        return "Unable to delete existing file";
    return SysErrorMessage(error) + " (" + target + ")";
}

/// The line for a transfer that received nothing for too long.
std::string StallText(std::int32_t seconds) {
    return "The server sent nothing for " + std::to_string(seconds) + " seconds; the transfer was given up";
}
}  // namespace

bool TQSInternet::DownloadIntoFile(std::string_view url, std::string_view target, bool ftp) {
    aborted_ = false;
    lastError_.clear();
    const std::string file(target);
    // The transfer goes into a file of its own beside the target, so neither
    // the target nor any other file is touched before the whole file is here.
    FileReplacement out(file);
    if (!out.ok()) {
        lastError_ = WriteFailureText(out.error(), file);
        return false;
    }
    const DownloadSink sink = [&out](const char* data, std::size_t size) { return out.Write(data, size); };
    // A failed transfer leaves the target as it was. When the replacement recorded its own error,
    // that error, with the path, replaces Transfer's message.
    if (!Transfer(RequestAddress(url), sink, ftp)) {
        if (out.error() != 0)
            lastError_ = WriteFailureText(out.error(), file);
        return false;
    }
    // Transfer logged nothing on success, so a failed commit is logged here.
    if (!out.Commit()) {
        lastError_ = WriteFailureText(out.error(), file);
        Log().Error("Download of " + ShownAddress(url) + " failed: " + lastError_);
        return false;
    }
    return true;
}

// Resets the outcome, then sets options by protocol. Both get stall detection; FTP gets an
// anonymous login unless the address names a user, plus the FTP proxy. HTTP fails on error
// statuses and follows up to 5 redirects, to http or https only, plus the HTTP proxy.
bool TQSInternet::Transfer(const std::string& url, const DownloadSink& sink, bool ftp) {
    aborted_ = false;
    lastError_.clear();
    RequestState request;
    request.client = this;
    request.sink = &sink;
    char errorBuffer[CURL_ERROR_SIZE];
    CurlHandle curl = NewRequest(request, url, ftp ? "ftp" : "http", errorBuffer);
    if (!curl) {
        lastError_ = "The network library could not be started";
        return false;
    }
    CURL* c = curl.get();
    // libcurl times out a transfer that stays below 1 byte per second for stallSeconds; a
    // StallSeconds of 0 or less uses kDefaultStallSeconds.
    const std::int32_t stallSeconds = login_.StallSeconds > 0 ? login_.StallSeconds : kDefaultStallSeconds;
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallSeconds));
    if (ftp) {
        // A user named in the address logs in as that user; anyone else anonymously.
        if (!AddressNamesUser(url)) {
            curl_easy_setopt(c, CURLOPT_USERNAME, "anonymous");
            curl_easy_setopt(c, CURLOPT_PASSWORD, "quillstack@localhost");
        }
        SetProxy(c, login_.FTP);
    } else {
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        SetProxy(c, login_.HTTP);
    }
    const CURLcode result = curl_easy_perform(c);
    // The handle is released before the outcome is read; only the RequestState and the local error
    // buffer are looked at afterwards.
    curl.reset();
    if (result == CURLE_OK && !request.writeFailed)
        return true;
    // Causes are tried in order: abort, refused write, a timeout with no data for the whole stall
    // period, so that another timeout is not reported as a stall, an HTTP error with its status
    // line, then the library's message passed through WithoutAddressPassword.
    aborted_ = request.aborted;
    if (request.aborted)
        lastError_ = SysErrorMessage(ERROR_OPERATION_ABORTED);
    else if (request.writeFailed)
        lastError_ = SysErrorMessage(request.writeError);
    else if (result == CURLE_OPERATION_TIMEDOUT && Clock::now() - request.lastData >= std::chrono::seconds(stallSeconds))
        lastError_ = StallText(stallSeconds);
    else if (result == CURLE_HTTP_RETURNED_ERROR && !request.statusLine.empty())
        lastError_ = request.statusLine;
    else
        lastError_ = WithoutAddressPassword(CurlErrorText(result, errorBuffer), url);
    Log().Error("Download of " + ShownAddress(url) + " failed: " + lastError_);
    return false;
}

// PingType 1 tests by HTTP and any other value by ICMP echo; an exception from either becomes
// lastError_ and false.
bool TQSInternet::IsOnline(std::string_view address) {
    aborted_ = false;
    lastError_.clear();
    const std::string host = HostOfAddress(address);
    if (host.empty()) {
        lastError_ = "No host to test";
        return false;
    }
    try {
        return login_.PingType == 1 ? HttpOnline(host) : IcmpOnline(host);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

// Any answer means online, even an error status, as FAILONERROR is left unset here, and an empty
// reply counts too; the path requested need not exist.
bool TQSInternet::HttpOnline(const std::string& host) {
    RequestState request;
    request.client = this;
    char errorBuffer[CURL_ERROR_SIZE];
    const std::string url = "http://" + host + "/bla.bla";
    CurlHandle curl = NewRequest(request, url, "http", errorBuffer);
    if (!curl) {
        lastError_ = "The network library could not be started";
        return false;
    }
    // A proxy is no name server: with one in use the request simply goes through it.
    SetProxy(curl.get(), login_.HTTP);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kOnlineTestMilliseconds);
    const CURLcode result = curl_easy_perform(curl.get());
    long code = 0;
    // The response code is only logged and does not decide the result.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
    Log().Debug("HTTP Ping result: " + std::to_string(code));
    if (result == CURLE_OK || result == CURLE_GOT_NOTHING)
        return true;
    aborted_ = request.aborted;
    lastError_ = CurlErrorText(result, errorBuffer);
    return false;
}

// Resolves IPv4 addresses only, sends one 16-byte echo request, then waits up to one second in all
// for a matching reply, dropping any other packet that arrives.
bool TQSInternet::IcmpOnline(const std::string& hostWithPort) {
    const std::string host = WithoutPort(hostWithPort);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (const int err = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); err != 0 || !found) {
        lastError_ = std::string("Host not found: ") + ::gai_strerror(err);
        return false;
    }
    sockaddr_in to{};
    std::memcpy(&to, found->ai_addr, sizeof(to));
    ::freeaddrinfo(found);

    // An unprivileged echo socket where the system allows it, else a raw one.
    bool raw = false;
    Socket echoSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    std::unique_ptr<Socket> rawSocket;
    int fd = echoSocket.fd();
    if (fd < 0) {
        rawSocket = std::make_unique<Socket>(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
        fd = rawSocket->fd();
        raw = true;
    }
    if (fd < 0) {
        lastError_ = "No ICMP socket: " + SysErrorMessage(ErrorFromErrno(errno));
        return false;
    }
    // The low 16 bits of the process id identify the request; only a raw socket's replies are
    // checked against it.
    const auto id = static_cast<std::uint16_t>(::getpid() & 0xFFFF);
    // Type, code, a zero checksum, identifier and sequence in network order, then two payload
    // bytes and zero padding. The checksum is computed over all 16 bytes while its field is zero,
    // then stored.
    unsigned char packet[16] = {ICMP_ECHO, 0, 0, 0, static_cast<unsigned char>(id >> 8),
                                static_cast<unsigned char>(id & 0xFF), 0, kEchoSequence, 'q', 's'};
    const std::uint16_t sum = Checksum(packet, sizeof(packet));
    packet[2] = static_cast<unsigned char>(sum >> 8);
    packet[3] = static_cast<unsigned char>(sum & 0xFF);
    if (::sendto(fd, packet, sizeof(packet), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) < 0) {
        lastError_ = SysErrorMessage(ErrorFromErrno(errno));
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEchoMilliseconds);
    for (;;) {
        // The time left is recomputed each round, so unrelated packets cannot stretch the wait
        // past the deadline; a timeout or poll error ends it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        unsigned char reply[1500];
        const ssize_t got = ::recv(fd, reply, sizeof(reply), 0);
        if (got > 0 && IsEchoReply(reply, static_cast<std::size_t>(got), raw, id)) {
            Log().Debug("HTTP Ping reply from " + host);
            return true;
        }
    }
    Log().Debug("HTTP Ping no reply from " + host);
    lastError_ = "No reply from " + host;
    return false;
}

}  // namespace qs
