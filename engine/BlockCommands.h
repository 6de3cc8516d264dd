// If, Else and End: the lines that branch a script and open and close its
// blocks. The workers are added to the command table by RegisterBlockCommands
// (engine/CommandTable.h); the lines of a block that does not run are skipped
// by the executor itself.
#pragma once

#include <string_view>

namespace qs {

class TScriptRunner;

/// Runs the embedded command of an If or Else line as a line of its own, then
/// raises the If counter, so that what the executor logs before it lowers the
/// counter again at the end of the If line counts as ignored.
void RunEmbeddedCommand(TScriptRunner& run, std::string_view text);

/// The item closes a line that opens a block: "begin", ignoring case.
bool IsBeginLine(std::string_view item);

}  // namespace qs
