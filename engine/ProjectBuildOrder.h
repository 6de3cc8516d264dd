// The nodes a whole-project build walks: the project's tree in tree order,
// as the main window's tree shows it, with the ticks read from the files.
#pragma once

#include "engine/BuildDriver.h"

#include <string>
#include <vector>

namespace qs {

struct ProgramState;

/// The project's nodes in tree order (the build runs the ticked scripts,
/// links and plugins among them).
std::vector<BuildNode> ProjectBuildOrder(const std::string& projectFile, const ProgramState& state);

}  // namespace qs
