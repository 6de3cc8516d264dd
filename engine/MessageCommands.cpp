#include "engine/CommandTable.h"

namespace qs {

void RegisterMessageCommands(CommandTable&) {}

}  // namespace qs
