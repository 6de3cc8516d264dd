// The commands that call other sections and scripts (Run, Loop, Exec) and
// that end a script or the whole build (Exit, Halt).
#pragma once

#include "engine/NestingDepth.h"

#include <cstddef>
#include <string_view>

namespace qs {

class TScriptRunner;

/// How many Run, Loop and Exec calls may be active at once (the cap they
/// share with embedded commands and blocks). A script that calls itself
/// without end is stopped here instead of exhausting the stack.
inline constexpr int kMaxNestedCalls = kMaxNesting;

/// Fills the current Run parameters from a comma text: parameter k is field
/// first+k-1 expanded once more, with its blanks escaped; "#1" to "#9" always
/// exist. Under "System,SplitParameters" an escaped comma also separates.
void SetRunParams(TScriptRunner& run, std::string_view commaText, std::size_t first);

/// Runs a section of another script (or of the same one) in a nested run
/// context of its own, with the caller's folders and log, without the
/// project's entry and exit lines. The caller's exit command, statuses,
/// interface section and exit flag are kept. False when the section did not run.
bool Exec(TScriptRunner& run, std::string_view file, std::string_view section, std::string_view parameters);

enum class ExitScope { Script, Process };

/// Exit (Script) ends the running script, Halt (Process) the whole build;
/// both log the text as a warning.
void CmdExitHalt(TScriptRunner& run, std::string_view text, ExitScope scope);

}  // namespace qs
