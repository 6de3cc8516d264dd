#include "services/RegistryRootName.h"

#include "platform/Text.h"

namespace qs {

HKEY RegRootFromName(std::string_view rootName) {
    // Compared in place: every registry line names its root.
    if (SameTextAscii(rootName, "HKCR"))
        return HKEY_CLASSES_ROOT;
    if (SameTextAscii(rootName, "HKLM") || SameTextAscii(rootName, "HKEY_LOCAL_MACHINE"))
        return HKEY_LOCAL_MACHINE;
    if (SameTextAscii(rootName, "HKEY_USERS"))
        return HKEY_USERS;
    if (SameTextAscii(rootName, "HKEY_CURRENT_CONFIG"))
        return HKEY_CURRENT_CONFIG;
    return HKEY_CURRENT_USER;
}

}  // namespace qs
