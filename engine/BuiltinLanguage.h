// The English language table that the program carries inside itself, byte
// for byte the file resources/lang/_default.txt (generated into the build).
#pragma once

#include <string_view>

namespace qs {

/// The built-in table's bytes: lines "!#" + number + "=" + text, CR LF ends,
/// Windows-1252 text.
std::string_view BuiltinLanguageBytes();

}  // namespace qs
