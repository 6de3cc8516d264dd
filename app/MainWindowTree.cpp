// The main window's project tree: filling it, selecting nodes and the page
// each node shows, and the moves of the script page.
#include "app/CodeBox.h"
#include "app/DownloadCenter.h"
#include "app/MainWindow.h"
#include "app/PathsPage.h"
#include "editor/ScriptEditor.h"
#include "platform/Path.h"

#include "app/MainWindowRules.h"
#include "app/ProjectTreeView.h"
#include "widgets/QtText.h"
#include "widgets/ScriptLogo.h"
#include "engine/NodeData.h"
#include "engine/StartUp.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"

#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

namespace qs {

namespace {

// One logger, created on first use and shared by every later call.
TLogger& MainFormLog() {
    static TLogger logger(GetRootLogger(), "MainForm");
    return logger;
}

/// What identifies a node across a refill of the tree.
struct NodeIdentity {
    std::string projectFile;
    std::string kind;
    int level = 0;
    std::string file;

    // A node is found again only when all four fields agree; a folder compares its folder path,
    // every other kind its file name.
    bool Matches(const TTreeNode& node) const {
        const TNodeData& info = node.Data;
        return info.ProjectFile == projectFile && info.Kind == kind && info.Level == level && FileOf(info) == file;
    }
    static std::string FileOf(const TNodeData& info) {
        return info.Kind == kKindFolder ? info.FolderPath : info.FileName;
    }
    static NodeIdentity Of(const TTreeNode& node) {
        return {node.Data.ProjectFile, node.Data.Kind, node.Data.Level, FileOf(node.Data)};
    }
};

// Fewer than five parameters, another first word or a level that is not a number give no identity;
// otherwise the order is word, level, kind, project file, file.
std::optional<NodeIdentity> RestoreParameters(const std::vector<std::string>& params) {
    if (params.size() < 5 || !SameTextAscii(params[0], "restore"))
        return std::nullopt;
    NodeIdentity identity;
    try {
        // std::stoi throws on text without a leading number or out of range, which ends the
        // restore; leading digits such as "2x" still give 2.
        identity.level = std::stoi(params[1]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    identity.kind = params[2];
    identity.projectFile = params[3];
    identity.file = params[4];
    return identity;
}

// Descriptions hold "#$x" wherever a line break belongs.
std::string WithLineBreaks(std::string_view text) { return ReplaceTextAnsi(text, "#$x", "\n"); }

}  // namespace

void TForm1::ConnectTree() {
    // Both the old and the new node reach OnNodeChanged, so the old one's On_Exit runs before the
    // new one's On_Enter.
    connect(treeView_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                OnNodeChanged(treeView_->NodeOf(previous), treeView_->NodeOf(current));
            });
    connect(treeView_, &ProjectTreeView::nodeActivated, this, &TForm1::OnNodeActivated);
    connect(treeView_, &ProjectTreeView::escapePressed, this, &TForm1::OnEscape);
    connect(treeView_, &ProjectTreeView::filesDeleted, this, &TForm1::Program_Start);
    // A renamed node redraws the page only when it is the shown one.
    connect(treeView_, &ProjectTreeView::titleChanged, this, [this](TTreeNode* node) {
        if (node == SelectedNode())
            ShowNodePage(node);
    });
}

TTreeNode* TForm1::SelectedNode() const { return treeView_->CurrentNode(); }

void TForm1::SelectNode(TTreeNode* node) { treeView_->SelectNode(node); }

void TForm1::Program_Start() {
    // The tree's items point into the model: no refill under a running build.
    if (driver_.Running() || pcMain_->currentWidget() == tshTools_ || (downloadCenter_ && downloadCenter_->Busy()))
        return;
    filled_ = true;
    // The selection is remembered by identity rather than by pointer, since the nodes are listed
    // again below.
    std::optional<NodeIdentity> remembered;
    if (const TTreeNode* node = SelectedNode())
        remembered = NodeIdentity::Of(*node);
    // Only on the first fill do restore parameters override the current selection.
    if (firstFill_)
        if (auto restore = RestoreParameters(program_.choice.params))
            remembered = restore;

    // The interface is cleared, which saves what was typed, before the nodes it belongs to are
    // listed again.
    ClearInterface();
    shownFile_.clear();
    // The view is detached while the model is refilled and then rebuilt from the new nodes.
    treeView_->Detach();
    tree_.ListProjects();
    treeView_->Rebuild();

    TTreeNode* selected = nullptr;
    if (remembered) {
        tree_.ForEachNode([&](TTreeNode& node) {
            if (!remembered->Matches(node))
                return true;
            selected = &node;
            return false;
        });
    }
    const auto& roots = tree_.Roots();
    if (selected) {
        // A restored node outside the first project collapses the first project's item.
        if (!roots.empty() && &RootOf(*selected) != roots.front().get())
            treeView_->collapseItem(treeView_->ItemOf(roots.front().get()));
    } else {
        // Without a node to keep, the project used last comes first.
        const std::string lastProject = program_.settings.ReadLastProject();
        for (const auto& root : roots) {
            // Each project is expanded only when its folder name matches the last project; the
            // first match is selected, and a later match is expanded but not selected.
            const bool last = !lastProject.empty() && SameTextAnsi(ProjectFolderName(root->Data.ProjectDir), lastProject);
            if (last && !selected)
                selected = root.get();
            treeView_->ItemOf(root.get())->setExpanded(last);
        }
        // With no match, the first project is selected and opened.
        if (!selected && !roots.empty()) {
            selected = roots.front().get();
            treeView_->ItemOf(selected)->setExpanded(true);
        }
    }
    SelectNode(selected);
    // A selected top-level folder that is still closed is opened.
    if (selected && !treeView_->ItemOf(selected)->isExpanded() && selected->Data.IsFolder() && !selected->Parent)
        treeView_->ItemOf(selected)->setExpanded(true);

    pcProject_->setVisible(selected != nullptr);
    program_.ui.PumpMessages();
    // firstFill_ is cleared only after selecting and pumping messages, so RunNodeSection skips
    // On_Enter and On_Exit while the selection is restored.
    firstFill_ = false;
    treeView_->ResetColExp();

    if (program_.state.Mode == AppMode::Normal && program_.state.options.RegisterExtensions)
        RegisterKnowFiletypes();
    // The log tab shows only when the log has entries; the code box shows only when the options
    // enable it.
    SetTabShown(tshProjectLog_, !program_.log.Empty());
    SetTabShown(tshProjectCodeBox_, program_.state.options.EnableCodeBox);
    if (pathsPage_) {
        std::vector<std::pair<std::string, std::string>> projects;
        for (const auto& root : roots) projects.emplace_back(root->Text, root->Data.Project.ProjectFile);
        pathsPage_->SetProjects(projects);
    }
    // With no projects at all, the download page is shown.
    if (roots.empty())
        pcMain_->setCurrentWidget(tshDownload_);
}

void TForm1::OnNodeChanged(TTreeNode* previous, TTreeNode* node) {
    if (previous) {
        // The left script's On_Exit runs while its interface is still up; clearing then saves and
        // removes its controls.
        RunNodeSection(previous, "On_Exit");
        ClearInterface();  // writes what was typed first
        shownFile_.clear();
    }
    if (!node)
        return;
    RunNodeSection(node, "On_Enter");
    // The section may have changed the tree's selection meanwhile.
    if (node != SelectedNode())
        return;
    ShowNodePage(node);
    pcProject_->setVisible(true);
}

void TForm1::RunNodeSection(TTreeNode* node, const char* section) {
    // No sections run during the first fill or for non-items; a missing file or section is passed
    // over without a message.
    if (firstFill_ || !node->Data.IsItem())
        return;
    const std::string& file = node->Data.FileName;
    if (!FileExists(file) || !SectionExists(file, section))
        return;
    RunScript(BuildMode::Extra, section, true, node);
}

void TForm1::OnNodeActivated(TTreeNode* node) {
    // Only the selected item whose file is not already shown is drawn again, so activating the
    // shown script does not reload its interface.
    if (node && node == SelectedNode() && node->Data.IsItem() && node->Data.FileName != shownFile_)
        ShowNodePage(node);
}

void TForm1::ShowNodePage(TTreeNode* node) {
    if (!node)
        return;
    // The per-project parts are updated only when the project changes, so moving between scripts
    // of one project leaves them as they are.
    if (node->Data.ProjectFile != shownProjectFile_) {
        shownProjectFile_ = node->Data.ProjectFile;
        // The code box and the paths belong to the project.
        if (codeBox_)
            codeBox_->SetProjectFolder(ExtractFileDir(node->Data.Project.ProjectFile));
        if (pathsPage_)
            pathsPage_->Project_UpdatePathBox(node->Data.Project.ProjectFile);
        if (program_.state.Mode != AppMode::Open)
            ApiMenu(node->Data.ProjectFile);
    }
    if (node->Data.IsItem())
        ShowScriptPage(*node);
    else
        ShowFolderPage(*node);
}

void TForm1::ShowScriptPage(TTreeNode& node) {
    // Clearing first saves the previous interface; the labels are filled even for a missing file,
    // while the logo and the interface load only for one that exists.
    ClearInterface();
    const TNodeData& info = node.Data;
    const std::string& file = info.FileName;
    shownFile_ = file;
    SetTabShown(tshProjectFolder_, false);
    ShowProjectTab(tshProjectScript_);
    imgScriptLogo_->setPixmap(DefaultScriptLogo());
    lblScriptTitle_->setText(ToQString(info.Title.empty() ? node.Text : info.Title));
    lblScriptDescription_->setText(ToQString(WithLineBreaks(info.Description)));
    lblScriptVersion_->setText(ToQString("v." + std::to_string(info.Version)));
    if (!FileExists(file)) {
        MainFormLog().Info("New Script selected but file not found: " + file);
        return;
    }
    MainFormLog().Info("new Script selected: " + file);
    imgScriptLogo_->setPixmap(ScriptLogoOf(file));
    const std::string section = InterfaceSectionInEffect(file, program_.state.LanguageName);
    // The section in effect is kept on the node's data.
    node.Data.Interface = section;
    if (interfaceHost_.show)
        interfaceHost_.show(file, section);
}

void TForm1::ShowFolderPage(TTreeNode& node) {
    ClearInterface();
    shownFile_.clear();
    const TNodeData& info = node.Data;
    SetTabShown(tshProjectScript_, false);
    ShowProjectTab(tshProjectFolder_);
    lblFolderTitle_->setText(ToQString(node.Text));
    // Only a project shows its description; a plain folder leaves the text empty.
    lblFolderDescription_->setText(info.Kind == kKindProject ? ToQString(WithLineBreaks(info.Description)) : QString());
    lstFolderItems_->clear();
    for (const auto& child : node.Children) {
        auto* item = new QListWidgetItem(TreeImageIcon(child->ImageIndex()), ToQString(child->Text));
        lstFolderItems_->addItem(item);
    }
}

void TForm1::SetTabShown(QWidget* tab, bool shown) {
    // A widget that is not one of the project tabs gives -1 and is ignored.
    const int index = pcProject_->indexOf(tab);
    if (index >= 0)
        pcProject_->setTabVisible(index, shown);
}

void TForm1::ShowProjectTab(QWidget* tab) {
    SetTabShown(tab, true);
    pcProject_->setCurrentWidget(tab);
}

void TForm1::SaveInterface() {
    // A script deleted meanwhile is not made again by its interface.
    if (!shownFile_.empty() && !FileExists(shownFile_))
        return;
    if (interfaceHost_.save)
        interfaceHost_.save();
}

void TForm1::ClearInterface() {
    // What the user typed is written before the controls go.
    SaveInterface();
    if (interfaceHost_.clear)
        interfaceHost_.clear();
}

void TForm1::FollowEditedScript(const std::string& scriptFile) {
    if (scriptFile.empty() || !FileExists(scriptFile))
        return;
    TNodeData header;
    // The header is read once and copied into every item node of that file, and each node's text
    // becomes the new title.
    header.FileName = scriptFile;
    ReadScriptHeader(header);
    tree_.ForEachNode([&](TTreeNode& node) {
        if (!node.Data.IsItem() || node.Data.FileName != scriptFile)
            return true;
        TNodeData& item = node.Data;
        item.Title = header.Title;
        item.Description = header.Description;
        item.Version = header.Version;
        item.Author = header.Author;
        item.Contact = header.Contact;
        item.Credits = header.Credits;
        item.Date = header.Date;
        node.Text = header.Title;
        treeView_->ShowNodeText(node);
        return true;
    });
}

void TForm1::btnPrevScriptClick() {
    // At the project's border NeighbourScript returns null and the selection stays.
    if (TTreeNode* node = SelectedNode())
        if (TTreeNode* previous = NeighbourScript(tree_, *node, false, program_.state.LanguageName))
            SelectNode(previous);
}

void TForm1::btnNextScriptClick() {
    if (TTreeNode* node = SelectedNode())
        if (TTreeNode* next = NeighbourScript(tree_, *node, true, program_.state.LanguageName))
            SelectNode(next);
}

void TForm1::tbEditDescriptionClick() {
    EditScript();
    // The Description tab is chosen only if the editor page actually came up, since the editor
    // returns early for a missing file.
    if (editor_ && pcMain_->currentWidget() == tshEditor_)
        editor_->ShowTab(EditorTab::Description);
}

void TForm1::EditScript() {
    const TTreeNode* node = SelectedNode();
    if (!node || !node->Data.IsItem())
        return;
    // Typed values are saved first, so the file the editor opens already holds them.
    SaveInterface();
    if (OpenEditor)
        OpenEditor(node->Data.FileName);
}

}  // namespace qs
