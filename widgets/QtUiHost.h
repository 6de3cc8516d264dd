// The engine's way to the windows in the windowed program: Qt dialogs, and
// the progress bars, status label and log views of whichever window runs
// the build (it hands them over with SetViews).
#pragma once

#include "engine/UiHost.h"

#include <functional>
#include <string>

#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace qs {

class QtUiHost : public UiHost {
public:
    /// What a build window shows; every member may be left empty.
    struct Views {
        QProgressBar* scriptBar = nullptr;
        QProgressBar* buildBar = nullptr;
        QLabel* status = nullptr;
        std::function<void(const std::string& text, int kind)> logLineAdded;
        std::function<void()> variablesChanged;
        std::function<void(const std::string& name)> scriptRunning;
        std::function<void(const std::string& scriptFile, const std::string& control, const std::string& value)>
            interfaceValueChanged;
        std::function<void(const std::string& scriptFile, const std::string& control, bool visible)>
            interfaceVisibilityChanged;
        std::function<std::string()> selectedScriptFile;
        /// Told every status text after the label shows it.
        std::function<void(const std::string& text)> statusChanged;
    };

    /// Dialogs are owned by `owner` (the active window when null).
    explicit QtUiHost(QWidget* owner = nullptr);
    ~QtUiHost() override;

    void SetViews(Views views);
    void SetOwner(QWidget* owner);

    void ShowInfo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    bool TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                            bool defaultAnswer) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override;
    std::optional<std::string> PickFile(const std::string& title, const std::string& filter,
                                        const std::string& initial, bool save) override;
    std::optional<std::string> PickFolder(const std::string& title, const std::string& initial) override;
    bool ConfirmDownload(const std::string& url, const std::string& file) override;
    void SetProgress(ProgressBar bar, long long position, long long maximum) override;
    void SetStatus(const std::string& text) override;
    void LogLineAdded(const std::string& text, int kind) override;
    void VariablesChanged() override;
    void PumpMessages() override;
    void SetBusyCursor(bool busy) override;
    void ScriptRunning(const std::string& name) override;
    void InterfaceValueChanged(const std::string& scriptFile, const std::string& control,
                               const std::string& value) override;
    void InterfaceVisibilityChanged(const std::string& scriptFile, const std::string& control, bool visible) override;
    std::string SelectedScriptFile() const override;
    void Beep(const std::string& type) override;

private:
    QWidget* Owner() const;

    QWidget* owner_;
    Views views_;
    int busyDepth_ = 0;
};

/// "Text|*.txt|All|*" as a file dialog's filter ("Text (*.txt);;All (*)").
QString DialogFilter(const std::string& filter);

}  // namespace qs
