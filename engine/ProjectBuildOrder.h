// The nodes a whole-project build walks: the project's tree in tree order,
// as the main window's tree shows it, with the ticks read from the files.
#pragma once

#include "engine/BuildDriver.h"

#include <string>
#include <vector>

namespace qs {

struct ProgramState;
struct TNodeData;
class UiHost;

/// The certification mark of the script header: " ( )" not certified,
/// " (+)" valid, " (?)" altered.
std::string CertificationMark(unsigned char certification);

/// A tree node's data as the build driver takes it.
BuildNode BuildNodeOf(const TNodeData& data, bool ticked);

/// The project's ticked scripts, links and plugins in tree order, from a
/// fresh scan of its folder (the project file's folder). Empty when the
/// project file does not exist.
std::vector<BuildNode> ProjectBuildOrder(const std::string& projectFile, ProgramState& state, UiHost& ui);

}  // namespace qs
