// Turns a plugin of the outside boot-media tool (an ini-like ".inf" file of
// folders to make, files to copy, registry values, ini lines and appended
// files) into the text of a script of this program, which the caller saves
// and runs like any script.
//
// The converted script uses macros that the target project defines
// (Hive_Load, Hive_Unload, reg_add, reg_del, Add_Shortcut and %reg%). Lines
// that cannot be converted become warnings echoed at the top of the script's
// process section; a plugin that could not be converted correctly stops there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// Appends the converted script's lines to `lines`. A plugin file that does
/// not exist adds nothing. `macroForm` writes the target project's macro
/// names (HKU/HKLM/HKCU hives, %target_prog%); both callers set it.
void ConvertInf(std::string_view infFile, std::vector<std::string>& lines, bool macroForm = true);

/// The names among `sectionNames` that begin with the kind's name (case
/// ignored), in their order.
std::vector<std::string> FindInfSections(const std::vector<std::string>& sectionNames, std::string_view kind);

/// The name of the script a plugin is converted into: the plugin's own file
/// name followed by ".Script.txt", beside it.
std::string ConvertedScriptName(std::string_view infFile);

/// Converts the plugin and writes the script beside it (CR LF line ends).
/// False, with the last error set, when the plugin cannot be read or the
/// script cannot be written.
bool ConvertPluginToScript(std::string_view infFile, std::string_view scriptFile);

}  // namespace qs
