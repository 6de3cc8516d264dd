#include "engine/ProjectBuildOrder.h"

namespace qs {

std::vector<BuildNode> ProjectBuildOrder(const std::string&, const ProgramState&) { return {}; }

}  // namespace qs
