#include "engine/ConsoleUiHost.h"

#include "platform/Text.h"

#include <unistd.h>

namespace qs {

ConsoleUiHost::ConsoleUiHost(std::FILE* out) : out_(out) {}

void ConsoleUiHost::Print(const char* label, const std::string& text) {
    // Dialog texts break lines with CR (or CR LF); a console wants LF.
    std::string shown = AnsiToUtf8(ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n"));
    std::fprintf(out_, "[%s] %s\n", label, shown.c_str());
    flusher_.Written();
}

void ConsoleUiHost::LogLineAdded(const std::string& text, int kind) {
    HeadlessUiHost::LogLineAdded(text, kind);
    // Most lines are UTF-8 already: they go out without a converted copy.
    const bool utf8 = IsValidUtf8(text);
    const std::string converted = utf8 ? std::string() : AnsiToUtf8(text);
    const std::string& shown = utf8 ? text : converted;
    // One lock of the stream for the line and its end, which the flushing
    // thread may hand on at any moment.
    flockfile(out_);
    fwrite_unlocked(shown.data(), 1, shown.size(), out_);
    putc_unlocked('\n', out_);
    funlockfile(out_);
    flusher_.Written();
}

void ConsoleUiHost::ShowInfo(const std::string& text) {
    Print("info", text);
    HeadlessUiHost::ShowInfo(text);
}

void ConsoleUiHost::ShowWarning(const std::string& text) {
    Print("warning", text);
    HeadlessUiHost::ShowWarning(text);
}

void ConsoleUiHost::ShowError(const std::string& text) {
    Print("error", text);
    HeadlessUiHost::ShowError(text);
}

bool ConsoleUiHost::AskYesNo(const std::string& text) {
    const bool answer = HeadlessUiHost::AskYesNo(text);
    Print(answer ? "question, answered Yes" : "question, answered No", text);
    return answer;
}

bool ConsoleUiHost::TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                                       bool defaultAnswer) {
    const bool answer = HeadlessUiHost::TimedMessageDialog(type, yesNoButtons, text, seconds, defaultAnswer);
    // A plain message is in the log already; a question shows the answer taken.
    if (yesNoButtons)
        Print(answer ? "question, answered Yes" : "question, answered No", text);
    return answer;
}

void ConsoleUiHost::Beep(const std::string& type) {
    HeadlessUiHost::Beep(type);
    if (isatty(STDERR_FILENO))
        std::fputc('\a', stderr);
}

}  // namespace qs
