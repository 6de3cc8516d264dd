// The name an outside tool's plugin file gives itself.
#pragma once

#include <string>
#include <string_view>

namespace qs {

class ParsedScript;

/// The Name of an outside tool's plugin file ([PEBuilder] Name), without
/// enclosing quotes.
std::string ReadPluginName(std::string_view file);
/// The same, from a script file already read.
std::string ReadPluginName(const ParsedScript& plugin);

}  // namespace qs
