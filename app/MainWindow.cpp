/*
 * Builds and runs the program's main window. A stack of pages sits under a banner: the scripts
 * page (project tree beside a set of project tabs), the progress page, and several named pages. A
 * tool bar and a pop-up menu for the tree call the window's handlers. The constructor sets
 * replaceable hooks for opening files, starting programs and quitting, then creates the widgets
 * and applies captions. Initial_Settings restores the title, logo, geometry and splitter from the
 * window settings; the first show queues Program_Start. Closing is refused while a build or
 * transfer runs, and otherwise ends in Program_Finish, which writes the exit settings.
 * RunMainWindow connects the UI host to the progress views for the length of the event loop and
 * disconnects it again.
 */
#include "app/MainWindow.h"
#include "editor/InterfaceDesigner.h"

#include "app/Captions.h"
#include "app/DesktopOpener.h"
#include "app/DownloadCenter.h"
#include "app/MainWindowRules.h"
#include "app/ProjectTreeView.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"
#include "widgets/ScriptLogo.h"
#include "widgets/WebLabel.h"
#include "editor/ScriptEditor.h"
#include "engine/StartUp.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "services/DeveloperLogger.h"
#include "services/WindowsUtils.h"
#include "widgets/InterfaceManager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qs {

namespace {

/// The banner picture: the program's name on a plain band.
QPixmap BannerLogo() {
    // Drawn again on each call; ShowBannerLogo uses it when ChooseCustomLogo picks the built-in
    // logo.
    QPixmap picture(220, 48);
    picture.fill(QColor(40, 70, 120));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Quillstack"));
    return picture;
}

// Created without a parent; the stack, tab widget or splitter it is added to takes it over, so Qt
// frees it along with the window.
QWidget* NamedPage(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    return page;
}

// Unlike NamedPage, the label is parented at once, so the later layout calls only place it.
QLabel* NamedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

TForm1::TForm1(ProgramContext& program, QWidget* parent)
    : QMainWindow(parent), program_(program), tree_(program.state, program.ui),
      driver_(program.services, program.log, program.settings) {
    setObjectName("Form1");
    // OpenDocument defaults to the desktop's opener. StartProgram converts each argument in turn
    // and starts a detached process, returning whether it could be started.
    OpenDocument = OpenWithDesktop;
    StartProgram = [](const std::string& file, const std::vector<std::string>& arguments) {
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        return QProcess::startDetached(QString::fromStdString(file), list);
    };
    // Quitting makes QApplication::exec in RunMainWindow return, which ends the window's scope.
    TerminateApplication = [] { QCoreApplication::quit(); };
    // The file-type choices come from the window settings; RegisterKnowFiletypes fills in the
    // program file later, when it is missing.
    FileTypes.baseDir = program.state.BaseDir;
    FileTypes.otherProgram = program.window.RegisterExtensionsWith;
    FileTypes.openArguments = program.window.RegisterExtensionsDouble;
    FileTypes.editArguments = program.window.RegisterExtensionsRight;

    // Order matters. CreateScriptsPage makes treeView_, which CreatePopupMenu connects to, and the
    // project tabs that SetTabShown works on. Language_Change comes last, so captions reach every
    // widget created before it, the hosted pieces included.
    CreatePages();
    CreateToolbar();
    CreatePopupMenu();
    ConnectTree();
    // The code box and the log have their tabs only when there is something to show.
    SetTabShown(tshProjectCodeBox_, false);
    SetTabShown(tshProjectLog_, false);
    pcProject_->hide();
    CreateHostedPieces();
    Language_Change();
}

TForm1::~TForm1() {
    // Hidden first: the pages that save when they are left do it while
    // everything they use is still there.
    hide();
    // Runs after hide(), as the comment above explains, so the hosted pieces are still alive while
    // the pages save.
    DestroyHostedPieces();
}

void TForm1::CreatePages() {
    // The pages are added in the loop below in a fixed order, so tshScripts_ is index 0 and is the
    // page the stack starts on.
    pcMain_ = new QStackedWidget(this);
    pcMain_->setObjectName("pcMain");
    tshScripts_ = CreateScriptsPage();
    tshEditor_ = NamedPage("tshEditor");
    tshProgress_ = CreateProgressPage();
    tshSource_ = NamedPage("tshSource");
    tshDownload_ = NamedPage("tshDownload");
    tshTools_ = NamedPage("tshTools");
    for (QWidget* page : {tshScripts_, tshEditor_, tshProgress_, tshSource_, tshDownload_, tshTools_})
        pcMain_->addWidget(page);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    imgQuillstackLogo_ = NamedLabel("imgQuillstackLogo", central);
    layout->addWidget(imgQuillstackLogo_);
    // Only the stack has a stretch factor, so the banner keeps its own height and the pages take
    // the rest.
    layout->addWidget(pcMain_, 1);
    setCentralWidget(central);
}

// A splitter with the tree panel on the left and the project tabs on the right. The width of the
// tree panel is what Program_Finish stores as SP.
QWidget* TForm1::CreateScriptsPage() {
    QWidget* page = NamedPage("tshScripts");
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(page);
    layout->addWidget(splitter_);

    panel4_ = NamedPage("Panel4");
    auto* panelLayout = new QVBoxLayout(panel4_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    treeView_ = new ProjectTreeView(tree_, program_.ui, panel4_);
    panelLayout->addWidget(treeView_);
    splitter_->addWidget(panel4_);

    pcProject_ = new QTabWidget(page);
    pcProject_->setObjectName("pcProject");
    tshProjectScript_ = CreateScriptPage();
    tshProjectFolder_ = CreateFolderPage();
    tshProjectPaths_ = NamedPage("tshProjectPaths");
    tshProjectCodeBox_ = NamedPage("tshProjectCodeBox");
    tshProjectLog_ = NamedPage("tshProjectLog");
    // Each tab carries an id alongside its tr() fallback text, so captions can be replaced by
    // language.
    AddCaptionedTab(pcProject_, tshProjectScript_, "!#1100", tr("Script"));
    AddCaptionedTab(pcProject_, tshProjectFolder_, "!#1101", tr("Folder"));
    AddCaptionedTab(pcProject_, tshProjectPaths_, "!#1102", tr("Paths"));
    AddCaptionedTab(pcProject_, tshProjectCodeBox_, "!#1103", tr("Code box"));
    AddCaptionedTab(pcProject_, tshProjectLog_, "!#1104", tr("Log"));
    splitter_->addWidget(pcProject_);
    // Extra width goes to the tabs at index 1, so resizing the window leaves the tree's width
    // alone.
    splitter_->setStretchFactor(1, 1);
    return page;
}

QWidget* TForm1::CreateScriptPage() {
    QWidget* page = NamedPage("tshProjectScript");
    auto* layout = new QVBoxLayout(page);

    auto* header = new QHBoxLayout;
    imgScriptLogo_ = NamedLabel("imgScriptLogo", page);
    // The logo is fixed at 64 by 64 and scaled to fit. The title is bold and the description
    // wraps.
    imgScriptLogo_->setFixedSize(64, 64);
    imgScriptLogo_->setScaledContents(true);
    header->addWidget(imgScriptLogo_);
    auto* texts = new QVBoxLayout;
    lblScriptTitle_ = NamedLabel("lblScriptTitle", page);
    QFont bold = lblScriptTitle_->font();
    bold.setBold(true);
    lblScriptTitle_->setFont(bold);
    lblScriptDescription_ = NamedLabel("lblScriptDescription", page);
    lblScriptDescription_->setWordWrap(true);
    lblScriptVersion_ = NamedLabel("lblScriptVersion", page);
    texts->addWidget(lblScriptTitle_);
    texts->addWidget(lblScriptDescription_);
    texts->addWidget(lblScriptVersion_);
    header->addLayout(texts, 1);
    layout->addLayout(header);

    scrInterface_ = new QScrollArea(page);
    scrInterface_->setObjectName("scrInterface");
    scrInterface_->setWidgetResizable(true);
    layout->addWidget(scrInterface_, 1);

    auto* buttons = new QHBoxLayout;
    // Each button is tagged with its caption id, named, and connected to a member handler, then
    // added in the order of the calls below. The stretch between the calls pushes the last three
    // buttons to the right.
    auto addButton = [&](const char* name, const char* id, const QString& text, void (TForm1::*handler)()) {
        auto* button = Captioned(new QPushButton(text, page), id);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
        return button;
    };
    addButton("btnPrevScript", "!#1105", tr("Previous"), &TForm1::btnPrevScriptClick);
    addButton("btnNextScript", "!#1106", tr("Next"), &TForm1::btnNextScriptClick);
    buttons->addStretch(1);
    addButton("tbEditDescription", "!#1107", tr("Edit description"), &TForm1::tbEditDescriptionClick);
    addButton("btnEditScript", "!#1108", tr("Edit"), &TForm1::EditScript);
    // Shares its caption id with the tool bar's Play button, so both carry the same caption.
    addButton("btnPlayScript", "!#1401", tr("Play"), &TForm1::btnPlayScriptClick);
    layout->addLayout(buttons);
    return page;
}

QWidget* TForm1::CreateFolderPage() {
    QWidget* page = NamedPage("tshProjectFolder");
    auto* layout = new QVBoxLayout(page);
    lblFolderTitle_ = NamedLabel("lblFolderTitle", page);
    QFont bold = lblFolderTitle_->font();
    bold.setBold(true);
    lblFolderTitle_->setFont(bold);
    lblFolderDescription_ = NamedLabel("lblFolderDescription", page);
    lblFolderDescription_->setWordWrap(true);
    lstFolderItems_ = new QListWidget(page);
    lstFolderItems_->setObjectName("lstFolderItems");
    layout->addWidget(lblFolderTitle_);
    layout->addWidget(lblFolderDescription_);
    layout->addWidget(lstFolderItems_, 1);
    return page;
}

// The script tree on the left is at most 200 wide. The right column holds labels, two progress
// bars, a "count / all" row and, at the bottom right, the stop button.
QWidget* TForm1::CreateProgressPage() {
    QWidget* page = NamedPage("tshProgress");
    auto* layout = new QHBoxLayout(page);
    tvProgress_ = new QTreeWidget(page);
    tvProgress_->setObjectName("tvProgress");
    tvProgress_->setHeaderHidden(true);
    tvProgress_->setMaximumWidth(200);
    layout->addWidget(tvProgress_);

    auto* right = new QVBoxLayout;
    imgProgressScript_ = NamedLabel("imgProgressScript", page);
    imgProgressScript_->setFixedSize(64, 64);
    imgProgressScript_->setScaledContents(true);
    label1_ = NamedLabel("Label1", page);
    label31_ = NamedLabel("Label31", page);
    label31_->setWordWrap(true);
    label18_ = NamedLabel("Label18", page);
    lblVersion_ = NamedLabel("lblVersion", page);
    xLabel_ = NamedLabel("xLabel", page);
    lblProgressCount_ = NamedLabel("lblProgressCount", page);
    lblProgressAll_ = NamedLabel("lblProgressAll", page);
    progressBar1_ = new QProgressBar(page);
    progressBar1_->setObjectName("ProgressBar1");
    progressBar3_ = new QProgressBar(page);
    progressBar3_->setObjectName("ProgressBar3");
    stopButton_ = Captioned(new QPushButton(tr("Stop"), page), "!#1109");
    stopButton_->setObjectName("ScriptExecuteStopButton");
    connect(stopButton_, &QPushButton::clicked, this, &TForm1::Stop_Process);
    // The explicit QWidget* type is needed because the list mixes QLabel* and QProgressBar*, and a
    // plain braced list could not deduce one element type.
    for (QWidget* widget : std::initializer_list<QWidget*>{imgProgressScript_, label1_, label31_, label18_,
                                                           lblVersion_, xLabel_, progressBar1_, progressBar3_})
        right->addWidget(widget);
    auto* counts = new QHBoxLayout;
    counts->addWidget(lblProgressCount_);
    lblProgressOf_ = NamedLabel("lblProgressOf", page);
    lblProgressOf_->setText(QStringLiteral("/"));
    counts->addWidget(lblProgressOf_);
    counts->addWidget(lblProgressAll_);
    counts->addStretch(1);
    right->addLayout(counts);
    right->addStretch(1);
    right->addWidget(stopButton_, 0, Qt::AlignRight);
    layout->addLayout(right, 1);
    return page;
}

void TForm1::CreateToolbar() {
    QToolBar* toolbar = addToolBar(tr("Main"));
    toolbar->setObjectName("ToolBar1");
    toolbar->setMovable(false);
    // Each button shows its text under a standard style icon and carries caption and hint ids next
    // to its fallback texts.
    auto addButton = [&](const char* name, const char* id, const QString& text, const char* hintId,
                         const QString& hint, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(toolbar);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        TagCaption(button, id);
        TagHint(button, hintId);
        button->setIcon(style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A widget in a tool bar is shown and hidden through its action.
        button->setProperty("toolBarAction", QVariant::fromValue(toolbar->addWidget(button)));
        return button;
    };
    tbProjectPlay_ = addButton("tbProjectPlay", "!#1401", tr("Play"), "!#1113", tr("Run the selected project"),
                               QStyle::SP_MediaPlay);
    toolButton19_ = addButton("ToolButton19", "!#1110", tr("Refresh"), "!#1114", tr("Refresh changes"),
                              QStyle::SP_BrowserReload);
    toolButton18_ = addButton("ToolButton18", "!#1111", tr("Tools"), "!#1115", tr("Open the tool box"),
                              QStyle::SP_FileDialogDetailedView);
    toolButton13_ = addButton("ToolButton13", "!#1112", tr("Download"), "!#1116",
                              tr("Download scripts and projects from the Web"), QStyle::SP_ArrowDown);
    connect(tbProjectPlay_, &QToolButton::clicked, this, &TForm1::Program_Run);
    // Refresh calls Program_Start, the same call the first show queues.
    connect(toolButton19_, &QToolButton::clicked, this, &TForm1::Program_Start);
    // Tools switches the stack to the tools page through Program_OpenProject.
    connect(toolButton18_, &QToolButton::clicked, this, [this] { Program_OpenProject(tshTools_); });
    connect(toolButton13_, &QToolButton::clicked, this, &TForm1::DowloadCenter_Show);
}

void TForm1::CreatePopupMenu() {
    scriptPopup_ = new QMenu(this);
    scriptPopup_->setObjectName("ScriptPopup");
    auto addItem = [&](const char* name, const char* id, const QString& text, std::function<void()> action) {
        QAction* item = Captioned(scriptPopup_->addAction(text), id);
        item->setObjectName(name);
        // The action is moved into the connection, so each menu item owns its own copy of the
        // handler.
        connect(item, &QAction::triggered, this, std::move(action));
    };
    // Runs only the selected script, with BuildMode::One.
    addItem("Run1", "!#1117", tr("Run"), [this] { RunScript(BuildMode::One); });
    addItem("Expandeverything1", "!#1118", tr("Expand everything"), [this] {
        // Expands the current item and everything below it; nothing happens when no item is
        // current.
        if (QTreeWidgetItem* item = treeView_->currentItem())
            treeView_->expandRecursively(treeView_->indexFromItem(item));
    });
    addItem("Colapse1", "!#1119", tr("Collapse"), [this] {
        if (QTreeWidgetItem* item = treeView_->currentItem())
            item->setExpanded(false);
    });
    addItem("OpenScriptFolder1", "!#1120", tr("Open script folder"), [this] {
        const TTreeNode* node = SelectedNode();
        if (!node)
            return;
        const TNodeData& info = node->Data;
        // A folder node opens FolderPath, or ProjectDir when FolderPath is empty. Any other node
        // opens the folder part of its FileName.
        const std::string folder = info.IsFolder() ? (info.FolderPath.empty() ? info.ProjectDir : info.FolderPath)
                                                   : ExtractFileDir(info.FileName);
        // Nothing is opened for an empty folder, or when no opener is set.
        if (!folder.empty() && OpenDocument)
            OpenDocument(folder);
    });
    connect(treeView_, &QWidget::customContextMenuRequested, this, &TForm1::ShowTreePopup);
}

void TForm1::ShowTreePopup(const QPoint& position) {
    // During a build the tree has no pop-up menu.
    if (driver_.Running())
        return;
    // With an empty tree every action is hidden and no menu appears. Visibility is set again on
    // each request, so the actions come back once nodes exist.
    const bool hasNodes = treeView_->topLevelItemCount() > 0;
    for (QAction* item : scriptPopup_->actions())
        item->setVisible(hasNodes);
    if (!hasNodes)
        return;
    // The item under the cursor becomes current, so the menu actions work on the node that was
    // clicked rather than on the old selection.
    if (QTreeWidgetItem* item = treeView_->itemAt(position))
        treeView_->setCurrentItem(item);
    treeView_->setFocus();
    // The position comes in the viewport's coordinates, so it is mapped from the viewport, not
    // from the tree widget.
    scriptPopup_->popup(treeView_->viewport()->mapToGlobal(position));
}

// The lambdas capture this, so the host must drop these views before the window dies;
// RunMainWindow clears them before the window leaves its scope.
QtUiHost::Views TForm1::ProgressViews() {
    QtUiHost::Views views;
    views.scriptBar = progressBar1_;
    views.buildBar = progressBar3_;
    views.status = xLabel_;
    views.scriptRunning = [this](const std::string& name) { Progress_SelectScript(name); };
    views.interfaceValueChanged = [this](const std::string& scriptFile, const std::string& control,
                                         const std::string& value) {
        // Interface updates are dropped while no interface manager exists.
        if (interfaceManager_)
            interfaceManager_->InterfaceValueChanged(scriptFile, control, value);
    };
    views.interfaceVisibilityChanged = [this](const std::string& scriptFile, const std::string& control,
                                              bool visible) {
        if (interfaceManager_)
            interfaceManager_->InterfaceVisibilityChanged(scriptFile, control, visible);
    };
    views.selectedScriptFile = [this] {
        const TTreeNode* node = SelectedNode();
        // Returns an empty name when nothing is selected.
        return node ? node->Data.FileName : std::string();
    };
    return views;
}

void TForm1::Initial_Settings() {
    pcMain_->setCurrentWidget(tshScripts_);
    const std::string& customTitle = program_.window.CustomTitle;
    // A custom title goes through CustomCaption; without one, the title is the program name
    // followed by the build tag.
    applicationTitle_ = customTitle.empty() ? "Quillstack " + GetBuildTag() : CustomCaption(customTitle);
    setWindowTitle(ToQString(applicationTitle_));
    treeView_->setFocus();

    ShowBannerLogo(program_.window.CustomLogo);

    const WindowSettings& window = program_.window;
    const QRect area = AvailableScreenArea(*this);
    // The stored size comes back; one stored on a larger screen, or none at
    // all, is fitted to this screen (never below the window's minimum).
    const QSize wanted = window.XX > 0 && window.YY > 0 ? QSize(window.XX, window.YY) : sizeHint();
    ResizeWithinScreen(*this, wanted);
    // Each coordinate is checked on its own. When only one is usable, the other keeps the window's
    // current x() or y().
    const auto left = UsableWindowPosition(window.X, area.width(), width());
    const auto top = UsableWindowPosition(window.Y, area.height(), height());
    if (left || top)
        MoveWithinScreen(*this, QPoint(left.value_or(x()), top.value_or(y())));
    // The right side gets the remaining width, but at least 100. For example, width 800 and SP 250
    // give {250, 550}, while SP 750 gives {750, 100}.
    if (window.SP > 0)
        splitter_->setSizes({window.SP, std::max(width() - window.SP, 100)});
    // Refresh shows only when EnableRefreshButton is set, and Download only when NetworkEnabled is
    // set.
    ShowToolButton(toolButton19_, program_.state.options.EnableRefreshButton);
    ShowToolButton(toolButton13_, program_.state.options.NetworkEnabled);
}

void TForm1::Language_Change() { ApplyCaptions(this, program_.lang); }

void TForm1::ShowBannerLogo(const std::string& customLogo) {
    std::string logoFile;
    // ChooseCustomLogo writes the chosen file into logoFile only for the File case; None leaves
    // the banner empty.
    switch (ChooseCustomLogo(program_.state.BaseDir, customLogo, logoFile)) {
    case LogoSource::BuiltIn:
        imgQuillstackLogo_->setPixmap(BannerLogo());
        break;
    case LogoSource::File:
        imgQuillstackLogo_->setPixmap(QPixmap(QString::fromStdString(ResolvePath(logoFile))));
        break;
    case LogoSource::None:
        imgQuillstackLogo_->clear();
        break;
    }
}

// A button on a tool bar shows and hides through its action.
void TForm1::ShowToolButton(QToolButton* button, bool shown) {
    // When the property is missing, value<QAction*>() gives a null pointer and the call does
    // nothing.
    if (auto* action = button->property("toolBarAction").value<QAction*>())
        action->setVisible(shown);
}

void TForm1::Program_OpenProject(QWidget* page) {
    // A null page and the scripts page both go through ShowScriptsPage, so the node page is
    // refreshed too.
    if (!page || page == tshScripts_) {
        ShowScriptsPage();
        return;
    }
    pcMain_->setCurrentWidget(page);
}

void TForm1::ShowScriptsPage() {
    pcMain_->setCurrentWidget(tshScripts_);
    // The interface section in effect may have changed meanwhile (language).
    if (TTreeNode* node = SelectedNode(); node && node->Data.IsItem() && !driver_.Running())
        ShowNodePage(node);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // filled_ limits the fill to the first show. The zero-delay timer runs Program_Start from the
    // event loop once the show has finished.
    if (!filled_) {
        filled_ = true;
        QTimer::singleShot(0, this, [this] { Program_Start(); });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // After OnEscape has set terminating_, a close goes through with no checks and without
    // Program_Finish.
    if (terminating_) {
        event->accept();
        return;
    }
    // A build or a transfer has calls of this window on the stack.
    if (driver_.Running() || (downloadCenter_ && downloadCenter_->Busy())) {
        program_.ui.Beep("");
        event->ignore();
        return;
    }
    // Only an editor with an open script is asked. FormCloseQuery returning false keeps the window
    // open.
    if (editor_ && !editor_->ScriptFile().empty() && !editor_->FormCloseQuery()) {
        event->ignore();
        return;
    }
    Program_Finish();
    event->accept();
}

void TForm1::OnEscape() {
    // While a build or transfer runs, Escape does nothing, matching the close check.
    if (driver_.Running() || (downloadCenter_ && downloadCenter_->Busy()))
        return;
    // Ends the program at once: the options written at closing stay unwritten.
    terminating_ = true;
    if (TerminateApplication)
        TerminateApplication();
}

void TForm1::Program_Finish() {
    // SaveInterface runs before the exit values are gathered.
    SaveInterface();
    ExitSettings values;
    // normalGeometry is used when valid, so a maximized window stores its restored frame rather
    // than the full screen.
    const QRect frame = normalGeometry().isValid() ? normalGeometry() : geometry();
    values.X = frame.x();
    values.Y = frame.y();
    values.XX = frame.width();
    values.YY = frame.height();
    // The tree panel's width, which Initial_Settings gives back to the splitter as its first size.
    values.SP = panel4_->width();
    // The grid size is stored only when an editor with a designer exists; otherwise the default in
    // ExitSettings stays.
    if (editor_ && editor_->Designer())
        values.InterfaceGrid = editor_->Designer()->GridSize();
    if (const TTreeNode* node = SelectedNode())
        values.ProjectFolder = ProjectFolderName(node->Data.ProjectDir);
    // The window closes all the same; the user learns that the choices are lost.
    if (!program_.settings.WriteAtExit(program_.state.Mode, values, program_.state.options))
        program_.ui.ShowWarning("The settings could not be saved in " + program_.settings.FileName() + ": " +
                                LastErrorText());
}

TInterfaceComponentManager* TForm1::EditorInterfaceManager() const {
    // Null when there is no editor or the editor has no designer.
    return editor_ && editor_->Designer() ? &editor_->Designer()->Manager() : nullptr;
}

bool TForm1::RegisterKnowFiletypes() {
    // A copy, so a missing program file is filled with ProgramFile without changing FileTypes.
    FileTypeChoice choice = FileTypes;
    if (choice.programFile.empty())
        choice.programFile = ProgramFile;
    return qs::RegisterKnowFiletypes(choice, program_.registry);
}

bool TForm1::unRegisterKnowFiletypes() { return qs::unRegisterKnowFiletypes(program_.registry); }

// Creates a QApplication only when none exists yet. The unique_ptr frees it after the inner block
// has already destroyed the window.
int RunMainWindow(ProgramContext& program, int argc, char** argv) {
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);
    int status = 0;
    {
        TForm1 window(program);
        // Uses argv[0] when it is present, else the name "quillstack".
        window.ProgramFile = ExecutablePath(argc > 0 ? argv[0] : "quillstack");
        // Hooking up happens only when the UI host is a QtUiHost; any other host gets no owner or
        // views.
        if (auto* host = dynamic_cast<QtUiHost*>(&program.ui)) {
            host->SetOwner(&window);
            host->SetViews(window.ProgressViews());
        }
        // While the loop runs, the message pump is routed to the UI host's PumpMessages; it is
        // cleared right after exec returns.
        SetMessagePump([&program] { program.ui.PumpMessages(); });
        window.Initial_Settings();
        window.showNormal();
        // After the first fill (queued by the first show): a program without
        // projects opens its download center.
        QTimer::singleShot(0, &window, [&window] {
            if (window.Tree().Roots().empty())
                window.DowloadCenter_Show();
        });
        status = QApplication::exec();
        SetMessagePump({});
        // The views and owner point into the window, so they are cleared before the block ends and
        // destroys it.
        if (auto* host = dynamic_cast<QtUiHost*>(&program.ui)) {
            host->SetViews({});
            host->SetOwner(nullptr);
        }
    }
    return status;
}

}  // namespace qs
