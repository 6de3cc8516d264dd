// Console output in large writes that a person still sees at once: text
// written to the stream stays in its buffer (no write call per line) and a
// helper thread hands it on at most a moment later, so a long build shows
// its lines while it runs and a fast one is not slowed by a write for each.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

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
    void FlushAfterDelays();

    std::FILE* out_;
    const std::chrono::milliseconds delay_;
    std::atomic<bool> pending_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace qs
