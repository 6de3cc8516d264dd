/*
 * Implements the developer log: a file sink, the root logger that formats and distributes lines,
 * named loggers that filter by level, and the start-up switch. A line goes from TLogger::Log to
 * TRootLogger::Log, which builds the text once under its mutex and hands the same string to every
 * registered appender. The root keeps raw pointers only. The file appender belongs to a
 * function-local holder that unregisters it before it is destroyed.
 */
#include "services/DeveloperLogger.h"

#include "platform/FileOperations.h"
#include "platform/LastError.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/AddressText.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace qs {

namespace {

// The kernel's id of the calling thread, used when no thread id source has been set.
std::uint64_t CurrentThreadId() { return static_cast<std::uint64_t>(::gettid()); }

}  // namespace

TLogFileAppender::TLogFileAppender(const std::string& fileName) {
    fd_ = OpenLogFileForAppending(fileName);
    if (fd_ < 0) {
        const unsigned code = GetLastError();
        throw EInOutError(SysErrorMessage(code), code);
    }
}

TLogFileAppender::~TLogFileAppender() { ::close(fd_); }

void TLogFileAppender::Append(const std::string& line) {
    std::string bytes;
    bytes.reserve(line.size() + 2);
    bytes += line;
    bytes += "\r\n";
    // O_APPEND puts every write at the end of the file.
    ssize_t written;
    // Retries only a write that a signal interrupted; any other failure or short write is dropped.
    do {
        written = ::write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
}

const char* LogLevelName(std::uint8_t level) {
    static const char* const names[] = {"FATAL", "ERROR", "INFO ", "DEBUG", "TRACE"};
    return level <= llTrace ? names[level] : "?????";
}

void TRootLogger::AddAppender(TLogAppender* appender) {
    std::lock_guard lock(mutex_);
    appenders_.push_back(appender);
}

void TRootLogger::RemoveAppender(TLogAppender* appender) {
    std::lock_guard lock(mutex_);
    // Erase-remove drops every copy of the pointer; an unregistered pointer leaves the list
    // unchanged.
    appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

void TRootLogger::Reset() {
    std::lock_guard lock(mutex_);
    appenders_.clear();
    clock_ = nullptr;
    threadId_ = nullptr;
}

void TRootLogger::SetClock(Clock clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

void TRootLogger::SetThreadIdSource(ThreadIdSource source) {
    std::lock_guard lock(mutex_);
    threadId_ = std::move(source);
}

void TRootLogger::Log(std::string_view category, std::uint8_t level, std::string_view message) {
    std::lock_guard lock(mutex_);
    // With no sinks, nothing is formatted, so a line costs only the lock.
    if (appenders_.empty())
        return;
    // One time stamp for all sinks, so the copies of a line agree.
    DateTime now = clock_ ? clock_() : Now();
    // The line is the time stamp, the five-character level in brackets, the thread id in brackets,
    // the category in braces, then the message.
    std::string line = FormatDateTime("yyyy-mm-dd hh:mm:ss_zzz", now);
    line += ": [";
    line += LogLevelName(level);
    line += "] [";
    line += std::to_string(threadId_ ? threadId_() : CurrentThreadId());
    line += "] {";
    line += category;
    line += "} ";
    line += message;
    // A password written into an address never reaches the log file.
    HideAddressPasswordsIn(line);
    // Each Append runs while the non-recursive mutex is held, so an appender must not log through
    // the root itself.
    for (TLogAppender* appender : appenders_) appender->Append(line);
}

TRootLogger& GetRootLogger() {
    static TRootLogger root;
    return root;
}

void TLogger::Log(std::uint8_t level, std::string_view message) {
    // Lower numbers are more severe, so level_ llTrace (4) passes levels 0 to 4.
    if (level <= level_)
        root_.Log(category_, level, message);
}

void TLogger::ErrorException(std::string_view message, const std::exception& e) {
    std::string text(message);
    text += " (";
    text += ExceptionClassName(e);
    text += ": ";
    text += e.what();
    text += ")";
    Error(text);
}

// Trimming and lower-casing make " TRUE " turn the log on, while "1" or "yes" do not.
bool DeveloperLogRequested(std::string_view settingsValue) { return AsciiLowerCase(Trim(settingsValue)) == "true"; }

namespace {

/// The file sink of EnableDeveloperLog. It leaves the root's list when the
/// program ends; the root is made first, so it is still there at that point.
struct DeveloperLogHolder {
    std::unique_ptr<TLogFileAppender> file;
    ~DeveloperLogHolder() {
        if (file)
            GetRootLogger().RemoveAppender(file.get());
    }
};

std::unique_ptr<TLogFileAppender>& DeveloperLogFile() {
    // Constructing the root before the holder means the holder is destroyed first at exit.
    GetRootLogger();
    static DeveloperLogHolder holder;
    return holder.file;
}

}  // namespace

bool EnableDeveloperLog(std::string_view settingsValue, const std::string& fileName, std::ostream& errors) {
    if (!DeveloperLogRequested(settingsValue))
        return false;
    // Closes any earlier file, so repeated calls never register two file sinks.
    DisableDeveloperLog();
    try {
        DeveloperLogFile() = std::make_unique<TLogFileAppender>(fileName);
    } catch (const EInOutError& e) {
        errors << "The developer log \"" << fileName << "\" cannot be written: " << e.what() << '\n';
        return false;
    }
    // Registration happens only once the file is open, so a failed open leaves the root without a
    // file sink.
    GetRootLogger().AddAppender(DeveloperLogFile().get());
    return true;
}

void DisableDeveloperLog() {
    auto& file = DeveloperLogFile();
    if (!file)
        return;
    GetRootLogger().RemoveAppender(file.get());
    // Unregistering comes first, so the root never keeps a pointer to a destroyed appender.
    file.reset();
}

}  // namespace qs
