/*
 * Counts the levels a build holds, refusing a new one at kMaxNesting and never going below zero.
 */
#include "engine/NestingDepth.h"

namespace qs {

bool NestingDepth::Enter() {
    if (levels_ >= kMaxNesting)
        return false;
    ++levels_;
    return true;
}

void NestingDepth::Leave() {
    if (levels_ > 0)
        --levels_;
}

}  // namespace qs
