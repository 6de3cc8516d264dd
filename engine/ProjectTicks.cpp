// Ticking and unticking nodes: the write-through to the files, Mandatory
// scripts and the Depend/Disable lists.
#include "engine/ProgramState.h"
#include "engine/ProjectTree.h"
#include "engine/SplitSub.h"
#include "engine/UiHost.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <algorithm>

namespace qs {

/// Dependencies come from files and may form cycles (A depends on B, B on
/// A): each node is checked once per click, and the chain is capped.
struct TProjectTree::DependencyWalk {
    std::set<const TTreeNode*> visited;
    int depth = 0;
    /// The cap was met (the user is told once a click).
    bool capped = false;
};

namespace {

constexpr int kMaxDependencyDepth = 32;

bool AnyChildTicked(const TTreeNode& node) {
    return std::any_of(node.Children.begin(), node.Children.end(),
                       [](const std::unique_ptr<TTreeNode>& child) { return child->IsTicked(); });
}

void TickAncestors(TTreeNode& node) {
    for (TTreeNode* ancestor = node.Parent; ancestor; ancestor = ancestor->Parent)
        if (ancestor->HasTickBox())
            ancestor->State = TickState::Ticked;
}

void UntickEmptiedAncestors(TTreeNode& node) {
    for (TTreeNode* ancestor = node.Parent; ancestor && ancestor->IsTicked() && !AnyChildTicked(*ancestor);
         ancestor = ancestor->Parent)
        ancestor->State = TickState::Unticked;
}

/// The items of a Depend or Disable list, unescaped; empty items dropped.
std::vector<std::string> DependencyItems(std::string_view list) {
    std::vector<std::string> items;
    for (const std::string& item : SplitParameters(list, ','))
        if (std::string decoded = DecodeParam(item); !decoded.empty())
            items.push_back(decoded);
    return items;
}

bool IsScriptOrLink(std::string_view path) {
    std::string extension = ExtractFileExt(path);
    return !extension.empty() && ContainsTextAnsi(".script .link", extension);
}

/// A Depend item that still has to be ticked: a script or link whose
/// Selected is "False" (or missing).
bool IsUnselectedNeed(std::string_view item, const std::string& path) {
    return IsScriptOrLink(item) && SameTextAscii(IniRead(path, "Main", "Selected", "False"), "False");
}

bool HasUnselectedNeeds(std::string_view depend, const std::string& folder, const ProgramState& state) {
    for (const std::string& item : DependencyItems(depend))
        if (IsUnselectedNeed(item, ProjectPath(item, folder, state)))
            return true;
    return false;
}

}  // namespace

bool TProjectTree::SetNodeSelected(TTreeNode& node, bool ticked) {
    const TNodeData& data = node.Data;
    // A tick changes its one line: the script's comments, its layout and
    // its certification stay as they are.
    bool written = true;
    if (data.Kind == kKindPlugin)
        written = WritePrivateProfileString(data.FileName, "PEBuilder", "Enable", ticked ? "1" : "0");
    else if (data.Kind == kKindLink)
        written = WritePrivateProfileString(data.LinkFile, "Main", "Selected", ticked ? "True" : "False");
    else if (data.Kind == kKindScript)
        written = WritePrivateProfileString(data.FileName, "Main", "Selected", ticked ? "True" : "False");
    node.State = ticked ? TickState::Ticked : TickState::Unticked;
    node.MandatoryImage = ticked && data.Mandatory;
    return written;
}

bool TProjectTree::IsMandatoryNow(const TTreeNode& node) const {
    return state_.options.Mandatory && node.Data.IsItem() &&
           SameTextAscii(IniRead(node.Data.FileName, "Main", "Mandatory"), "True");
}

void TProjectTree::SetDescendants(TTreeNode& node, bool ticked) {
    for (auto& child : node.Children) {
        // A node without a tick box is never selected by its folder, and a
        // Mandatory script stays selected.
        if (!child->HasTickBox() || (!ticked && IsMandatoryNow(*child)))
            continue;
        if (child->Data.IsItem()) {
            SetNodeSelected(*child, ticked);
            continue;
        }
        SetDescendants(*child, ticked);
        child->State = ticked || AnyChildTicked(*child) ? TickState::Ticked : TickState::Unticked;
    }
}

void TProjectTree::ToggleNodeTick(TTreeNode& node) {
    if (!node.HasTickBox())
        return;
    ui_.SetBusyCursor(true);
    ui_.PumpMessages();
    if (!node.IsTicked()) {
        if (CheckDependencies(node)) {
            node.State = TickState::Ticked;
            TickAncestors(node);
            if (node.Data.IsFolder())
                SetDescendants(node, true);
            SetNodeSelected(node, true);
        }
    } else if (IsMandatoryNow(node)) {
        ui_.Beep("");
    } else {
        SetNodeSelected(node, false);
        UntickEmptiedAncestors(node);
        if (node.Data.IsFolder())
            SetDescendants(node, false);
    }
    ui_.PumpMessages();
    ui_.SetBusyCursor(false);
}

bool TProjectTree::CheckDependencies(TTreeNode& node) {
    DependencyWalk walk;
    return CheckDependencies(node, walk);
}

bool TProjectTree::CheckDependencies(TTreeNode& node, DependencyWalk& walk) {
    if (!walk.visited.insert(&node).second)
        return true;
    // A relative entry names a script beside the one whose list it is in.
    std::string folder = ExtractFileDir(node.Data.FileName);
    if (walk.depth >= kMaxDependencyDepth) {
        // The chain goes on beyond the cap: what this script needs is not
        // checked, and the user must know where the check stopped.
        if (!walk.capped && HasUnselectedNeeds(node.Data.Depend, folder, state_)) {
            walk.capped = true;
            ui_.ShowWarning("A chain of needed scripts is longer than " + std::to_string(kMaxDependencyDepth) +
                            " links; the scripts that this one needs were not checked:\r" + node.Data.FileName);
        }
        return true;
    }
    for (const std::string& item : DependencyItems(node.Data.Disable)) {
        if (!IsScriptOrLink(item)) {
            ui_.ShowWarning("An incompatible file was found and you need to remove it before you can use this file:\r" +
                            item);
            return false;
        }
        if (TTreeNode* disabled = Script_Find(ProjectPath(item, folder, state_))) {
            SetNodeSelected(*disabled, false);
            UntickEmptiedAncestors(*disabled);
        }
    }
    bool result = true;
    for (const std::string& item : DependencyItems(node.Data.Depend)) {
        std::string path = ProjectPath(item, folder, state_);
        if (!IsUnselectedNeed(item, path))
            continue;
        TTreeNode* needed = Script_Find(path);
        if (!needed) {
            ui_.ShowWarning("A needed file or script was not found!\r" + item);
            result = false;
            continue;
        }
        SetNodeSelected(*needed, true);
        TickAncestors(*needed);
        ++walk.depth;
        CheckDependencies(*needed, walk);
        --walk.depth;
    }
    return result;
}

}  // namespace qs
