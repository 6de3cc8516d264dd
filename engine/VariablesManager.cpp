#include "engine/VariablesManager.h"

#include "engine/FoldedByte.h"
#include "services/ParamEscapes.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "services/ScriptFileCache.h"
#include "platform/LineReader.h"
#include "services/ScriptIniFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace qs {

namespace {

std::size_t Byte(char c) { return static_cast<unsigned char>(c); }

bool IsMacroName(std::string_view name) { return !name.empty() && name.front() != '%'; }

bool ModeTakesLine(int mode, std::string_view line) {
    switch (mode) {
        case lmAll: return true;
        case lmVariables: return line.front() == '%';
        case lmMacros: return line.front() != '%';
        default: return false;
    }
}

}  // namespace

std::size_t TVariablesManager::FoldHash::operator()(std::string_view s) const {
    // FNV-1a over the folded bytes, so names equal ignoring case hash alike.
    std::size_t hash = 14695981039346656037ull;
    for (char c : s) {
        hash ^= FoldedUpper(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool TVariablesManager::FoldEqual::operator()(std::string_view a, std::string_view b) const {
    return SameTextAnsi(a, b);
}

TVariablesManager::TVariablesManager(std::string name)
    : name_(std::move(name)), logger_(GetRootLogger(), "Var:" + name_) {}

void TVariablesManager::Clear() {
    logger_.Debug("Clearing - old variables count: " + std::to_string(Count()));
    rows_.clear();
    index_.clear();
    deleted_.clear();
    gaps_ = 0;
    nameLengths_.clear();
    lengths_.clear();
    lengthSum_ = 0;
    firstBytes_.fill(false);
    lastBytes_.fill(false);
    onlyFirstByte_ = kNoFirstByte;
    built = false;
}

void TVariablesManager::SetVar(std::string_view name, std::string_view value) { Set(name, value, true); }

void TVariablesManager::Set(std::string_view name, std::string_view value, bool logged) {
    if (logged) {
        std::string message = "Setting var '";
        message.append(name).append("' to '").append(value).append("'");
        logger_.Debug(message);
    }
    if (auto found = index_.find(name); found != index_.end()) {
        rows_[found->second].second = value;
        return;
    }
    rows_.emplace_back(name, value);
    if (gaps_ != 0)
        deleted_.push_back(false);
    index_.emplace(std::string(name), rows_.size() - 1);
    AddLength(name.size());
    NoteNameBytes(name);
}

void TVariablesManager::SetFromLine(std::string_view line) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    SetVar(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
}

// Every line looks its command word up as a macro, and most words name none:
// the name's length and end bytes answer that before the name is hashed.
bool TVariablesManager::MayHold(std::string_view name) const {
    if (name.empty())
        return true;  // an empty name is kept outside the length and byte notes
    return firstBytes_[Byte(name.front())] && lastBytes_[Byte(name.back())] &&
           nameLengths_.contains(name.size());
}

TVariablesManager::Index::const_iterator TVariablesManager::Find(std::string_view name) const {
    return MayHold(name) ? index_.find(name) : index_.end();
}

std::string TVariablesManager::GetVar(std::string_view name) const {
    auto found = Find(name);
    return found == index_.end() ? std::string() : rows_[found->second].second;
}

std::int32_t TVariablesManager::GetInt(std::string_view name, std::int32_t defaultValue) const {
    return StrToIntDef(GetVar(name), defaultValue);
}

bool TVariablesManager::GetBool(std::string_view name, bool defaultValue) const {
    std::string value = GetVar(name);
    if (SameTextAscii(value, "True"))
        return true;
    if (SameTextAscii(value, "False"))
        return false;
    std::int32_t number = 0;
    return TryStrToInt(value, number) ? number != 0 : defaultValue;
}

bool TVariablesManager::Exists(std::string_view name) const { return Find(name) != index_.end(); }

bool TVariablesManager::Delete(std::string_view name) {
    auto found = index_.find(name);
    if (found == index_.end())
        return false;
    std::size_t position = found->second;
    RemoveLength(rows_[position].first.size());
    index_.erase(found);
    if (position + 1 == rows_.size() && gaps_ == 0) {
        rows_.pop_back();
        return true;
    }
    if (gaps_ == 0)
        deleted_.assign(rows_.size(), false);
    deleted_[position] = true;
    ++gaps_;
    rows_[position] = {};
    if (2 * gaps_ > rows_.size())
        CloseGaps();
    return true;
}

void TVariablesManager::CloseGaps() const {
    if (gaps_ == 0)
        return;
    std::size_t kept = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (deleted_[row])
            continue;
        if (kept != row) {
            rows_[kept] = std::move(rows_[row]);
            index_.find(rows_[kept].first)->second = kept;
        }
        ++kept;
    }
    rows_.resize(kept);
    deleted_.clear();
    gaps_ = 0;
}

void TVariablesManager::UnescapeValues() {
    CloseGaps();
    for (auto& row : rows_) row.second = DecodeParam(row.second);
}

void TVariablesManager::WrapValues(std::string_view text) {
    CloseGaps();
    for (auto& row : rows_) {
        std::string wrapped(text);
        wrapped.append(row.second).append(text);
        row.second = std::move(wrapped);
    }
}

void TVariablesManager::CopyFrom(const TVariablesManager& other) {
    if (&other == this)
        return;
    for (const auto& [name, value] : other.Rows()) Set(name, value, true);
}

void TVariablesManager::MergeFrom(const TVariablesManager& other) {
    if (&other == this)
        return;
    for (const auto& [name, value] : other.Rows()) Set(name, value, false);
}

void TVariablesManager::MoveMacrosTo(TVariablesManager& target) {
    if (&target == this)
        return;
    CloseGaps();
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row)
        if (IsMacroName(row->first))
            target.SetVar(row->first, ReplaceAll(row->second, " ", "#$s"));
    // One pass and one index rebuild, so moving many macros stays linear.
    std::erase_if(rows_, [](const auto& row) { return IsMacroName(row.first); });
    RebuildIndex();
}

bool TVariablesManager::LoadSection(std::string_view file, std::string_view section, int mode) {
    Clear();
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    const std::optional<std::size_t> body = script ? script->FirstBody(section) : std::nullopt;
    if (!body)
        return false;
    const std::size_t end = script->SectionEnd(*body);
    for (std::size_t i = *body; i < end; ++i) {
        std::string trimmed = Trim(script->Line(i));
        if (!trimmed.empty() && ModeTakesLine(mode, trimmed))
            SetFromLine(trimmed);
    }
    return true;
}

std::string TVariablesManager::Expand(std::string_view text, std::string_view marker) const {
    std::string result(text);
    ExpandInPlace(result, marker);
    return result;
}

void TVariablesManager::ExpandInPlace(std::string& result, std::string_view marker) const {
    if (Count() == 0)
        return;
    auto markerGone = [&] { return !marker.empty() && result.find(marker) == std::string::npos; };
    std::vector<Span> spans;
    // Without the marker the expansion ends after the first row.
    if (markerGone()) {
        std::size_t first = 0;
        while (IsGap(first)) ++first;
        ReplaceRow(result, first, spans);
        return;
    }
    if (IndexIsCheaper(result)) {
        ExpandByIndex(result, marker);
        return;
    }
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (!IsGap(row) && ReplaceRow(result, row, spans) && markerGone())
            break;
}

// The row-by-row search reads the whole text once per row; the index is asked
// once per name length at each position where a name can begin. Every line of
// a build is expanded, and its few '%' against a hundred rows favour the index
// even for a store of short names.
bool TVariablesManager::IndexIsCheaper(std::string_view text) const {
    if (Count() > lengthSum_)
        return true;
    // A few rows are searched at once; so the two ways stay each other's check.
    constexpr std::size_t kFewRows = 16;
    if (Count() < kFewRows)
        return false;
    // Even with a name start at every position the lookups cost less (see
    // below): the text need not be read to know.
    if (4 * lengths_.size() <= Count())
        return true;
    // A name length at a start costs about as much as four bytes of a search
    // (most lengths end on a byte no name ends with); each row's search has a
    // fixed cost of about four bytes too.
    std::size_t starts = 0;
    for (char c : text) starts += firstBytes_[Byte(c)];
    return starts * nameLengths_.size() * 4 < Count() * (text.size() + 4);
}

// Rows whose names do not occur leave the text as it is, so a large store is
// asked by the text's substrings of each name length instead of searching the
// text once per row: the cost follows the text's length and the distinct
// name lengths, not the number of rows. After a row is replaced, a name can
// newly occur only where it overlaps an inserted value, so only the text
// around the inserted values is searched again.
void TVariablesManager::ExpandByIndex(std::string& result, std::string_view marker) const {
    if (nameLengths_.empty())
        return;  // only empty names, which match nothing
    std::set<std::size_t> pending;
    AddOccurringRows(result, 0, result.size(), 0, pending);
    std::size_t longest = nameLengths_.rbegin()->first;
    std::vector<Span> spans;
    while (!pending.empty()) {
        std::size_t row = *pending.begin();
        pending.erase(pending.begin());
        if (!ReplaceRow(result, row, spans))
            continue;  // an earlier replacement took its occurrences away
        if (!marker.empty() && result.find(marker) == std::string::npos)
            break;
        for (const Span& span : spans) {
            std::size_t firstStart = span.begin >= longest ? span.begin - longest + 1 : 0;
            AddOccurringRows(result, firstStart, std::max(span.end, span.begin), row + 1, pending);
        }
    }
}

template <class Visit>
void TVariablesManager::VisitOccurringRows(std::string_view text, std::size_t firstStart, std::size_t endStart,
                                           Visit visit) const {
    const std::size_t stop = std::min(endStart, text.size());
    for (std::size_t start = NextStart(text, firstStart, stop); start < stop;
         start = NextStart(text, start + 1, stop)) {
        for (std::size_t length : lengths_) {
            if (length > text.size() - start)
                break;
            if (!lastBytes_[Byte(text[start + length - 1])])
                continue;
            auto found = index_.find(text.substr(start, length));
            if (found != index_.end() && !visit(found->second))
                return;
        }
    }
}

void TVariablesManager::AddOccurringRows(std::string_view text, std::size_t firstStart, std::size_t endStart,
                                         std::size_t lowestRow, std::set<std::size_t>& rows) const {
    VisitOccurringRows(text, firstStart, endStart, [&](std::size_t row) {
        if (row >= lowestRow)
            rows.insert(row);
        return true;
    });
}

bool TVariablesManager::AnyNameOccurs(std::string_view text) const {
    bool found = false;
    VisitOccurringRows(text, 0, text.size(), [&found](std::size_t) {
        found = true;
        return false;
    });
    return found;
}

// ReplaceTextAnsi's rule (left to right, replacements never searched again),
// noting where each value landed.
bool TVariablesManager::ReplaceRow(std::string& text, std::size_t row, std::vector<Span>& spans) const {
    spans.clear();
    const auto& [name, value] = rows_[row];
    if (name.empty())
        return false;
    std::size_t hit = FindTextAnsi(text, name);
    if (hit == std::string::npos)
        return false;
    std::string out;
    std::size_t position = 0;
    for (; hit != std::string::npos; hit = FindTextAnsi(text, name, position)) {
        out.append(text, position, hit - position);
        spans.push_back({out.size(), out.size() + value.size()});
        out += value;
        position = hit + name.size();
    }
    out.append(text, position);
    text = std::move(out);
    return true;
}

void TVariablesManager::RebuildIndex() {
    index_.clear();
    nameLengths_.clear();
    lengths_.clear();
    lengthSum_ = 0;
    firstBytes_.fill(false);
    lastBytes_.fill(false);
    onlyFirstByte_ = kNoFirstByte;
    for (std::size_t position = 0; position < rows_.size(); ++position) {
        index_.emplace(rows_[position].first, position);
        AddLength(rows_[position].first.size());
        NoteNameBytes(rows_[position].first);
    }
}

void TVariablesManager::NoteNameBytes(std::string_view name) {
    if (name.empty())
        return;
    MarkFoldVariants(firstBytes_, name.front());
    MarkFoldVariants(lastBytes_, name.back());
    // A first byte without other cases ('%', '#') stands for itself alone.
    const char first = name.front();
    const bool caseless = FoldedUpper(first) == static_cast<unsigned char>(first) &&
                          FoldedLower(first) == static_cast<unsigned char>(first);
    const int byte = static_cast<unsigned char>(first);
    if (onlyFirstByte_ == kNoFirstByte && caseless)
        onlyFirstByte_ = byte;
    else if (onlyFirstByte_ != byte || !caseless)
        onlyFirstByte_ = kManyFirstBytes;
}

// Stores whose names all begin with one byte, such as '%' or '#', find the
// places where a name can begin by a fast search for it.
std::size_t TVariablesManager::NextStart(std::string_view text, std::size_t from, std::size_t stop) const {
    if (onlyFirstByte_ >= 0) {
        if (from >= stop)
            return stop;
        const void* hit = std::memchr(text.data() + from, onlyFirstByte_, stop - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : stop;
    }
    while (from < stop && !firstBytes_[Byte(text[from])]) ++from;
    return from;
}

void TVariablesManager::AddLength(std::size_t length) {
    if (length > 0 && ++nameLengths_[length] == 1) {
        lengthSum_ += length;
        lengths_.insert(std::upper_bound(lengths_.begin(), lengths_.end(), length), length);
    }
}

void TVariablesManager::RemoveLength(std::size_t length) {
    auto found = nameLengths_.find(length);
    if (found != nameLengths_.end() && --found->second == 0) {
        lengthSum_ -= length;
        nameLengths_.erase(found);
        lengths_.erase(std::find(lengths_.begin(), lengths_.end(), length));
    }
}

}  // namespace qs
