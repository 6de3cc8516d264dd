#include "engine/ScriptLogger.h"

#include "engine/ProgramState.h"
#include "engine/UiHost.h"
#include "platform/Text.h"
#include "services/AddressText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <stdexcept>

namespace qs {

/// The texts packed into blocks, and per row where its text lies and its kind.
class TLogList::Store {
public:
    void Add(std::string_view text, int kind) {
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("log line too long");
        char* place = Reserve(text.size());
        // The row is added first: when that fails nothing of the text counts.
        rows_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(used_),
                         static_cast<std::uint32_t>(text.size()), kind});
        if (!text.empty())
            std::memcpy(place, text.data(), text.size());
        used_ += text.size();
    }

    void Clear() {
        std::deque<Row>().swap(rows_);
        blocks_.clear();
        used_ = capacity_ = 0;
    }

    std::size_t Count() const { return rows_.size(); }
    std::string_view Text(std::size_t index) const {
        const Row& row = rows_[index];
        return {blocks_[row.block].get() + row.offset, row.size};
    }
    int Kind(std::size_t index) const { return rows_[index].kind; }

private:
    static constexpr std::size_t kBlockSize = 256 * 1024;

    struct Row {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t size;
        std::int32_t kind;
    };

    /// Room for `size` bytes at the end of the last block, starting a new
    /// block (of its own size for a text longer than a block) when needed.
    char* Reserve(std::size_t size) {
        if (blocks_.empty() || capacity_ - used_ < size) {
            const std::size_t capacity = std::max(size, kBlockSize);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity));
            used_ = 0;
            capacity_ = capacity;
        }
        return blocks_.back().get() + used_;
    }

    // A deque grows by small pieces; a vector of millions of rows would need
    // its old and its doubled copy at once.
    std::deque<Row> rows_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0, capacity_ = 0;
};

TLogList::TLogList() : store_(std::make_unique<Store>()) {}
TLogList::~TLogList() = default;

void TLogList::Add(std::string_view text, int kind) {
    const std::size_t index = store_->Count();
    for (auto* observer : observers_) observer->LineAboutToBeAdded(index);
    store_->Add(text, kind);
    for (auto* observer : observers_) observer->LineAdded(index);
}

void TLogList::Clear() {
    for (auto* observer : observers_) observer->AboutToClear();
    store_->Clear();
    for (auto* observer : observers_) observer->Cleared();
}

std::size_t TLogList::Count() const { return store_->Count(); }
std::string_view TLogList::Text(std::size_t index) const { return store_->Text(index); }
int TLogList::Kind(std::size_t index) const { return store_->Kind(index); }

LogLine LogLineIterator::operator*() const { return (*list_)[index_]; }

LogLineIterator LogLines::begin() const { return {list_, 0}; }
LogLineIterator LogLines::end() const { return {list_, list_->Count()}; }
std::size_t LogLines::size() const { return list_->Count(); }
LogLine LogLines::operator[](std::size_t index) const { return (*list_)[index]; }

bool operator==(const LogLines& lines, const std::vector<LogLine>& expected) {
    if (lines.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (lines.list_->Text(i) != expected[i].text || lines.list_->Kind(i) != expected[i].kind)
            return false;
    }
    return true;
}

void TLogList::AddObserver(LogListObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TLogList::RemoveObserver(LogListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

namespace {

constexpr std::string_view kBaseDirMarker = "%BaseDir%";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

/// Separators match either spelling, letters match ignoring case (folding
/// changes letters only, so a separator matches nothing else).
bool SameFolderChar(char a, char b) {
    if (a == b)
        return true;
    if (IsSeparator(a) || IsSeparator(b))
        return IsSeparator(a) && IsSeparator(b);
    return AnsiUpper(a) == AnsiUpper(b);
}

/// Whether the program folder starts at `at`.
bool BaseDirAt(std::string_view text, std::size_t at, std::string_view baseDir) {
    if (text.size() - at < baseDir.size())
        return false;
    // The folder's last character (its trailing separator) first: most
    // places that begin like the folder ("\Work\" for "/work/rw/") end unlike it.
    if (!SameFolderChar(text[at + baseDir.size() - 1], baseDir.back()))
        return false;
    for (std::size_t i = 0; i < baseDir.size(); ++i) {
        if (!SameFolderChar(text[at + i], baseDir[i]))
            return false;
    }
    return true;
}

/// Whether a path may start at `at`: a character of a file name just before
/// it means the match is the tail of a longer path ("/srv/q/x" for "/q/").
bool PathMayStartAt(std::string_view text, std::size_t at) {
    if (at == 0)
        return true;
    unsigned char before = static_cast<unsigned char>(text[at - 1]);
    return !(std::isalnum(before) || before >= 0x80 || IsSeparator(text[at - 1]) ||
             std::strchr("._-~%$#", before) != nullptr);
}

/// The places from which the program folder may start, in order. A folder
/// that begins with a separator (every host path) can only start at one:
/// each spelling is looked for with memchr, which reads many bytes at once,
/// and its place is kept until the search passes it, as every logged line
/// is searched.
class FolderStarts {
public:
    /// Places up to `last` in `text` for a folder that begins with `first`.
    FolderStarts(std::string_view text, std::size_t last, char first)
        : text_(text), end_(last + 1), first_(first), bySeparator_(IsSeparator(first)) {
        if (bySeparator_) {
            slash_ = Find('/', 0);
            backslash_ = Find('\\', 0);
        }
    }

    /// The first place at or after `from`; npos when there is none.
    std::size_t Next(std::size_t from) {
        if (!bySeparator_) {
            while (from < end_ && AnsiUpper(text_[from]) != AnsiUpper(first_)) ++from;
            return from < end_ ? from : std::string_view::npos;
        }
        if (slash_ < from)
            slash_ = Find('/', from);
        if (backslash_ < from)
            backslash_ = Find('\\', from);
        return std::min(slash_, backslash_);
    }

private:
    std::size_t Find(char c, std::size_t from) const {
        if (from >= end_)
            return std::string_view::npos;
        const void* found = std::memchr(text_.data() + from, c, end_ - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data())
                     : std::string_view::npos;
    }

    std::string_view text_;
    std::size_t end_;
    char first_;
    bool bySeparator_;
    std::size_t slash_ = std::string_view::npos, backslash_ = std::string_view::npos;
};

int EffectiveKind(const LogTarget& target, int kind) {
    bool hidden = target.ifCounter > 0 && !target.state.options.ForceWarning;
    if (hidden && (kind == LogKind::Error || kind == LogKind::Warning))
        return LogKind::Ignored;
    return kind;
}

void Append(const LogTarget& target, const std::string& text, int kind) {
    target.log.Add(text, kind);
    // The view scrolls to the new line and repaints before the build goes on.
    target.ui.LogLineAdded(text, kind);
}

void NoteErrorOrWarning(ProgramState& state, int kind) {
    if (kind == LogKind::Error)
        state.BuildHadError = true;
    else if (kind == LogKind::Warning && !state.BuildHadError)
        state.BuildHadWarning = true;
}

/// ShortenBaseDir into a buffer the caller keeps.
void ShortenBaseDirInto(std::string& out, std::string_view text, std::string_view baseDir) {
    out.clear();
    std::size_t copied = 0;
    if (!baseDir.empty() && text.size() >= baseDir.size()) {
        const std::size_t last = text.size() - baseDir.size();  // the last place the folder fits
        FolderStarts starts(text, last, baseDir.front());
        for (std::size_t i = starts.Next(0); i <= last; i = starts.Next(i)) {
            if (!BaseDirAt(text, i, baseDir) || !PathMayStartAt(text, i)) {
                ++i;
                continue;
            }
            out.append(text.substr(copied, i - copied));
            out.append(kBaseDirMarker);
            // The folder's last separator as this path writes it: a path the
            // program made keeps "/", one a script wrote with "\" keeps that.
            if (IsSeparator(baseDir.back()))
                out += text[i + baseDir.size() - 1];
            i += baseDir.size();
            copied = i;
        }
    }
    out.append(text.substr(copied));
}

}  // namespace

std::string ShortenBaseDir(std::string_view text, std::string_view baseDir) {
    std::string out;
    ShortenBaseDirInto(out, text, baseDir);
    return out;
}

void LogProcessLine(const LogTarget& target, std::string_view text, int kind) {
    ProgramState& state = target.state;
    const int shownKind = EffectiveKind(target, kind);
    // Every line is shortened into the same buffer, so logging allocates
    // nothing once the buffer has grown. A line logged while this one is
    // shown (a window pumping messages) finds the buffer taken and uses its
    // own. The buffer of an unusually long line is not kept.
    constexpr std::size_t kKeptBuffer = 64 * 1024;
    static thread_local std::string spare;
    std::string line = std::move(spare);
    ShortenBaseDirInto(line, text, state.BaseDir);
    // Whatever a line quotes (a variable's value, an echoed text, a called
    // section's parameters), a password written into an address never shows.
    HideAddressPasswordsIn(line);
    Append(target, line, shownKind);
    if (line.capacity() <= kKeptBuffer)
        spare = std::move(line);
    // The error counts before the halt line is logged, so that line (a
    // warning after an error) does not mark the build as having warnings.
    NoteErrorOrWarning(state, shownKind);
    if (shownKind == LogKind::Error && state.options.ErrorStop && !state.options.ForceWarning) {
        Append(target, "Halt", LogKind::Warning);
        state.StopRequested = true;
        state.ScriptStatus = kStatusError;
        state.BuildStatus = kStatusError;
    }
}

}  // namespace qs
