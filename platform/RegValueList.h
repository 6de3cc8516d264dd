// The values of one registry key, as the key stores hold them.
#pragma once

#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    /// The slot of the name in `slots_`: where it is, or the free slot where
    /// it would go.
    std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
    /// The place in `values_` of the value the name finds; npos when none.
    std::size_t PlaceOf(std::string_view name) const;
    /// Indexes the value at `place` under its name unless the name is
    /// indexed already; false then.
    bool Index(std::size_t place);
    /// Whether one more slot taken would fill the table past three quarters.
    bool Full() const { return 4 * (usedSlots_ + 1) > 3 * slots_.size(); }
    /// Puts the value at `place` in the slot a search for its name ended at.
    void Put(std::size_t slot, std::size_t place);
    void CloseGaps();
    void Reindex();

    std::vector<RegValue> values_;
    std::vector<std::uint32_t> hashes_;  ///< of the names in `values_`, folded
    std::vector<bool> erased_;           ///< gaps in `values_`, closed by CloseGaps
    std::size_t gaps_ = 0;
    bool repeatedNames_ = false;
    // The index: an open table of places in `values_` (plus one; 0 is a free
    // slot, kRemoved one whose value was erased) with their names' hashes,
    // folded as the registry folds names. A key may hold tens of thousands
    // of values: the table adds no allocation and no folded copy per value.
    struct Slot {
        std::uint32_t place = 0;
        std::uint32_t hash = 0;
    };
    static constexpr std::uint32_t kRemoved = UINT32_MAX;
    /// Whether a slot holds a value (it is neither free nor removed).
    static bool Holds(const Slot& slot) { return slot.place != 0 && slot.place != kRemoved; }
    std::vector<Slot> slots_;
    std::size_t usedSlots_ = 0;  ///< slots not free, removed ones included
};

}  // namespace qs
