// The values of one registry key, as the key stores hold them.
#pragma once

#include "platform/Registry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {

/// The values of a key in the order they were made, which is the order they
/// are listed in, found by name ignoring case. A deleted value leaves a gap
/// that the next listing closes, so a script deleting the values of a key one
/// by one costs one pass over them, not one pass a value.
class RegValueList {
public:
    /// The value of that name; null when there is none.
    const RegValue* Find(std::string_view name) const;

    /// Gives a value of that name the new type and data, or adds it at the end.
    void Set(RegValue value);

    /// Adds a value read from a stored key at the end. A stored key may hold
    /// a name twice; the first is the one found, and the next one once the
    /// first is deleted.
    void Append(RegValue value);

    /// False when there is no value of that name.
    bool Erase(std::string_view name);

    /// The values in order.
    const std::vector<RegValue>& Values();

private:
    void CloseGaps();
    void Reindex();

    std::vector<RegValue> values_;
    std::vector<bool> erased_;  ///< gaps in `values_`, closed by CloseGaps
    std::size_t gaps_ = 0;
    bool repeatedNames_ = false;
    std::unordered_map<std::string, std::size_t> index_;  ///< upper-cased name -> place in `values_`
};

}  // namespace qs
