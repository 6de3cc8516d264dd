// Re-indenting of a script's source text: command lines inside If/Else
// blocks move two blanks to the right per open block, everything else is
// trimmed. Lines before the first section and the lines of attachment
// sections ("[Encoded...") are left exactly as they are, because their
// leading blanks may be data.
#pragma once

#include <string>
#include <vector>

namespace qs {

/// Rewrites every line in place, top to bottom. With `indentBlocks` off the
/// lines are only trimmed. The indent carries over section headers; an "End"
/// without an open block leaves the indent at nothing.
void DoIndenting(std::vector<std::string>& lines, bool indentBlocks);

}  // namespace qs
