// The program's own answers to the host queries of If lines: the registry,
// the process list and the network of this machine.
#pragma once

#include "engine/HostQueries.h"
#include "services/InternetUtils.h"

#include <string>

namespace qs {

class Registry;
struct ProgramState;

/// The network client as the program is configured: the browser proxy of the
/// emulated registry, then section [Proxy] of the settings file over it
/// (stored credentials turned into clear text).
TQSInternet NetworkClientFor(const std::string& settingsFile, Registry& registry);
/// Writes the client's settings into section [Proxy] (user names and
/// passwords in their stored form); false when the file could not be written.
bool SaveNetworkLogin(const std::string& settingsFile, const TLoginData& login);

class DefaultHostQueries : public HostQueries {
public:
    /// Without the program state there is no network: every address is
    /// unreachable and the program offline. Both must outlive the queries.
    explicit DefaultHostQueries(Registry& registry) : registry_(registry) {}
    DefaultHostQueries(Registry& registry, const ProgramState& state) : registry_(registry), state_(&state) {}

    /// The root by its script name (RegRootFromName); one leading "\" of the key is allowed.
    bool RegistryKeyExists(const std::string& root, const std::string& key) override;
    bool RegistryValueExists(const std::string& root, const std::string& key, const std::string& value) override;
    /// The network client's online test of the address's host ("host:port" allowed).
    bool AddressReachable(const std::string& address) override;
    /// The online test of the settings' web-check host.
    bool CheckOnline() override;
    bool IsProcessRunning(const std::string& nameOrPath) override;

private:
    Registry& registry_;
    const ProgramState* state_ = nullptr;
};

}  // namespace qs
