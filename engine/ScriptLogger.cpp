#include "engine/ScriptLogger.h"

#include "engine/ProgramState.h"
#include "engine/UiHost.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qs {

void TLogList::Add(std::string text, int kind) {
    const std::size_t index = lines_.size();
    for (auto* observer : observers_) observer->LineAboutToBeAdded(index);
    lines_.push_back({std::move(text), kind});
    for (auto* observer : observers_) observer->LineAdded(index);
}

void TLogList::Clear() {
    for (auto* observer : observers_) observer->AboutToClear();
    lines_.clear();
    for (auto* observer : observers_) observer->Cleared();
}

void TLogList::AddObserver(LogListObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TLogList::RemoveObserver(LogListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

namespace {

constexpr std::string_view kBaseDirMarker = "%BaseDir%\\";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

/// Whether the program folder starts at `at`: separators match either
/// spelling, letters match ignoring case.
bool BaseDirAt(std::string_view text, std::size_t at, std::string_view baseDir) {
    if (text.size() - at < baseDir.size())
        return false;
    for (std::size_t i = 0; i < baseDir.size(); ++i) {
        char a = text[at + i], b = baseDir[i];
        if (IsSeparator(a) && IsSeparator(b))
            continue;
        if (AnsiUpper(a) != AnsiUpper(b))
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

int EffectiveKind(const LogTarget& target, int kind) {
    bool hidden = target.ifCounter > 0 && !target.state.options.ForceWarning;
    if (hidden && (kind == LogKind::Error || kind == LogKind::Warning))
        return LogKind::Ignored;
    return kind;
}

void Append(const LogTarget& target, std::string text, int kind) {
    target.log.Add(std::move(text), kind);
    // The view scrolls to the new line and repaints before the build goes on.
    const LogLine& added = target.log[target.log.Count() - 1];
    target.ui.LogLineAdded(added.text, added.kind);
}

void NoteErrorOrWarning(ProgramState& state, int kind) {
    if (kind == LogKind::Error)
        state.BuildHadError = true;
    else if (kind == LogKind::Warning && !state.BuildHadError)
        state.BuildHadWarning = true;
}

}  // namespace

std::string ShortenBaseDir(std::string_view text, std::string_view baseDir) {
    if (baseDir.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Only a character that can start the folder is worth a full comparison.
    const char first = baseDir.front();
    const auto mayStartFolder = [first](char c) {
        return IsSeparator(first) ? IsSeparator(c) : AnsiUpper(c) == AnsiUpper(first);
    };
    std::size_t copied = 0, i = 0;
    while (i + baseDir.size() <= text.size()) {
        if (mayStartFolder(text[i]) && BaseDirAt(text, i, baseDir) && PathMayStartAt(text, i)) {
            out.append(text.substr(copied, i - copied));
            out.append(kBaseDirMarker);
            i += baseDir.size();
            copied = i;
        } else {
            ++i;
        }
    }
    out.append(text.substr(copied));
    return out;
}

void LogProcessLine(const LogTarget& target, std::string_view text, int kind) {
    ProgramState& state = target.state;
    const int shownKind = EffectiveKind(target, kind);
    Append(target, ShortenBaseDir(text, state.BaseDir), shownKind);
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
