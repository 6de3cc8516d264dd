// The index files of a download server: "updates.ini", which the download
// center reads to learn what a server offers, and "index.html", a page of the
// same files for people. Both describe the program's Projects folder and are
// written into it, to be uploaded with it.
//
// updates.ini holds, below [Updates], one line per entry of the Projects
// folder: sub-folders first ("<path below Projects>=folder"), then scripts
// and project files, then other files; each sub-folder follows, depth first,
// as its own section [Updates\<path below Projects>]. A file line is
//   <name>=<path>,<md5>,<version>,<title>,<description>,<author>,<website>,#<size>,<level>
// for scripts and projects and <name>=<path>,<md5>,#<size> for other files;
// which names are scripts and projects is the download center's own rule
// (IsScriptOrProjectName), so the reader takes each line as it was written.
// Every field that text can reach is escaped as one item of a script line, so
// a comma or line break in a name or header never shifts the fields the
// reader splits.
//
// The folder is listed the same way on every run: names ordered ignoring
// case, names beginning with "." left out, and the index files themselves
// never listed. Links to folders are followed once; a link back into the
// walk (a cycle) and folders nested deeper than kMaxWebIndexDepth are left
// out. Names that no index line can carry (holding "=", a line break or a
// backslash, or beginning with ";") and files that cannot be read are left
// out too, each with a line in the developer log.
#pragma once

#include <string>
#include <vector>

namespace qs {

inline constexpr const char* kUpdatesIniName = "updates.ini";
inline constexpr const char* kIndexHtmlName = "index.html";
/// The section that holds the Projects folder's own lines.
inline constexpr const char* kWebIndexTopSection = "Updates";
/// How many folders deep below Projects the walk goes.
inline constexpr int kMaxWebIndexDepth = 128;

/// Where the page's pictures, the default author's forum and the
/// documentation live. Placeholders of this installation, as the built-in
/// server list is.
inline constexpr const char* kWebIndexImageBase = "http://localhost/quillstack/images";
inline constexpr const char* kWebIndexDefaultAuthor = "Quillstack community";
inline constexpr const char* kWebIndexForum = "http://localhost/quillstack/forum";
inline constexpr const char* kWebIndexDocumentation = "http://localhost/quillstack/docs";

struct ServerIndexOptions {
    /// [info] Title and Website of updates.ini; each line is left out when empty.
    std::string title;
    std::string webSite;
    /// The address the page's pictures are taken from, without a trailing "/".
    std::string imageBase = kWebIndexImageBase;
};

/// The updates.ini line of one file below `rootFolder` and its row of
/// index.html (appended to `htmlRows`). `prefix` goes before the file's path
/// below the root. Empty, and no row, when the file cannot be read.
std::string WebIndexAddFile(const std::string& file, const std::string& rootFolder, const std::string& prefix,
                            std::vector<std::string>& htmlRows, const ServerIndexOptions& options = {});

/// Appends the lines of `folder` (the root folder itself or a folder below it)
/// and of every folder below it: the index lines to `indexLines`, each
/// sub-folder after an empty line and its header [<topSection>\<path>]; a
/// folder's HTML rows, when it has a listed file, to `htmlLines` after an
/// empty line and the folder's row.
void WebIndexAddFolder(const std::string& rootFolder, const std::string& folder, const std::string& prefix,
                       std::vector<std::string>& htmlLines, std::vector<std::string>& indexLines,
                       const std::string& topSection, const ServerIndexOptions& options = {});

/// The bytes of both files for a Projects folder, every line ended by CR LF.
struct ServerIndexTexts {
    std::string updatesIni;
    std::string indexHtml;
};
ServerIndexTexts MakeServerIndex(const std::string& projectsFolder, const ServerIndexOptions& options);

struct ServerIndexResult {
    enum class Outcome { Written, NoProjectsFolder, WriteFailed };
    Outcome outcome = Outcome::Written;
    /// On WriteFailed: the file that could not be written and the Windows
    /// error code.
    std::string failedFile;
    unsigned error = 0;
};

/// Writes index.html and updates.ini into the Projects folder, each through a
/// temporary file and a rename, so a failed write leaves the old file whole.
/// Nothing happens without a Projects folder. Both targets are checked before
/// either is written (a folder or read-only file in the way of either changes
/// nothing), and updates.ini, which the download center reads, comes last: it
/// is never newer than the page beside it.
ServerIndexResult CreateServerIndex(const std::string& projectsFolder, const ServerIndexOptions& options);

}  // namespace qs
