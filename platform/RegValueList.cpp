#include "platform/RegValueList.h"

#include "platform/Text.h"

namespace qs {

namespace {

/// FNV-1a over the name as the registry folds it.
std::uint32_t FoldedHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(AnsiUpper(c))) * 16777619u;
    return hash;
}

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

}  // namespace

std::size_t RegValueList::SlotOf(std::string_view name, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    std::size_t firstRemoved = kNotFound;
    for (;; slot = (slot + 1) & mask) {
        const Slot& entry = slots_[slot];
        if (entry.place == 0)
            return firstRemoved != kNotFound ? firstRemoved : slot;
        if (entry.place == kRemoved) {
            if (firstRemoved == kNotFound)
                firstRemoved = slot;
        } else if (entry.hash == hash && SameTextAnsi(values_[entry.place - 1].name, name)) {
            return slot;
        }
    }
}

std::size_t RegValueList::PlaceOf(std::string_view name) const {
    if (slots_.empty())
        return kNotFound;
    const Slot& slot = slots_[SlotOf(name, FoldedHash(name))];
    return Holds(slot) ? slot.place - 1 : kNotFound;
}

bool RegValueList::Index(std::size_t place) {
    // At most three quarters of the slots are taken, so every search ends at a free one.
    if (Full()) {
        // The larger table indexes this value too, unless its name was there.
        Reindex();
        return PlaceOf(values_[place].name) == place;
    }
    const std::size_t slot = SlotOf(values_[place].name, hashes_[place]);
    if (Holds(slots_[slot]))
        return false;
    Put(slot, place);
    return true;
}

void RegValueList::Put(std::size_t slot, std::size_t place) {
    if (slots_[slot].place == 0)
        ++usedSlots_;
    slots_[slot] = Slot{static_cast<std::uint32_t>(place + 1), hashes_[place]};
}

const RegValue* RegValueList::Find(std::string_view name) const {
    const std::size_t place = PlaceOf(name);
    return place == kNotFound ? nullptr : &values_[place];
}

void RegValueList::Set(RegValue value) {
    const std::uint32_t hash = FoldedHash(value.name);
    std::size_t slot = kNotFound;
    if (!slots_.empty()) {
        slot = SlotOf(value.name, hash);
        if (Holds(slots_[slot])) {
            RegValue& held = values_[slots_[slot].place - 1];
            held.type = value.type;
            held.data = std::move(value.data);
            return;
        }
    }
    values_.push_back(std::move(value));
    hashes_.push_back(hash);
    erased_.push_back(false);
    // The slot the search ended at takes the new value, unless the table is
    // full enough to be made again (which indexes the new value too).
    if (slot == kNotFound || Full())
        Reindex();
    else
        Put(slot, values_.size() - 1);
}

void RegValueList::Append(RegValue value) {
    hashes_.push_back(FoldedHash(value.name));
    values_.push_back(std::move(value));
    erased_.push_back(false);
    if (!Index(values_.size() - 1))
        repeatedNames_ = true;
}

bool RegValueList::Erase(std::string_view name) {
    if (slots_.empty())
        return false;
    Slot& slot = slots_[SlotOf(name, FoldedHash(name))];
    if (!Holds(slot))
        return false;
    erased_[slot.place - 1] = true;
    ++gaps_;
    slot.place = kRemoved;
    // A repeated name must be found again at once.
    if (repeatedNames_)
        CloseGaps();
    return true;
}

const std::vector<RegValue>& RegValueList::Values() {
    CloseGaps();
    return values_;
}

void RegValueList::CloseGaps() {
    if (gaps_ == 0)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (!erased_[i]) {
            if (kept != i) {
                values_[kept] = std::move(values_[i]);
                hashes_[kept] = hashes_[i];
            }
            ++kept;
        }
    values_.resize(kept);
    hashes_.resize(kept);
    erased_.assign(kept, false);
    gaps_ = 0;
    Reindex();
}

// The table is made again, four times as large as the values need (it is
// made again when three quarters are taken), and every value not erased is
// indexed in order: of a repeated name the first is found.
void RegValueList::Reindex() {
    std::size_t size = 8;
    while (size < 4 * (values_.size() + 1)) size *= 2;
    slots_.assign(size, Slot{});
    usedSlots_ = 0;
    repeatedNames_ = false;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (erased_[i])
            continue;
        // The new table has no removed slots: a taken one holds the same name.
        const std::size_t slot = SlotOf(values_[i].name, hashes_[i]);
        if (Holds(slots_[slot]))
            repeatedNames_ = true;
        else
            Put(slot, i);
    }
}

}  // namespace qs
