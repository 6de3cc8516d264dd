// The main window's side of a build: Play, the script page's Play, sections
// run by interface controls and by entering or leaving a script, Stop and
// the progress page.
#include "app/MainWindow.h"

#include "app/CodeBox.h"
#include "app/DownloadCenter.h"
#include "app/LogViewer.h"
#include "app/MainWindowRules.h"
#include "app/PathsPage.h"
#include "app/ToolsPageRules.h"
#include "app/ProjectTreeView.h"
#include "widgets/QtText.h"
#include "widgets/ScriptLogo.h"
#include "engine/LanguageManager.h"
#include "engine/ProjectBuildOrder.h"
#include "engine/ScriptLogger.h"
#include "engine/StartUp.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace qs {

namespace {

// Holds the script's file name as text. Progress_SelectScript matches the last part of this path
// against the running script's name.
constexpr int kProgressFileRole = Qt::UserRole;
// Holds four texts in a fixed order: "title [short name]", the description with "#$x" turned into
// line breaks, the indented author, and "v.<version>". Progress_SelectScript copies them into the
// four progress labels.
constexpr int kProgressTextsRole = Qt::UserRole + 1;
/// The file's own bytes, for reading its logo.
constexpr int kProgressFileBytesRole = Qt::UserRole + 2;

/// Gives the window its idle controls back however the build ends.
class IdleRestorer {
public:
    // The destructor runs restore_ when the build's scope ends, including when driver_.RunScript
    // leaves by an exception. The window therefore never stays with its build controls disabled.
    explicit IdleRestorer(std::function<void()> restore) : restore_(std::move(restore)) {}
    ~IdleRestorer() { restore_(); }
    // Copying is deleted so the restore runs once, from a single owner.
    IdleRestorer(const IdleRestorer&) = delete;
    IdleRestorer& operator=(const IdleRestorer&) = delete;

private:
    std::function<void()> restore_;
};

}  // namespace

// Play does nothing while the Tools page is shown. Otherwise the interface's changed values are
// written into the script before any check, so the build reads them.
void TForm1::Program_Run() {
    if (pcMain_->currentWidget() == tshTools_)
        return;
    SaveInterface();
    // A project whose rules refuse its source folder shows the source page,
    // where a folder the rules accept can be chosen, and builds nothing.
    if (const TTreeNode* node = SelectedNode(); node && sourcePage_ && !driver_.Running()) {
        const std::string& projectFile = node->Data.Project.ProjectFile;
        if (!projectFile.empty() && SourceRulesRefuse(projectFile, program_.state.BaseDir)) {
            sourcePage_->Source_Start(projectFile);
            pcMain_->setCurrentWidget(tshSource_);
            return;
        }
    }
    // Pressing Play on the source page once the rules accept the folder goes back to the scripts
    // page. The progress page and the page shown after the build then start from there.
    if (pcMain_->currentWidget() == tshSource_)
        pcMain_->setCurrentWidget(tshScripts_);
    // Each Play starts with warnings allowed again, whatever an earlier build suppressed.
    program_.state.WarningsSuppressed = false;
    RunScript(BuildMode::All);
}

// Runs only the selected script ("one"), then brings its script tab to the front.
void TForm1::btnPlayScriptClick() {
    SaveInterface();
    RunScript(BuildMode::One);
    ShowProjectTab(tshProjectScript_);
}

// Sections run by interface controls are refused outside the normal mode.
bool TForm1::RunButtonSection(const std::string& section, bool stayOnPage) {
    if (program_.state.Mode != AppMode::Normal)
        return false;
    Options& options = program_.state.options;
    const bool viewLog = options.ViewLogAfterProcess;
    // Turned off for this one build, so a control's section does not jump to the log page.
    // AfterBuild still shows the log on an error. The user's setting is put back afterwards.
    options.ViewLogAfterProcess = false;
    program_.state.WarningsSuppressed = false;
    const bool ran = RunScript(BuildMode::Extra, section, stayOnPage);
    options.ViewLogAfterProcess = viewLog;
    return ran;
}

// Checks and builds a BuildRequest, sets up the progress page, runs the driver and returns only
// once the driver returns an outcome. AfterBuild then adjusts the pages. The result is whether the
// build started, not whether it succeeded.
bool TForm1::RunScript(BuildMode mode, const std::string& section, bool stayOnPage, TTreeNode* node) {
    // A build asked for while one runs must not touch the running one; nor
    // may one run inside a transfer's progress calls.
    if (driver_.Running() || (downloadCenter_ && downloadCenter_->Busy()))
        return false;
    if (!node)
        node = SelectedNode();
    if (!node)
        return false;
    // The code box belongs to the project, whatever node of it is selected.
    if (mode != BuildMode::All && mode != BuildMode::CodeBox && !node->Data.IsItem())
        return false;
    ProgramState& state = program_.state;
    const ProjectConfig& project = node->Data.Project;

    // Sections run by controls skip the source-folder check. The other modes show the message and
    // the Paths tab instead of building.
    if (mode != BuildMode::Extra && project.ShowSourceTab && !SourceFolderUsable(project.SourceDir)) {
        program_.ui.ShowInfo(program_.lang.Lang("!#2003"));
        ShowProjectTab(tshProjectPaths_);
        return false;
    }
    // With RunExternal, Play starts another copy of the program with "/run=<project file>" and
    // builds nothing here, so the result is false. The other modes still build in this process.
    if (state.options.RunExternal) {
        pcMain_->setCurrentWidget(tshScripts_);
        if (mode == BuildMode::All) {
            // A failure to start the second copy is not reported.
            if (StartProgram)
                StartProgram(ProgramFile, {"/run=" + project.ProjectFile});
            return false;
        }
    }

    BuildRequest request;
    request.mode = mode;
    request.paths.targetDir = project.TargetDir;
    request.paths.sourceDir = project.SourceDir;
    request.paths.isoFile = project.ISOfile;
    request.paths.projectTitle = project.Title;
    // The node's own project file wins. A node with an empty ProjectFile uses its project's file.
    request.paths.projectFileOrFolder = node->Data.ProjectFile.empty() ? project.ProjectFile : node->Data.ProjectFile;
    if (mode == BuildMode::All) {
        // Every node of the whole tree goes in with its tick state; the driver chooses what to
        // build.
        tree_.ForEachNode([&request](TTreeNode& each) {
            request.nodes.push_back(BuildNodeOf(each.Data, each.IsTicked()));
            return true;
        });
    } else if (mode == BuildMode::CodeBox) {
        // Replaces the whole request, so the paths filled in above are not used for a code-box
        // build.
        request = CodeBoxRequest(project, codeBoxFile_);
    } else {
        request.script = BuildNodeOf(node->Data, node->IsTicked());
        request.section = section;
    }

    // Only a whole-project build shows the progress tree and the "n / m" counts. The other modes
    // show the single script's texts at once.
    tvProgress_->setVisible(mode == BuildMode::All);
    lblProgressCount_->setVisible(mode == BuildMode::All);
    lblProgressAll_->setVisible(mode == BuildMode::All);
    lblProgressOf_->setVisible(mode == BuildMode::All);
    if (mode == BuildMode::All) {
        // Fills from the top node, so Play on any node of a project lists that whole project.
        Progress_FillTree(RootOf(*node));
    } else {
        tvProgress_->clear();
        const TNodeData& info = node->Data;
        label1_->setText(ToQString(info.Title + " [" + info.ShortName + "]"));
        label31_->setText(ToQString(ReplaceTextAnsi(info.Description, "#$x", "\n")));
        label18_->setText(ToQString("   " + info.Author));
        lblVersion_->setText(ToQString("v." + std::to_string(info.Version)));
        imgProgressScript_->setPixmap(ScriptLogoOf(info.FileName));
    }
    if (!(mode == BuildMode::Extra && stayOnPage))
        pcMain_->setCurrentWidget(tshProgress_);
    progressBar1_->setValue(0);
    progressBar3_->setValue(0);
    SaveInterface();

    BuildOutcome outcome;
    {
        SetBuildControls(false);
        IdleRestorer restore([this] { RestoreIdleState(); });
        outcome = driver_.RunScript(request);
    }
    AfterBuild(mode, outcome);
    return outcome.started;
}

// Walks Parent links up to the node that has none.
const TTreeNode& TForm1::RootOf(const TTreeNode& node) {
    const TTreeNode* root = &node;
    while (root->Parent)
        root = root->Parent;
    return *root;
}

void TForm1::AfterBuild(BuildMode mode, const BuildOutcome& outcome) {
    const Options& options = program_.state.options;
    if (logViewer_ && outcome.started)
        logViewer_->SetVariables(outcome.variablesTable);
    // Opens the log file itself when ViewLogInBrowser is set, otherwise the folder that holds it.
    if (!outcome.logFile.empty() && outcome.openLog && OpenDocument)
        OpenDocument(options.ViewLogInBrowser ? outcome.logFile : ExtractFileDir(outcome.logFile));

    if (pcMain_->currentWidget() == tshProgress_)
        pcMain_->setCurrentWidget(tshScripts_);
    // The build may have changed what the shown page holds; the page is
    // shown again before the log page is chosen, which it must not hide.
    TTreeNode* node = SelectedNode();
    // Whole and single-script builds always reload the shown page. The other modes reload only
    // when the build set RefreshInterfacePending. An "extra" build reloads only while the selected
    // node's file is still the shown one. The flag is cleared on every call.
    const bool reload = mode == BuildMode::All || mode == BuildMode::One || program_.state.RefreshInterfacePending;
    program_.state.RefreshInterfacePending = false;
    if (reload && node && (mode != BuildMode::Extra || node->Data.FileName == shownFile_))
        ShowNodePage(node);
    // Example: a single-script build leaving three log lines does not add the log tab, but four
    // lines do. A code-box build always adds it.
    const bool logTab = program_.log.Count() > 3 || mode == BuildMode::CodeBox;
    if (logTab)
        SetTabShown(tshProjectLog_, true);
    if (options.ViewLogAfterProcess || outcome.hadError) {
        ShowProjectTab(tshProjectLog_);
    } else if (mode == BuildMode::CodeBox) {
        ShowProjectTab(tshProjectCodeBox_);
    }
    // System,RESCANSCRIPTS: the tree is read again once the build is over,
    // after the events of this build have run.
    if (outcome.rescanRequested) {
        // The singleShot lets this build's remaining events run before the tree is read again. The
        // busy cursor covers the refill.
        QTimer::singleShot(100, this, [this] {
            program_.ui.SetBusyCursor(true);
            Program_Start();
            program_.ui.SetBusyCursor(false);
        });
    }

}

// A false idle disables Play and the two other toolbar buttons, and tells the tree and the log
// view that a build runs.
void TForm1::SetBuildControls(bool idle) {
    tbProjectPlay_->setEnabled(idle);
    toolButton19_->setEnabled(idle);
    toolButton18_->setEnabled(idle);
    treeView_->SetBuildRunning(!idle);
    if (logViewer_)
        logViewer_->SetBuildRunning(!idle);
}

void TForm1::RestoreIdleState() {
    label1_->clear();
    label31_->clear();
    label18_->clear();
    lblVersion_->clear();
    imgProgressScript_->clear();
    progressBar1_->setValue(0);
    progressBar3_->setValue(0);
    lblProgressCount_->setText(QStringLiteral("0"));
    // Set to -1 so the next build's Progress_SelectScript searches from the first listed script.
    progressPosition_ = -1;
    SetBuildControls(true);
}

// A download is stopped even when no build runs.
void TForm1::Stop_Process() {
    // The one Stop of the program also ends a running download.
    if (downloadCenter_ && downloadCenter_->Busy())
        downloadCenter_->Stop();
    if (!driver_.Running())
        return;
    // The confirmation text comes from the settings for the active language. An empty text stops
    // without asking, and a No answer leaves the build running.
    const std::string question = program_.settings.ReadStopAgree(program_.state.LanguageName);
    if (!question.empty() && !program_.ui.AskYesNo(question))
        return;
    driver_.Stop_Process();
}

// Builds one top item named after the project, with a child for each ticked script below it in
// tree order. lblProgressAll_ gets the count of those children.
void TForm1::Progress_FillTree(const TTreeNode& project) {
    tvProgress_->clear();
    progressPosition_ = -1;
    auto* root = new QTreeWidgetItem(tvProgress_, {ToQString(project.Text)});
    int count = 0;
    tree_.ForEachNode([&](TTreeNode& node) {
        if (node.Data.IsItem() && node.IsTicked() && node.IsBelow(project)) {
            auto* item = new QTreeWidgetItem(root, {ToQString(node.Text)});
            const TNodeData& info = node.Data;
            // Texts, not the node: the tree may be read again before the list is.
            item->setData(0, kProgressFileRole, ToQString(info.FileName));
            item->setData(0, kProgressFileBytesRole,
                          QByteArray(info.FileName.data(), static_cast<qsizetype>(info.FileName.size())));
            item->setData(0, kProgressTextsRole,
                          QStringList{ToQString(info.Title + " [" + info.ShortName + "]"),
                                      ToQString(ReplaceTextAnsi(info.Description, "#$x", "\n")),
                                      ToQString("   " + info.Author), ToQString("v." + std::to_string(info.Version))});
            ++count;
        }
        return true;
    });
    root->setExpanded(true);
    lblProgressAll_->setText(QString::number(count));
    lblProgressCount_->setText(QStringLiteral("0"));
}

void TForm1::Progress_SelectScript(const std::string& name) {
    if (tvProgress_->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* root = tvProgress_->topLevelItem(0);
    const QString wanted = ToQString(name);
    // Splits on both slash and backslash. For "Projects\Base\setup.qss" the short name is
    // "setup.qss", which matches "setup" or "setup.qss" regardless of case.
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    // Only forward: a script run again by another (Exec) leaves the list where it is.
    for (int i = progressPosition_ + 1; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        const QString file = item->data(0, kProgressFileRole).toString();
        const QString shortName = file.section(separator, -1);
        if (shortName.compare(wanted, Qt::CaseInsensitive) != 0 &&
            !shortName.startsWith(wanted + QLatin1Char('.'), Qt::CaseInsensitive))
            continue;
        progressPosition_ = i;
        tvProgress_->setCurrentItem(item);
        // Takes the larger value so the count never drops. Example: a match at i=4 shows 5.
        lblProgressCount_->setText(QString::number(std::max(i + 1, lblProgressCount_->text().toInt())));
        const QStringList texts = item->data(0, kProgressTextsRole).toStringList();
        // The labels change only when all four texts are stored.
        if (texts.size() == 4) {
            label1_->setText(texts[0]);
            label31_->setText(texts[1]);
            label18_->setText(texts[2]);
            lblVersion_->setText(texts[3]);
            imgProgressScript_->setPixmap(ScriptLogoOf(item->data(0, kProgressFileBytesRole).toByteArray().toStdString()));
        }
        // Only the first match after the current position is taken.
        return;
    }
}

}  // namespace qs
