// The variable stores that live from start-up to exit: the program's
// constants, the settings file's variables, the project's constants and the
// project file's variables. Start-up makes the one object; every run reads
// and refills it.
#pragma once

#include "engine/HostValues.h"
#include "engine/VariablesManager.h"

namespace qs {

struct GlobalVariableStores {
    /// What the program constants tell about the host; filled by start-up.
    HostValues Host;
    TVariablesManager ProgramConst{"ProgramConst"};
    TVariablesManager ProgramVars{"ProgramVars"};
    TVariablesManager ProjectConsts{"ProjectConsts"};
    TVariablesManager ProjectVars{"ProjectVars"};
};

}  // namespace qs
