// The project tree: every project below the program folder's Projects
// folder, its scripts, link scripts and plugins inside folder nodes that
// mirror the project's folders, each with a tick that selects it for a
// build. The order of the nodes is the build order: by Level (1 to 10),
// then by file name, folders after the items of their Level.
//
// Ticks live in the files: a scan reads them and every change is written
// through at once, so the tree can be rebuilt from disk at any time.
#pragma once

#include "engine/NodeData.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct ProgramState;
class UiHost;

/// The tick box of a node.
enum class TickState : unsigned char { None = 0, Unticked = 1, Ticked = 2 };

/// Image indexes of the window's tree.
enum TreeImage : int {
    kImageProjectSelected = 9,
    kImageFolder = 13,
    kImageFolderOpen = 14,
    kImageScript = 18,
    kImageListedScript = 24,
    kImageProject = 40,
    kImageListedFolder = 41,
    kImageListedFolderOpen = 42,
    kImageMandatory = 43,
    kImageListedMandatory = 44,
};

class TTreeNode {
public:
    std::string Text;
    TNodeData Data;
    TickState State = TickState::Unticked;
    /// A ticked Mandatory script shows the Mandatory image.
    bool MandatoryImage = false;
    /// Reached through a folder.project list: shown with the second image set.
    bool Listed = false;
    TTreeNode* Parent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> Children;

    bool IsTicked() const { return State == TickState::Ticked; }
    bool HasTickBox() const { return State != TickState::None; }
    int ImageIndex() const;
    int SelectedImageIndex() const;

    /// Adds the child at the end (or before `position`) and returns it.
    TTreeNode& Add(std::unique_ptr<TTreeNode> child);
    TTreeNode& Insert(std::size_t position, std::unique_ptr<TTreeNode> child);
    void Remove(const TTreeNode& child);
    /// True when this node lies below the other.
    bool IsBelow(const TTreeNode& ancestor) const;
};

class TProjectTree {
public:
    TProjectTree(ProgramState& state, UiHost& ui);
    TProjectTree(const TProjectTree&) = delete;
    TProjectTree& operator=(const TProjectTree&) = delete;

    /// Clears the tree and adds every project of the Projects folder (sorted
    /// by the path of its script.project); an empty tree when there is none.
    void ListProjects();
    /// Adds one project with all its scripts; its title is the node's text.
    TTreeNode& AddProjectNode(const std::string& title, const std::string& projectFolder);
    void Clear() { roots_.clear(); }

    const std::vector<std::unique_ptr<TTreeNode>>& Roots() const { return roots_; }
    /// The project node whose project file is the given one.
    TTreeNode* FindProject(std::string_view projectFile) const;
    /// The first item node, in tree order, for the script (its FileName) or
    /// the link script (its LinkFile).
    TTreeNode* Script_Find(std::string_view file) const;

    /// Visits every node in tree order until the visitor returns false.
    void ForEachNode(const std::function<bool(TTreeNode&)>& visit) const;
    /// The ticked scripts, links and plugins of the project, in tree order:
    /// the scripts a build of the project runs.
    std::vector<TTreeNode*> TickedScripts(std::string_view projectFile) const;

    /// Ticks or unticks the node and writes the tick into its file: a
    /// script's [Main] Selected, a link's own Selected, a plugin's
    /// [PEBuilder] Enable. False when the file could not be written (the
    /// node still shows the new state).
    bool SetNodeSelected(TTreeNode& node, bool ticked);
    /// What a click on the tick box does: ticking checks the dependencies
    /// and ticks the ancestors; unticking keeps Mandatory scripts ticked and
    /// unticks ancestors left without ticked children. Folders and projects
    /// pass their new state to their descendants.
    void ToggleNodeTick(TTreeNode& node);
    /// Applies the node's Disable and Depend lists: unticks the scripts it
    /// disables, ticks those it depends on (and their own dependencies), and
    /// warns about incompatible or missing files. False when the node must
    /// not be ticked.
    bool CheckDependencies(TTreeNode& node);

private:
    /// Folders listed by folder.project may lead back to a folder being
    /// scanned (so may a symbolic link): the folders on the current path are
    /// kept so a cycle ends, the depth is capped, and so is the number of
    /// folders, since lists naming the same folders again and again would
    /// otherwise make the work grow without bound.
    struct ScanContext {
        std::set<std::string> onPath;
        int depth = 0;
        int folders = 0;
    };
    struct DependencyWalk;

    bool MayScan(const std::string& folder, const std::string& canonical);
    void ScanProjectFolder(const std::string& folder, TTreeNode& parent, bool ownFolders, ScanContext& context);
    void ScanFiles(const std::string& folder, TTreeNode& parent, bool ownFolders);
    void ScanSubfolders(const std::string& folder, TTreeNode& parent, bool ownFolders, ScanContext& context);
    void ScanFolderList(const std::string& folder, TTreeNode& parent, ScanContext& context);
    void ScanInto(const std::string& folder, TTreeNode& folderNode, bool ownFolders, ScanContext& context);
    std::unique_ptr<TTreeNode> MakeItemNode(const std::string& file, const TTreeNode& parent, bool ownFolders);
    bool ReadItemHeader(TTreeNode& node);

    bool CheckDependencies(TTreeNode& node, DependencyWalk& walk);
    void SetDescendants(TTreeNode& node, bool ticked);
    bool IsMandatoryNow(const TTreeNode& node) const;

    ProgramState& state_;
    UiHost& ui_;
    std::vector<std::unique_ptr<TTreeNode>> roots_;
};

/// Folder node children: items first, sorted by file name ignoring case
/// (an item already there is not added again), then folders by text.
TTreeNode* InsertItemNode(TTreeNode& parent, std::unique_ptr<TTreeNode> item);
TTreeNode& FindOrAddFolderNode(TTreeNode& parent, const std::string& text);

/// The host path of a file or folder that a link, a folder.project list or a
/// Depend/Disable list names: "%BaseDir%" stands for the program folder, and
/// a relative path is taken from `relativeTo`, the folder of the file that
/// names it. Empty for an empty path.
std::string ProjectPath(std::string_view written, std::string_view relativeTo, const ProgramState& state);

}  // namespace qs
