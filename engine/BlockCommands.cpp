#include "engine/CommandTable.h"

namespace qs {

void RegisterBlockCommands(CommandTable&) {}

}  // namespace qs
