#include "engine/ScriptLogger.h"

#include "engine/ProgramState.h"
#include "engine/UiHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

using Lines = std::vector<LogLine>;

/// A windowless host that keeps the lines it was told about.
class RecordingHost : public HeadlessUiHost {
public:
    void LogLineAdded(const std::string& text, int kind) override { shown.push_back({text, kind}); }
    Lines shown;
};

class ScriptLoggerTest : public ::testing::Test {
protected:
    ScriptLoggerTest() { state.BaseDir = "/home/u/Quill/"; }

    void Log(const std::string& text, int kind) { LogProcessLine(target, text, kind); }

    TLogList log;
    ProgramState state;
    RecordingHost ui;
    int ifCounter = 0;
    LogTarget target{log, state, ui, ifCounter};
};

TEST(ShortenBaseDirTest, ReplacesTheProgramFolderInAnySpellingAndCase) {
    struct Case {
        const char* baseDir;
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"C:\\Q\\", "Copied C:\\Q\\Target\\a", "Copied %BaseDir%\\Target\\a"},
        {"C:\\Q\\", "Copied c:\\q\\Target\\a", "Copied %BaseDir%\\Target\\a"},
        {"/home/u/Quill/", "Copied /home/u/Quill/Target/a", "Copied %BaseDir%/Target/a"},
        {"/home/u/Quill/", "Copied /HOME/U/quill/x", "Copied %BaseDir%/x"},
        {"/home/u/Quill/", "Copied \\home\\u\\Quill\\Target\\a", "Copied %BaseDir%\\Target\\a"},
        {"/home/u/Quill/", "/home/u\\Quill/a to /home/u/Quill/b", "%BaseDir%/a to %BaseDir%/b"},
        // The separator after the folder is the one the path has there.
        {"/home/u/Quill/", "/home/u/Quill\\Tools\\x.exe", "%BaseDir%\\Tools\\x.exe"},
        // Only the folder with its trailing separator is shortened.
        {"/home/u/Quill/", "In /home/u/Quill", "In /home/u/Quill"},
        {"/home/u/Quill/", "In /home/u/Quillstack/x", "In /home/u/Quillstack/x"},
        {"/home/u/Quill/", "/home/u/Quil", "/home/u/Quil"},
        // The folder at the end of a longer path is not the program folder.
        {"/q/", "Copied /srv/q/x and [/q/y] and \"/q/z\"", "Copied /srv/q/x and [%BaseDir%/y] and \"%BaseDir%/z\""},
        {"/q/", "a_/q/x", "a_/q/x"},
        // Letters beyond ASCII fold by the Windows-1252 table.
        {"/data/\xC4rger/", "Copied /DATA/\xE4RGER/x", "Copied %BaseDir%/x"},
        {"", "Copied /a/b", "Copied /a/b"},
        {"/q/", "", ""},
    };
    for (const auto& [baseDir, text, expected] : cases)
        EXPECT_EQ(ShortenBaseDir(text, baseDir), expected) << baseDir << " | " << text;
}

// Lines are searched several bytes at a time: the folder must be found at
// every place of a long line, behind near misses written with either
// separator, right up to the line's end.
TEST(ShortenBaseDirTest, FindsTheFolderAtEveryPlaceOfALongLine) {
    const std::string baseDir = "/home/u/Quill/";
    const std::string decoys = "Key [HKLM\\Home\\U\\Quil] x/home/u/Quill/ /home/u/Quilt/ ";
    for (std::size_t at = 0; at <= decoys.size(); ++at) {
        const std::string before = decoys.substr(0, at) + (at > 0 ? " " : "");
        for (const std::string folder : {"/home/u/Quill/", "\\HOME\\u\\quill\\", "/Home/U\\Quill\\"}) {
            for (const std::string after : {"", "a", "Tools\\x.exe and more text after it"}) {
                const std::string expected = before + "%BaseDir%" + folder.back() + after;
                EXPECT_EQ(ShortenBaseDir(before + folder + after, baseDir), expected) << before + folder + after;
            }
        }
        // Near misses alone stay as they are.
        EXPECT_EQ(ShortenBaseDir(decoys.substr(0, at) + "/home/u/Quill", baseDir), decoys.substr(0, at) + "/home/u/Quill");
    }
}

TEST_F(ScriptLoggerTest, AppendsShortenedLinesAndTellsTheView) {
    Log("Copied /home/u/Quill/Target/a", LogKind::Success);
    Log("Plain", LogKind::Plain);
    const Lines expected = {{"Copied %BaseDir%/Target/a", LogKind::Success}, {"Plain", LogKind::Plain}};
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(ui.shown, expected);
}

TEST_F(ScriptLoggerTest, ShowsErrorsAndWarningsAsIgnoredWhileTheIfCounterIsUp) {
    ifCounter = 1;
    for (int kind : {LogKind::Error, LogKind::Warning, LogKind::Success, LogKind::Comment, LogKind::Skipped})
        Log("x", kind);
    const Lines expected = {{"x", LogKind::Ignored}, {"x", LogKind::Ignored}, {"x", LogKind::Success},
                            {"x", LogKind::Comment}, {"x", LogKind::Skipped}};
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(ui.shown, expected);
    // An ignored error neither halts nor counts.
    EXPECT_FALSE(state.StopRequested);
    EXPECT_FALSE(state.BuildHadError);
    EXPECT_FALSE(state.BuildHadWarning);
}

TEST_F(ScriptLoggerTest, HaltsOnAnErrorUnderErrorStop) {
    ASSERT_TRUE(state.options.ErrorStop);
    Log("failed", LogKind::Error);
    const Lines expected = {{"failed", LogKind::Error}, {"Halt", LogKind::Warning}};
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(ui.shown, expected);
    EXPECT_TRUE(state.StopRequested);
    EXPECT_EQ(state.ScriptStatus, "ERROR");
    EXPECT_EQ(state.BuildStatus, "ERROR");
    EXPECT_TRUE(state.BuildHadError);
    // The halt line follows an error, so it is no warning of the build.
    EXPECT_FALSE(state.BuildHadWarning);
}

TEST_F(ScriptLoggerTest, KeepsGoingAfterErrorsWithoutErrorStopOrWithForceWarning) {
    state.options.ErrorStop = false;
    Log("failed", LogKind::Error);
    EXPECT_EQ(log.Lines(), (Lines{{"failed", LogKind::Error}}));
    EXPECT_FALSE(state.StopRequested);
    EXPECT_EQ(state.BuildStatus, "DONE");
    EXPECT_TRUE(state.BuildHadError);

    // ForceWarning keeps the kinds even under the If counter, and never halts.
    log.Clear();
    state.options.ErrorStop = true;
    state.options.ForceWarning = true;
    ifCounter = 2;
    Log("failed", LogKind::Error);
    Log("odd", LogKind::Warning);
    EXPECT_EQ(log.Lines(), (Lines{{"failed", LogKind::Error}, {"odd", LogKind::Warning}}));
    EXPECT_FALSE(state.StopRequested);
    EXPECT_EQ(state.ScriptStatus, "DONE");
}

TEST_F(ScriptLoggerTest, CountsWarningsOnlyBeforeTheFirstError) {
    state.options.ErrorStop = false;
    Log("w", LogKind::Warning);
    EXPECT_TRUE(state.BuildHadWarning);
    EXPECT_FALSE(state.BuildHadError);

    state.Reset();
    state.options.ErrorStop = false;
    Log("e", LogKind::Error);
    Log("w", LogKind::Warning);
    EXPECT_TRUE(state.BuildHadError);
    EXPECT_FALSE(state.BuildHadWarning);
}

/// Records the calls of a log list in order, with the list's size at each.
class RecordingObserver : public LogListObserver {
public:
    explicit RecordingObserver(const TLogList& list) : list_(list) {}
    void LineAboutToBeAdded(std::size_t index) override { Note("adding", index); }
    void LineAdded(std::size_t index) override { Note("added", index); }
    void AboutToClear() override { Note("clearing", 0); }
    void Cleared() override { Note("cleared", 0); }
    std::vector<std::string> calls;

private:
    void Note(const std::string& what, std::size_t index) {
        calls.push_back(what + " " + std::to_string(index) + " of " + std::to_string(list_.Count()));
    }
    const TLogList& list_;
};

TEST(TLogListTest, TellsObserversBeforeAndAfterEachChange) {
    TLogList list;
    RecordingObserver observer(list);
    list.AddObserver(&observer);
    list.AddObserver(&observer);  // once only
    list.Add("a", LogKind::Success);
    list.Add("b", LogKind::Error);
    list.Clear();
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"adding 0 of 0", "added 0 of 1", "adding 1 of 1",
                                                        "added 1 of 2", "clearing 0 of 2", "cleared 0 of 0"}));
    list.RemoveObserver(&observer);
    list.Add("c", LogKind::Plain);
    EXPECT_EQ(observer.calls.size(), 6u);
    EXPECT_EQ(list.Lines(), (Lines{{"c", LogKind::Plain}}));
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

// The rows are packed into blocks; texts of every size, a block boundary
// and a text longer than a block must come back exactly, before and after
// the list is cleared.
TEST(TLogListTest, KeepsEveryTextAndKindAcrossBlocks) {
    TLogList log;
    std::vector<LogLine> expected;
    auto add = [&](std::string text, int kind) {
        log.Add(text, kind);
        expected.push_back({std::move(text), kind});
    };
    for (int round = 0; round < 2; ++round) {
        expected.clear();
        add("", LogKind::Plain);
        add(std::string("a\0b", 3), LogKind::Success);
        for (int i = 0; i < 700; ++i)
            add(std::string(1000 + i, static_cast<char>('a' + i % 26)), i % 2 ? LogKind::Error : LogKind::Warning);
        add(std::string(600 * 1024, 'x'), LogKind::Comment);
        add("after the long one", LogKind::Done);
        EXPECT_EQ(log.Count(), expected.size());
        EXPECT_TRUE(log.Lines() == expected);
        EXPECT_EQ(log.Text(1), std::string_view("a\0b", 3));
        EXPECT_EQ(log.Kind(log.Count() - 1), LogKind::Done);
        log.Clear();
        EXPECT_TRUE(log.Empty());
    }
}

}  // namespace
}  // namespace qs
