// Diagnostic lines for developers, apart from the user's build log. Every
// unit keeps a named logger; the lines reach the sinks registered with the
// one root logger, and without a sink they go nowhere.
#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// Where log lines end up.
class TLogAppender {
public:
    virtual ~TLogAppender() = default;
    /// One complete line, without its line end.
    virtual void Append(const std::string& line) = 0;
};

/// Appends lines with CR LF to a file that is created or emptied on opening.
class TLogFileAppender : public TLogAppender {
public:
    /// Throws EInOutError with the system's text when the file cannot be opened.
    explicit TLogFileAppender(const std::string& fileName);
    ~TLogFileAppender() override;
    TLogFileAppender(const TLogFileAppender&) = delete;
    TLogFileAppender& operator=(const TLogFileAppender&) = delete;

    /// Writes the line and its CR LF in one write at the end of the file, so
    /// lines from several writers never interleave. A failed write is ignored:
    /// the developer log must never disturb the program.
    void Append(const std::string& line) override;

private:
    int fd_;
};

enum TLogLevel : std::uint8_t { llFatal = 0, llError = 1, llInfo = 2, llDebug = 3, llTrace = 4 };

/// The level as written in a line: five characters, "INFO " with its blank.
const char* LogLevelName(std::uint8_t level);

/// The program's one list of sinks. It does not own them.
class TRootLogger {
public:
    using Clock = std::function<DateTime()>;
    using ThreadIdSource = std::function<std::uint64_t()>;

    void AddAppender(TLogAppender* appender);
    void RemoveAppender(TLogAppender* appender);
    /// Drops every sink and restores the real clock and thread ids.
    void Reset();

    /// Formats one line and hands it to every sink in the order they were added.
    void Log(std::string_view category, std::uint8_t level, std::string_view message);

    /// Replaces the time source (empty: the local time).
    void SetClock(Clock clock);
    /// Replaces the thread id source (empty: the calling thread's id).
    void SetThreadIdSource(ThreadIdSource source);

private:
    // Held while a line is written, so sinks see whole lines even when a
    // library callback logs from another thread.
    std::mutex mutex_;
    std::vector<TLogAppender*> appenders_;
    Clock clock_;
    ThreadIdSource threadId_;
};

/// The one root logger, made on first use.
TRootLogger& GetRootLogger();

/// A unit's named logger. Its level is fixed at the most detailed one, so
/// every line passes.
class TLogger {
public:
    TLogger(TRootLogger& root, std::string category) : root_(root), category_(std::move(category)) {}

    void Log(std::uint8_t level, std::string_view message);
    void Error(std::string_view message) { Log(llError, message); }
    /// "message (ExceptionClass: exception text)" at the error level.
    void ErrorException(std::string_view message, const std::exception& e);
    void Info(std::string_view message) { Log(llInfo, message); }
    void Debug(std::string_view message) { Log(llDebug, message); }
    void Trace(std::string_view message) { Log(llTrace, message); }

    const std::string& Category() const { return category_; }
    std::uint8_t Level() const { return level_; }

private:
    TRootLogger& root_;
    std::string category_;
    std::uint8_t level_ = llTrace;
};

/// The developer log's file, in the current folder.
inline constexpr const char* kDeveloperLogFileName = "Quillstack.log";

/// Whether the settings value of "DebugLogEnabled" turns the file on: it must
/// read "true" once trimmed, in any case.
bool DeveloperLogRequested(std::string_view settingsValue);

/// The start-up's switch: when the settings value asks for it, opens the log
/// file and registers it with the root logger. A file that cannot be created
/// is reported once on `errors` and the program runs on without it. Returns
/// whether the file is being written.
bool EnableDeveloperLog(std::string_view settingsValue, const std::string& fileName, std::ostream& errors);
/// Unregisters and closes the file opened by EnableDeveloperLog, if any.
void DisableDeveloperLog();

}  // namespace qs
