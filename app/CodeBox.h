// The code box: a scratch script per project, kept as "CodeBox.txt" in the
// project folder, shown highlighted, and run through the build driver's
// "codebox" mode. The page loads the file when it is shown and saves a
// changed text when it is hidden or run.
#pragma once

#include "engine/BuildDriver.h"
#include "widgets/QtText.h"

#include <QWidget>

#include <functional>
#include <string>

class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace qs {

struct ProgramContext;
struct ProjectConfig;

/// The code box file of a project folder.
std::string CodeBoxFile(const std::string& projectFolder);

/// The build that runs a project's code box file.
BuildRequest CodeBoxRequest(const ProjectConfig& project, const std::string& codeBoxFile);

class CodeBox : public QWidget {
    Q_OBJECT

public:
    /// Runs a build of the code box file; the window's own RunScript with the
    /// mode "codebox" for that file. False when nothing ran.
    using RunBuild = std::function<bool(const std::string& codeBoxFile)>;

    CodeBox(ProgramContext& program, RunBuild runBuild, QWidget* parent = nullptr);

    /// The selected node's project folder. A shown page saves the text of the
    /// folder it leaves and loads the new one's.
    void SetProjectFolder(const std::string& projectFolder);
    const std::string& FileName() const { return file_; }
    QPlainTextEdit* Editor() const { return editor_; }
    bool Changed() const { return changed_; }

    /// Loads the file (the default text when there is none or it is empty).
    /// A file that is there but cannot be read is reported and left alone:
    /// the editor stays empty and read-only, nothing is saved and Run is refused.
    void OnCodeBox_Show();
    /// Saves a changed text.
    void OnCodeBox_Hide();
    void CodeBox_MakeMeDirty() { changed_ = true; }
    /// Saves the text and runs it; refused (and said so) while its build runs.
    bool CodeBox_RunScript();
    /// The command menu at the mouse position; its items insert at the caret.
    void CodeBox_AddNewCommand();
    QMenu* CommandMenu() const { return commandMenu_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildCommandMenu();
    bool Save();
    std::string UnreadableText() const;

    ProgramContext& program_;
    RunBuild runBuild_;
    std::string file_;
    TextForm form_ = TextForm::Ansi;
    bool changed_ = false;
    bool loading_ = false;
    bool unreadable_ = false;
    bool running_ = false;

    QPlainTextEdit* editor_ = nullptr;
    QMenu* commandMenu_ = nullptr;
};

}  // namespace qs
