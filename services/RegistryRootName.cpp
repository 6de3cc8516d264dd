#include "services/RegistryRootName.h"

#include "platform/Text.h"

#include <string>

namespace qs {

HKEY RegRootFromName(std::string_view rootName) {
    std::string name = AsciiUpperCase(rootName);
    if (name == "HKCR")
        return HKEY_CLASSES_ROOT;
    if (name == "HKLM" || name == "HKEY_LOCAL_MACHINE")
        return HKEY_LOCAL_MACHINE;
    if (name == "HKEY_USERS")
        return HKEY_USERS;
    if (name == "HKEY_CURRENT_CONFIG")
        return HKEY_CURRENT_CONFIG;
    return HKEY_CURRENT_USER;
}

}  // namespace qs
