// The main window: the project tree, the page of the selected script or
// folder, Play and Stop with the progress page, the toolbar, the tree's
// pop-up menu and the pages that other parts of the program fill (tools,
// download center, log, editor, source and paths pages).
#pragma once

#include "app/FileTypes.h"
#include "engine/BuildDriver.h"
#include "engine/ProjectTree.h"
#include "widgets/QtUiHost.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QListWidget;
class QToolButton;
class QTreeWidget;

namespace qs {

struct ProgramContext;
class ProjectTreeView;
class DownloadCenter;
class DownloadPage;
class FileEncoderWizard;
class LogViewer;
class CodeBox;
class PathsPage;
class ServerIndexPage;
class SourcePage;
class ToolsPages;
class TInterfaceComponentManager;
class TPluginEdit;
class TQSInternet;
class TSynQuillstackSyn;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    /// What the interface controls manager does for the script page; every
    /// member may be left empty until the manager exists.
    struct InterfaceHost {
        /// Loads the script's interface section and makes its controls in `scrInterface`.
        std::function<void(const std::string& scriptFile, const std::string& section)> show;
        /// Writes the changed values of the shown interface into its script.
        std::function<void()> save;
        /// Frees the shown controls.
        std::function<void()> clear;
    };

    explicit TForm1(ProgramContext& program, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetInterfaceHost(InterfaceHost host) { interfaceHost_ = std::move(host); }
    /// The progress bars, status label and progress callbacks for the Qt UI host.
    QtUiHost::Views ProgressViews();

    // --- Start-up -----------------------------------------------------------
    /// Caption, first page, window geometry from the settings, banner logo.
    void Initial_Settings();
    /// Fills the tree from the Projects folder and selects the node to show;
    /// the first call (on the first show) is the first fill, later calls are
    /// the Refresh button's.
    void Program_Start();
    bool FirstFill() const { return firstFill_; }

    // --- Builds -------------------------------------------------------------
    /// Play: the whole selected project.
    void Program_Run();
    /// A build of `node` (the selected node when null): "all", "one", "extra"
    /// (one section of the script) or "codebox". False when nothing ran.
    bool RunScript(BuildMode mode, const std::string& section = {}, bool stayOnPage = false,
                   TTreeNode* node = nullptr);
    /// What an interface control's section runs through: one section of the
    /// shown script, staying on the script page when asked.
    bool RunButtonSection(const std::string& section, bool stayOnPage);
    /// The Stop button of the progress page.
    void Stop_Process();
    bool BuildRunning() const { return driver_.Running(); }
    BuildDriver& Driver() { return driver_; }
    /// The progress tree follows the running script, forward only.
    void Progress_SelectScript(const std::string& name);

    // --- Tree and pages -----------------------------------------------------
    TProjectTree& Tree() { return tree_; }
    ProjectTreeView* TreeView() const { return treeView_; }
    TTreeNode* SelectedNode() const;
    void SelectNode(TTreeNode* node);
    /// The file whose page is shown (empty for a folder).
    const std::string& ShownFile() const { return shownFile_; }

    void btnPlayScriptClick();
    void btnPrevScriptClick();
    void btnNextScriptClick();
    void EditScript();
    /// The shown script's title, description and logo in the editor's Description tab.
    void tbEditDescriptionClick();
    /// Shows one of the main pages (tools, download); "back" shows the scripts page.
    void Program_OpenProject(QWidget* page);
    void ShowScriptsPage();
    /// The banner: the custom logo of the settings (relative to the program
    /// folder), the built-in one when there is none.
    void ShowBannerLogo(const std::string& customLogo);
    /// Every caption, hint, tab and list item of the window from the active
    /// language table; run at start and after every language change.
    void Language_Change();

    // --- File types ---------------------------------------------------------
    FileTypeChoice FileTypes;
    bool RegisterKnowFiletypes();
    bool unRegisterKnowFiletypes();

    // --- Ways out of the program; tests replace them -------------------------
    /// The program file: started for the external build and named by the file types.
    std::string ProgramFile;
    /// Opens a file or folder with the desktop's program for it.
    std::function<void(const std::string& path)> OpenDocument;
    /// Starts a program without waiting; false when it could not start.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> StartProgram;
    /// Ends the program at once (Escape), without the closing handler.
    std::function<void()> TerminateApplication;
    /// Opens the script editor on a script; by default the editor docked on the editor page.
    std::function<void(const std::string& scriptFile)> OpenEditor;
    /// The program's online test, asked before the download center lists or fetches.
    std::function<bool()> OnlineTest;

    // --- The pieces the window hosts ------------------------------------------
    /// The run-mode interface of the shown script, on `scrInterface`.
    TInterfaceComponentManager* InterfaceManager() const { return interfaceManager_.get(); }
    /// The build log on the log page `tshProjectLog`.
    LogViewer* LogView() const { return logViewer_; }
    DownloadCenter* Downloads() const { return downloadCenter_.get(); }
    DownloadPage* DownloadsPage() const { return downloadPage_; }
    /// The pages of the Tools page.
    qs::ToolsPages* Tools() const { return toolsPages_; }
    ServerIndexPage* ServerIndex() const { return serverIndexPage_; }
    /// The project's scratch script on `tshProjectCodeBox`.
    qs::CodeBox* CodeBoxPage() const { return codeBox_; }
    /// The project paths on `tshProjectPaths` and the source check on `tshSource`.
    qs::PathsPage* Paths() const { return pathsPage_; }
    qs::SourcePage* SourceCheck() const { return sourcePage_; }
    /// Runs the code box's file as a build of the selected script's project.
    bool RunCodeBox(const std::string& codeBoxFile);
    /// The editor's command menu gets the API entries the project defines
    /// (%API%, %APIDEF%, %APISUBDEF%); those of the previous project go.
    void ApiMenu(const std::string& projectFile);
    /// The script editor, docked on `tshEditor`.
    TPluginEdit* Editor() const { return editor_; }
    /// The design-mode interface of the edited script, on the editor's `scrInterfaceEdit`.
    TInterfaceComponentManager* EditorInterfaceManager() const;
    /// The file encoder of the editor's "Add.."; null until first opened.
    FileEncoderWizard* EncoderWizard() const;
    /// The highlighter shared by every source view of the window.
    const std::shared_ptr<TSynQuillstackSyn>& Highlighter() const { return highlighter_; }
    /// The toolbar's download button: the download page, when the network option allows it.
    void DowloadCenter_Show();
    /// Opens the docked editor on a script: the editor page shows, with the
    /// Interface tab only for a script that has its interface section.
    void EditInDockedEditor(const std::string& scriptFile);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreatePages();
    QWidget* CreateScriptsPage();
    QWidget* CreateScriptPage();
    QWidget* CreateFolderPage();
    QWidget* CreateProgressPage();
    void CreateToolbar();
    void CreatePopupMenu();
    void ConnectTree();

    void OnNodeChanged(TTreeNode* previous, TTreeNode* node);
    void OnNodeActivated(TTreeNode* node);
    void RunNodeSection(TTreeNode* node, const char* section);
    void ShowNodePage(TTreeNode* node);
    void ShowScriptPage(TTreeNode& node);
    /// The tree and the script page show what the editor wrote into the
    /// script's [Main]: title, description, version and the other header texts.
    void FollowEditedScript(const std::string& scriptFile);
    void ShowFolderPage(TTreeNode& node);
    void ShowProjectTab(QWidget* tab);
    void SetTabShown(QWidget* tab, bool shown);
    void SaveInterface();
    void ClearInterface();
    void ShowTreePopup(const QPoint& position);
    void OnEscape();
    void Program_Finish();
    void Progress_FillTree(const TTreeNode& project);
    void SetBuildControls(bool idle);
    void RestoreIdleState();
    void AfterBuild(BuildMode mode, const BuildOutcome& outcome);
    static const TTreeNode& RootOf(const TTreeNode& node);

    // Joining the pieces (MainWindowHosting.cpp).
    void CreateHostedPieces();
    void HostInterface();
    void HostLog();
    void HostDownloads();
    void HostTools();
    void HostProjectPages();
    /// The tree's nodes hold the project's paths: they are read again.
    void ReloadProjectPaths(const std::string& projectFile);
    void FillApiMenu(QMenu& menu, const std::string& apiFile, const std::string& section);
    void HostEditor();
    void DestroyHostedPieces();
    void ShowInterface(const std::string& scriptFile);
    void InterfaceRunSection(const std::string& section, bool stayOnPage);
    void ShowLogLine();
    void AfterDownload(bool stopped);
    void LeaveEditMode();
    /// The editor's page was left by other means than its own buttons.
    void SaveEditorOnLeave();
    static void ShowToolButton(QToolButton* button, bool shown);
    void PlayFromEditor(const std::string& scriptFile);
    void EditorDependsChanged(const std::string& key, const std::string& commaText);
    TTreeNode* NodeOfFile(const std::string& file);

    ProgramContext& program_;
    TProjectTree tree_;
    BuildDriver driver_;
    InterfaceHost interfaceHost_;

    QStackedWidget* pcMain_ = nullptr;
    QWidget* tshScripts_ = nullptr;
    QWidget* tshEditor_ = nullptr;
    QWidget* tshProgress_ = nullptr;
    QWidget* tshSource_ = nullptr;
    QWidget* tshDownload_ = nullptr;
    QWidget* tshTools_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* panel4_ = nullptr;
    ProjectTreeView* treeView_ = nullptr;
    QTabWidget* pcProject_ = nullptr;
    QWidget* tshProjectScript_ = nullptr;
    QWidget* tshProjectFolder_ = nullptr;
    QWidget* tshProjectPaths_ = nullptr;
    QWidget* tshProjectCodeBox_ = nullptr;
    QWidget* tshProjectLog_ = nullptr;
    QScrollArea* scrInterface_ = nullptr;
    QLabel* lblScriptTitle_ = nullptr;
    QLabel* lblScriptDescription_ = nullptr;
    QLabel* lblScriptVersion_ = nullptr;
    QLabel* imgScriptLogo_ = nullptr;
    QLabel* lblFolderTitle_ = nullptr;
    QLabel* lblFolderDescription_ = nullptr;
    QListWidget* lstFolderItems_ = nullptr;
    QTreeWidget* tvProgress_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label31_ = nullptr;
    QLabel* label18_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QLabel* imgProgressScript_ = nullptr;
    QLabel* xLabel_ = nullptr;
    QLabel* lblProgressCount_ = nullptr;
    QLabel* lblProgressAll_ = nullptr;
    QLabel* lblProgressOf_ = nullptr;  ///< the "/" between the two counts
    QProgressBar* progressBar1_ = nullptr;
    QProgressBar* progressBar3_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QToolButton* tbProjectPlay_ = nullptr;
    QToolButton* toolButton19_ = nullptr;
    QToolButton* toolButton18_ = nullptr;
    QToolButton* toolButton13_ = nullptr;
    QLabel* imgQuillstackLogo_ = nullptr;
    QMenu* scriptPopup_ = nullptr;

    std::unique_ptr<TInterfaceComponentManager> interfaceManager_;
    QWidget* scrInterfaceSurface_ = nullptr;
    LogViewer* logViewer_ = nullptr;
    std::unique_ptr<TQSInternet> net_;
    std::unique_ptr<DownloadCenter> downloadCenter_;
    DownloadPage* downloadPage_ = nullptr;
    qs::ToolsPages* toolsPages_ = nullptr;
    ServerIndexPage* serverIndexPage_ = nullptr;
    qs::CodeBox* codeBox_ = nullptr;
    qs::PathsPage* pathsPage_ = nullptr;
    qs::SourcePage* sourcePage_ = nullptr;
    std::string codeBoxFile_;  ///< the file a code-box build runs
    QAction* apiSeparator_ = nullptr;   ///< what ApiMenu added to the editor's menu
    QPointer<QMenu> apiMenu_;
    QWidget* lastPage_ = nullptr;       ///< the main page shown before the current one
    TPluginEdit* editor_ = nullptr;
    std::shared_ptr<TSynQuillstackSyn> highlighter_;

    bool firstFill_ = true;
    bool filled_ = false;
    bool terminating_ = false;
    std::string shownFile_;
    std::string shownProjectFile_;
    std::string applicationTitle_;
    int progressPosition_ = -1;
};

/// The main window's mode: makes the window, hands the Qt UI host its views
/// when the program's host is one, shows it and runs the message loop until
/// the window closes. Returns the loop's exit code.
int RunMainWindow(ProgramContext& program, int argc, char** argv);

}  // namespace qs
