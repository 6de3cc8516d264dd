/*
 * Answers UI requests without showing anything: most calls append a tagged line such as "info:
 * text" to events, in call order, so the prompts can be checked afterwards. Dialogs get fixed
 * answers: yesNoAnswer for yes/no questions, the caller's default for timed dialogs, the initial
 * text for input boxes, nothing from the file and folder pickers, and true for downloads.
 * Progress, log lines, variable changes and the busy cursor are ignored, and status keeps only the
 * last text.
 */
#include "engine/UiHost.h"

namespace qs {

void HeadlessUiHost::ShowInfo(const std::string& text) { events.push_back("info: " + text); }
void HeadlessUiHost::ShowWarning(const std::string& text) { events.push_back("warning: " + text); }
void HeadlessUiHost::ShowError(const std::string& text) { events.push_back("error: " + text); }

// Only the control and value are recorded; the first argument is dropped.
void HeadlessUiHost::InterfaceValueChanged(const std::string&, const std::string& control, const std::string& value) {
    events.push_back("interface: " + control + "=" + value);
}

bool HeadlessUiHost::AskYesNo(const std::string& text) {
    events.push_back("yesno: " + text);
    return yesNoAnswer;
}

bool HeadlessUiHost::TimedMessageDialog(DialogType, bool, const std::string& text, int, bool defaultAnswer) {
    events.push_back("timed: " + text);
    return defaultAnswer;
}

std::optional<std::string> HeadlessUiHost::InputBox(const std::string& caption, const std::string&,
                                                    const std::string& initial) {
    events.push_back("input: " + caption);
    // The input box acts as if its initial text were accepted unchanged.
    return initial;
}

std::optional<std::string> HeadlessUiHost::PickFile(const std::string& title, const std::string&,
                                                    const std::string&, bool) {
    events.push_back("pickfile: " + title);
    return std::nullopt;
}

std::optional<std::string> HeadlessUiHost::PickFolder(const std::string& title, const std::string&) {
    events.push_back("pickfolder: " + title);
    return std::nullopt;
}

bool HeadlessUiHost::ConfirmDownload(const std::string& url, const std::string&) {
    events.push_back("download: " + url);
    return true;
}

void HeadlessUiHost::SetProgress(ProgressBar, long long, long long) {}
void HeadlessUiHost::SetStatus(const std::string& text) { status = text; }

void HeadlessUiHost::LogLineAdded(const std::string&, int) {}

void HeadlessUiHost::VariablesChanged() {}

void HeadlessUiHost::PumpMessages() {
    // An empty onPump makes pumping a no-op.
    if (onPump)
        onPump();
}

void HeadlessUiHost::SetBusyCursor(bool) {}
void HeadlessUiHost::Beep(const std::string& type) { events.push_back("beep: " + type); }

}  // namespace qs
