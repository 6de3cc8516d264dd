/*
 * Builds the network client from the registry's browser proxy overlaid by the settings file,
 * writes proxy settings back with their credentials scrambled, and answers the host queries of If
 * lines. Registry queries open the key by its root name with KEY_READ and hold it in a
 * ScopedRegKey. Each network query builds a fresh client from the settings file named in the
 * program state. That client's KeepGoing callback pumps messages and returns false once a stop is
 * requested.
 */
#include "engine/DefaultHostQueries.h"

#include "engine/ProgramState.h"
#include "engine/ProgramUtilities.h"
#include "engine/SettingsFile.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "services/RegistryRootName.h"
#include "services/SystemInfo.h"
#include "services/WindowsUtils.h"

#include <string_view>

namespace qs {

namespace {

// Drops only one leading backslash: "\Software\X" becomes "Software\X", while a doubled backslash
// keeps one.
std::string_view KeyPath(std::string_view key) {
    if (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    return key;
}

// Only the user and password are unscrambled, each with its own seed; the host, port and flags are
// kept as stored.
TProxyValues ClearProxy(bool use, const std::string& host, std::int32_t port, const std::string& user,
                        const std::string& password, bool basicAuth, std::uint32_t userSeed, std::uint32_t passwordSeed) {
    return {use, host, port, UnscrambleText(user, userSeed), UnscrambleText(password, passwordSeed), basicAuth};
}

}  // namespace

// Only the browser's hosts and ports are passed as defaults. The use flags, credentials,
// authentication, DNS, ping type and stall seconds all come from what ReadProxySettings returns.
TQSInternet NetworkClientFor(const std::string& settingsFile, Registry& registry) {
    TLoginData browser;
    ApplyBrowserProxy(registry, browser);
    ProxySettings defaults;
    defaults.HTTPHost = browser.HTTP.Host;
    defaults.HTTPPort = browser.HTTP.Port;
    defaults.FTPHost = browser.FTP.Host;
    defaults.FTPPort = browser.FTP.Port;
    const ProxySettings p = TSettingsFile(settingsFile).ReadProxySettings(defaults);
    TLoginData login;
    login.HTTP = ClearProxy(p.UseHTTPProxy, p.HTTPHost, p.HTTPPort, p.HTTPUser, p.HTTPPassword, p.HTTPBasicAuth,
                            kSeedHTTPUser, kSeedHTTPPassword);
    login.FTP = ClearProxy(p.UseFTPProxy, p.FTPHost, p.FTPPort, p.FTPUser, p.FTPPassword, p.FTPBasicAuth,
                           kSeedFTPUser, kSeedFTPPassword);
    login.DNS = p.DNS;
    login.PingType = p.PingType;
    login.StallSeconds = p.StallSeconds;
    return TQSInternet(std::move(login));
}

// Scrambles each credential with the same per-field seed that NetworkClientFor unscrambles it
// with.
bool SaveNetworkLogin(const std::string& settingsFile, const TLoginData& login) {
    ProxySettings p;
    p.UseHTTPProxy = login.HTTP.Use;
    p.HTTPHost = login.HTTP.Host;
    p.HTTPPort = login.HTTP.Port;
    p.HTTPUser = ScrambleText(login.HTTP.User, kSeedHTTPUser);
    p.HTTPPassword = ScrambleText(login.HTTP.Password, kSeedHTTPPassword);
    p.HTTPBasicAuth = login.HTTP.BasicAuth;
    p.UseFTPProxy = login.FTP.Use;
    p.FTPHost = login.FTP.Host;
    p.FTPPort = login.FTP.Port;
    p.FTPUser = ScrambleText(login.FTP.User, kSeedFTPUser);
    p.FTPPassword = ScrambleText(login.FTP.Password, kSeedFTPPassword);
    p.FTPBasicAuth = login.FTP.BasicAuth;
    p.DNS = login.DNS;
    p.PingType = login.PingType;
    return TSettingsFile(settingsFile).WriteProxySettings(p);
}

// Gives true only when opening returns ERROR_SUCCESS; any other code gives false.
bool DefaultHostQueries::RegistryKeyExists(const std::string& root, const std::string& key) {
    ScopedRegKey opened(registry_);
    return registry_.RegOpenKeyEx(RegRootFromName(root), KeyPath(key), 0, KEY_READ, opened.out()) == ERROR_SUCCESS;
}

// Gives false when the key cannot be opened. The query passes null data and type pointers, so it
// checks only that the value is present.
bool DefaultHostQueries::RegistryValueExists(const std::string& root, const std::string& key,
                                             const std::string& value) {
    ScopedRegKey opened(registry_);
    if (registry_.RegOpenKeyEx(RegRootFromName(root), KeyPath(key), 0, KEY_READ, opened.out()) != ERROR_SUCCESS)
        return false;
    return registry_.RegQueryValueEx(opened.get(), value, nullptr, nullptr) == ERROR_SUCCESS;
}

bool DefaultHostQueries::AddressReachable(const std::string& address) {
    if (!state_)
        return false;
    TQSInternet client = NetworkClientFor(state_->SettingsFile, registry_);
    const ProgramState& state = *state_;
    // The callback captures the state by reference and lives in the local client, so it is not
    // used after this call returns.
    client.KeepGoing = [&state] {
        PumpMessages();
        return !state.StopRequested;
    };
    return client.IsOnline(address);
}

bool DefaultHostQueries::CheckOnline() {
    if (!state_)
        return false;
    const std::string& host = state_->options.WebCheckDomain;
    // An empty web-check domain falls back to kDefaultWebCheckDomain.
    return AddressReachable(host.empty() ? std::string(kDefaultWebCheckDomain) : host);
}

// The qs:: qualification is needed because an unqualified name would find this member first and
// call itself.
bool DefaultHostQueries::IsProcessRunning(const std::string& nameOrPath) {
    return qs::IsProcessRunning(nameOrPath);
}

}  // namespace qs
