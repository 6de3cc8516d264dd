/*
 * Widget-free decisions for the main window: which interface section a script shows for a
 * language, which ticked script with that section lies before or after the current one within one
 * project, what Delete removes, and whether a source folder lets a build start. Deleting takes two
 * calls in order: PlanNodeDeletion gathers the files and the question to ask, and
 * DeletePlannedFiles then tries each of them and returns the ones that failed. Folders are listed
 * recursively in file name order, so the same folder always gives the same plan.
 */
#include "app/MainWindowRules.h"

#include "engine/ProjectTree.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ScriptIniFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qs {

namespace {

// Neither this language name nor an empty one tries a language suffix; the plain section stays in
// effect.
constexpr std::string_view kDefaultLanguage = "_default";

/// Every file below the folder at any depth, hidden names passed over. A
/// symbolic link to a folder is not followed: deleting through it would
/// reach files outside the folder the user was asked about.
void ListFilesBelow(const std::filesystem::path& folder, std::vector<std::string>& files) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    // The entries are sorted by file name before use, so the file list does not depend on the
    // order the directory returns.
    std::vector<std::filesystem::directory_entry> sorted;
    for (const auto& entry : entries)
        sorted.push_back(entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : sorted) {
        if (entry.path().filename().string().starts_with('.'))
            continue;
        // A link is listed as a file whatever it points to, so it is never descended into. A test
        // that fails leaves false and the entry is passed over.
        if (entry.is_symlink(error) || entry.is_regular_file(error))
            files.push_back(entry.path().string());
        else if (entry.is_directory(error))
            ListFilesBelow(entry.path(), files);
    }
}

// Depth first, each node before its children, which is the order Previous and Next walk; non-items
// are left out but their children are still visited.
void CollectItems(const TTreeNode& node, std::vector<const TTreeNode*>& items) {
    for (const auto& child : node.Children) {
        if (child->Data.IsItem())
            items.push_back(child.get());
        CollectItems(*child, items);
    }
}

const TTreeNode& RootOf(const TTreeNode& node) {
    const TTreeNode* root = &node;
    while (root->Parent)
        root = root->Parent;
    return *root;
}

bool IsCandidate(const TTreeNode& node, std::string_view language) {
    const std::string& file = node.Data.FileName;
    return node.IsTicked() && FileExists(file) && SectionExists(file, InterfaceSectionInEffect(file, language));
}

}  // namespace

std::string InterfaceSectionInEffect(std::string_view scriptFile, std::string_view language) {
    std::string base = IniRead(scriptFile, "Main", "Interface", "Interface");
    // Example: base "Interface" with language "German" tries "Interface-German" and falls back to
    // "Interface" when the script lacks that section.
    if (!language.empty() && !SameTextAnsi(language, kDefaultLanguage)) {
        std::string own = base + "-" + std::string(language);
        if (SectionExists(scriptFile, own))
            return own;
    }
    return base;
}

TTreeNode* NeighbourScript(const TProjectTree& /*tree*/, const TTreeNode& current, bool forward,
                           std::string_view language) {
    std::vector<const TTreeNode*> items;
    // Only the items under the current node's root are gathered, so the search never leaves its
    // project.
    CollectItems(RootOf(current), items);
    auto at = std::find(items.begin(), items.end(), &current);
    if (at == items.end())
        return nullptr;
    if (forward) {
        for (auto it = at + 1; it != items.end(); ++it)
            if (IsCandidate(**it, language))
                return const_cast<TTreeNode*>(*it);
    } else {
        // The iterator is stepped back before each test, so the current node is skipped and the
        // first item is still reached.
        for (auto it = at; it != items.begin();) {
            --it;
            if (IsCandidate(**it, language))
                return const_cast<TTreeNode*>(*it);
        }
    }
    return nullptr;
}

DeletePlan PlanNodeDeletion(const TTreeNode& node) {
    DeletePlan plan;
    const TNodeData& data = node.Data;
    if (data.IsFolder()) {
        // A folder without its own path falls back to the project folder, so a project plans every
        // file under its project directory.
        const std::string folder = data.FolderPath.empty() ? data.ProjectDir : data.FolderPath;
        if (!folder.empty())
            ListFilesBelow(std::filesystem::path(ResolvePath(folder)), plan.files);
        // Example: three visible files give "3 files will be removed. Continue?"; a missing folder
        // lists nothing and asks about 0 files.
        plan.question = std::to_string(plan.files.size()) + " files will be removed. Continue?";
        return plan;
    }
    // A link deletes its link file when one is set, otherwise its own file name; the script it
    // stands for is not touched.
    const std::string& file = data.Kind == kKindLink && !data.LinkFile.empty() ? data.LinkFile : data.FileName;
    if (!file.empty())
        plan.files.push_back(file);
    plan.question = "script will be deleted. Continue?";
    return plan;
}

std::vector<std::string> DeletePlannedFiles(const DeletePlan& plan) {
    std::vector<std::string> failed;
    // Each file is tried even after one has failed.
    for (const std::string& file : plan.files)
        if (!DeleteFile(file))
            failed.push_back(file);
    return failed;
}

bool SourceFolderUsable(std::string_view sourceDir) {
    // A "%" is expanded later, so the folder cannot be checked here.
    if (sourceDir.find('%') != std::string_view::npos)
        return true;
    if (sourceDir.empty())
        return false;
    // Example: "C:\proj\src" checks "C:\proj"; a bare "src" has no separator and is refused.
    const std::size_t separator = sourceDir.find_last_of("\\/");
    if (separator == std::string_view::npos)
        return false;
    // "/src" lies in the root folder, whose folder part is the root itself.
    return DirectoryExists(sourceDir.substr(0, separator == 0 ? 1 : separator));
}

std::string ProjectFolderName(std::string_view projectDir) {
    std::string_view folder = projectDir;
    // Trailing separators go first, so "/a/b/" gives "b" just as "/a/b" does.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.remove_suffix(1);
    return ExtractFileName(folder);
}

}  // namespace qs
