// Retrieve: facts about a file or folder (size, digest, version), or a file
// or folder the user picks, stored escaped in the variable the line names.
#pragma once

namespace qs {

struct CommandCall;

/// The worker of Retrieve lines: Retrieve,kind,path,variable.
void RetrieveCommand(CommandCall& call);

}  // namespace qs
