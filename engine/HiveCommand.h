// The Hive command: a script opens one hive file of the target with load,
// creates keys and writes values with write, removes them with delete and
// closes the file with unload; read is accepted and does nothing. The open
// hive belongs to the run context (TScriptRunner::RegistryHive). The worker
// is added to the command table by RegisterHiveCommands (CommandTable.h).
#pragma once

#include "engine/CommandTable.h"
