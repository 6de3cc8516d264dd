/*
 * Finds the project file that governs a given file by searching its folder, then each parent in
 * turn, and returning the first project file found.
 */
#include "engine/ProjectLookup.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <vector>

namespace qs {

namespace {

// Folder nesting is bounded by the path length anyway; the cap only guards
// against a parent step that fails to shorten the path.
constexpr int kMaxFolderDepth = 512;

// Candidates are visible non-folder entries with a .project extension in any case, except
// folder.project; the first after a case-sensitive sort wins, so with A.project and b.project it
// is A.project.
std::optional<std::string> ProjectFileIn(const std::string& folder) {
    std::optional<std::vector<DirEntry>> entries = ListFolder(folder);
    if (!entries)
        return std::nullopt;
    std::vector<std::string> names;
    for (const DirEntry& entry : *entries) {
        if (entry.isDirectory() || entry.name.starts_with('.'))
            continue;
        if (SameTextAnsi(ExtractFileExt(entry.name), ".project") && !SameTextAnsi(entry.name, "folder.project"))
            names.push_back(entry.name);
    }
    if (names.empty())
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return JoinPath(folder, names.front());
}

}  // namespace

std::optional<std::string> FindProjectFolder(std::string_view file) {
    const std::string dir = ExtractFileDir(file);
    // A bare file name searches the current folder.
    std::string folder = dir.empty() ? std::string(".") : dir;
    for (int depth = 0; depth < kMaxFolderDepth; ++depth) {
        if (std::optional<std::string> found = ProjectFileIn(folder))
            return found;
        if (!DirectoryExists(folder))
            return std::nullopt;
        std::string parent = ExtractFileDir(ExcludeTrailingPathDelimiter(folder));
        // Stops at the root, where the parent is empty or no shorter than the folder.
        if (parent.empty() || parent.size() >= folder.size())
            return std::nullopt;
        folder = parent;
    }
    return std::nullopt;
}

}  // namespace qs
