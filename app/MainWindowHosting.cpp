// The pieces the main window hosts and how they meet it: the interface of
// the shown script, the build log, the download center, the Tools pages and
// the docked script editor with its highlighter, search and file encoder.
#include "app/MainWindow.h"

#include "app/Captions.h"
#include "app/CodeBox.h"
#include "app/DownloadCenter.h"
#include "app/DownloadPage.h"
#include "app/LogViewer.h"
#include "app/MainWindowRules.h"
#include "app/PathsPage.h"
#include "app/ProxyPage.h"
#include "widgets/QtText.h"
#include "app/ScrollingPage.h"
#include "app/ServerIndexPage.h"
#include "app/ToolsPages.h"
#include "editor/InterfaceDesigner.h"
#include "editor/ScriptEditor.h"
#include "editor/ScriptHighlighter.h"
#include "engine/DefaultHostQueries.h"
#include "engine/NodeData.h"
#include "engine/StartUp.h"
#include "platform/FileSystem.h"
#include "services/DeveloperLogger.h"
#include "services/InternetUtils.h"
#include "services/ScriptIniFile.h"
#include "widgets/InterfaceManager.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace qs {

namespace {

TLogger& HostingLog() {
    static TLogger logger(GetRootLogger(), "MainForm");
    return logger;
}

/// Controls are placed by their own bounds: the surface grows to hold them
/// all, so that the scroll box can reach every one.
void FitSurfaceToControls(QWidget& surface) {
    QRect bounds;
    for (QWidget* child : surface.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            bounds = bounds.united(child->geometry());
    surface.setMinimumSize(bounds.isNull() ? QSize(0, 0) : QSize(bounds.right() + 10, bounds.bottom() + 10));
}

QVBoxLayout* PageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

void TForm1::CreateHostedPieces() {
    OnlineTest = [this] { return program_.hostQueries.CheckOnline(); };
    OpenEditor = [this](const std::string& scriptFile) { EditInDockedEditor(scriptFile); };
    HostInterface();
    HostLog();
    HostDownloads();
    HostTools();
    HostProjectPages();
    HostEditor();
}

// The pieces hold references into each other and into the window's members:
// they go before the members do, the page that draws the download center first.
void TForm1::DestroyHostedPieces() {
    delete toolsPages_;  // its network page holds the network client
    toolsPages_ = nullptr;
    serverIndexPage_ = nullptr;
    delete codeBox_;
    codeBox_ = nullptr;
    delete pathsPage_;
    pathsPage_ = nullptr;
    delete sourcePage_;
    sourcePage_ = nullptr;
    delete editor_;
    editor_ = nullptr;
    delete downloadPage_;
    downloadPage_ = nullptr;
    tshDownload_ = nullptr;
    downloadCenter_.reset();
    interfaceManager_.reset();
}

// ---- The script page's interface ------------------------------------------------

void TForm1::HostInterface() {
    scrInterfaceSurface_ = new QWidget;
    scrInterfaceSurface_->setObjectName("scrInterfaceSurface");
    scrInterface_->setWidget(scrInterfaceSurface_);
    interfaceManager_ =
        std::make_unique<TInterfaceComponentManager>(scrInterfaceSurface_, false, program_.state, program_.ui);
    interfaceManager_->SetRunSectionHandler(
        [this](const SectionRun& run) { InterfaceRunSection(run.section, run.stayOnPage); });
    SetInterfaceHost({[this](const std::string& scriptFile, const std::string&) { ShowInterface(scriptFile); },
                      [this] { interfaceManager_->Save(); },
                      [this] {
                          interfaceManager_->FreeControls();
                          scrInterfaceSurface_->setMinimumSize(QSize(0, 0));
                      }});
}

void TForm1::ShowInterface(const std::string& scriptFile) {
    interfaceManager_->LoadFromFile(scriptFile);
    interfaceManager_->CreateControls(true);
    FitSurfaceToControls(*scrInterfaceSurface_);
}

void TForm1::InterfaceRunSection(const std::string& section, bool stayOnPage) {
    RunButtonSection(section, stayOnPage);
}

// ---- The log page ---------------------------------------------------------------

void TForm1::HostLog() {
    logViewer_ = new LogViewer(program_.log, program_.state, program_.lang, program_.settings, program_.ui,
                               tshProjectLog_);
    logViewer_->SetHostedByMainWindow(true);
    logViewer_->OpenDocument = [this](const std::string& path) {
        if (OpenDocument)
            OpenDocument(path);
    };
    PageLayout(tshProjectLog_)->addWidget(logViewer_);

    auto* lvLog = logViewer_->findChild<QTreeView*>("lvLog");
    if (!lvLog)
        return;
    auto* menu = new QMenu(logViewer_);
    menu->setObjectName("LogPopup");
    QAction* copy = Captioned(menu->addAction(tr("Copy to clipboard")), "!#1121");
    copy->setObjectName("Copytoclipboard1");
    connect(copy, &QAction::triggered, this, [this] { logViewer_->CopySelectedLine(false); });
    QAction* view = Captioned(menu->addAction(tr("Open edit window")), "!#1122");
    view->setObjectName("Openeditwindow1");
    connect(view, &QAction::triggered, this, &TForm1::ShowLogLine);
    lvLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvLog, &QWidget::customContextMenuRequested, this,
            [lvLog, menu](const QPoint& at) { menu->popup(lvLog->viewport()->mapToGlobal(at)); });
}

void TForm1::ShowLogLine() {
    const auto* lvLog = logViewer_->findChild<QTreeView*>("lvLog");
    const QModelIndex current = lvLog ? lvLog->currentIndex() : QModelIndex();
    if (!current.isValid() || static_cast<std::size_t>(current.row()) >= program_.log.Count())
        return;
    program_.ui.InputBox("View log line", "Line", program_.log[static_cast<std::size_t>(current.row())].text);
}

// ---- The download page ------------------------------------------------------------

void TForm1::HostDownloads() {
    // The client as configured: the browser proxy, then the [Proxy] settings.
    net_ = std::make_unique<TQSInternet>(NetworkClientFor(program_.state.SettingsFile, program_.registry));
    DownloadCenterServices services{*net_, program_.ui, [this] { return OnlineTest && OnlineTest(); }, {},
                                    [](const std::string& address) {
                                        QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
                                    }};
    downloadCenter_ = std::make_unique<DownloadCenter>(program_.state.BaseDir, program_.state.SettingsFile,
                                                       program_.state.options, program_.lang, services);
    downloadPage_ = new DownloadPage(*downloadCenter_);
    // The page takes the place of the empty one the window was made with.
    const int index = pcMain_->indexOf(tshDownload_);
    pcMain_->insertWidget(index, downloadPage_);
    pcMain_->removeWidget(tshDownload_);
    delete tshDownload_;
    tshDownload_ = downloadPage_;
    connect(downloadPage_, &DownloadPage::closeRequested, this, &TForm1::ShowScriptsPage);
    connect(downloadPage_, &DownloadPage::downloadFinished, this, &TForm1::AfterDownload);
}

void TForm1::DowloadCenter_Show() {
    if (driver_.Running() || downloadCenter_->Busy() || !downloadCenter_->DowloadCenter_Show())
        return;
    pcMain_->setCurrentWidget(tshDownload_);
    downloadCenter_->Update_Start_Loop(false);
}

void TForm1::AfterDownload(bool stopped) {
    if (!stopped) {
        if (tree_.Roots().empty()) {
            // The first projects of an empty program: a fresh start reads them as a first fill.
            if (StartProgram && StartProgram(ProgramFile, {})) {
                terminating_ = true;
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            }
            return;
        }
        Program_Start();
    }
    if (!tree_.Roots().empty()) {
        downloadCenter_->SourceWizard_Clicks();
        ShowScriptsPage();
    }
}

// ---- The Tools page ---------------------------------------------------------------

void TForm1::HostTools() {
    QVBoxLayout* layout = PageLayout(tshTools_);
    ToolsHost host;
    host.setCaption = [this](const QString& caption) { setWindowTitle(caption); };
    // The options page stores the logo relative to the program folder and
    // hands over the whole path; the settings' form is shown.
    host.setLogo = [this](const std::string&) { ShowBannerLogo(program_.window.CustomLogo); };
    host.languageChanged = [this] { Language_Change(); };
    host.showCodeBox = [this](bool shown) { SetTabShown(tshProjectCodeBox_, shown); };
    host.showRefreshButton = [this](bool shown) { ShowToolButton(toolButton19_, shown); };
    host.networkEnabledChanged = [this](bool enabled) { ShowToolButton(toolButton13_, enabled); };
    host.registerFileTypes = [this](const FileTypeChoice& choice) {
        FileTypes = choice;
        return RegisterKnowFiletypes();
    };
    host.unregisterFileTypes = [this] { return unRegisterKnowFiletypes(); };
    toolsPages_ = new qs::ToolsPages(program_, std::move(host), tshTools_);
    serverIndexPage_ = toolsPages_->ServerIndex();
    serverIndexPage_->SetFolderOpener([this](const std::string& folder) {
        if (OpenDocument)
            OpenDocument(folder);
    });
    connect(toolsPages_, &qs::ToolsPages::closeRequested, this, &TForm1::ShowScriptsPage);
    if (auto* tabs = toolsPages_->findChild<QTabWidget*>("pcTools")) {
        // The proxy settings are taller than a small screen leaves the tab: they scroll.
        auto* network = new QWidget;
        network->setObjectName("tshNetwork");
        PageLayout(ScrollingContent(network))->addWidget(new ProxyPage(*net_, program_.state.SettingsFile));
        AddCaptionedTab(tabs, network, "!#1128", tr("Network"));
    }
    layout->addWidget(toolsPages_, 1);
}

// ---- The code box, paths and source pages ----------------------------------------

void TForm1::HostProjectPages() {
    codeBox_ = new qs::CodeBox(program_, [this](const std::string& file) { return RunCodeBox(file); });
    codeBox_->setObjectName("CodeBox");
    PageLayout(tshProjectCodeBox_)->addWidget(codeBox_);

    pathsPage_ = new qs::PathsPage(program_);
    PageLayout(tshProjectPaths_)->addWidget(pathsPage_);
    // The tree's nodes hold the project's paths: they are read again.
    connect(pathsPage_, &qs::PathsPage::pathsChanged, this,
            [this](const QString&) { ReloadProjectPaths(pathsPage_->ProjectFile()); });

    sourcePage_ = new qs::SourcePage(program_);
    PageLayout(tshSource_)->addWidget(sourcePage_);
    connect(sourcePage_, &qs::SourcePage::closeRequested, this, &TForm1::ShowScriptsPage);
    // An accepted folder is the project's source now: Play may build.
    connect(sourcePage_, &qs::SourcePage::sourceAccepted, this, [this](const QString&) {
        if (TTreeNode* node = SelectedNode())
            ReloadProjectPaths(node->Data.Project.ProjectFile);
        ShowScriptsPage();
    });
}

void TForm1::ReloadProjectPaths(const std::string& projectFile) {
    // Copied so that the nodes' own project file is not what is being replaced.
    const std::string file = projectFile;
    tree_.ForEachNode([this, &file](TTreeNode& node) {
        if (node.Data.Project.ProjectFile == file)
            ReadProjectConfig(node.Data.Project, file, program_.state);
        return true;
    });
}

bool TForm1::RunCodeBox(const std::string& codeBoxFile) {
    codeBoxFile_ = codeBoxFile;
    const bool ran = RunScript(BuildMode::CodeBox, "", true);
    codeBoxFile_.clear();
    return ran;
}

// ---- The script editor ------------------------------------------------------------

void TForm1::HostEditor() {
    // The editor's tabs ask for more room than a small screen has: the page scrolls.
    QWidget* editorArea = ScrollingContent(tshEditor_);
    editor_ = new TPluginEdit(program_.state, program_.lang, program_.settings, program_.ui, editorArea);
    PageLayout(editorArea)->addWidget(editor_);

    highlighter_ = ProgramScriptHighlighter();
    const HighlighterOptionsResult styled = LoadHighlighterOptions(*highlighter_, program_.state.SettingsFile);
    if (!styled.Ok)
        HostingLog().Error("Highlighter options: " + styled.Error);
    editor_->AttachHighlighter([this](QPlainTextEdit& view) { ScriptHighlighter::Attach(view, highlighter_); });
    for (auto* codeBox : tshProjectCodeBox_->findChildren<QPlainTextEdit*>())
        ScriptHighlighter::Attach(*codeBox, highlighter_);

    // The designer loads and saves the Interface tab itself; its guide lines
    // show the size of the interface panel of the scripts page.
    if (InterfaceDesigner* designer = editor_->Designer())
        designer->FollowGuidePanel(scrInterface_->viewport());
    // Leaving the editor's page by the toolbar saves the editor's work as
    // leaving its tab would; a tab that refuses to be left keeps the page.
    lastPage_ = pcMain_->currentWidget();
    connect(pcMain_, &QStackedWidget::currentChanged, this, [this](int index) {
        QWidget* left = lastPage_;
        lastPage_ = pcMain_->widget(index);
        if (left == tshEditor_ && lastPage_ != tshEditor_) {
            SaveEditorOnLeave();
            FollowEditedScript(editor_->ScriptFile());
        }
    });
    ScriptEditorHooks& hooks = editor_->hooks;
    hooks.onLeaveEditMode = [this] { LeaveEditMode(); };
    hooks.onPlay = [this](const std::string& scriptFile) { PlayFromEditor(scriptFile); };
    hooks.onDependsChanged = [this](const std::string& key, const std::string& commaText) {
        EditorDependsChanged(key, commaText);
    };
}

FileEncoderWizard* TForm1::EncoderWizard() const { return editor_ ? editor_->EncoderWizard() : nullptr; }

void TForm1::EditInDockedEditor(const std::string& scriptFile) {
    if (!FileExists(scriptFile))
        return;
    const std::string section = InterfaceSectionInEffect(scriptFile, program_.state.LanguageName);
    const bool hasInterface = SectionExists(scriptFile, section);
    // The tab to show is chosen before one is hidden, so that hiding the
    // current tab does not pick another one by itself.
    if (!hasInterface && editor_->ActiveTab() == EditorTab::Interface)
        editor_->ShowTab(EditorTab::Description);
    editor_->PageControl()->setTabVisible(static_cast<int>(EditorTab::Interface), hasInterface);

    std::string projectFile;
    if (const TTreeNode* node = NodeOfFile(scriptFile))
        projectFile = node->Data.ProjectFile;
    editor_->FormShow();
    pcMain_->setCurrentWidget(tshEditor_);
    try {
        editor_->OpenScript(scriptFile, projectFile);
    } catch (const std::exception& e) {
        program_.ui.ShowError(e.what());
        ShowScriptsPage();
    }
}

void TForm1::SaveEditorOnLeave() {
    if (!editor_ || editor_->ScriptFile().empty())
        return;
    program_.state.EditorActive = false;
    try {
        if (editor_->hooks.onInterfaceSave)
            editor_->hooks.onInterfaceSave();
        editor_->SaveActiveTab();
    } catch (const TabChangeAbortException& refused) {
        program_.ui.ShowError(refused.what());
        QTimer::singleShot(0, this, [this] { pcMain_->setCurrentWidget(tshEditor_); });
    } catch (const std::exception& e) {
        program_.ui.ShowError(e.what());
    }
}

void TForm1::LeaveEditMode() {
    if (TInterfaceComponentManager* design = EditorInterfaceManager())
        design->FreeControls();
    // The scripts page shows the edited script again, as the file now holds it.
    ShowScriptsPage();
}

void TForm1::PlayFromEditor(const std::string& scriptFile) {
    TTreeNode* node = NodeOfFile(scriptFile);
    if (!node)
        return;
    RunScript(BuildMode::One, {}, false, node);
    xLabel_->clear();
    label1_->clear();
    progressBar1_->setValue(0);
    imgProgressScript_->clear();
    pcMain_->setCurrentWidget(tshEditor_);
}

void TForm1::EditorDependsChanged(const std::string& key, const std::string& commaText) {
    if (!isVisible())
        return;
    TTreeNode* node = SelectedNode();
    if (!node || !node->Data.IsItem())
        return;
    if (key == "Depend")
        node->Data.Depend = commaText;
    else if (key == "Disable")
        node->Data.Disable = commaText;
}

TTreeNode* TForm1::NodeOfFile(const std::string& file) {
    TTreeNode* selected = SelectedNode();
    if (selected && selected->Data.IsItem() && selected->Data.FileName == file)
        return selected;
    TTreeNode* found = nullptr;
    tree_.ForEachNode([&](TTreeNode& node) {
        if (!node.Data.IsItem() || node.Data.FileName != file)
            return true;
        found = &node;
        return false;
    });
    return found;
}

}  // namespace qs
