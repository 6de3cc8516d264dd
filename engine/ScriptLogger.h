// The build log: every step of a build becomes a line of text with a kind
// that chooses its icon in the log view and its row style in the HTML log.
// LogProcessLine is the one entry through which the engine and every command
// log; it also keeps the build's error and warning flags and halts the build
// on an error when the user asked for that.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct ProgramState;
class UiHost;

/// Kinds of log lines.
namespace LogKind {
inline constexpr int Success = 2;
inline constexpr int Done = 3;
inline constexpr int Warning = 5;
inline constexpr int ScriptHeader = 6;
inline constexpr int Plain = 7;
inline constexpr int Comment = 8;
inline constexpr int Ignored = 10;
inline constexpr int Section = 12;
inline constexpr int CallDone = 27;
inline constexpr int Time = 28;
inline constexpr int Error = 32;
inline constexpr int Parameters = 38;
inline constexpr int Skipped = 39;
}  // namespace LogKind

struct LogLine {
    std::string text;
    int kind = LogKind::Plain;

    bool operator==(const LogLine&) const = default;
};

/// Told about every change of a log list; a window's view of the list
/// implements it. The "about to" calls come before the list changes.
class LogListObserver {
public:
    virtual ~LogListObserver() = default;
    virtual void LineAboutToBeAdded(std::size_t index) {}
    virtual void LineAdded(std::size_t index) {}
    virtual void AboutToClear() {}
    virtual void Cleared() {}
};

/// The lines of one build's log, in the order logged.
class TLogList {
public:
    void Add(std::string text, int kind);
    void Clear();

    std::size_t Count() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    const LogLine& operator[](std::size_t index) const { return lines_[index]; }
    const std::vector<LogLine>& Lines() const { return lines_; }

    /// The observer must outlive the list or be removed first.
    void AddObserver(LogListObserver* observer);
    void RemoveObserver(LogListObserver* observer);

private:
    std::vector<LogLine> lines_;
    std::vector<LogListObserver*> observers_;
};

/// Where LogProcessLine writes and what it reads: the build's log list, the
/// program-wide flags and options, the windows, and the If counter of the
/// running build (error and warning lines of an embedded command's aftermath
/// are shown as ignored while it is above 0).
struct LogTarget {
    TLogList& log;
    ProgramState& state;
    UiHost& ui;
    const int& ifCounter;
};

/// The text with every occurrence of the program folder, written with either
/// separator and in any case, replaced by "%BaseDir%\".
std::string ShortenBaseDir(std::string_view text, std::string_view baseDir);

/// Appends a line to the build log; see the file comment.
void LogProcessLine(const LogTarget& target, std::string_view text, int kind);

}  // namespace qs
