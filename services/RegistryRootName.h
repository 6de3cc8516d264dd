// The registry roots as scripts name them.
#pragma once

#include "platform/Registry.h"

#include <string_view>

namespace qs {

/// The root a script names: "HKCU", "HKCR", "HKLM" or "HKEY_LOCAL_MACHINE",
/// "HKEY_USERS", "HKEY_CURRENT_CONFIG", ignoring case; any other name (the
/// long forms of the first two included) means the current user.
HKEY RegRootFromName(std::string_view rootName);

}  // namespace qs
