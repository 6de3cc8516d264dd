#include "engine/ConsoleFlusher.h"

#include <system_error>

namespace qs {

ConsoleFlusher::ConsoleFlusher(std::FILE* out, std::chrono::milliseconds delay) : out_(out), delay_(delay) {}

ConsoleFlusher::~ConsoleFlusher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    std::fflush(out_);
}

void ConsoleFlusher::Written() {
    // Once text is waiting, more text waits with it for the same flush.
    if (pending_.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread(&ConsoleFlusher::FlushAfterDelays, this);
            } catch (const std::system_error&) {
                // Without a helper thread each piece of text goes out at once.
                pending_ = false;
                std::fflush(out_);
                return;
            }
        }
    }
    wake_.notify_one();
}

void ConsoleFlusher::FlushAfterDelays() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || pending_; });
        if (ending_)
            return;
        wake_.wait_for(lock, delay_, [this] { return ending_; });
        // Text written from here on asks for the next flush.
        pending_ = false;
        lock.unlock();
        std::fflush(out_);
        lock.lock();
    }
}

}  // namespace qs
