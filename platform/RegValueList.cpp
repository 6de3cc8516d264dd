#include "platform/RegValueList.h"

#include "platform/Text.h"

namespace qs {

const RegValue* RegValueList::Find(std::string_view name) const {
    const auto it = index_.find(AnsiUpperCase(name));
    return it == index_.end() ? nullptr : &values_[it->second];
}

void RegValueList::Set(RegValue value) {
    const auto [it, added] = index_.try_emplace(AnsiUpperCase(value.name), values_.size());
    if (!added) {
        RegValue& held = values_[it->second];
        held.type = value.type;
        held.data = std::move(value.data);
        return;
    }
    values_.push_back(std::move(value));
    erased_.push_back(false);
}

void RegValueList::Append(RegValue value) {
    if (!index_.try_emplace(AnsiUpperCase(value.name), values_.size()).second)
        repeatedNames_ = true;
    values_.push_back(std::move(value));
    erased_.push_back(false);
}

bool RegValueList::Erase(std::string_view name) {
    const auto it = index_.find(AnsiUpperCase(name));
    if (it == index_.end())
        return false;
    erased_[it->second] = true;
    ++gaps_;
    index_.erase(it);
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
            if (kept != i)
                values_[kept] = std::move(values_[i]);
            ++kept;
        }
    values_.resize(kept);
    erased_.assign(kept, false);
    gaps_ = 0;
    Reindex();
}

void RegValueList::Reindex() {
    index_.clear();
    repeatedNames_ = false;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (!index_.try_emplace(AnsiUpperCase(values_[i].name), i).second)
            repeatedNames_ = true;
}

}  // namespace qs
