// The commands that talk to the user and the log, pause and sound: Echo,
// Message, Wait and Beep.
#include "engine/CommandTable.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/Numbers.h"
#include "platform/QSException.h"
#include "platform/Text.h"

#include <array>
#include <chrono>

namespace qs {

namespace {

// A missing item gives a reference to a static empty string, so callers can bind the result to a
// const reference without it dangling.
const std::string& ItemOrEmpty(const std::vector<std::string>& items, std::size_t index) {
    static const std::string empty;
    return index < items.size() ? items[index] : empty;
}

void CmdEcho(CommandCall& call) {
    const std::string& text = ItemOrEmpty(call.U, 1);
    // With no third item the text is logged as a comment; a third item matching kFlagWarn in any
    // ASCII case logs a warning; any other third item logs nothing, though the status is still
    // set.
    if (call.U.size() <= 2)
        call.run.Log(text, LogKind::Comment);
    else if (SameTextAscii(call.U[2], kFlagWarn))
        call.run.Log(text, LogKind::Warning);
    // The status shows the text expanded once more against the runner's variables.
    call.run.Ui().SetStatus(ExpandParameter(text, call.run.Vars));
}

// Short texts are padded so that the dialog does not shrink to a sliver.
constexpr std::size_t kShortMessage = 10;
constexpr int kUnattendedMessageSeconds = 5;

// Example: "Done" (4 characters) becomes two spaces, "Done" and twelve spaces, 18 characters in
// all; a text of 10 or more is returned unchanged.
std::string PaddedMessage(const std::string& text) {
    if (text.size() >= kShortMessage)
        return text;
    return "  " + text + std::string(12, ' ');
}

// The word is lowercased before matching, so "ERROR" counts as error; any other word, the empty
// one included, gives Information.
DialogType MessageDialogType(std::string_view word) {
    const std::string type = AnsiLowerCase(word);
    if (type == "error")
        return DialogType::Error;
    if (type == "confirmation")
        return DialogType::Confirmation;
    if (type == "warning")
        return DialogType::Warning;
    return DialogType::Information;
}

std::int32_t StrToIntOrThrow(const std::string& text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw QSException("'" + text + "' is not a valid integer value");
    return value;
}

void CmdMessage(CommandCall& call) {
    const std::string text = PaddedMessage(ItemOrEmpty(call.U, 1));
    call.run.Log("Message: " + text, LogKind::Success);
    const DialogType type = MessageDialogType(ItemOrEmpty(call.U, 2));
    const std::string& timeoutText = ItemOrEmpty(call.U, 3);
    const bool hasTimeout = !timeoutText.empty();
    // A given timeout that is not a number throws in every mode, even in Unattended mode, where
    // its value is not used.
    const std::int32_t timeout = hasTimeout ? StrToIntOrThrow(timeoutText) : 0;
    int seconds = 0;  // a plain dialog, answered by its OK button
    // Normal mode uses the given timeout, or 0 without one; Unattended always waits 5 seconds
    // whatever the line says; any other mode keeps 0.
    switch (call.run.State().Mode) {
        case AppMode::Normal: seconds = hasTimeout ? timeout : 0; break;
        case AppMode::Unattended: seconds = kUnattendedMessageSeconds; break;
        default: break;
    }
    call.run.Ui().TimedMessageDialog(type, false, text, seconds, true);
}

void CmdWait(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& value = ItemOrEmpty(call.U, 1);
    std::int32_t seconds = 0;
    // A value that is not a number is logged as an error, and the line does not pause at all.
    if (!TryStrToInt(value, seconds)) {
        run.Log("Wait - " + run.LangLog("!#2138") + " [" + value + "] " + run.LangLog("!#2137") + "?",
                LogKind::Error);
        return;
    }
    run.Log(run.LangLog("!#2136") + " " + value + " " + run.LangLog("!#2137"), LogKind::Success);
    // A Stop ends the pause: a long Wait must not keep a stopped build alive.
    const auto end = run.Clock() + std::chrono::seconds(seconds);
    // A negative count puts the end in the past, so the loop never runs.
    while (run.Clock() < end && !run.State().StopRequested) {
        // Each turn sleeps 1 ms and pumps messages, which keeps the window live and lets a Stop
        // arrive.
        run.Pause(std::chrono::milliseconds(1));
        run.Ui().PumpMessages();
    }
}

constexpr std::array<std::string_view, 5> kBeepWords = {"warning", "error", "asterisk", "confirmation", "ok"};

void CmdBeep(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& word = ItemOrEmpty(call.U, 1);
    const std::string sound = AnsiLowerCase(word);
    // Matching uses the lowercased word; the host gets that lowercased word, while the log shows
    // the word as written.
    for (std::string_view known : kBeepWords) {
        if (sound == known) {
            run.Ui().Beep(sound);
            run.Log("Beep - " + word, LogKind::Success);
            return;
        }
    }
    // An unknown word still sounds the default beep, through an empty name, and is logged as an
    // error.
    run.Ui().Beep(std::string());
    run.Log("Beep - " + run.LangLog("!#2145") + " [" + word + "]", LogKind::Error);
}

}  // namespace

void RegisterMessageCommands(CommandTable& table) {
    table.Add(Cmd::Echo, CmdEcho);
    table.Add(Cmd::Message, CmdMessage);
    table.Add(Cmd::Wait, CmdWait);
    table.Add(Cmd::Beep, CmdBeep);
}

}  // namespace qs
