// Finding the project a script belongs to, and the project's source folder.
// The unattended build and the editor modes start from a script file alone
// and need both.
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

/// Item 0 of the comma list [Main] SourceDir of the project file, default
/// "%basedir%\Source".
std::string ReadSourceDir(std::string_view projectFile);

}  // namespace qs
