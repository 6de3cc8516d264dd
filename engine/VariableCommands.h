// The commands that set variables and Run parameters: Set, GetParam,
// PackParam and AddVariables. Run's OUT: parameters and Exec's API variables
// reach the same code through the functions below.
#pragma once

#include "engine/CommandLists.h"

#include <cstdint>
#include <string_view>

namespace qs {

class TScriptRunner;

/// The text as a whole number; QSException "'text' is not a valid integer
/// value" when it is none, so the line ends as an exception line.
std::int32_t StrToIntChecked(std::string_view text);

/// What one Set line does, given its operands as written: the name, the value
/// (expanded here) and the optional GLOBAL or PERMANENT. Logs the "SetVar"
/// line unless the name is a Run parameter ("#n").
void SetVariable(TScriptRunner& run, std::string_view name, std::string_view writtenValue, std::string_view flag);

/// Loads the section's "%name%" lines as variables and its other lines as
/// macros of the running script; with GLOBAL (or PERMANENT) also into the
/// build's variables and the global macros. Any other flag text is put
/// before and after every loaded value.
void AddVariables(TScriptRunner& run, std::string_view file, std::string_view section, std::string_view flag);

}  // namespace qs
