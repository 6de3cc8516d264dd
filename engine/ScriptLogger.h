// The build log: every step of a build becomes a line of text with a kind
// that chooses its icon in the log view and its row style in the HTML log.
// LogProcessLine is the one entry through which the engine and every command
// log; it also keeps the build's error and warning flags and halts the build
// on an error when the user asked for that.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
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

/// One line of the log as a value (a copy of the stored text).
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

class TLogList;

/// Walks a log list row by row, giving each row as a LogLine copy.
class LogLineIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = LogLine;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = LogLine;

    LogLineIterator() = default;
    LogLineIterator(const TLogList* list, std::size_t index) : list_(list), index_(index) {}

    LogLine operator*() const;
    LogLineIterator& operator++() {
        ++index_;
        return *this;
    }
    LogLineIterator operator++(int) {
        LogLineIterator before = *this;
        ++index_;
        return before;
    }
    bool operator==(const LogLineIterator& other) const { return index_ == other.index_; }

private:
    const TLogList* list_ = nullptr;
    std::size_t index_ = 0;
};

/// All rows of a log list, for range-for and the standard algorithms; it
/// refers to the list, which must outlive it.
class LogLines {
public:
    using value_type = LogLine;
    using iterator = LogLineIterator;
    using const_iterator = LogLineIterator;

    explicit LogLines(const TLogList& list) : list_(&list) {}
    LogLineIterator begin() const;
    LogLineIterator end() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    LogLine operator[](std::size_t index) const;
    LogLine front() const { return (*this)[0]; }
    LogLine back() const { return (*this)[size() - 1]; }
    std::vector<LogLine> ToVector() const { return {begin(), end()}; }

    friend bool operator==(const LogLines& lines, const std::vector<LogLine>& expected);

private:
    const TLogList* list_;
};

/// The lines of one build's log, in the order logged. A long build logs
/// millions of lines, so the texts are packed one after another into large
/// blocks and each row keeps only where its text lies and its kind; no block
/// is ever copied to grow, so the list never needs twice its size at once.
class TLogList {
public:
    TLogList();
    ~TLogList();
    TLogList(const TLogList&) = delete;
    TLogList& operator=(const TLogList&) = delete;

    void Add(std::string_view text, int kind);
    void Clear();

    std::size_t Count() const;
    bool Empty() const { return Count() == 0; }
    /// The row's text; valid until the list is cleared.
    std::string_view Text(std::size_t index) const;
    int Kind(std::size_t index) const;
    LogLine operator[](std::size_t index) const { return {std::string(Text(index)), Kind(index)}; }
    LogLines Lines() const { return LogLines(*this); }

    /// The observer must outlive the list or be removed first.
    void AddObserver(LogListObserver* observer);
    void RemoveObserver(LogListObserver* observer);

private:
    class Store;
    std::unique_ptr<Store> store_;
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
/// separator and in any case, replaced by "%BaseDir%" followed by the
/// separator the text has at the folder's end ("%BaseDir%/ISO/a.iso",
/// "%BaseDir%\Tools\x.exe"), so no path reads with both.
std::string ShortenBaseDir(std::string_view text, std::string_view baseDir);

/// Appends a line to the build log; see the file comment.
void LogProcessLine(const LogTarget& target, std::string_view text, int kind);

}  // namespace qs
