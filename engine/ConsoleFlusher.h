// Console output in large writes that a person still sees at once: text
// written to the stream stays in its buffer (no write call per line) and a
// helper thread hands it on at most a moment later, so a long build shows
// its lines while it runs and a fast one is not slowed by a write for each.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>

namespace qs {

class ConsoleFlusher {
public:
    explicit ConsoleFlusher(std::FILE* out, std::chrono::milliseconds delay = std::chrono::milliseconds(100));
    /// Hands on whatever is still buffered.
    ~ConsoleFlusher();
    ConsoleFlusher(const ConsoleFlusher&) = delete;
    ConsoleFlusher& operator=(const ConsoleFlusher&) = delete;

    /// Text was written to the stream: it reaches the stream's file within the delay.
    void Written();

private:
    struct Shared;
    static void FlushAfterDelays(const std::shared_ptr<Shared>& shared);

    /// Shared with the helper thread, which is never waited for: a short
    /// run ends without waiting for the thread to be scheduled.
    std::shared_ptr<Shared> shared_;
};

}  // namespace qs
