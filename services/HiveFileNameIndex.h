// The sub-keys and values of keys by name. A key with thousands of sub-keys
// or values would otherwise have every name before the one sought read and
// compared on each lookup, which makes filling one key cost the square of
// its size. Each key's names are read once, on its first lookup, and the
// writer keeps them current as it adds and removes entries.
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qs::rawreg {

class NameIndex {
public:
    /// Names as compared (ASCII letters upper-cased) -> cell of the entry.
    using Names = std::unordered_map<std::string, std::uint32_t>;

    static std::string Folded(std::string_view name) { return AsciiUpperCase(name); }

    /// The key's index, or nullptr when it has not been read yet.
    Names* SubKeysOf(std::uint32_t key) { return Find(subKeys_, key); }
    Names* ValuesOf(std::uint32_t key) { return Find(values_, key); }
    /// A new, empty index for the key, to be filled by the caller.
    Names& NewSubKeys(std::uint32_t key) { return subKeys_[key] = {}; }
    Names& NewValues(std::uint32_t key) { return values_[key] = {}; }

    /// Forgets a key's names: the key is gone, and its cell may take another
    /// record from now on.
    void Forget(std::uint32_t key) {
        subKeys_.erase(key);
        values_.erase(key);
    }

    /// Forgets everything: after a rollback, cells may hold other records
    /// than before.
    void Clear() {
        subKeys_.clear();
        values_.clear();
    }

private:
    static Names* Find(std::unordered_map<std::uint32_t, Names>& all, std::uint32_t key) {
        const auto it = all.find(key);
        return it == all.end() ? nullptr : &it->second;
    }

    std::unordered_map<std::uint32_t, Names> subKeys_;
    std::unordered_map<std::uint32_t, Names> values_;
};

}  // namespace qs::rawreg
