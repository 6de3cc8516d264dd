// How deep a build may nest: the calls (Run, Loop, Exec), the embedded
// commands of If and Else lines, and the blocks opened by If and Else lines
// all count against one cap for the whole build, so that a script that nests
// without end is refused before it exhausts the stack or the log.
#pragma once

namespace qs {

/// How many levels may be active at once.
inline constexpr int kMaxNesting = 256;

/// The levels a build holds now. The program state owns one, so a second
/// program (or a test) starts at depth 0 whatever an earlier one left.
class NestingDepth {
public:
    int Levels() const { return levels_; }

    /// Takes one level when the cap allows it; true when taken. Each level
    /// taken is given back by Leave.
    bool Enter();
    void Leave();

private:
    int levels_ = 0;
};

/// One level held for the guard's lifetime, unless the cap is reached.
class NestingLevel {
public:
    explicit NestingLevel(NestingDepth& depth) : depth_(depth), entered_(depth.Enter()) {}
    ~NestingLevel() {
        if (entered_)
            depth_.Leave();
    }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool Entered() const { return entered_; }

private:
    NestingDepth& depth_;
    bool entered_;
};

}  // namespace qs
