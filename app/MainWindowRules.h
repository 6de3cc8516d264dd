// The main window's decisions that need no widgets: which interface section
// a script shows, where Previous and Next go, what Delete removes and asks,
// and whether a project's source folder lets a build start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TProjectTree;
class TTreeNode;

/// The interface section of a script as the window shows it: [Main]
/// Interface (default "Interface"); with a language other than "_default"
/// the section name + "-" + language when the script has that section.
std::string InterfaceSectionInEffect(std::string_view scriptFile, std::string_view language);

/// Previous and Next on the script page: the nearest item before or after
/// `current` in tree order, within its project, that is ticked and whose file
/// has its interface section in effect. Null at the project's border.
TTreeNode* NeighbourScript(const TProjectTree& tree, const TTreeNode& current, bool forward,
                           std::string_view language);

/// What Delete on a node removes and the question it asks first.
struct DeletePlan {
    std::vector<std::string> files;
    std::string question;
};
/// A project or folder: every file below its folder (names beginning with "."
/// are passed over), asked as "<n> files will be removed. Continue?". A
/// script or plugin: its file. A link: only the link script itself, never the
/// script it stands for (that may belong to another project).
DeletePlan PlanNodeDeletion(const TTreeNode& node);

/// Deletes the planned files; the ones that could not be deleted are returned.
std::vector<std::string> DeletePlannedFiles(const DeletePlan& plan);

/// Whether a build may start with this source folder: it holds a "%" (a
/// variable decides), or it is not empty and its folder part (up to its last
/// separator) exists.
bool SourceFolderUsable(std::string_view sourceDir);

/// The last component of a project folder, as [Main] Last_Project holds it.
std::string ProjectFolderName(std::string_view projectDir);

}  // namespace qs
