// The engine's only way to the windows. The Qt windows implement it for the
// main program; HeadlessUiHost serves console builds and tests.
#pragma once

#include "services/Download.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qs {

enum class DialogType { Information, Warning, Error, Confirmation };

/// Which progress bar: the script's own or the whole build's.
enum class ProgressBar { Script, Build };

class UiHost {
public:
    virtual ~UiHost() = default;

    // Message dialogs. A headless host never waits: it records the text and
    // takes the default answer.
    virtual void ShowInfo(const std::string& text) = 0;
    virtual void ShowWarning(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    /// Yes/No question; true on Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    /// A dialog that answers itself with `defaultAnswer` when `seconds` run
    /// out (0: no count-down). True when the answer is Yes/OK.
    virtual bool TimedMessageDialog(DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                                    bool defaultAnswer) = 0;
    /// Input box; nothing when cancelled.
    virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& initial) = 0;
    /// File picker (open or save); `filter` as the dialogs write it ("Text|*.txt").
    virtual std::optional<std::string> PickFile(const std::string& title, const std::string& filter,
                                                const std::string& initial, bool save) = 0;
    virtual std::optional<std::string> PickFolder(const std::string& title, const std::string& initial) = 0;
    /// Asks whether a download may start; true to download.
    virtual bool ConfirmDownload(const std::string& url, const std::string& file) = 0;
    /// The download question of a script (address, target, a local file to
    /// offer, a count-down). LocalFile puts the chosen file into `localFile`.
    /// Without a window of its own a host answers as the count-down would,
    /// or as ConfirmDownload does when there is none that cancels.
    virtual DownloadAnswer AskDownload(const DownloadRequest& request, std::string& /*localFile*/) {
        if (request.timeoutSeconds < 0)
            return DownloadAnswer::No;
        return ConfirmDownload(request.url, request.target) ? DownloadAnswer::Yes : DownloadAnswer::No;
    }

    // Progress and status of a running build.
    virtual void SetProgress(ProgressBar bar, long long position, long long maximum) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    /// A log line was appended to the build log (the view scrolls to it).
    virtual void LogLineAdded(const std::string& text, int kind) = 0;
    /// The variables list should show the current values again.
    virtual void VariablesChanged() = 0;

    /// Lets pending window events run, so the Stop buttons stay live.
    virtual void PumpMessages() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    /// A script of the build starts (the main window shows its name).
    virtual void ScriptRunning(const std::string& /*name*/) {}
    /// A script set the value of one of its interface controls; the panel
    /// shows it only when it shows that script's interface.
    virtual void InterfaceValueChanged(const std::string& /*scriptFile*/, const std::string& /*control*/,
                                       const std::string& /*value*/) {}
    /// A script showed or hid one of its interface controls; as above.
    virtual void InterfaceVisibilityChanged(const std::string& /*scriptFile*/, const std::string& /*control*/,
                                            bool /*visible*/) {}
    /// The script file selected in the project tree; empty without a tree.
    virtual std::string SelectedScriptFile() const { return {}; }
    /// A sound; `type` is the script's Beep type (empty: the default sound).
    virtual void Beep(const std::string& type) = 0;
};

/// A host without windows: dialogs never block, their texts are recorded and
/// their default answers taken. Log lines may be echoed to a stream.
class HeadlessUiHost : public UiHost {
public:
    /// One recorded call, such as "info: text" or "yesno: text".
    std::vector<std::string> events;
    /// Answer of AskYesNo (a headless run cannot ask).
    bool yesNoAnswer = true;
    /// Called from PumpMessages; tests use it to press Stop in the middle of a build.
    std::function<void()> onPump;
    /// The last status text.
    std::string status;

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
    /// Recorded as "interface: control=value".
    void InterfaceValueChanged(const std::string& scriptFile, const std::string& control,
                               const std::string& value) override;
    void Beep(const std::string& type) override;
};

}  // namespace qs
