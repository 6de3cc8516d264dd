#include "engine/CommandTable.h"

namespace qs {

void RegisterFlowCommands(CommandTable&) {}

}  // namespace qs
