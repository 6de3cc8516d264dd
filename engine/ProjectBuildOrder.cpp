/*
 * Turns a project's tree into the flat list a build walks: a fresh TProjectTree scans the project
 * folder, and each ticked node's data is copied into a BuildNode with its version as decimal text
 * and its certification mark.
 */
#include "engine/ProjectBuildOrder.h"

#include "engine/ProjectTree.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "services/ScriptIniFile.h"

namespace qs {

// Any value other than the two known ones shows as not certified.
std::string CertificationMark(unsigned char certification) {
    switch (certification) {
    case kCertified:
        return " (+)";
    case kCertificationAltered:
        return " (?)";
    default:
        return " ( )";
    }
}

BuildNode BuildNodeOf(const TNodeData& data, bool ticked) {
    BuildNode node;
    node.Kind = data.Kind;
    node.FileName = data.FileName;
    node.ProjectFile = data.ProjectFile;
    node.Ticked = ticked;
    node.Title = data.Title;
    node.PluginName = data.PluginName;
    node.Version = std::to_string(data.Version);
    node.CertificationMark = CertificationMark(data.Certification);
    return node;
}

std::vector<BuildNode> ProjectBuildOrder(const std::string& projectFile, ProgramState& state, UiHost& ui) {
    std::vector<BuildNode> nodes;
    if (!FileExists(projectFile))
        return nodes;
    TProjectTree tree(state, ui);
    const std::string folder = ExtractFileDir(projectFile);
    // The title falls back to the project file's path when the Main section has no Title.
    const TTreeNode& project = tree.AddProjectNode(IniRead(projectFile, "Main", "Title", projectFile), folder);
    for (const TTreeNode* node : tree.TickedScripts(project.Data.ProjectFile))
        nodes.push_back(BuildNodeOf(node->Data, node->IsTicked()));
    return nodes;
}

}  // namespace qs
