// Reading a project's folders into nodes: the items of each folder, its
// subfolders and the further folders a folder.project file lists.
#include "convert/PluginName.h"
#include "engine/ProgramState.h"
#include "engine/ProjectTree.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/PseudoFileSystem.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/ParamEscapes.h"
#include "services/ScriptCertification.h"
#include "services/ScriptFileCache.h"
#include "services/ScriptIniFile.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace qs {

namespace {

// The depth counts nested folder scans on the current path, listed folders included. The folder
// count is shared by a project's whole scan and grows for each subfolder and for each listed
// folder that exists.
constexpr int kMaxScanDepth = 64;
constexpr int kMaxScannedFolders = 100000;

bool LessIgnoringCase(const std::string& a, const std::string& b) { return CompareTextAnsi(a, b) < 0; }

TLogger& ScanLog() {
    static TLogger logger(GetRootLogger(), "Tree");
    return logger;
}

/// The names of the folder's files or subfolders, names beginning with "." left out, sorted.
std::vector<std::string> ListNames(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    if (auto entries = ListFolder(folder)) {
        for (const DirEntry& entry : *entries)
            if (entry.isDirectory() == folders && !entry.name.starts_with('.'))
                names.push_back(entry.name);
    }
    // Sorting fixes the order in which subfolders are scanned, whatever order the file system
    // lists them in. A folder that cannot be listed gives no names.
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

std::string CanonicalFolder(const std::string& folder) {
    std::error_code error;
    // The canonical form follows symbolic links, so two paths to one folder give one key for the
    // cycle check. When it fails, as for a folder that does not exist, the resolved path is used.
    std::filesystem::path canonical = std::filesystem::canonical(ResolvePath(folder), error);
    return error ? ResolvePath(folder) : canonical.string();
}

// Items scanned into this folder take their project fields from it, so those fields are copied
// down from the parent. When FindOrAddFolderNode returned a node made earlier, the later source
// overwrites its path and Listed flag.
void TakeFolderData(TTreeNode& folder, const TTreeNode& parent, const std::string& path, bool listed) {
    folder.Data.Kind = kKindFolder;
    folder.Data.FolderPath = IncludeTrailingPathDelimiter(path);
    folder.Data.ProjectDir = parent.Data.ProjectDir;
    folder.Data.ProjectFile = parent.Data.ProjectFile;
    folder.Data.Project = parent.Data.Project;
    folder.Listed = listed;
}

// Any case of "True" or exactly "1" ticks, and exactly "none" gives no tick box. Anything else,
// "False", "0" and an empty value among them, leaves the node unticked.
TickState TickFromText(std::string_view text) {
    if (SameTextAscii(text, "True") || text == "1")
        return TickState::Ticked;
    if (text == "none")
        return TickState::None;
    return TickState::Unticked;
}

}  // namespace

// The walk stays out of the kernel's file systems (other processes' folders,
// devices) whatever leads there, and a list or link that reaches the root of
// the file system is refused aloud: walking it would read every file system
// mounted and run the ticked scripts found anywhere.
bool TProjectTree::MayScan(const std::string& folder, const std::string& canonical) {
    // Checked on the canonical path, so a link or ".." that leads to the root is caught too. The
    // root is refused aloud, while a system folder is only logged.
    if (IsFileSystemRoot(canonical)) {
        const std::string text = "The folder [" + folder +
                                 "] is the root of the file system; the project tree does not scan it";
        ScanLog().Error(text);
        ui_.ShowWarning(text);
        return false;
    }
    if (IsPseudoFileSystemFolder(ResolvePath(folder))) {
        ScanLog().Info("Not scanned, a system folder: [" + folder + "]");
        return false;
    }
    return true;
}

void TProjectTree::ScanProjectFolder(const std::string& folder, TTreeNode& parent, bool ownFolders,
                                     ScanContext& context) {
    std::string canonical = CanonicalFolder(folder);
    // Past the depth cap or refused by MayScan, nothing is added, and a folder already on the
    // current path ends the cycle silently. The folder leaves onPath on the way out, so another
    // branch may scan it again.
    if (context.depth >= kMaxScanDepth || !MayScan(folder, canonical) || !context.onPath.insert(canonical).second)
        return;
    ++context.depth;
    ScanFiles(folder, parent, ownFolders);
    ScanSubfolders(folder, parent, ownFolders, context);
    if (FileExists(folder + "/folder.project"))
        ScanFolderList(folder, parent, context);
    --context.depth;
    context.onPath.erase(canonical);
}

void TProjectTree::ScanFiles(const std::string& folder, TTreeNode& parent, bool ownFolders) {
    for (const std::string& name : ListNames(folder, false)) {
        std::string extension = ExtractFileExt(name);
        if (extension.empty() || !ContainsTextAnsi(".script.link.project.inf", extension))
            continue;
        // InsertItemNode drops a file name already among the folder's items, so one file never
        // appears twice in one folder.
        if (auto item = MakeItemNode(folder + "/" + name, parent, ownFolders))
            InsertItemNode(parent, std::move(item));
    }
}

// A folder whose scan added nothing is removed again, so the tree shows no empty folders. Remove
// destroys folderNode, so nothing may use it afterwards.
void TProjectTree::ScanInto(const std::string& folder, TTreeNode& folderNode, bool ownFolders,
                            ScanContext& context) {
    TTreeNode& parent = *folderNode.Parent;
    ScanProjectFolder(folder, folderNode, ownFolders, context);
    if (folderNode.Children.empty())
        parent.Remove(folderNode);
}

void TProjectTree::ScanSubfolders(const std::string& folder, TTreeNode& parent, bool ownFolders,
                                  ScanContext& context) {
    for (const std::string& name : ListNames(folder, true)) {
        std::string path = folder + "/" + name;
        // Past the cap, the rest of this folder's subfolders are skipped, and every further
        // subfolder or listed folder elsewhere is refused the same way.
        if (++context.folders > kMaxScannedFolders)
            return;
        TTreeNode& folderNode = FindOrAddFolderNode(parent, name);
        TakeFolderData(folderNode, parent, path, !ownFolders);
        ScanInto(path, folderNode, ownFolders, context);
    }
}

// Each non-blank line names one folder: absolute, relative to this folder, or starting with
// %BaseDir%. A line naming no existing folder is skipped and not counted.
void TProjectTree::ScanFolderList(const std::string& folder, TTreeNode& parent, ScanContext& context) {
    LineReader reader(folder + "/folder.project");
    std::string line;
    while (reader.next(line)) {
        const std::string written = Trim(line);
        if (written.empty())
            continue;
        // "/" (or "\") alone loses everything to the trailing separator cut.
        std::string listed = ExcludeTrailingPathDelimiter(written);
        std::string path = ProjectPath(listed.empty() ? written : listed, folder, state_);
        if (!DirectoryExists(path) || ++context.folders > kMaxScannedFolders)
            continue;
        if (!MayScan(path, CanonicalFolder(path)))
            continue;
        // The node is named by the last part of the path as written, so it shares a node with a
        // subfolder of the same name. Everything below it counts as listed.
        TTreeNode& folderNode = FindOrAddFolderNode(parent, ExtractFileName(listed));
        TakeFolderData(folderNode, parent, path, true);
        ScanInto(path, folderNode, false, context);
    }
}

std::unique_ptr<TTreeNode> TProjectTree::MakeItemNode(const std::string& file, const TTreeNode& parent,
                                                     bool ownFolders) {
    std::string extension = ExtractFileExt(file);
    if (!ContainsTextAnsi(".script .link .inf", extension))
        return nullptr;
    auto node = std::make_unique<TTreeNode>();
    TNodeData& data = node->Data;
    // Kind is the extension in lower case without its dot: "Tool.Script" gives "script".
    data.Kind = AsciiLowerCase(extension.substr(1));
    data.FileName = file;
    if (data.Kind == kKindLink) {
        data.LinkFile = file;
        // A link keeps its own path in LinkFile and takes as FileName the target that its [Main]
        // link key names, relative to the link's folder.
        data.FileName = ProjectPath(IniRead(file, "Main", "link"), ExtractFileDir(file), state_);
        if (IsPseudoFileSystemFolder(ExtractFileDir(data.FileName))) {
            ScanLog().Info("Link to a system folder not followed: [" + file + "]");
            return nullptr;
        }
    }
    data.ShortName = ExtractFileName(data.FileName);
    data.Project = parent.Data.Project;
    data.ProjectFile = parent.Data.ProjectFile;
    data.ProjectDir = parent.Data.ProjectDir;
    data.ProjectNode = parent.Data.ProjectNode;
    node->Listed = !ownFolders;
    if (!ReadItemHeader(*node))
        return nullptr;
    node->Text = data.Title;
    return node;
}

bool TProjectTree::ReadItemHeader(TTreeNode& node) {
    TNodeData& data = node.Data;
    const std::string& file = data.FileName;
    // One reading of the file serves every key of its header.
    const std::shared_ptr<const ParsedScript> script = LoadScriptFile(file);
    // A file that cannot be loaded is read as an empty header, so every key takes its default and
    // the item is still made.
    const ParsedScript empty("");
    const ParsedScript& header = script ? *script : empty;
    auto main = [&](const char* key, std::string_view defaultValue = {}) {
        return IniRead(header, "Main", key, defaultValue);
    };
    std::string levelText;
    std::string tickText;
    if (data.Kind == kKindPlugin) {
        data.PluginName = ReadPluginName(header);
        if (data.PluginName.empty() || IniRead(header, "PEBuilder", "Quillstack", "1") == "0")
            return false;
        data.IsPlugin = true;
        // The title loses its enclosing quotes and falls back to the plugin name. Plugins default
        // to Level 5 and to unticked; scripts default to Level 0.
        std::string title = StripEnclosingChar(main("Title"), '"');
        data.Title = "[Inf] " + (title.empty() ? data.PluginName : title);
        levelText = main("Level", "5");
        tickText = IniRead(header, "PEBuilder", "Enable", "0");
        data.Description = main("Description");
        TryStrToInt(main("Version", "0"), data.Version);
    } else {
        data.Title = main("Title", ExtractFileName(file));
        levelText = main("Level", "0");
        // A link's tick lives in the link file itself, so two links to one script tick separately;
        // its other keys come from the target.
        tickText = data.Kind == kKindLink ? IniRead(data.LinkFile, "Main", "Selected", "False")
                                          : main("Selected", "False");
        data.Description = main("Description");
        data.Author = main("Author");
        data.Credits = main("Credits");
        data.Contact = main("Contact");
        data.Updates = main("Updates");
        data.Depend = main("Depend");
        data.Disable = main("Disable");
        data.Date = main("Date");
        // A Version that is not a number is counted as 0 and reported; for a plugin the same
        // failure passes without a message.
        if (!TryStrToInt(main("Version", "0"), data.Version)) {
            data.Version = 0;
            ui_.ShowError("Invalid version in " + file);
        }
        data.Download_Level = StrToIntDef(main("Download_Level", "2"), 2);
    }
    data.Certification = static_cast<unsigned char>(CheckCertification(file));
    data.Mandatory = state_.options.Mandatory && SameTextAscii(main("Mandatory", "False"), "True");
    data.NoWarning = SameTextAscii(main("NoWarning", "False"), "True");
    node.State = TickFromText(tickText);
    // The Mandatory image needs the tick written as "True" in any case, so a "1" ticks without it.
    // Mandatory itself counts only while the program's option is on.
    node.MandatoryImage = data.Mandatory && SameTextAscii(tickText, "True");
    data.Level = StrToIntDef(levelText, 0);
    return true;
}

}  // namespace qs
