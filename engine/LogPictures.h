// The pictures of the HTML build log (the logo and one icon for each kind of
// row), carried inside the program so that a page shows them wherever it is
// opened, mailed or posted: the page holds each as a data: URI.
#pragma once

#include <string>
#include <string_view>

namespace qs {

/// The picture's PNG bytes; empty for a name the program does not carry.
/// Names: logo, accept, app, blank, clock, code, cross, ignore, info,
/// parameter, script, warning.
std::string_view LogPictureBytes(std::string_view name);

/// "data:image/png;base64," and the picture's bytes in padded Base64; empty
/// for a name the program does not carry.
const std::string& LogPictureUri(std::string_view name);

}  // namespace qs
