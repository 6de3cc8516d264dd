/*
 * Builds the two files that publish a projects folder on a download server: an INI-style updates
 * index and an HTML page, each kept as a list of lines and joined with CRLF at the end.
 * MakeServerIndex starts both lists with their heads, lets WebIndexWalk descend the folder tree,
 * then closes the page with its footer. The walk hands each file to WebIndexAddFile, which appends
 * the file's page row and returns its index line. Folders are keyed by device and inode so that a
 * link is walked only once, and entries are sorted the same way on every run. CreateServerIndex
 * checks both targets before writing either, then writes them atomically.
 */
#include "engine/ServerIndex.h"

#include "engine/DownloadFileKind.h"
#include "engine/HtmlBuildLog.h"
#include "engine/ProgramState.h"
#include "engine/ScriptFunctions.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/InternetUtils.h"
#include "services/Md5.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace qs {

namespace {

TLogger& Log() {
    static TLogger logger(GetRootLogger(), "WebIndex");
    return logger;
}

constexpr const char* kLineEnd = "\r\n";

// Every line ends with CRLF, the last one included, so an empty list gives an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += kLineEnd;
    }
    return text;
}

// ---- Names and fields ---------------------------------------------------

/// Why no index line can carry the name; null when it can.
const char* UnlistableReason(std::string_view name) {
    // The checks run in order and only the first match is logged; "a=b\c" is reported for its "="
    // alone.
    if (name.find('=') != std::string_view::npos)
        return "holds \"=\", which would end the key";
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return "holds a line break";
    if (name.find('\\') != std::string_view::npos)
        return "holds a backslash, a path separator to every reader";
    if (name.front() == ';')
        return "begins with \";\", which makes a comment line";
    return nullptr;
}

// These are the two files CreateServerIndex writes into the root. Sort skips them only at depth 0,
// so a file with the same name deeper down is still listed.
bool IsIndexFileName(std::string_view name) {
    return SameTextAnsi(name, kUpdatesIniName) || SameTextAnsi(name, kIndexHtmlName);
}

/// A path or number as one item of an index line: escaped like every other
/// field, with a "#$" of its own kept literal so that it reads back unchanged.
std::string ExactField(std::string_view text) { return EncodeParam(ReplaceAll(text, "#$", "##$")); }

// Title and web site become values of "key=value" lines. A line break inside them would start a
// new key, so each CR or LF becomes a space.
std::string OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

std::string SlashPath(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

/// The file's path below the root with "/" separators.
std::string PathBelow(const std::string& file, const std::string& root) {
    // This is a byte-exact, case-sensitive prefix test against the root with a trailing separator.
    // Root "C:\P" and file "C:\P\Tools\x.exe" give "Tools/x.exe". The separator keeps "C:\Pa\x"
    // from counting as below "C:\P". A file outside the root gives only its name.
    const std::string base = IncludeTrailingPathDelimiter(root);
    if (file.size() > base.size() && file.compare(0, base.size(), base) == 0)
        return SlashPath(file.substr(base.size()));
    return ExtractFileName(file);
}

// ---- Page rows ----------------------------------------------------------

std::string Picture(const ServerIndexOptions& options, std::string_view file) {
    return "<img alt=\"\" src=\"" + EscapeHtml(options.imageBase) + "/" + std::string(file) + "\" border=\"0\"> ";
}

// relativePath comes from the walk with "\" separators. The HTML comment keeps that form, while
// the link and the shown text use "/".
std::string FolderRow(const std::string& relativePath, const ServerIndexOptions& options) {
    // The Projects folder itself is "." on the server: its local path would
    // show the author's disk on a public page and lead nowhere.
    const std::string shown = relativePath.empty() ? "." : relativePath;
    const std::string slashed = SlashPath(shown);
    return "<!-- " + EscapeHtml(shown) +
           " --><br><table class=\"dir\"><tbody><tr><td class=\"d1\"><span style=\"font-family: Arial;\">"
           "<a name=\"0001\"></a>&nbsp;&nbsp; &nbsp; &nbsp;<a href=\"" +
           PercentEncodedPath(slashed) + "\">" + Picture(options, "folder.gif") + EscapeHtml(slashed) +
           "</a></span><br></span></span></td></tr></tbody></table>";
}

struct ScriptHeader {
    std::string version, title, description, author, webSite, level;
};

std::string ScriptRow(const std::string& name, const std::string& path, const ScriptHeader& header,
                      const std::string& sizeText, const ServerIndexOptions& options) {
    // The leading HTML comment holds the file name, while the link shows the script's Title, which
    // falls back to that name.
    return "<!-- " + EscapeHtml(name) +
           " --><tbody><table class=\"container\"<tr><tr><td class=\"s1\">&nbsp;<a href=\"" + PercentEncodedPath(path) +
           "\">" + Picture(options, "script.gif") + EscapeHtml(header.title) + "</a></td><td class=\"version\">" +
           EscapeHtml(header.version) + "</td><td class=\"size\">" + EscapeHtml(sizeText) +
           "</td><td class=\"comment\">" + EscapeHtml(header.description) + "</td><td class=\"author\">" +
           EscapeHtml(header.author) + "</td></tbody></table>";
}

std::string FileRow(const std::string& name, const std::string& path, const std::string& sizeText,
                    const ServerIndexOptions& options) {
    return "<!-- " + EscapeHtml(name) +
           " --><tbody><table class=\"file\"><tr><tr><td class=\"f2\">&nbsp;<a href=\"" + PercentEncodedPath(path) + "\">" +
           Picture(options, "page.gif") + EscapeHtml(name) + "</a></td><td class=\"f3\">" + EscapeHtml(sizeText) +
           "</td></tbody></table>";
}

// Values come from the script's "main" section. A missing key takes its default: version "1",
// title the file name, download level "2", and author and web site the web index defaults.
ScriptHeader ReadScriptHeader(const std::string& file, const std::string& name) {
    MemIni ini;
    ini.loadFile(file);
    ScriptHeader header;
    header.version = ini.readValue("main", "Version", "1");
    header.title = ini.readValue("main", "Title", name);
    header.description = ReadDescription(file);
    header.author = ini.readValue("main", "Author", kWebIndexDefaultAuthor);
    header.webSite = ini.readValue("main", "WebSite", kWebIndexForum);
    header.level = ini.readValue("main", "Download_Level", "2");
    return header;
}

// ---- The walk -----------------------------------------------------------

struct FolderId {
    // Device and inode identify a folder however it is reached, so two paths through a link
    // compare equal. The defaulted <=> gives the ordering std::set needs.
    dev_t device;
    ino_t inode;
    auto operator<=>(const FolderId&) const = default;
};

// Empty when stat fails or the path is not a folder. stat follows links, so a link to a folder
// yields the folder's own id.
std::optional<FolderId> IdOf(const std::string& hostFolder) {
    struct stat st {};
    if (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

/// Names ignoring case as the Windows file system lists them, byte order
/// between names that differ in case only, so every run lists alike.
void SortAsListed(std::vector<DirEntry>& entries) {
    // "b.txt", "a.txt", "A.txt" sort as "A.txt", "a.txt", "b.txt". The first two fold equal, and
    // byte order then puts 'A' (65) before 'a' (97).
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        const int folded = CompareTextAnsi(a.name, b.name);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
}

class WebIndexWalk {
public:
    // The walk holds references to the prefix, both line lists, the section name and the options,
    // so all of them must outlive it. WebIndexAddFolder uses it only as a temporary within one
    // call.
    WebIndexWalk(const std::string& root, const std::string& prefix, std::vector<std::string>& html,
                 std::vector<std::string>& index, const std::string& topSection, const ServerIndexOptions& options)
        : root_(ExcludeTrailingPathDelimiter(root)), prefix_(prefix), html_(html), index_(index),
          topSection_(topSection), options_(options) {}

    void Start(const std::string& folder) {
        const std::string host = ExcludeTrailingPathDelimiter(folder);
        // Relative paths use "\" and are empty for the root. Start folder "C:\P\a\b" under root
        // "C:\P" gives "a\b", which DepthOf counts as depth 2.
        const std::string relative = host == root_ ? std::string() : ReplaceAll(PathBelow(host, root_), "/", "\\");
        // The start folder is marked visited first, so a link inside the tree that leads back to
        // it is refused.
        if (std::optional<FolderId> id = IdOf(host))
            visited_.insert(*id);
        AddFolder(host, relative, DepthOf(relative));
    }

private:
    static int DepthOf(const std::string& relative) {
        return relative.empty() ? 0 : static_cast<int>(std::count(relative.begin(), relative.end(), '\\')) + 1;
    }

    struct SubFolder {
        std::string host;
        std::string relative;  ///< below the root, "\" separators
    };
    struct Listing {
        std::vector<SubFolder> folders;
        std::vector<std::string> scripts;  ///< host paths
        std::vector<std::string> others;
    };

    void AddFolder(const std::string& host, const std::string& relative, int depth) {
        // A folder that cannot be listed adds nothing, not even its page header.
        std::optional<std::vector<DirEntry>> entries = ListFolder(host);
        if (!entries)
            return;
        SortAsListed(*entries);
        const Listing listing = Sort(*entries, host, relative, depth);

        // An INI key belongs to the last section header above it. So this folder's "a\b=folder"
        // keys and its file lines must all precede the first sub-folder's header. Recursing
        // earlier would file them under that sub-folder.
        for (const SubFolder& sub : listing.folders)
            index_.push_back(sub.relative + "=folder");
        std::vector<std::string> rows;
        // Scripts and projects come first, then other files, each group in sorted order. A file
        // that cannot be read returns an empty line and adds no page row, so it is left out of
        // both files.
        for (const auto* group : {&listing.scripts, &listing.others})
            for (const std::string& file : *group) {
                std::string line = WebIndexAddFile(file, root_, prefix_, rows, options_);
                if (!line.empty())
                    index_.push_back(std::move(line));
            }
        // A folder with no listed files gets no page header; its sub-folders still follow in both
        // files.
        if (!rows.empty()) {
            html_.push_back("");
            html_.push_back(FolderRow(relative, options_));
            html_.insert(html_.end(), rows.begin(), rows.end());
        }
        // The walk is depth-first: each sub-folder's section, with everything below it, is
        // complete before the next sibling's header.
        for (const SubFolder& sub : listing.folders) {
            index_.push_back("");
            index_.push_back("[" + topSection_ + "\\" + sub.relative + "]");
            AddFolder(sub.host, sub.relative, depth + 1);
        }
    }

    Listing Sort(const std::vector<DirEntry>& entries, const std::string& host, const std::string& relative,
                 int depth) {
        Listing listing;
        for (const DirEntry& entry : entries) {
            const std::string& name = entry.name;
            const std::string path = JoinPath(host, name);
            // A name beginning with "." is skipped at every depth. The two index file names are
            // skipped only at depth 0, where they are written.
            if (name.front() == '.' || (depth == 0 && IsIndexFileName(name)))
                continue;
            if (const char* reason = UnlistableReason(name)) {
                Log().Info("Not listed, the name " + std::string(reason) + ": " + path);
                continue;
            }
            // A directory becomes a sub-folder only when EnterFolder accepts it. Every other entry
            // is a file, put with the scripts or the others by its name.
            if (!entry.isDirectory())
                (IsScriptOrProjectName(name) ? listing.scripts : listing.others).push_back(path);
            else if (EnterFolder(path, depth + 1))
                listing.folders.push_back({path, relative.empty() ? name : relative + "\\" + name});
        }
        return listing;
    }

    /// Whether a sub-folder is walked: once only (a link back into the walk
    /// would never end) and not below the depth limit.
    bool EnterFolder(const std::string& path, int depth) {
        // Children of the root are depth 1. With a limit of N, a folder N levels down is still
        // walked, but its sub-folders are refused.
        if (depth > kMaxWebIndexDepth) {
            Log().Info("Not listed, deeper than " + std::to_string(kMaxWebIndexDepth) + " folders: " + path);
            return false;
        }
        std::optional<FolderId> id = IdOf(path);
        // insert fails for a folder already walked. A folder whose id cannot be read is refused
        // the same way, with the same log text.
        if (!id || !visited_.insert(*id).second) {
            Log().Info("Not listed, a folder already listed (a link): " + path);
            return false;
        }
        return true;
    }

    std::string root_;
    const std::string& prefix_;
    std::vector<std::string>& html_;
    std::vector<std::string>& index_;
    const std::string& topSection_;
    const ServerIndexOptions& options_;
    // Ids of every folder walked in this walk so far, the start folder included.
    std::set<FolderId> visited_;
};

// ---- The two files ------------------------------------------------------

std::vector<std::string> UpdatesHead(const ServerIndexOptions& options) {
    // Title and Website lines appear only when set. The head ends with the top section's header,
    // so the root's keys that AddFolder writes next fall under it.
    std::vector<std::string> lines = {
        "; This file is used by the Download Center from Quillstack",
        "; to know which files are available for update and download",
        "",
        "[info]",
    };
    if (!options.title.empty())
        lines.push_back("Title=" + OneLine(options.title));
    lines.push_back(std::string("Version=") + QS_VERSION_TEXT);
    if (!options.webSite.empty())
        lines.push_back("Website=" + OneLine(options.webSite));
    lines.push_back("");
    lines.push_back(std::string("[") + kWebIndexTopSection + "]");
    return lines;
}

std::vector<std::string> PageHead(const ServerIndexOptions& options) {
    // The build tag is escaped once and reused in the title, the author meta tag and the logo's
    // alt text.
    const std::string tag = EscapeHtml(GetBuildTag());
    return {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html>",
        "<head>",
        "<meta content=\"text/html\"",
        "http-equiv=\"content-type\">",
        "<title>Quillstack " + tag + "</title>",
        "<meta content=\"Quillstack " + tag + "\" name=\"author\">",
        "<meta content=\"This page contains an index of files available for download\"",
        "name=\"description\">",
        "<style type=\"text/css\">",
        "table.container {width: 900px; text-align: left; margin-left: auto;margin-right: auto; cellpadding=\"1\" "
        "cellspacing=\"1\"}",
        "td.s1           {width: 180px; text-align: left; font-size: small;background-color: rgb(229, 223, 255); "
        "font-family: Arial}",
        "td.version      {width: 20px; font-family: Arial; text-align: center; font-size: small;background-color: "
        "rgb(229, 223, 255);}",
        "td.size         {width: 65px; font-family: Arial; text-align: center; font-size: small;background-color: "
        "rgb(229, 223, 255);}",
        "td.comment      {font-family: Arial; text-align: center; font-size: small;background-color: rgb(229, 223, "
        "255);}",
        "td.author       {width: 80px; font-family: Arial; text-align: center; font-size: small; background-color: "
        "rgb(229, 223, 255);}",
        "table.file      {width: 900px; text-align: left; margin-left: auto; margin-right: auto; border=\"1\" "
        "cellpadding=\"1\" cellspacing=\"1\" font-size: small}",
        "td.f2           {width: 150px; text-align: left; font-size: small;background-color: rgb(229, 223, 255); "
        "font-family: Arial}",
        "td.f3           {width: 65px; text-align: right; font-size: small;background-color: rgb(229, 223, 255); "
        "font-family: Arial}",
        "table.dir       {width: 952px; text-align: left; margin-left: auto;margin-right: auto; cellpadding=\"2\" "
        "cellspacing=\"2\" height: 29px; border=\"1\"}",
        "td.d1           {background-color: rgb(153, 153, 255); text-align: left; height: 27px;}",
        "</style>",
        "</head><body>",
        "<br><big><big><span style=\"font-weight: bold;\"><div style=\"text-align: center;\"><img alt=\"Quillstack " +
            tag + "\" src=\"" + EscapeHtml(options.imageBase) +
            "/Quillstack.gif\" border=\"0\"></div><br></span></big></big>",
    };
}

std::vector<std::string> PageFooter() {
    const std::string forum = EscapeHtml(kWebIndexForum);
    const std::string docs = EscapeHtml(kWebIndexDocumentation);
    return {
        "",
        "<br><br><div style=\"text-align: center; font-family: Arial; font-style: italic;\">",
        "The scripts on this page are shared by their authors for everyone who builds media with Quillstack.<br>",
        "Questions, remarks and ideas about them are welcome in the community forum: <a href=\"" + forum + "\">" +
            forum + "</a><br>",
        "How to run, write and publish scripts is explained in the documentation: <a href=\"" + docs + "\">" + docs +
            "</a><br>",
        "</div>",
        "<br><div style=\"text-align: center; font-family: Arial; font-size: small;\">This index was made by "
        "Quillstack " +
            EscapeHtml(GetBuildTag()) + "; every file listed belongs to its author.</div>",
        "<span style=\"font-style: italic;\"></span>",
        "</html>",
        "</body>",
    };
}

// True only when the target exists and is a folder or read-only. A missing target is not in the
// way, since writing creates it.
bool StandsInTheWay(const std::string& target) {
    const unsigned attributes = GetFileAttributes(target);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

}  // namespace

std::string WebIndexAddFile(const std::string& file, const std::string& rootFolder, const std::string& prefix,
                            std::vector<std::string>& htmlRows, const ServerIndexOptions& options) {
    const std::string name = ExtractFileName(file);
    const std::string md5 = FileMD5(file);
    // An empty MD5 counts as an unreadable file, and its size is then not asked for. Either
    // failure drops the file and logs the last error text.
    const std::optional<std::uint64_t> size = md5.empty() ? std::nullopt : FileSizeOf(file);
    if (!size) {
        Log().Info("Not listed, the file cannot be read (" + LastErrorText() + "): " + file);
        return {};
    }
    // With prefix "" and root "C:\P", the 2048-byte "C:\P\Tools\x.zip" gives "x.zip=" +
    // ExactField("Tools/x.zip") + ",<md5>,#2048". sizeText is only for the page row.
    const std::string path = prefix + PathBelow(file, rootFolder);
    const std::string sizeText = SizeText(*size);
    const std::string sizeField = "#" + std::to_string(*size);
    // Other files carry three fields. Scripts and projects carry nine: path, MD5, version, title,
    // description, author, web site, size and download level. Path, version and level go through
    // ExactField; the free texts go through EncodeParam only.
    if (!IsScriptOrProjectName(name)) {
        htmlRows.push_back(FileRow(name, path, sizeText, options));
        return name + "=" + ExactField(path) + "," + md5 + "," + sizeField;
    }
    const ScriptHeader header = ReadScriptHeader(file, name);
    htmlRows.push_back(ScriptRow(name, path, header, sizeText, options));
    return name + "=" + ExactField(path) + "," + md5 + "," + ExactField(header.version) + "," +
           EncodeParam(header.title) + "," + EncodeParam(header.description) + "," + EncodeParam(header.author) + "," +
           EncodeParam(header.webSite) + "," + sizeField + "," + ExactField(header.level);
}

void WebIndexAddFolder(const std::string& rootFolder, const std::string& folder, const std::string& prefix,
                       std::vector<std::string>& htmlLines, std::vector<std::string>& indexLines,
                       const std::string& topSection, const ServerIndexOptions& options) {
    WebIndexWalk(rootFolder, prefix, htmlLines, indexLines, topSection, options).Start(folder);
}

ServerIndexTexts MakeServerIndex(const std::string& projectsFolder, const ServerIndexOptions& options) {
    const std::string root = ExcludeTrailingPathDelimiter(ResolvePath(projectsFolder));
    std::vector<std::string> index = UpdatesHead(options);
    std::vector<std::string> html = PageHead(options);
    // An empty resolved root skips the walk. The index is then only its head, and the page only
    // its head and footer.
    if (!root.empty())
        WebIndexAddFolder(root, root, "", html, index, kWebIndexTopSection, options);
    const std::vector<std::string> footer = PageFooter();
    html.insert(html.end(), footer.begin(), footer.end());
    return {JoinLines(index), JoinLines(html)};
}

ServerIndexResult CreateServerIndex(const std::string& projectsFolder, const ServerIndexOptions& options) {
    ServerIndexResult result;
    // Without the folder nothing is built or written.
    if (!DirectoryExists(projectsFolder)) {
        result.outcome = ServerIndexResult::Outcome::NoProjectsFolder;
        return result;
    }
    const ServerIndexTexts texts = MakeServerIndex(projectsFolder, options);
    // The page comes first in this array, so it is checked and written first.
    const std::pair<std::string, const std::string*> files[] = {
        {JoinPath(projectsFolder, kIndexHtmlName), &texts.indexHtml},
        {JoinPath(projectsFolder, kUpdatesIniName), &texts.updatesIni},
    };
    // The lambda fills in the failure and returns a copy of the result, so each failing path
    // records and returns in one statement.
    auto fail = [&result](const std::string& file, unsigned error) {
        result.outcome = ServerIndexResult::Outcome::WriteFailed;
        result.failedFile = file;
        result.error = error;
        return result;
    };
    // Both targets are checked before either is written. A folder or read-only file in the way of
    // the second therefore never leaves the first rewritten alone; it is reported as access
    // denied.
    for (const auto& [file, bytes] : files)
        if (StandsInTheWay(file))
            return fail(file, ERROR_ACCESS_DENIED);
    // A failed page write stops before the index is written. A failed index write leaves the new
    // page in place. When both succeed, the result keeps its default outcome.
    for (const auto& [file, bytes] : files)
        if (!WriteFileAtomic(file, *bytes))
            return fail(file, GetLastError());
    return result;
}

}  // namespace qs
