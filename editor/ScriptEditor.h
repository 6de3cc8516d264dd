// The script editor window: one script file, shown on five tabs (interface
// designer, header fields, attached files, dependencies and flags, source
// text). Each tab loads from the file when it is entered and writes its
// changes when it is left, so the file on disk is the only state the tabs
// share. A tab that refuses to be left (an invalid version number) keeps the
// user on it.
#pragma once

#include "engine/ProgramState.h"
#include "platform/QSException.h"
#include "services/DeveloperLogger.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace qs {

class EditorSearch;
struct SearchState;
class FileEncoderWizard;
class InterfaceDesigner;
class TLangMan;
class TSettingsFile;
class UiHost;
struct ProgramContext;

/// Raised by a tab's save when the tab must not be left; the tab stays.
class TabChangeAbortException : public QSException {
public:
    using QSException::QSException;
    const char* className() const noexcept override { return "TabChangeAbortException"; }
};

/// The script to open does not exist.
class EFileNotFoundException : public EFileNotFound {
public:
    explicit EFileNotFoundException(const std::string& file) : EFileNotFound(file, 2) {}
    const char* className() const noexcept override { return "EFileNotFoundException"; }
};

/// The pages of the editor, in tab order.
enum class EditorTab { Interface = 0, Description, Attachments, Options, Source };

/// What the search buttons of the Source tab ask for.
enum class SearchKind { Find, FindNext, FindPrevious, Replace };

/// Where the editor meets the windows around it. Every member may stay empty;
/// the editor then does without that neighbour.
struct ScriptEditorHooks {
    /// Edit mode was left (the main window takes its panel back).
    std::function<void()> onLeaveEditMode;
    /// "Play": run the open script alone; the editor returns to its Source tab afterwards.
    std::function<void(const std::string& scriptFile)> onPlay;
    /// The interface designer's tab was entered / is left or the interface must be saved.
    std::function<void()> onInterfaceLoad;
    std::function<void()> onInterfaceSave;
    /// Every tab change switches the designer's sizing frame off.
    std::function<void()> onDisableDesignerFrame;
    /// "Add..": instead of the editor's own file encoder.
    std::function<void()> onAddFiles;
    /// The search buttons of the Source tab: instead of the editor's own search.
    std::function<void(SearchKind)> onSearch;
    /// A Depend ("Depend") or Disable ("Disable") list changed; the main window
    /// updates the selected tree node with the new comma text.
    std::function<void(const std::string& key, const std::string& commaText)> onDependsChanged;
    /// Starts a program without waiting; by default QProcess::startDetached.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    /// Opens a web or mail address; by default QDesktopServices::openUrl.
    std::function<void(const QUrl& url)> openUrl;
    /// Runs an attached file and waits for it; by default OpenAttachedFile.
    std::function<bool(const std::string& script, const std::string& folder, const std::string& file)>
        openAttachedFile;
};

class TPluginEdit : public QWidget {
    Q_OBJECT

public:
    TPluginEdit(ProgramState& state, const TLangMan& lang, const TSettingsFile& settings, UiHost& ui,
                QWidget* parent = nullptr);
    ~TPluginEdit() override;

    ScriptEditorHooks hooks;

    /// Opens the script (it must exist, else EFileNotFoundException and nothing
    /// changes) and reloads the active tab. The project file is kept only
    /// when it exists.
    void OpenScript(const std::string& scriptFile, const std::string& projectFile);
    const std::string& ScriptFile() const { return scriptFile_; }
    const std::string& ProjectFile() const { return projectFile_; }

    /// Runs the active tab's load / save. Save may raise TabChangeAbortException.
    void ReloadActiveTab();
    void SaveActiveTab();
    void ShowTab(EditorTab tab);
    EditorTab ActiveTab() const;

    /// Window texts from the language table.
    void ApplyLanguage();
    /// What showing the window does: texts and which buttons are visible.
    void FormShow();
    /// The close-edit-mode buttons: saves the active tab and hands the panel
    /// back. An error (such as an invalid version) is shown and edit mode stays.
    void LeaveEditMode();
    /// Closing the window: false when the active tab refuses to be left.
    bool FormCloseQuery();

    /// The text the source commands, templates and indenting act on.
    QPlainTextEdit* SourceTarget() const { return sourceTarget_; }
    /// Another text (the main window's code box) or null for the Source tab's own.
    void SetSourceTarget(QPlainTextEdit* target);
    /// The Source tab's own text view ("SynEdit1").
    QPlainTextEdit* SourceEditor() const { return synEdit_; }
    /// What the user searched for last, shared by the Source tab and the code box.
    SearchState& Searches() { return *searchState_; }
    /// The designer's scroll box ("scrInterfaceEdit") on the Interface tab.
    QScrollArea* InterfaceScrollBox() const { return scrInterfaceEdit_; }
    /// The interface designer that runs the Interface tab.
    InterfaceDesigner* Designer() const { return designer_.get(); }
    QTabWidget* PageControl() const { return pcEditor_; }
    QWidget* Page(EditorTab tab) const;
    /// Lets a highlighter attach itself to the source view; a failure is reported, not raised.
    void AttachHighlighter(const std::function<void(QPlainTextEdit&)>& attach);
    /// The commands menu; the main window may add items that call APIClick.
    QMenu* TemplateMenu() const { return templateMenu_; }

    /// Puts the text at the caret of the source target, replacing a selection.
    void InsertTemplate(const QString& text);
    void APIClick(const std::string& text);

    /// The search buttons: the search and replace dialogs on the source target.
    void Search(SearchKind kind);
    /// "Add..": the file encoder for the open script, into the selected folder.
    void ShowFileEncoder();
    /// The file encoder; null until "Add.." first opened it.
    FileEncoderWizard* EncoderWizard() const { return encoderWizard_; }

    /// The attachment folder selected on the Attachments tab; empty when none.
    std::string SelectedAttachmentFolder() const { return SelectedFolder(); }
    /// Files were attached from outside (the file encoder): refills the folder
    /// tree, selects the folder of that name (any case), refills its file list
    /// and reloads the source text from the script file.
    void AttachmentsChanged(const QString& folder);

    /// The Save button: indents, writes the source to the script file.
    void SaveSource();
    /// Whether the source holds unsaved edits (the Save button's state).
    bool SourceModified() const;
    /// Re-indents the source target as the indent button says.
    void IndentSource();

private:
    void BuildWindow();
    QWidget* BuildInterfacePage();
    QWidget* BuildDescriptionPage();
    QWidget* BuildAttachmentsPage();
    QWidget* BuildOptionsPage();
    QWidget* BuildSourcePage();
    void BuildTemplateMenu();
    QPushButton* LeaveButton(int number);

    QString Text(const char* id, const char* fallback) const;
    /// Script text for the window and back, in the form the script file was read in.
    QString FromScript(const std::string& bytes) const;
    std::string ToScript(const QString& text) const;
    void ReadTextForm();
    /// Runs an event handler; an exception reaches the user as an error message.
    void Guard(const std::function<void()>& handler);

    void LoadTab(int index);
    void SaveTab(int index);
    void OnCurrentChanged(int index);

    void DescriptionLoad();
    void DescriptionSave();
    void SelectLogo();
    void ClearLogo();
    void ShowLogo();
    void OpenContact();

    void OptionsLoad();
    void OptionsSave();
    void DependsChanged(QPlainTextEdit* memo, const char* key);
    void WriteFlag(const char* key, bool on);
    void CalculateMD5();

    void AttachmentsLoad();
    void AttachmentsClear();
    void FillAttachmentList();
    std::string SelectedFolder() const;
    std::vector<std::string> SelectedFiles() const;
    void ShowProgressPanel(const QString& text);
    void HideProgressPanel();
    void AddFiles();
    void ExtractFiles();
    void ExecFile();
    void OpenWith();
    void ExtractToScriptPath();
    void NewFolder();
    void RemoveFiles();
    void RemoveFolder();
    void ExtractWarnClicked(bool on);

    void SourceLoad();
    void SourceSave();
    void LoadSourceText();
    void TryAutoSave();
    void IndentText(QPlainTextEdit* edit);
    void LaunchEditor();
    void SetSaveEnabled(bool enabled);

    ProgramState& state_;
    const TLangMan& lang_;
    const TSettingsFile& settings_;
    UiHost& ui_;
    TLogger logger_;

    std::string scriptFile_;
    std::string projectFile_;
    int currentIndex_ = -1;
    bool switchingBack_ = false;
    bool loadingOptions_ = false;
    int loadedLevel_ = -1;
    int loadedProfile_ = -1;
    bool scriptIsUtf8_ = false;

    QTabWidget* pcEditor_ = nullptr;
    QWidget* tshInterface_ = nullptr;
    QWidget* tshDescription_ = nullptr;
    QWidget* tshAttachments_ = nullptr;
    QWidget* tshOptions_ = nullptr;
    QWidget* tshSource_ = nullptr;
    std::vector<QPushButton*> leaveButtons_;

    QScrollArea* scrInterfaceEdit_ = nullptr;

    QLineEdit* edScriptTitle_ = nullptr;
    QPlainTextEdit* edScriptDescription_ = nullptr;
    QLineEdit* edScriptDate_ = nullptr;
    QLineEdit* edScriptVersion_ = nullptr;
    QLineEdit* edScriptAuthor_ = nullptr;
    QLineEdit* edScriptContact_ = nullptr;
    QPlainTextEdit* edScriptCredits_ = nullptr;
    QComboBox* cbScriptLevel_ = nullptr;
    QComboBox* cbScriptProfile_ = nullptr;
    QLabel* imgScriptLogo_ = nullptr;
    QLabel* lblVersion_ = nullptr;

    QPlainTextEdit* memDisable_ = nullptr;
    QPlainTextEdit* memDepends_ = nullptr;
    QCheckBox* chkProtected_ = nullptr;
    QCheckBox* chkNoWarn_ = nullptr;
    QPushButton* btnCalculateMD5_ = nullptr;
    QLineEdit* edMD5_ = nullptr;

    QTreeWidget* trAttachments_ = nullptr;
    QTreeWidget* lvAttachments_ = nullptr;
    QLabel* pnlProgress_ = nullptr;
    QCheckBox* chkExtractWarn_ = nullptr;
    std::vector<std::pair<QPushButton*, const char*>> attachmentButtons_;
    std::string listedFolder_;

    QPlainTextEdit* synEdit_ = nullptr;
    QPlainTextEdit* sourceTarget_ = nullptr;
    QPushButton* btnSaveEditor_ = nullptr;
    QToolButton* btnIndent_ = nullptr;
    QPushButton* btnLaunchEditor_ = nullptr;
    QPushButton* btnPlaySource_ = nullptr;
    QPushButton* btnCommands_ = nullptr;
    QMenu* templateMenu_ = nullptr;
    // The search text and options outlive each search: one editor serves the
    // whole run. The search itself is owned by the view it searches and goes
    // with it (guarded: the view may go while this editor is being torn
    // down); the file encoder is the editor's own.
    std::unique_ptr<SearchState> searchState_;
    QPointer<EditorSearch> search_;
    FileEncoderWizard* encoderWizard_ = nullptr;

    // Last, so that it goes first: it lets go of the hooks and the tab's widgets.
    std::unique_ptr<InterfaceDesigner> designer_;
};

/// Whether the Description tab writes Level and Download_Level for this file:
/// its extension (with the dot, any case) occurs in ".script.link.project.inf".
bool WritesLevelKeys(const std::string& scriptFile);

/// The address the Contact button opens for a contact text: web addresses
/// (http, https, or a bare "www.") and mail addresses; empty for anything else.
QUrl ContactUrl(const QString& contact);

/// The "/edit=" and "/read=" modes: the editor alone on one script, until its
/// window closes. Returns the program's exit status.
int RunScriptEditor(ProgramContext& program, const std::string& file, AppMode mode, int argc, char** argv);

}  // namespace qs
