/*
 * These are pure helpers for the Tools pages: project paths are written with "%BaseDir%" and
 * "%ProjectDir%" placeholders and expanded back, both sides working on "/" separators.
 * Project-file keys are read through IniRead and written through IniWriteString, with lists stored
 * as comma text with empty entries dropped. ReadSourceRules and Source_Valid feed
 * SourceRulesRefuse, which checks a project's first source folder against its needed files. The
 * default script texts live as static vectors returned by reference, and JoinLinesCrLf turns them
 * into file text. The remaining checks clean a language name and accept a custom logo below the
 * program folder.
 */
#include "app/ToolsPageRules.h"

#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <algorithm>

namespace qs {

namespace {

constexpr const char* kBaseDirPlaceholder = "%BaseDir%";
constexpr const char* kProjectDirPlaceholder = "%ProjectDir%";
constexpr const char* kRulesSection = "Path_Rules";

std::string WithSlashes(std::string_view path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

/// The folder in a form whose text can be compared: "/" separators, no
/// trailing separator (the root stays "/").
std::string ComparableFolder(std::string_view folder) { return ExcludeTrailingPathDelimiter(WithSlashes(folder)); }

/// When `path` is `folder` or lies below it, the rest after the folder
/// (empty or beginning with "/"); else nothing.
bool RestBelow(const std::string& path, const std::string& folder, std::string& rest) {
    // An empty or root folder would make every path count as below it, so it never matches.
    if (folder.empty() || folder == "/")
        return false;
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    // The next character must be a separator, so "C:/Qx/a" is not below "C:/Q" although the text
    // starts the same; the comparison is exact, so case must match.
    if (path.size() > folder.size() && path[folder.size()] != '/')
        return false;
    rest = path.substr(folder.size());
    return true;
}

std::vector<std::string> NonEmpty(std::vector<std::string> list) {
    // Splitting text such as "a,,b" gives an empty entry, which would otherwise count as a needed
    // file or a source.
    list.erase(std::remove(list.begin(), list.end(), std::string()), list.end());
    return list;
}

// An empty list passes; each entry may name a file or a folder, e.g. "boot" is satisfied by either
// a file or a folder of that name.
bool AllExistBelow(const std::string& folder, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const std::string path = JoinPath(folder, WithSlashes(file));
        if (!FileExists(path) && !DirectoryExists(path))
            return false;
    }
    return true;
}

}  // namespace

std::string ExpandProjectPath(std::string_view text, std::string_view baseDir, std::string_view projectDir) {
    std::string result = ReplaceAllText(text, kBaseDirPlaceholder, IncludeTrailingPathDelimiter(baseDir));
    result = ReplaceAllText(result, kProjectDirPlaceholder, IncludeTrailingPathDelimiter(projectDir));
    result = WithSlashes(result);
    std::string collapsed;
    // Collapses runs of "/" left by the placeholders, e.g. "%BaseDir%/Tools" with base "C:/Q/"
    // gives "C:/Q//Tools", then "C:/Q/Tools".
    for (char c : result)
        if (!(c == '/' && !collapsed.empty() && collapsed.back() == '/'))
            collapsed += c;
    return collapsed;
}

std::string StoreProjectPath(std::string_view folder, std::string_view baseDir, std::string_view projectDir) {
    const std::string path = ComparableFolder(folder);
    std::string rest;
    // The project folder is tried first, so a project inside the program folder stores
    // "%ProjectDir%/src" rather than a longer "%BaseDir%" path.
    if (RestBelow(path, ComparableFolder(projectDir), rest))
        return kProjectDirPlaceholder + rest;
    if (RestBelow(path, ComparableFolder(baseDir), rest))
        return kBaseDirPlaceholder + rest;
    // Outside both folders the path is kept literally, with "/" separators and no trailing one.
    return path;
}

std::vector<std::string> MoveToTop(std::vector<std::string> list, const std::string& entry) {
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    // Inserted once at the front whether or not it was listed, so the list never holds the entry
    // twice.
    list.insert(list.begin(), entry);
    return list;
}

std::string IsoFileInFolder(std::string_view storedFolder, std::string_view currentIsoFile) {
    std::string name = ExtractFileName(WithSlashes(currentIsoFile));
    if (name.empty())
        name = "Boot.ISO";
    return IncludeTrailingPathDelimiter(storedFolder) + ChangeFileExt(name, ".iso");
}

std::vector<std::string> ReadSourceList(const std::string& projectFile) {
    return NonEmpty(SplitCommaText(IniRead(projectFile, "main", "SourceDir")));
}

bool WriteSourceList(const std::string& projectFile, const std::vector<std::string>& list) {
    // An empty list writes an empty value, so the key becomes empty rather than keeping old
    // entries.
    return IniWriteString(projectFile, "main", "SourceDir", list.empty() ? std::string() : JoinCommaText(list));
}

SourceRules ReadSourceRules(const std::string& projectFile) {
    SourceRules rules;
    // Only the exact text "1" turns the check on; a missing key reads "0".
    rules.CheckRules = IniRead(projectFile, kRulesSection, "CheckRules", "0") == "1";
    rules.NeedFiles1 = NonEmpty(SplitCommaText(IniRead(projectFile, kRulesSection, "NeedFiles1")));
    rules.NeedFiles2 = NonEmpty(SplitCommaText(IniRead(projectFile, kRulesSection, "NeedFiles2")));
    rules.Text = DecodeParam(IniRead(projectFile, kRulesSection, "Text"));
    return rules;
}

bool WriteSourceRules(const std::string& projectFile, const SourceRules& rules) {
    auto join = [](const std::vector<std::string>& list) {
        return list.empty() ? std::string() : JoinCommaText(list);
    };
    // The && stops at the first failed write, so later keys then keep their old values and the
    // result is false.
    return IniWriteString(projectFile, kRulesSection, "CheckRules", rules.CheckRules ? "1" : "0") &&
           IniWriteString(projectFile, kRulesSection, "NeedFiles1", join(rules.NeedFiles1)) &&
           IniWriteString(projectFile, kRulesSection, "NeedFiles2", join(rules.NeedFiles2)) &&
           IniWriteString(projectFile, kRulesSection, "Text", EncodeParam(rules.Text));
}

bool Source_Valid(std::string_view folder, const SourceRules& rules, std::string_view baseDir) {
    // The folder is expanded with the program folder for both placeholders, so "%ProjectDir%" here
    // also stands for the program folder.
    const std::string root = ExpandProjectPath(folder, baseDir, baseDir);
    if (root.empty())
        return false;
    // An empty first list makes AllExistBelow true, so any folder with a non-empty path passes.
    if (AllExistBelow(root, rules.NeedFiles1))
        return true;
    return !rules.NeedFiles2.empty() && AllExistBelow(root, rules.NeedFiles2);
}

bool SourceRulesRefuse(const std::string& projectFile, std::string_view baseDir) {
    const SourceRules rules = ReadSourceRules(projectFile);
    if (!rules.CheckRules)
        return false;
    const std::vector<std::string> sources = ReadSourceList(projectFile);
    const std::string first = sources.empty() ? std::string() : sources.front();
    // With no sources listed, `first` is empty, its expansion is empty and Source_Valid says no,
    // so rules that are on refuse a project without a source.
    return !Source_Valid(ExpandProjectPath(first, baseDir, ExtractFileDir(projectFile)), rules, baseDir);
}

const std::vector<std::string>& DefaultCodeBoxLines() {
    static const std::vector<std::string> lines = {
        "[main]", "Title=CodeBox test", "Description=Running custom commands", "", "[variables]", "", "[process]",
        "", ""};
    return lines;
}

const std::vector<std::string>& DefaultNewScriptLines() {
    static const std::vector<std::string> lines = {"[main]",
                                                   "Title=My Program",
                                                   "Description=my Program description",
                                                   "Selected=True",
                                                   "Level=5",
                                                   "Version=1",
                                                   "",
                                                   "[variables]",
                                                   "%ProgramTitle%=myProgram",
                                                   "%ProgramEXE%=myProgram.exe",
                                                   "%ProgramFolder%=myProgramFolder",
                                                   "",
                                                   "[process]",
                                                   "Add_Shortcut",
                                                   "unpack"};
    return lines;
}

const std::vector<std::string>& AttachedFilesBlock() {
    static const std::vector<std::string> lines = {
        "", "", "; These are attached files - no need to edit anything here", "[EncodedFolders]",
        kNewScriptAttachmentFolder, ""};
    return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string NewScriptPath(std::string_view baseDir, std::string_view projectsSubFolder, std::string_view name) {
    if (name.empty())
        return {};
    std::string fileName(name);
    // A name that already has an extension keeps it: "a.txt" stays, "test" becomes "test.script".
    if (ExtractFileExt(fileName).empty())
        fileName += ".script";
    std::string folder = IncludeTrailingPathDelimiter(baseDir) + "Projects/";
    // Backslashes become "/" in both the folder and the name, e.g. base "C:/Q/", folder "Tools\X"
    // and name "test" give "C:/Q/Projects/Tools/X/test.script".
    const std::string sub = WithSlashes(projectsSubFolder);
    if (!sub.empty())
        folder = IncludeTrailingPathDelimiter(folder + sub);
    return folder + WithSlashes(fileName);
}

std::string CleanLanguageName(std::string_view typed) {
    std::string name;
    for (char c : typed)
        if (std::string_view("\\/?:*><|\"").find(c) == std::string_view::npos)
            name += c;
    // ".txt" is removed wherever it occurs, e.g. "de/utsch.txt" becomes "deutsch" and "my.txtlang"
    // becomes "mylang".
    return ReplaceAllText(name, ".txt", "");
}

LogoCheck CheckCustomLogo(std::string_view picture, std::string_view baseDir, std::string& relative) {
    std::string rest;
    // The rest must be more than the separator alone, so the program folder itself or that folder
    // with just a trailing separator is rejected.
    if (!RestBelow(WithSlashes(picture), ComparableFolder(baseDir), rest) || rest.size() < 2)
        return LogoCheck::OutsideProgramFolder;
    const std::string extension = ExtractFileExt(picture);
    const bool supported = SameTextAnsi(extension, ".gif") || SameTextAnsi(extension, ".bmp") ||
                           SameTextAnsi(extension, ".jpg");
    if (!supported)
        return LogoCheck::UnsupportedFormat;
    // Drops the leading "/": base "C:/Q" and picture "C:\Q\logo\a.gif" give the rest "/logo/a.gif"
    // and `relative` "logo/a.gif".
    relative = rest.substr(1);
    return LogoCheck::Accepted;
}

}  // namespace qs
