// The "/open=" mode: one script's own window. It shows the script's logo,
// title, description and version above its interface, whose controls the
// user sets as on the main window's script page; the values are written
// back into the script when the window closes. No editor tools, no tree.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QScrollArea;

namespace qs {

struct ProgramContext;
class TInterfaceComponentManager;

class ScriptWindow : public QWidget {
    Q_OBJECT

public:
    explicit ScriptWindow(ProgramContext& program, QWidget* parent = nullptr);
    ~ScriptWindow() override;

    /// Shows the script: caption = its file name, its author logo, [Main]
    /// Title, Description (with "#$x" as line breaks) and "v." + Version
    /// (default 1), and the controls of its interface section in effect.
    /// A missing file leaves the window empty.
    void OpenScript(const std::string& scriptFile);
    const std::string& ScriptFile() const { return scriptFile_; }
    TInterfaceComponentManager& Interface() const { return *interface_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProgramContext& program_;
    std::string scriptFile_;
    QLabel* imgScriptLogo_;
    QLabel* lblScriptTitle_;
    QLabel* lblScriptDescription_;
    QLabel* lblScriptVersion_;
    QScrollArea* scrInterface_;
    QWidget* surface_;
    std::unique_ptr<TInterfaceComponentManager> interface_;
};

/// Runs the "/open=" mode on the file until the window closes; the exit status.
int RunScriptWindow(ProgramContext& program, const std::string& scriptFile, int argc, char** argv);

}  // namespace qs
