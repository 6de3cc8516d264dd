/*
 * Builds the project tree and answers lookups on it. ListProjects turns each Projects subfolder
 * holding a script.project into a project through AddProjectNode. AddProjectNode scans the whole
 * project once into a scratch node, then copies its items Level by Level, 1 to 10, into the
 * project node, each Level inside its own copies of the folders. Nodes own their children through
 * unique_ptr and point back through Parent. In scanned folder nodes the items come first and the
 * folders after, each part sorted by name, and the insert functions search in and keep that order.
 */
#include "engine/ProjectTree.h"

#include "engine/ProgramState.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ScriptIniFile.h"

#include <algorithm>

namespace qs {

// Every node that is neither project nor folder, links and plugins included, shows the script
// images. It switches to the Mandatory pair only while MandatoryImage is set.
int TTreeNode::ImageIndex() const {
    if (Data.Kind == kKindProject)
        return kImageProject;
    if (Data.Kind == kKindFolder)
        return Listed ? kImageListedFolder : kImageFolder;
    if (MandatoryImage)
        return Listed ? kImageListedMandatory : kImageMandatory;
    return Listed ? kImageListedScript : kImageScript;
}

int TTreeNode::SelectedImageIndex() const {
    if (Data.Kind == kKindProject)
        return kImageProjectSelected;
    if (Data.Kind == kKindFolder)
        return Listed ? kImageListedFolderOpen : kImageFolderOpen;
    return ImageIndex();
}

TTreeNode& TTreeNode::Add(std::unique_ptr<TTreeNode> child) { return Insert(Children.size(), std::move(child)); }

// A position past the end is clamped, which is how Add appends. The returned reference stays valid
// when the vector grows, since each node has its own allocation.
TTreeNode& TTreeNode::Insert(std::size_t position, std::unique_ptr<TTreeNode> child) {
    child->Parent = this;
    child->Data.ParentNode = this;
    auto it = Children.insert(Children.begin() + static_cast<std::ptrdiff_t>(std::min(position, Children.size())),
                              std::move(child));
    return **it;
}

// Erasing the owning pointer destroys the child with its subtree; a node that is not a child
// leaves the list unchanged.
void TTreeNode::Remove(const TTreeNode& child) {
    std::erase_if(Children, [&](const std::unique_ptr<TTreeNode>& c) { return c.get() == &child; });
}

bool TTreeNode::IsBelow(const TTreeNode& ancestor) const {
    for (const TTreeNode* node = Parent; node; node = node->Parent)
        if (node == &ancestor)
            return true;
    return false;
}

namespace {

using Children = std::vector<std::unique_ptr<TTreeNode>>;

/// Where a folder node's folders begin, after its items.
Children::iterator FirstFolder(Children& children) {
    // Requires the children to be items first, then folders, the order that the two functions
    // below keep.
    return std::partition_point(children.begin(), children.end(),
                                [](const std::unique_ptr<TTreeNode>& child) { return child->Data.Kind != kKindFolder; });
}

/// The first of the children in [from, to) that sorts after `name` ignoring
/// case. The two functions below keep a folder's items, and after them its
/// folders, in that order, so a folder of thousands of scripts is filled
/// with a search by halves for each, not a walk past all the others.
template <typename NameOf>
Children::iterator FirstAfter(Children::iterator from, Children::iterator to, std::string_view name, NameOf nameOf) {
    // upper_bound needs the range sorted by this same comparison. It returns the first child
    // comparing greater, so a child equal to name sits just before the result.
    return std::upper_bound(from, to, name, [&nameOf](std::string_view wanted, const std::unique_ptr<TTreeNode>& child) {
        return CompareTextAnsi(nameOf(*child), wanted) > 0;
    });
}

}  // namespace

TTreeNode* InsertItemNode(TTreeNode& parent, std::unique_ptr<TTreeNode> item) {
    Children& children = parent.Children;
    const auto folders = FirstFolder(children);
    const auto place = FirstAfter(children.begin(), folders, item->Data.FileName,
                                  [](const TTreeNode& child) -> const std::string& { return child.Data.FileName; });
    // Example: with items "a.script" and "c.script", "B.script" gets the place of "c.script".
    // Since "a.script" before it differs, it goes between them. On a duplicate the item is
    // destroyed and nullptr is returned.
    if (place != children.begin() && SameTextAnsi((*(place - 1))->Data.FileName, item->Data.FileName))
        return nullptr;
    return &parent.Insert(static_cast<std::size_t>(place - children.begin()), std::move(item));
}

TTreeNode& FindOrAddFolderNode(TTreeNode& parent, const std::string& text) {
    Children& children = parent.Children;
    const auto folders = FirstFolder(children);
    const auto place =
        FirstAfter(folders, children.end(), text, [](const TTreeNode& child) -> const std::string& { return child.Text; });
    // A folder of the same text is reused, so a subfolder and a listed folder of one name become
    // one node.
    if (place != folders && SameTextAnsi((*(place - 1))->Text, text))
        return **(place - 1);
    auto folder = std::make_unique<TTreeNode>();
    folder->Text = text;
    folder->Data.Kind = kKindFolder;
    folder->Data.Title = text;
    return parent.Insert(static_cast<std::size_t>(place - children.begin()), std::move(folder));
}

std::string ProjectPath(std::string_view written, std::string_view relativeTo, const ProgramState& state) {
    // The separator written after %BaseDir% stays, so the path reads as written.
    std::string path = ReplaceTextAnsi(written, "%BaseDir%", state.BaseDirNoSlash);
    if (path.empty())
        return path;
    if (!IsAbsolutePath(path))
        path = JoinPath(relativeTo, path);
    std::string resolved = ResolvePath(path);
    // When ResolvePath yields nothing, the joined path is kept with each backslash turned into
    // "/", so "Tools\x.script" still reads as a subfolder path.
    return resolved.empty() ? ReplaceAll(path, "\\", "/") : resolved;
}

TProjectTree::TProjectTree(ProgramState& state, UiHost& ui) : state_(state), ui_(ui) {}

namespace {

bool AnyChildTicked(const TTreeNode& node) {
    return std::any_of(node.Children.begin(), node.Children.end(),
                       [](const std::unique_ptr<TTreeNode>& child) { return child->IsTicked(); });
}

std::unique_ptr<TTreeNode> CopyNode(const TTreeNode& node) {
    auto copy = std::make_unique<TTreeNode>();
    copy->Text = node.Text;
    copy->Data = node.Data;
    copy->State = node.State;
    copy->MandatoryImage = node.MandatoryImage;
    copy->Listed = node.Listed;
    return copy;
}

/// Copies the items of one Level, each inside a fresh copy of the folders
/// that lead to it; folders left empty in this pass are dropped.
void CopyLevel(const TTreeNode& from, TTreeNode& to, int level) {
    for (const auto& child : from.Children) {
        if (child->Data.Kind == kKindFolder) {
            // Each folder is copied before its contents are known and removed if this Level put
            // nothing in it. Example: folder Apps with a.script at Level 1 and b.script at Level 3
            // gives two Apps nodes, each ticked only from its own children.
            TTreeNode& folder = to.Add(CopyNode(*child));
            folder.Children.clear();
            CopyLevel(*child, folder, level);
            if (folder.Children.empty())
                to.Remove(folder);
            else
                folder.State = AnyChildTicked(folder) ? TickState::Ticked : TickState::Unticked;
        } else if (child->Data.Level == level) {
            to.Add(CopyNode(*child));
        }
    }
}

/// A folder none of whose children has a tick box has none either.
void DropEmptyTickBoxes(TTreeNode& node) {
    if (node.Children.empty())
        return;
    // Children are handled first, so a folder whose subfolders all lost their tick box loses its
    // own too; a node without children keeps its state.
    for (auto& child : node.Children)
        DropEmptyTickBoxes(*child);
    bool anyTickBox = std::any_of(node.Children.begin(), node.Children.end(),
                                  [](const std::unique_ptr<TTreeNode>& child) { return child->HasTickBox(); });
    if (!anyTickBox)
        node.State = TickState::None;
}

void SetProjectNode(TTreeNode& node, TTreeNode& project) {
    node.Data.ProjectNode = &project;
    for (auto& child : node.Children)
        SetProjectNode(*child, project);
}

// Pre-order: false from the visitor stops the whole walk, not only this branch.
bool VisitInOrder(TTreeNode& node, const std::function<bool(TTreeNode&)>& visit) {
    if (!visit(node))
        return false;
    for (auto& child : node.Children)
        if (!VisitInOrder(*child, visit))
            return false;
    return true;
}

}  // namespace

// Cleared first, so a Projects folder that cannot be listed leaves an empty tree. The title falls
// back to the script.project path.
void TProjectTree::ListProjects() {
    roots_.clear();
    std::string projectsFolder = state_.BaseDir + "Projects";
    auto entries = ListFolder(projectsFolder);
    if (!entries)
        return;
    std::vector<std::string> projectFiles;
    for (const DirEntry& entry : *entries) {
        if (!entry.isDirectory() || entry.name.starts_with('.'))
            continue;
        std::string projectFile = projectsFolder + "/" + entry.name + "/script.project";
        if (FileExists(projectFile))
            projectFiles.push_back(projectFile);
    }
    std::sort(projectFiles.begin(), projectFiles.end(),
              [](const std::string& a, const std::string& b) { return CompareTextAnsi(a, b) < 0; });
    for (const std::string& projectFile : projectFiles)
        AddProjectNode(IniRead(projectFile, "Main", "Title", projectFile), ExtractFileDir(projectFile));
}

TTreeNode& TProjectTree::AddProjectNode(const std::string& title, const std::string& folderAsWritten) {
    // Paths of the nodes are compared with resolved paths (links, Depend
    // lists), so they start from the resolved folder.
    std::string resolved = ResolvePath(ExcludeTrailingPathDelimiter(folderAsWritten));
    const std::string projectFolder = resolved.empty() ? folderAsWritten : resolved;
    auto project = std::make_unique<TTreeNode>();
    TTreeNode& node = *project;
    node.Text = title;
    node.State = TickState::Ticked;
    TNodeData& data = node.Data;
    std::string projectFile = projectFolder + "/script.project";
    ReadProjectConfig(data.Project, projectFile, state_);
    data.ProjectNode = &node;
    data.Kind = kKindProject;
    data.FolderPath = IncludeTrailingPathDelimiter(projectFolder);
    data.ProjectDir = projectFolder;
    data.ProjectFile = data.FileName = projectFile;
    data.Title = data.Project.Title;
    data.Description = data.Project.Description;
    data.Author = data.Project.Author;
    data.Credits = data.Project.Credits;
    data.Contact = data.Project.Contact;
    data.Date = data.Project.Date;
    data.Version = data.Project.Version;
    data.Level = data.Project.Level;
    data.Download_Level = data.Project.Download_Level;

    // Everything is scanned once into a scratch node; the Level passes then
    // copy it so that the tree shows Level 1 first, each Level in its own copy
    // of the folders.
    TTreeNode scanned;
    scanned.Text = "database - " + title;
    // The scratch node carries the project's data for items scanned straight into it. It and
    // everything scanned are destroyed on return; only the copies stay.
    scanned.Data = data;
    ScanContext context;
    ScanProjectFolder(projectFolder, scanned, true, context);
    for (int level = 1; level <= 10; ++level)
        CopyLevel(scanned, node, level);

    node.State = AnyChildTicked(node) ? TickState::Ticked : TickState::Unticked;
    DropEmptyTickBoxes(node);
    // Folder nodes made by the scan carry no ProjectNode, and items below them copy theirs from
    // those folders, so this pass sets it on every node.
    SetProjectNode(node, node);
    roots_.push_back(std::move(project));
    return node;
}

TTreeNode* TProjectTree::FindProject(std::string_view projectFile) const {
    for (const auto& root : roots_)
        if (SameTextAnsi(root->Data.ProjectFile, projectFile))
            return root.get();
    return nullptr;
}

void TProjectTree::ForEachNode(const std::function<bool(TTreeNode&)>& visit) const {
    for (const auto& root : roots_)
        if (!VisitInOrder(*root, visit))
            return;
}

TTreeNode* TProjectTree::Script_Find(std::string_view file) const {
    // Node paths were built from resolved folders, so the wanted file is resolved the same way
    // before comparing; an empty result matches nothing.
    std::string wanted = ResolvePath(file);
    if (wanted.empty())
        return nullptr;
    TTreeNode* found = nullptr;
    ForEachNode([&](TTreeNode& node) {
        if (!node.Data.IsItem())
            return true;
        bool same = SameTextAnsi(node.Data.FileName, wanted) ||
                    (!node.Data.LinkFile.empty() && SameTextAnsi(node.Data.LinkFile, wanted));
        if (same)
            found = &node;
        // Returning false on a match stops the walk, so the first node in tree order wins; a link
        // node also matches by its LinkFile.
        return !same;
    });
    return found;
}

std::vector<TTreeNode*> TProjectTree::TickedScripts(std::string_view projectFile) const {
    std::vector<TTreeNode*> scripts;
    ForEachNode([&](TTreeNode& node) {
        // Ticked projects and folders are skipped, and tree order is the order in which the build
        // runs the scripts.
        if (node.Data.IsItem() && node.IsTicked() && SameTextAnsi(node.Data.ProjectFile, projectFile))
            scripts.push_back(&node);
        return true;
    });
    return scripts;
}

}  // namespace qs
