// Finding the project a script belongs to. The unattended build and the
// editor modes start from a script file alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// The project file of a script: the first "*.project" file other than
/// "folder.project" (names beginning with "." passed over, names compared in
/// byte order so the answer never depends on the folder's listing order) in
/// the script's folder or in the nearest folder above it that has one.
/// Nothing when no folder up to the root holds one.
std::optional<std::string> FindProjectFolder(std::string_view file);

}  // namespace qs
