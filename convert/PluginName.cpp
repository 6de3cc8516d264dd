/*
 * Reads the Name key of a plugin's [PEBuilder] section, from a path or from a parsed script, with
 * enclosing double quotes stripped.
 */
#include "convert/PluginName.h"

#include "services/ParamEscapes.h"
#include "services/ParsedScript.h"
#include "services/ScriptIniFile.h"

namespace qs {

std::string ReadPluginName(std::string_view file) {
    return StripEnclosingChar(IniRead(file, "PEBuilder", "Name"), '"');
}

std::string ReadPluginName(const ParsedScript& plugin) {
    return StripEnclosingChar(IniRead(plugin, "PEBuilder", "Name"), '"');
}

}  // namespace qs
