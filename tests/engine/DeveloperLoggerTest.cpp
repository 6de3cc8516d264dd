/*
 * Tests the developer logger. A process-wide root logger passes each formatted line to its
 * appenders, named TLogger categories write through it, and a file appender writes CRLF-ended
 * lines. The fixture pins the clock and thread id so lines compare exactly. Before and after each
 * test it disables the developer log and resets the root, so no appender or file carries over.
 * EnableDeveloperLog is checked for which setting words switch the file on, how it reports a file
 * it cannot write, and whether lines from many threads stay whole.
 */
#include "services/DeveloperLogger.h"

#include "platform/LastError.h"
#include "platform/QSException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace qs {
namespace {

// Keeps every appended line so tests can compare the exact text.
struct CaptureAppender : TLogAppender {
    void Append(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class DeveloperLoggerTest : public ::testing::Test {
protected:
    // Reset comes first because the root logger is shared by every test in the process.
    void SetUp() override {
        Reset();
        // A fixed moment and thread 1234 make every line begin "2009-03-04 05:06:07_089: [LEVEL]
        // [1234]"; the milliseconds follow an underscore.
        root_.SetClock([] { return EncodeDateTime(2009, 3, 4, 5, 6, 7, 89); });
        root_.SetThreadIdSource([] { return 1234u; });
        root_.AddAppender(&capture_);
    }
    void TearDown() override { Reset(); }
    void Reset() {
        DisableDeveloperLog();
        GetRootLogger().Reset();
    }

    // A reference to the process-wide root, bound before SetUp runs.
    TRootLogger& root_ = GetRootLogger();
    CaptureAppender capture_;
};

TEST_F(DeveloperLoggerTest, LinesCarryTimeLevelThreadAndCategory) {
    TLogger main(root_, "Main");
    TLogger vars(root_, "Var:ProjectVars");
    main.Info("text");
    main.Log(llFatal, "down");
    main.Error("bad");
    vars.Debug("Setting var");
    vars.Trace("");
    // Level 5 produces no line: six calls, but the expected list holds five.
    main.Log(5, "beyond the logger's level");
    // Level tags are padded to five characters, as in "[INFO ]". An empty message still leaves the
    // space after the category.
    EXPECT_EQ(capture_.lines, (std::vector<std::string>{
                                  "2009-03-04 05:06:07_089: [INFO ] [1234] {Main} text",
                                  "2009-03-04 05:06:07_089: [FATAL] [1234] {Main} down",
                                  "2009-03-04 05:06:07_089: [ERROR] [1234] {Main} bad",
                                  "2009-03-04 05:06:07_089: [DEBUG] [1234] {Var:ProjectVars} Setting var",
                                  "2009-03-04 05:06:07_089: [TRACE] [1234] {Var:ProjectVars} ",
                              }));
}

TEST_F(DeveloperLoggerTest, ErrorExceptionNamesTheExceptionClass) {
    TLogger logger(root_, "Main");
    // An exception is appended as "(ClassName: message)". For the standard-library exception only
    // that part is checked.
    logger.ErrorException("Load failed", EInOutError("File not found", 2));
    logger.ErrorException("Parse", std::invalid_argument("bad number"));
    ASSERT_EQ(capture_.lines.size(), 2u);
    EXPECT_EQ(capture_.lines[0], "2009-03-04 05:06:07_089: [ERROR] [1234] {Main} Load failed (EInOutError: File not found)");
    EXPECT_NE(capture_.lines[1].find("Parse (std::invalid_argument: bad number)"), std::string::npos);
}

TEST_F(DeveloperLoggerTest, EverySinkGetsTheLineUntilRemoved) {
    CaptureAppender second;
    root_.AddAppender(&second);
    TLogger logger(root_, "Main");
    logger.Info("one");
    // Removing one appender leaves the other attached, so "two" reaches only the second sink.
    root_.RemoveAppender(&capture_);
    logger.Info("two");
    EXPECT_EQ(capture_.lines.size(), 1u);
    EXPECT_EQ(second.lines.size(), 2u);
}

TEST_F(DeveloperLoggerTest, RealThreadIdIsWrittenWithoutInjection) {
    // With no injected source the logger must write the thread id that gettid returns.
    root_.SetThreadIdSource(nullptr);
    TLogger(root_, "Main").Info("x");
    ASSERT_EQ(capture_.lines.size(), 1u);
    EXPECT_NE(capture_.lines[0].find("[" + std::to_string(::gettid()) + "]"), std::string::npos);
}

TEST_F(DeveloperLoggerTest, FileIsTruncatedAndGetsCrLfLines) {
    test::ScopedTempDir dir;
    const std::string path = dir.file("Quillstack.log");
    // Old content must be gone afterwards, so the appender truncates the file on opening.
    test::writeFile(path, "left from the last run\r\n");
    {
        TLogFileAppender file(path);
        file.Append("first");
        file.Append("second");
    }
    // The scope above has closed the appender, and each Append added "\r\n".
    EXPECT_EQ(test::readFile(path), "first\r\nsecond\r\n");
}

TEST_F(DeveloperLoggerTest, SettingDecidesWhetherTheFileIsWritten) {
    struct Case {
        const char* value;
        bool enabled;
    };
    // Only the word "true", in any letter case and with surrounding whitespace ignored, enables
    // the file. "yes", "1", empty, "false" and "true1" leave it off, and none of them write to
    // errors.
    for (Case c : {Case{" TRUE ", true}, Case{"true", true}, Case{"\tTrue\r\n", true}, Case{"yes", false},
                   Case{"1", false}, Case{"", false}, Case{"false", false}, Case{"true1", false}}) {
        test::ScopedTempDir dir;
        const std::string path = dir.file(kDeveloperLogFileName);
        std::ostringstream errors;
        EXPECT_EQ(EnableDeveloperLog(c.value, path, errors), c.enabled) << c.value;
        TLogger(root_, "Main").Info("Quillstack 078 - ");
        // Closes the file so its contents can be read. When the setting was off, the file must
        // never have been created.
        DisableDeveloperLog();
        EXPECT_EQ(std::filesystem::exists(path), c.enabled) << c.value;
        if (c.enabled) {
            EXPECT_EQ(test::readFile(path), "2009-03-04 05:06:07_089: [INFO ] [1234] {Main} Quillstack 078 - \r\n");
        }
        EXPECT_EQ(errors.str(), "");
    }
}

// A read-only file is no log to write, for root too: it is refused with
// "access denied" and keeps its bytes.
TEST_F(DeveloperLoggerTest, AReadOnlyLogFileIsRefusedAndKept) {
    test::ScopedTempDir dir;
    const std::string path = dir.file("Quillstack.log");
    test::writeFile(path, "kept\r\n");
    // Every permission bit except owner read is cleared before the enable attempt.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    std::ostringstream errors;
    EXPECT_FALSE(EnableDeveloperLog("true", path, errors));
    EXPECT_NE(errors.str().find("Access is denied."), std::string::npos) << errors.str();
    EXPECT_EQ(test::readFile(path), "kept\r\n");
}

TEST_F(DeveloperLoggerTest, UnwritableLogFileIsReportedOnceAndLoggingGoesOn) {
    test::ScopedTempDir dir;
    const std::string path = dir.file("missing-folder/Quillstack.log");
    std::string systemText;
    // Opening the appender directly captures the system text of the failure. Its code must equal
    // GetLastError, and the report below is checked for that same text.
    try {
        TLogFileAppender file(path);
        FAIL() << "the folder does not exist";
    } catch (const EInOutError& e) {
        systemText = e.what();
        EXPECT_EQ(e.code(), GetLastError());
    }
    EXPECT_FALSE(systemText.empty());

    std::ostringstream errors;
    EXPECT_FALSE(EnableDeveloperLog("true", path, errors));
    const std::string report = errors.str();
    EXPECT_NE(report.find(path), std::string::npos);
    EXPECT_NE(report.find(systemText), std::string::npos) << report;
    // A single newline means the failure is reported once, on one line that names the path and the
    // system text.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1);
    // The failed enable left the capture appender attached, so ordinary logging still reaches it.
    TLogger logger(root_, "Main");
    logger.Info("still running");
    EXPECT_EQ(capture_.lines.size(), 1u);
}

// Eight threads each write 200 Debug lines of 100 copies of one letter. Every file line must end
// in '\r' (getline removes the '\n'), carry the fixed prefix, and hold only its own thread's
// letter, so interleaved writes would show up as broken lines.
TEST_F(DeveloperLoggerTest, LinesFromManyThreadsStayWhole) {
    test::ScopedTempDir dir;
    const std::string path = dir.file("Quillstack.log");
    std::ostringstream errors;
    ASSERT_TRUE(EnableDeveloperLog("true", path, errors));
    // Removed so the file is the only sink.
    root_.RemoveAppender(&capture_);
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The category is "T" plus the thread index, so the digit after the prefix selects the
            // letter: "T3" gives 'd'.
            TLogger logger(GetRootLogger(), "T" + std::to_string(t));
            for (int i = 0; i < kLines; ++i) logger.Debug(std::string(100, char('a' + t)));
        });
    for (auto& thread : threads) thread.join();
    DisableDeveloperLog();

    std::istringstream file(test::readFile(path));
    std::string line;
    int count = 0;
    while (std::getline(file, line)) {
        ASSERT_EQ(line.back(), '\r');
        const std::string prefix = "2009-03-04 05:06:07_089: [DEBUG] [1234] {T";
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        char letter = char('a' + (line[prefix.size()] - '0'));
        // prefix.size() + 3 skips the digit, the closing brace and the space before the message.
        EXPECT_EQ(line.substr(prefix.size() + 3, 100), std::string(100, letter));
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace qs
