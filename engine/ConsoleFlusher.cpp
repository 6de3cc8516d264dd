#include "engine/ConsoleFlusher.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace qs {

struct ConsoleFlusher::Shared {
    Shared(std::FILE* stream, std::chrono::milliseconds wait) : out(stream), delay(wait) {}

    std::FILE* const out;
    const std::chrono::milliseconds delay;
    std::atomic<bool> pending{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool ending = false;
    bool started = false;
    /// The thread is handing text on; the owner's stream must stay open until it is done.
    bool flushing = false;
};

ConsoleFlusher::ConsoleFlusher(std::FILE* out, std::chrono::milliseconds delay)
    : shared_(std::make_shared<Shared>(out, delay)) {}

ConsoleFlusher::~ConsoleFlusher() {
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->ending = true;
        shared_->wake.notify_all();
        shared_->wake.wait(lock, [this] { return !shared_->flushing; });
    }
    std::fflush(shared_->out);
}

void ConsoleFlusher::Written() {
    // Once text is waiting, more text waits with it for the same flush.
    if (shared_->pending.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!shared_->started) {
            try {
                std::thread(FlushAfterDelays, shared_).detach();
                shared_->started = true;
            } catch (const std::system_error&) {
                // Without a helper thread each piece of text goes out at once.
                shared_->pending = false;
                std::fflush(shared_->out);
                return;
            }
        }
    }
    shared_->wake.notify_one();
}

void ConsoleFlusher::FlushAfterDelays(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->ending || shared->pending; });
        if (shared->ending)
            return;
        shared->wake.wait_for(lock, shared->delay, [&] { return shared->ending; });
        if (shared->ending)
            return;  // the owner hands on the rest
        // Text written from here on asks for the next flush.
        shared->pending = false;
        shared->flushing = true;
        lock.unlock();
        std::fflush(shared->out);
        lock.lock();
        shared->flushing = false;
        shared->wake.notify_all();
    }
}

}  // namespace qs
