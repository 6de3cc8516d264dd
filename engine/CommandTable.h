// The workers of the script commands, one per position of the command list.
// A command without a worker (built by a later part of the program) answers
// with an error line saying it is not available.
#pragma once

#include "engine/CommandLists.h"
#include "engine/LinePipeline.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TScriptRunner;

/// One command line as its worker sees it.
struct CommandCall {
    TScriptRunner& run;
    /// The trimmed line as the executor received it.
    std::string_view line;
    /// The line's items at every stage (as written, expanded, unescaped).
    const LineItems& parts;
    /// The unescaped items; item 0 is the command word.
    const std::vector<std::string>& U;
};

using CommandWorker = void (*)(CommandCall& call);

class CommandTable {
public:
    /// The program's table, filled once by every group of commands.
    static const CommandTable& Instance();
    /// The worker of a command, or nullptr when it has none.
    CommandWorker Find(Cmd command) const { return workers_[static_cast<size_t>(command)]; }
    void Add(Cmd command, CommandWorker worker) { workers_[static_cast<size_t>(command)] = worker; }

private:
    std::array<CommandWorker, kCommandCount> workers_{};
};

// Each group of commands adds its workers to the table.
void RegisterMessageCommands(CommandTable& table);  // Echo, Message, Wait, Beep
void RegisterBlockCommands(CommandTable& table);    // If, Else, End
void RegisterFlowCommands(CommandTable& table);     // Run, Loop, Exec, Exit, Halt
void RegisterVariableCommands(CommandTable& table); // Set, GetParam, PackParam, AddVariables
void RegisterFileCommands(CommandTable& table);     // FileCopy, Expand, ..., DirCopy, DirMake, ...
void RegisterIniCommands(CommandTable& table);      // IniWrite, IniRead, ..., IniMerge
void RegisterTextFileCommands(CommandTable& table); // TXTAddLine, TXTDelEmptyLines, ..., TXTReplace
void RegisterProcessCommands(CommandTable& table);  // ShellExecute..., Visible, WebGet, WebGetIfNotExist
void RegisterHiveCommands(CommandTable& table);     // Hive
void RegisterRegistryCommands(CommandTable& table); // RegWrite, RegRead, RegDelete, ..., RegHiveUnload
void RegisterSystemCommands(CommandTable& table);   // System
void RegisterStrFormatCommands(CommandTable& table); // StrFormat
void RegisterRetrieveCommand(CommandTable& table);  // Retrieve
void RegisterAttachedFileCommands(CommandTable& table); // Encode, ExtractFile, ..., ExtractAndRun

}  // namespace qs
