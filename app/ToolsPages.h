// The main window's Tools pages: the options, creating a script from
// templates, converting plugins and text files into script lines, the
// download-server index and the language editor, each a tab of `pcTools`.
// The pages write the settings file and the files they make at once; what
// they change in the main window itself goes through ToolsHost.
#pragma once

#include "app/FileTypes.h"
#include "widgets/QtText.h"

#include <QListWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs {

struct ProgramContext;
class ServerIndexPage;

/// What the Tools pages ask of the main window and of the desktop. Every
/// member may be left empty; the defaults are noted.
struct ToolsHost {
    /// The program file, named by the file types' verbs.
    std::string programFile;
    /// The window caption changed (custom title).
    std::function<void(const QString& caption)> setCaption;
    /// The banner picture: a file, or the built-in logo when empty.
    std::function<void(const std::string& logoFile)> setLogo;
    /// The code-box page and the refresh button are shown or hidden.
    std::function<void(bool shown)> showCodeBox;
    std::function<void(bool shown)> showRefreshButton;
    /// The network was switched on or off; the download panel follows it.
    std::function<void(bool enabled)> networkEnabledChanged;
    /// A language was applied: the windows read their captions again.
    std::function<void()> languageChanged;
    /// The file types; by default written into the program's registry.
    std::function<bool(const FileTypeChoice& choice)> registerFileTypes;
    std::function<bool()> unregisterFileTypes;
    /// A multi-select open dialog; by default the desktop's file dialog.
    std::function<std::vector<std::string>(const std::string& title, const std::string& filter)> pickFiles;
    /// Starts a template wizard without waiting; by default a detached process.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> startProgram;
};

// --- Options -----------------------------------------------------------------

class OptionsPage : public QWidget {
    Q_OBJECT

public:
    /// The controls start from the program's options and window settings,
    /// which the start-up read from the settings file.
    OptionsPage(ProgramContext& program, ToolsHost& host, QWidget* parent = nullptr);

    /// The file types' choice as the boxes hold it.
    FileTypeChoice Choice() const;

signals:
    void networkEnabledChanged(bool enabled);

private:
    void BuildOptionBoxes(QWidget* box);
    void BuildFileTypes(QWidget* box);
    void BuildBranding(QWidget* box);
    void OnCustomTitle(const QString& text);
    void OnLogoBoxEdited(const QString& text);
    void BrowseLogo();
    void NoLogo();
    void BrowseOpenWith();
    void SaveFileTypeTexts();

    ProgramContext& program_;
    ToolsHost& host_;
    QRadioButton* optQuillstack_ = nullptr;
    QLineEdit* edit3_ = nullptr;
    QLineEdit* edit2_ = nullptr;
    QLineEdit* edit5_ = nullptr;
    QLineEdit* edit7_ = nullptr;
    QLineEdit* edit8_ = nullptr;
    QLineEdit* txtOnline_ = nullptr;
};

// --- Create script -------------------------------------------------------------

class CreateScriptPage : public QWidget {
    Q_OBJECT

public:
    CreateScriptPage(ProgramContext& program, ToolsHost& host, QWidget* parent = nullptr);

    /// Default text for an empty editor, the Projects folders, the templates.
    void CreateScript_OnShow();
    /// A click on a template: preview it, or start it when it is a wizard.
    void Template_OnMouseUp(QTreeWidgetItem* item);
    /// Inserts the chosen ".script" or ".txt" template at the caret.
    void Template_Add_Snippet();
    void CreateScript_AddFiles();
    /// Removes the attached files marked "[*] ".
    void CreateScript_DeleteFiles();
    void CreateScript_ClickCreate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillFolders();
    void FillTemplates();
    std::string SelectedFolder() const;
    std::string NewScriptFile() const;
    bool AttachFiles(const std::string& script);

    ProgramContext& program_;
    ToolsHost& host_;
    QTabWidget* pages_ = nullptr;
    QWidget* templatesTab_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QLineEdit* name_ = nullptr;
    QTreeWidget* folders_ = nullptr;
    QTreeWidget* templates_ = nullptr;
    QTextBrowser* preview_ = nullptr;
    QListWidget* files_ = nullptr;
    QComboBox* codec_ = nullptr;
    std::string templateFile_;
};

// --- Convert -------------------------------------------------------------------

/// A list that takes files dropped from the desktop.
class FileDropList : public QListWidget {
    Q_OBJECT

public:
    explicit FileDropList(QWidget* parent = nullptr);

signals:
    void filesDropped(const QStringList& files);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class ConvertPage : public QWidget {
    Q_OBJECT

public:
    ConvertPage(ProgramContext& program, ToolsHost& host, QWidget* parent = nullptr);

    void AddFiles(const std::vector<std::string>& files);
    void BrowseFiles();
    void RemoveSelected();
    /// Fills the output with the lines of every listed file, in order.
    void Convert();
    /// Saves the output as a script; false when there is none or it was not written.
    bool Save();

private:
    ProgramContext& program_;
    ToolsHost& host_;
    QComboBox* type_ = nullptr;
    FileDropList* files_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    TextForm form_ = TextForm::Ansi;
};

// --- Language editor -------------------------------------------------------------

class LanguagePage : public QWidget {
    Q_OBJECT

public:
    LanguagePage(ProgramContext& program, ToolsHost& host, QWidget* parent = nullptr);

    /// Lists the language files, writes "_default.txt" from the built-in
    /// texts when it is missing, and chooses the settings' language.
    void Language_FindFiles();
    /// Applies a language and remembers it in the settings.
    bool Language_Click(const std::string& language);
    /// Writes the grid's rows to the chosen language's file and applies it.
    void Language_Save();
    /// Saves the grid's rows under a new language name the user types.
    void Language_New();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillGrid();
    std::vector<std::string> GridRows() const;
    bool SaveRowsAs(const std::string& language);
    void SelectListed(const std::string& language);
    QListWidgetItem* FindListed(const std::string& language) const;

    ProgramContext& program_;
    ToolsHost& host_;
    QListWidget* languages_ = nullptr;
    QTableWidget* grid_ = nullptr;
    bool filling_ = false;
    /// The form of the applied language's file; its rows are shown and saved in it.
    TextForm form_ = TextForm::Ansi;
};

// --- The tabs together -------------------------------------------------------------

class ToolsPages : public QWidget {
    Q_OBJECT

public:
    ToolsPages(ProgramContext& program, ToolsHost host, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs_; }
    OptionsPage* Options() const { return options_; }
    CreateScriptPage* CreateScript() const { return create_; }
    ConvertPage* ConvertFiles() const { return convert_; }
    ServerIndexPage* ServerIndex() const { return serverIndex_; }
    LanguagePage* Languages() const { return languages_; }

    /// The tabs' captions from the language table, where it has them.
    void ApplyLanguage();

signals:
    /// The close button: the window goes back to its scripts page.
    void closeRequested();

private:
    void SetNetworkEnabled(bool enabled);

    ProgramContext& program_;
    ToolsHost host_;
    QTabWidget* tabs_ = nullptr;
    OptionsPage* options_ = nullptr;
    CreateScriptPage* create_ = nullptr;
    ConvertPage* convert_ = nullptr;
    ServerIndexPage* serverIndex_ = nullptr;
    LanguagePage* languages_ = nullptr;
};

}  // namespace qs
