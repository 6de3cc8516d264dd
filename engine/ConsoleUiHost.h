// The windows of a console build: log lines go to standard output as they are
// logged, dialog texts too, and nothing ever waits for an answer (a question
// takes its default answer, Yes unless told otherwise). The output is written
// in large pieces, at most a tenth of a second after the text was logged.
#pragma once

#include "engine/ConsoleFlusher.h"
#include "engine/UiHost.h"

#include <cstdio>
#include <string>

namespace qs {

class ConsoleUiHost : public HeadlessUiHost {
public:
    explicit ConsoleUiHost(std::FILE* out = stdout);

    void ShowInfo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    bool TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                            bool defaultAnswer) override;
    /// The terminal's bell, only when standard error is a terminal.
    void Beep(const std::string& type) override;
    void LogLineAdded(const std::string& text, int kind) override;

private:
    void Print(const char* label, const std::string& text);

    std::FILE* out_;
    ConsoleFlusher flusher_{out_};
};

}  // namespace qs
