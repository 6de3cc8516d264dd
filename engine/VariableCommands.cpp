#include "engine/CommandTable.h"

namespace qs {

void RegisterVariableCommands(CommandTable&) {}

}  // namespace qs
