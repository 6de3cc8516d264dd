#include "engine/NestingDepth.h"

namespace qs {

namespace {

// The engine runs on the user-interface thread only.
int& ActiveLevels() {
    static int levels = 0;
    return levels;
}

}  // namespace

int NestingDepth() { return ActiveLevels(); }

bool EnterNesting() {
    if (ActiveLevels() >= kMaxNesting)
        return false;
    ++ActiveLevels();
    return true;
}

void LeaveNesting() {
    if (ActiveLevels() > 0)
        --ActiveLevels();
}

}  // namespace qs
