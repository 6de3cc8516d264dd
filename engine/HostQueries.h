// What the If conditions ask of the host beyond files and variables: the
// registry, the network and the process list. The engine takes one
// implementation through EngineServices; tests give their own.
#pragma once

#include <string>

namespace qs {

class HostQueries {
public:
    virtual ~HostQueries() = default;
    /// The registry key exists (root as scripts write it: "HKLM", "HKCU", ...).
    virtual bool RegistryKeyExists(const std::string& root, const std::string& key) = 0;
    /// The registry value exists.
    virtual bool RegistryValueExists(const std::string& root, const std::string& key, const std::string& value) = 0;
    /// An address answers (If,ExistFile,http://... and If,Ping).
    virtual bool AddressReachable(const std::string& address) = 0;
    /// The program's online test (If,Online).
    virtual bool CheckOnline() = 0;
    /// A process of that name or path runs.
    virtual bool IsProcessRunning(const std::string& nameOrPath) = 0;
};

}  // namespace qs
