/*
 * Turns the [Links] section of a file into a sorted list of full paths. Each line that is not a
 * comment becomes an entry, joined to the base folder unless it has a drive or a network prefix.
 * An entry that SubFolderPattern marks as a folder pattern is replaced by the sub-folders
 * ListFolder finds there.
 */
#include "services/Links.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/ScriptIniFile.h"

#include <algorithm>

namespace qs {

namespace {

bool IsNetworkPath(std::string_view entry) {
    return entry.size() >= 2 && IsPathDelimiter(entry[0]) && IsPathDelimiter(entry[1]);
}

bool HasDriveColon(std::string_view entry) { return entry.size() >= 2 && entry[1] == ':'; }

// The folder (with its trailing separator) whose sub-folders the entry stands
// for; empty when the entry names a single path.
std::string_view SubFolderPattern(std::string_view entry) {
    // "C:\src\" is returned whole, and "C:\src\*.*" becomes "C:\src\".
    if (!entry.empty() && IsPathDelimiter(entry.back()))
        return entry;
    constexpr std::string_view kAllFiles = "*.*";
    // The size check needs at least one character before "*.*", and that character must be a
    // separator. A bare "*.*" or "x*.*" is kept as a single path.
    if (entry.size() > kAllFiles.size() && entry.ends_with(kAllFiles) &&
        IsPathDelimiter(entry[entry.size() - kAllFiles.size() - 1]))
        return entry.substr(0, entry.size() - kAllFiles.size());
    return {};
}

void AddSubFolders(std::string_view folder, std::vector<std::string>& list) {
    auto entries = ListFolder(folder);
    // A folder that cannot be listed adds nothing and raises no error.
    if (!entries)
        return;
    for (const DirEntry& e : *entries)
        if (e.isDirectory() && !e.name.starts_with('.'))
            list.push_back(std::string(folder) + e.name);
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    int c = CompareTextAnsi(a, b);
    return c != 0 ? c < 0 : a < b;  // the byte order settles ties, so the result never depends on the folder order
}

}  // namespace

void ReadLinks(std::string_view baseFolder, std::string_view file, std::vector<std::string>& list) {
    list.clear();
    std::vector<std::string> lines;
    try {
        // A file that cannot be read ends with the empty list cleared above.
        ReadSection(file, "Links", lines, true);
    } catch (const EInOutError&) {
        return;
    }
    for (const std::string& line : lines) {
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == ';')
            continue;
        // The drive and network tests look at the line as it was read, not the trimmed copy.
        std::string entry = (HasDriveColon(line) || IsNetworkPath(line)) ? line : JoinPath(baseFolder, line);
        std::string_view folder = SubFolderPattern(entry);
        if (folder.empty())
            list.push_back(std::move(entry));
        else
            AddSubFolders(folder, list);
    }
    // LessIgnoringCase is a strict order, since byte order breaks case-folded ties, so the sorted
    // list is the same on every run.
    std::sort(list.begin(), list.end(), LessIgnoringCase);
}

}  // namespace qs
