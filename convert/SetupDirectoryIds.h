// The setup directory ids that plugins name as copy targets, and the folders
// of the target they stand for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qs {

/// Every known id with its folder, written with "%TargetDir%" as the root of
/// the target ("%TargetDir%\I386" is its Windows folder).
std::vector<std::pair<std::string, std::string>> SetupDirectoryIds();

}  // namespace qs
