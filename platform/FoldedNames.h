// The names of a folder's entries by the form in which the system compares
// them ignoring case (Windows-1252 letters folded, as SameTextAnsi folds
// them), so that the entry a name stands for is found without reading every
// name. Of several names equal ignoring case the first in byte order counts,
// so the choice does not depend on the order in which a folder lists them.
#pragma once

#include "platform/Text.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qs {

class FoldedNames {
public:
    void Add(std::string name) {
        std::string key = AnsiUpperCase(name);
        byFold_[std::move(key)].insert(std::move(name));
    }

    void Remove(const std::string& name) {
        const auto it = byFold_.find(AnsiUpperCase(name));
        if (it == byFold_.end())
            return;
        it->second.erase(name);
        if (it->second.empty())
            byFold_.erase(it);
    }

    /// The names equal to `name` ignoring case, in byte order; nullptr when
    /// there are none.
    std::set<std::string>* Matches(std::string_view name) {
        const auto it = byFold_.find(AnsiUpperCase(name));
        return it == byFold_.end() ? nullptr : &it->second;
    }
    const std::set<std::string>* Matches(std::string_view name) const {
        return const_cast<FoldedNames*>(this)->Matches(name);
    }

private:
    std::unordered_map<std::string, std::set<std::string>> byFold_;
};

}  // namespace qs
