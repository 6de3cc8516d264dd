#include "services/ScriptFileCache.h"

#include "platform/FileStamp.h"
#include "platform/Path.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qs {

namespace {

// Scripts are small; the limits only keep a build that reads huge text files
// through the ini reader from holding them all at once. They count what a
// parsed copy holds, not the file's size: a file of short lines takes many
// times its size in its line index.
constexpr std::size_t kLargestKeptFile = 64u << 20;
constexpr std::size_t kMostKeptMemory = 256u << 20;

class ScriptFileCache {
public:
    std::shared_ptr<const ParsedScript> Load(std::string_view file) {
        // A path the resolver gave before (most often %ScriptFile% itself)
        // names the same file for as long as that file is there: resolving
        // it again would only repeat the look-up its stamp makes anyway.
        const std::string written(file);
        if (std::shared_ptr<const ParsedScript> kept = Kept(written))
            return kept;
        const std::string host = ResolvePath(file);
        if (host.empty())
            return nullptr;
        if (host != written)
            if (std::shared_ptr<const ParsedScript> kept = Kept(host))
                return kept;
        std::optional<StampedFile> read = ReadStampedFile(host);
        if (!read)
            return nullptr;
        auto parsed = std::make_shared<const ParsedScript>(std::move(read->bytes));
        if (read->settled && parsed->MemorySize() <= kLargestKeptFile)
            Keep(host, read->stamp, parsed);
        else
            Drop(host);
        return parsed;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        keptMemory_ = 0;
    }

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const ParsedScript> script;
        std::uint64_t lastUse = 0;
    };

    std::shared_ptr<const ParsedScript> Kept(const std::string& host) {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(host);
        if (found == entries_.end())
            return nullptr;
        const std::optional<FileStamp> stamp = GetFileStamp(host);
        if (!stamp || *stamp != found->second.stamp) {
            EraseLocked(found);
            return nullptr;
        }
        found->second.lastUse = ++useClock_;
        return found->second.script;
    }

    void Keep(const std::string& host, const FileStamp& stamp, std::shared_ptr<const ParsedScript> script) {
        std::lock_guard lock(mutex_);
        if (const auto old = entries_.find(host); old != entries_.end())
            EraseLocked(old);
        keptMemory_ += script->MemorySize();
        entries_[host] = Entry{stamp, std::move(script), ++useClock_};
        while (keptMemory_ > kMostKeptMemory && entries_.size() > 1)
            EraseLocked(LeastRecentlyUsed());
    }

    void Drop(const std::string& host) {
        std::lock_guard lock(mutex_);
        if (const auto old = entries_.find(host); old != entries_.end())
            EraseLocked(old);
    }

    using Entries = std::unordered_map<std::string, Entry>;

    Entries::iterator LeastRecentlyUsed() {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        return oldest;
    }

    void EraseLocked(Entries::iterator entry) {
        keptMemory_ -= entry->second.script->MemorySize();
        entries_.erase(entry);
    }

    std::mutex mutex_;
    Entries entries_;
    std::size_t keptMemory_ = 0;
    std::uint64_t useClock_ = 0;
};

ScriptFileCache& Cache() {
    static ScriptFileCache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const ParsedScript> LoadScriptFile(std::string_view file) { return Cache().Load(file); }

void ForgetScriptFiles() { Cache().Clear(); }

}  // namespace qs
