// The project paths page (source folders, target folder, ISO file and the
// rules that tell a usable source folder) and the source page that a build
// shows when those rules refuse the source folder. Both write the project
// file at once; the decisions live in app/ToolsPageRules.h.
#pragma once

#include "widgets/QtText.h"

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs {

struct ProgramContext;

/// Lets a box flash pale green `times` times, 400 ms each, to draw the eye.
void BlinkWidget(QWidget* widget, int times);

class PathsPage : public QWidget {
    Q_OBJECT

public:
    /// Dialogs go through the program's UI host; paths are stored relative to
    /// its program folder where they can be.
    explicit PathsPage(ProgramContext& program, QWidget* parent = nullptr);

    /// The projects of the tree: title and project file, in tree order. The
    /// shown project stays chosen when it is still listed; otherwise the boxes
    /// are emptied and write nowhere until a project is chosen.
    void SetProjects(const std::vector<std::pair<std::string, std::string>>& titleAndProjectFile);
    /// Shows the paths, rules and description of a project.
    void Project_UpdatePathBox(const std::string& projectFile);
    const std::string& ProjectFile() const { return projectFile_; }

    // The buttons, callable as the user's clicks.
    void BrowseSource();
    void BrowseTarget();
    void BrowseIso();
    void ClearSource();
    void ClearTarget();
    void ClearIso();
    void RemoveSource();
    void Path_Save_Rules();

signals:
    /// A key of the project file changed; the window re-reads the project.
    /// The text is for display: ProjectFile() holds the file name's bytes.
    void pathsChanged(const QString& projectFile);

private:
    void BuildLayout();
    std::string ProjectDir() const;
    std::string Expanded(const QString& text) const;
    std::string Stored(const std::string& folder) const;
    void WriteMain(const char* key, const std::string& value);
    void WriteSources(const std::vector<std::string>& list);
    void FillSources(const std::vector<std::string>& list);
    std::vector<std::string> Sources() const;
    void Path_Combo_SourceChange(const QString& text);
    void OnProjectItem(QTreeWidgetItem* item);
    void ClearBoxes();

    ProgramContext& program_;
    std::string projectFile_;
    TextForm form_ = TextForm::Ansi;
    bool filling_ = false;

    QTreeWidget* tvPaths_ = nullptr;
    QLabel* description_ = nullptr;
    QComboBox* source_ = nullptr;
    QLineEdit* target_ = nullptr;
    QLineEdit* iso_ = nullptr;
    QCheckBox* checkRules_ = nullptr;
    QPlainTextEdit* needFiles1_ = nullptr;
    QPlainTextEdit* needFiles2_ = nullptr;
    QPlainTextEdit* rulesText_ = nullptr;
};

class SourcePage : public QWidget {
    Q_OBJECT

public:
    explicit SourcePage(ProgramContext& program, QWidget* parent = nullptr);

    /// Shows the project's first source folder and its help text, and flashes the box.
    void Source_Start(const std::string& projectFile);
    /// The browse button: a folder the rules accept becomes the first source folder.
    void Source_Validate();

signals:
    /// A folder was accepted and stored; a waiting build may go on.
    void sourceAccepted(const QString& folder);
    /// The page's close button.
    void closeRequested();

private:
    ProgramContext& program_;
    std::string projectFile_;
    QLineEdit* folder_ = nullptr;
    QLabel* help_ = nullptr;
};

}  // namespace qs
