// How deep a build may nest: the calls (Run, Loop, Exec), the embedded
// commands of If and Else lines, and the blocks opened by If and Else lines
// all count against one program-wide cap, so that a script that nests
// without end is refused before it exhausts the stack or the log.
#pragma once

namespace qs {

/// How many levels may be active at once.
inline constexpr int kMaxNesting = 256;

/// The levels active now.
int NestingDepth();

/// Takes one level when the cap allows it; true when taken. Each level taken
/// is given back by LeaveNesting.
bool EnterNesting();
void LeaveNesting();

/// One level held for the guard's lifetime, unless the cap is reached.
class NestingLevel {
public:
    NestingLevel() : entered_(EnterNesting()) {}
    ~NestingLevel() {
        if (entered_)
            LeaveNesting();
    }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool Entered() const { return entered_; }

private:
    bool entered_;
};

}  // namespace qs
