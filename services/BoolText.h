// Boolean values as the program writes them into settings and scripts.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// "True" or "false". The lower-case "false" is how the program has always
/// written it; TextToBool reads both back unchanged.
std::string BoolToText(bool value);
/// True exactly when the text is "true" in any case; everything else is false.
bool TextToBool(std::string_view text);

}  // namespace qs
