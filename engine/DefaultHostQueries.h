// The program's own answers to the host queries of If lines: the registry
// and the process list of this machine. The network answers no until the
// network client is part of the program.
#pragma once

#include "engine/HostQueries.h"

namespace qs {

class Registry;

class DefaultHostQueries : public HostQueries {
public:
    /// The registry must outlive the queries.
    explicit DefaultHostQueries(Registry& registry) : registry_(registry) {}

    /// The root by its script name (RegRootFromName); one leading "\" of the key is allowed.
    bool RegistryKeyExists(const std::string& root, const std::string& key) override;
    bool RegistryValueExists(const std::string& root, const std::string& key, const std::string& value) override;
    bool AddressReachable(const std::string& address) override;
    bool CheckOnline() override;
    bool IsProcessRunning(const std::string& nameOrPath) override;

private:
    Registry& registry_;
};

}  // namespace qs
