/*
 * Tests the Echo, Message, Wait and Beep commands by running single lines through the runner's
 * ExecuteLine. Each test judges the result by the log lines and by what the test UI host records:
 * the status text, timed dialogs, pumps and events. Most tests run a table of cases and clear the
 * log and the recorded UI state before each case, so one case's output never reaches the next. The
 * fixture counts every pause, so the Wait tests can compare pauses with pumps and with the time
 * the clock moved.
 */
#include "EngineFixture.h"

#include <chrono>

namespace qs::test {
namespace {

class MessageCommandsTest : public EngineFixture {
protected:
    void SetUp() override {
        // A clock that only moves when Wait pauses, so no test sleeps.
        Runner().Clock = [this] { return now; };
        // Each pause adds its whole step to now, so the steps always sum to the time waited, while
        // pauses counts the calls.
        Runner().Pause = [this](std::chrono::milliseconds step) {
            now += step;
            ++pauses;
        };
    }

    void Execute(const std::string& line) { Runner().ExecuteLine(line); }

    // Starts at the clock's epoch, so after Wait,2 it sits exactly two seconds later.
    std::chrono::steady_clock::time_point now{};
    int pauses = 0;
};

TEST_F(MessageCommandsTest, EchoLogsAsInformationOrWarningAndAlwaysSetsTheStatus) {
    struct Case {
        std::string line;
        std::vector<LogLine> logged;
        std::string status;
    };
    // WARN and warn both give a warning, so the word ignores case. An unknown third item such as
    // other logs nothing but still sets the status. #$c reaches the log as a comma, and a bare
    // Echo logs an empty comment line.
    const Case cases[] = {
        {"Echo,hello world", {{"hello world", LogKind::Comment}}, "hello world"},
        {"Echo,careful,WARN", {{"careful", LogKind::Warning}}, "careful"},
        {"Echo,careful,warn", {{"careful", LogKind::Warning}}, "careful"},
        {"Echo,quiet,other", {}, "quiet"},
        {"Echo,a#$cb", {{"a,b", LogKind::Comment}}, "a,b"},
        {"Echo", {{"", LogKind::Comment}}, ""},
    };
    for (const Case& c : cases) {
        log.Clear();
        // A non-empty status before each case shows that even the empty Echo overwrites it.
        ui.status = "before";
        Execute(c.line);
        EXPECT_EQ(Lines(), c.logged) << c.line;
        EXPECT_EQ(ui.status, c.status) << c.line;
    }
}

TEST_F(MessageCommandsTest, EchoStatusIsExpandedOnceMore) {
    // The value names another variable; the line's own expansion stops at it.
    Runner().Vars.ScriptVars.SetVar("%outer%", "#$pinner#$p");
    Runner().Vars.ScriptVars.SetVar("%inner%", "deep");
    Execute("Echo,%outer%");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"%inner%"}));
    EXPECT_EQ(ui.status, "deep");
}

TEST_F(MessageCommandsTest, MessageDialogByModeTypeAndTimeOut) {
    struct Case {
        AppMode mode;
        std::string line;
        DialogType type;
        int seconds;
    };
    // In the Unattended cases the time-out is 5 whether it is absent or given as 30. The Editor
    // case shows 0 although 30 is given. Any type word not recognised falls back to Information.
    const Case cases[] = {
        {AppMode::Normal, "Message,Long enough text", DialogType::Information, 0},
        {AppMode::Normal, "Message,Long enough text,ERROR,7", DialogType::Error, 7},
        {AppMode::Normal, "Message,Long enough text,warning", DialogType::Warning, 0},
        {AppMode::Normal, "Message,Long enough text,Confirmation,3", DialogType::Confirmation, 3},
        {AppMode::Normal, "Message,Long enough text,other", DialogType::Information, 0},
        {AppMode::Unattended, "Message,Long enough text", DialogType::Information, 5},
        {AppMode::Unattended, "Message,Long enough text,error,30", DialogType::Error, 5},
        {AppMode::Editor, "Message,Long enough text,info,30", DialogType::Information, 0},
    };
    for (const Case& c : cases) {
        state.Mode = c.mode;
        log.Clear();
        ui.timedDialogs.clear();
        Execute(c.line);
        EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Message: Long enough text", LogKind::Success}})) << c.line;
        EXPECT_EQ(ui.timedDialogs, (std::vector<TestUiHost::TimedDialog>{{c.type, "Long enough text", c.seconds}}))
            << c.line;
    }
}

TEST_F(MessageCommandsTest, MessagePadsShortTextsAndRejectsABadTimeOut) {
    Execute("Message,abc");
    // abc gets two blanks before and twelve after: 2 + 3 + 12 = 17 characters, and the dialog text
    // carries the same padding.
    const std::string padded = "  abc            ";
    ASSERT_EQ(padded.size(), 17u);
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Message: " + padded, LogKind::Success}}));
    ASSERT_EQ(ui.timedDialogs.size(), 1u);
    EXPECT_EQ(ui.timedDialogs[0].text, padded);

    // With ErrorStop off, the run goes on past the bad time-out. The log shows the success line
    // before the error line, yet no dialog is recorded.
    options.ErrorStop = false;
    log.Clear();
    ui.timedDialogs.clear();
    Execute("Message,Long enough text,info,soon");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Message: Long enough text", LogKind::Success},
                                            {"'soon' is not a valid integer value:  [Message,Long enough text,info,soon]",
                                             LogKind::Error}}));
    EXPECT_TRUE(ui.timedDialogs.empty());
}

TEST_F(MessageCommandsTest, WaitPausesTheWholeTimeAndKeepsTheWindowsLive) {
    int pumps = 0;
    ui.onPump = [&] { ++pumps; };
    // Two seconds over 2000 pauses averages one millisecond per pause. Each pause is matched by
    // one UI pump, which keeps the windows live.
    Execute("Wait,2");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Waiting 2 seconds", LogKind::Success}}));
    EXPECT_EQ(now, std::chrono::steady_clock::time_point{} + std::chrono::seconds(2));
    EXPECT_EQ(pumps, pauses);
    EXPECT_EQ(pauses, 2000);

    log.Clear();
    // Zero and negative times are logged but never pause, so the count stays at 2000.
    Execute("Wait,0");
    Execute("Wait,-3");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Waiting 0 seconds", "Waiting -3 seconds"}));
    EXPECT_EQ(pauses, 2000);
}

TEST_F(MessageCommandsTest, StopEndsAWait) {
    // The pump that follows the tenth pause requests a stop, and the hour-long wait returns
    // without pausing again.
    ui.onPump = [&] {
        if (pauses == 10)
            state.StopRequested = true;
    };
    Execute("Wait,3600");
    EXPECT_EQ(pauses, 10);
}

TEST_F(MessageCommandsTest, WaitWithoutANumberIsAnError) {
    options.ErrorStop = false;
    for (const char* line : {"Wait,soon", "Wait", "Wait,1.5"}) {
        log.Clear();
        Execute(line);
        // The value in brackets is whatever follows the five characters Wait, so a bare Wait shows
        // empty brackets; 1.5 is rejected like text.
        const std::string value = std::string(line).size() > 5 ? std::string(line).substr(5) : "";
        EXPECT_EQ(Lines(), (std::vector<LogLine>{{"Wait - value is not valid: [" + value + "] seconds?", LogKind::Error}}))
            << line;
    }
    EXPECT_EQ(pauses, 0);
}

TEST_F(MessageCommandsTest, BeepPlaysKnownSoundsAndReportsOthers) {
    options.ErrorStop = false;
    struct Case {
        std::string line;
        std::string sound;
        LogLine logged;
    };
    // The log echoes the type word as written, while the beep event names the sound in lower case.
    // An unknown or missing type still emits a beep event, with an empty sound name, and logs an
    // error.
    const Case cases[] = {
        {"Beep,OK", "ok", {"Beep - OK", LogKind::Success}},
        {"Beep,Warning", "warning", {"Beep - Warning", LogKind::Success}},
        {"Beep,error", "error", {"Beep - error", LogKind::Success}},
        {"Beep,ASTERISK", "asterisk", {"Beep - ASTERISK", LogKind::Success}},
        {"Beep,confirmation", "confirmation", {"Beep - confirmation", LogKind::Success}},
        {"Beep,loud", "", {"Beep - Type not recognized: [loud]", LogKind::Error}},
        {"Beep", "", {"Beep - Type not recognized: []", LogKind::Error}},
    };
    for (const Case& c : cases) {
        log.Clear();
        ui.events.clear();
        Execute(c.line);
        EXPECT_EQ(ui.events, (std::vector<std::string>{"beep: " + c.sound})) << c.line;
        EXPECT_EQ(Lines(), (std::vector<LogLine>{c.logged})) << c.line;
    }
}

}  // namespace
}  // namespace qs::test
