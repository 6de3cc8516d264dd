/*
 * Builds the program's one command table on first call by letting each group register its workers
 * into an empty table, whose unfilled slots stay nullptr; a later group's Add overwrites an
 * earlier worker for the same command.
 */
#include "engine/CommandTable.h"

namespace qs {

const CommandTable& CommandTable::Instance() {
    static const CommandTable table = [] {
        CommandTable t;
        RegisterMessageCommands(t);
        RegisterBlockCommands(t);
        RegisterFlowCommands(t);
        RegisterVariableCommands(t);
        RegisterFileCommands(t);
        RegisterIniCommands(t);
        RegisterTextFileCommands(t);
        RegisterProcessCommands(t);
        RegisterHiveCommands(t);
        RegisterRegistryCommands(t);
        RegisterSystemCommands(t);
        RegisterStrFormatCommands(t);
        RegisterRetrieveCommand(t);
        RegisterAttachedFileCommands(t);
        return t;
    }();
    return table;
}

}  // namespace qs
