// The If/Else/End block state of a build. It is program-wide (an Exec call's
// nested run shares it); each block saves a copy on the run's block stack and
// restores it at its End.
#pragma once

namespace qs {

struct BlockState {
    /// The run is inside at least one block.
    bool insideBlock = false;
    /// The lines of the current block run.
    bool blockExecutes = true;
    /// The last If's effective result was false (read by Else).
    bool lastIfFalse = false;
    /// Raised after an If's embedded command, lowered at the end of each line;
    /// while above 0 error and warning lines are shown as ignored.
    int ifCounter = 0;
    /// The line being executed opens a block (its last item is "begin").
    bool lineOpensBlock = false;
};

/// One saved copy of the block state, with the NoWarning of its time.
struct TScriptBlockContext {
    bool insideBlock = false;
    bool blockExecutes = true;
    int ifCounter = 0;
    bool lastIfFalse = false;
    bool noWarning = false;
    /// The copy saved by a block that holds a nesting level (engine/NestingDepth.h).
    bool holdsNesting = false;
};

}  // namespace qs
