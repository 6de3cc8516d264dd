// Replacing the references inside a script line: language texts ("$#" and a
// four-digit number), Run parameters ("#1" to "#9") and variables (a name
// between percent signs), and finding command macros.
#pragma once

#include "engine/ExpansionScope.h"

#include <string>
#include <string_view>

namespace qs {

/// Replaces every "$#" reference by the log-language text of "!#" and the four
/// characters after "$#" (empty when unknown). A reference whose first
/// character after "$#" is above "9" is no number and stays as written.
std::string ExpandLanguageReferences(std::string_view text, const ExpansionScope& scope);

/// Language references, then Run parameters, then script variables, then
/// interface values; each step only while its marker is still in the text,
/// one pass per store in row order, names matched ignoring case. Unknown
/// references stay as written.
std::string ExpandParameter(std::string_view text, const ExpansionScope& scope);
/// True when ExpandParameter would give the text back unchanged, found
/// without copying it.
bool ExpandsToItself(std::string_view text, const ExpansionScope& scope);

/// The macro value of the word (the global macro wins over the script's);
/// empty when no macro has that name.
std::string MacroValue(std::string_view word, const ExpansionScope& scope);
/// MacroValue, or the word itself when no macro has that name.
std::string LookupMacro(std::string_view word, const ExpansionScope& scope);

}  // namespace qs
