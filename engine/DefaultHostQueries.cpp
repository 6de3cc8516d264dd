#include "engine/DefaultHostQueries.h"

#include "engine/ProgramUtilities.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "services/SystemInfo.h"

#include <string_view>

namespace qs {

namespace {

std::string_view KeyPath(std::string_view key) {
    if (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    return key;
}

}  // namespace

bool DefaultHostQueries::RegistryKeyExists(const std::string& root, const std::string& key) {
    ScopedRegKey opened(registry_);
    return registry_.RegOpenKeyEx(RegRootFromName(root), KeyPath(key), 0, KEY_READ, opened.out()) == ERROR_SUCCESS;
}

bool DefaultHostQueries::RegistryValueExists(const std::string& root, const std::string& key,
                                             const std::string& value) {
    ScopedRegKey opened(registry_);
    if (registry_.RegOpenKeyEx(RegRootFromName(root), KeyPath(key), 0, KEY_READ, opened.out()) != ERROR_SUCCESS)
        return false;
    return registry_.RegQueryValueEx(opened.get(), value, nullptr, nullptr) == ERROR_SUCCESS;
}

// There is no network client in the program yet: every address is taken as
// unreachable and the program as offline, so scripts take their offline path.
bool DefaultHostQueries::AddressReachable(const std::string&) {
    return false;
}
bool DefaultHostQueries::CheckOnline() {
    return false;
}

bool DefaultHostQueries::IsProcessRunning(const std::string& nameOrPath) {
    return qs::IsProcessRunning(nameOrPath);
}

}  // namespace qs
