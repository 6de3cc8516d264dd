#include "platform/EarlyWriteOut.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace qs {

namespace {

constexpr off_t kStep = off_t{1} << 20;
// Written pages are looked for this often: a writer fills a megabyte in
// about as much time.
constexpr auto kLookAgain = std::chrono::microseconds(250);

}  // namespace

struct EarlyWriteOut::Watcher {
    int fd = -1;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;

    void Run() {
        off_t sent = 0;
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            lock.unlock();
            struct stat st {};
            const off_t whole = ::fstat(fd, &st) == 0 ? st.st_size / kStep * kStep : sent;
            // Whole megabytes behind the writer's end go, all that are new at
            // each look; a writer that goes front to back does not touch them
            // again, so each page is written once all the same.
            if (whole > sent && ::sync_file_range(fd, sent, whole - sent, SYNC_FILE_RANGE_WRITE) == 0)
                sent = whole;
            lock.lock();
            wake.wait_for(lock, kLookAgain, [this] { return stop; });
        }
    }
};

EarlyWriteOut::EarlyWriteOut(const std::string& hostPath, std::int64_t expectedSize) {
    if (expectedSize < kWorthwhileSize)
        return;
    auto watcher = std::make_unique<Watcher>();
    watcher->fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (watcher->fd < 0)
        return;
    try {
        watcher->thread = std::thread(&Watcher::Run, watcher.get());
    } catch (const std::system_error&) {
        ::close(watcher->fd);
        return;
    }
    watcher_ = std::move(watcher);
}

EarlyWriteOut::~EarlyWriteOut() {
    if (!watcher_)
        return;
    {
        std::lock_guard<std::mutex> lock(watcher_->mutex);
        watcher_->stop = true;
    }
    watcher_->wake.notify_one();
    watcher_->thread.join();
    ::close(watcher_->fd);
}

}  // namespace qs
