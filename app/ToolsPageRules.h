// What the Tools pages, the paths page and the source page decide without any
// widget: how project paths are stored with placeholders, the source rules of
// a project, the texts of new scripts and of the code box, the names a user
// may give a language, and which custom logo the program accepts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

// --- Project paths -----------------------------------------------------------

/// A path of the project file as a folder picker can start from it:
/// "%BaseDir%" (any case) becomes the program folder and "%ProjectDir%" the
/// project folder, every "\" a "/", and doubled separators one.
std::string ExpandProjectPath(std::string_view text, std::string_view baseDir, std::string_view projectDir);

/// A chosen folder as the project file stores it: the project folder becomes
/// "%ProjectDir%", else the program folder "%BaseDir%". Either is replaced
/// only as whole leading path components, so a sibling folder that merely
/// shares the first letters keeps its literal path.
std::string StoreProjectPath(std::string_view folder, std::string_view baseDir, std::string_view projectDir);

/// The list with `entry` first: moved there when listed (exact text), else inserted.
std::vector<std::string> MoveToTop(std::vector<std::string> list, const std::string& entry);

/// The ISO file once a folder was chosen for it: the current file's name
/// ("Boot.ISO" when there is none) with the extension ".iso", in that folder.
std::string IsoFileInFolder(std::string_view storedFolder, std::string_view currentIsoFile);

/// [main] SourceDir of a project file as its list of entries, most recent first.
std::vector<std::string> ReadSourceList(const std::string& projectFile);
bool WriteSourceList(const std::string& projectFile, const std::vector<std::string>& list);

/// Section [Path_Rules] of a project file.
struct SourceRules {
    bool CheckRules = false;
    std::vector<std::string> NeedFiles1;
    std::vector<std::string> NeedFiles2;
    std::string Text;  ///< the help text, unescaped
};
SourceRules ReadSourceRules(const std::string& projectFile);
bool WriteSourceRules(const std::string& projectFile, const SourceRules& rules);

/// Whether a folder is a source the rules accept: every file of the first list
/// exists below it (an empty first list accepts any folder); failing that,
/// every file of the second list, when it has entries. "%BaseDir%" in the
/// folder stands for the program folder.
bool Source_Valid(std::string_view folder, const SourceRules& rules, std::string_view baseDir);

/// Whether the project's rules are on and refuse its first source folder
/// ("%ProjectDir%" and "%BaseDir%" expanded): Play then shows the source page.
bool SourceRulesRefuse(const std::string& projectFile, std::string_view baseDir);

// --- Texts of new scripts ----------------------------------------------------

/// What the code box shows for a project without a code box file.
const std::vector<std::string>& DefaultCodeBoxLines();
/// What the create page's editor starts with.
const std::vector<std::string>& DefaultNewScriptLines();
/// The block that follows a new script's text when files are attached to it.
const std::vector<std::string>& AttachedFilesBlock();
/// The attachment folder of a new script's files.
inline constexpr const char* kNewScriptAttachmentFolder = "Folder";

/// Lines joined with CR LF, each line ended.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

/// The file a new script goes to: program folder + "Projects/" + the folder
/// below Projects + the name, which gets ".script" when it has no extension.
/// Empty when the name is empty.
std::string NewScriptPath(std::string_view baseDir, std::string_view projectsSubFolder, std::string_view name);

// --- Language names ----------------------------------------------------------

/// A typed language name without the characters a file name cannot carry
/// (\ / ? : * > < | and the double quote) and without ".txt".
std::string CleanLanguageName(std::string_view typed);

// --- Custom logo ---------------------------------------------------------------

enum class LogoCheck { Accepted, OutsideProgramFolder, UnsupportedFormat };
/// Whether a picture may become the custom logo: it must lie in the program
/// folder or below it, and its extension must be ".gif", ".bmp" or ".jpg"
/// (any case). `relative` takes its path below the program folder.
LogoCheck CheckCustomLogo(std::string_view picture, std::string_view baseDir, std::string& relative);

}  // namespace qs
