// What the project tree knows about one project and about each of its nodes,
// and the readers that fill those records from the files' [Main] headers.
#pragma once

#include <string>
#include <string_view>

namespace qs {

struct ProgramState;
class ParsedScript;
class TTreeNode;

/// The address a project names as its contact when its file gives none.
inline constexpr const char* kDefaultProjectContact = "http://localhost/quillstack/";

/// One project's settings, read from its script.project and copied into
/// every node of the project.
struct ProjectConfig {
    std::string SourceDir;      ///< first item of SourceDir
    std::string TargetDir;
    std::string ISOfile;
    std::string SourceDirList;  ///< SourceDir as written
    std::string ProjectFile;
    std::string Title;
    std::string Description;    ///< with its "#$x" escapes turned into line breaks
    std::string Author;
    std::string Date;
    std::string Credits;
    std::string Contact;
    int Version = 1;
    int Level = 0;
    int Download_Level = 3;
    /// Shows the Source tab and makes Play check the source folder.
    bool ShowSourceTab = true;
    /// Warnings of this project's builds are logged as successes.
    bool NoWarning = false;
    /// Where attached files are taken from (AttachDir, default the program folder).
    std::string AttachFolder;
};

/// Where a project builds when its script.project names no TargetDir or
/// ISOfile: a folder and an image named after the project.
inline constexpr const char* kDefaultTargetDir = "%BaseDir%\\Target\\%ProjectTitle%";
inline constexpr const char* kDefaultIsoFile = "%BaseDir%\\ISO\\%ProjectTitle%.iso";

/// The texts of the Kind of a node.
inline constexpr const char* kKindScript = "script";
inline constexpr const char* kKindLink = "link";
inline constexpr const char* kKindPlugin = "inf";
inline constexpr const char* kKindProject = "project";
inline constexpr const char* kKindFolder = "Folder";

/// Certification of a node's script, as CheckCertification reports it.
enum : unsigned char { kNotCertified = 0, kCertified = 1, kCertificationAltered = 2 };

/// The data of one tree node.
struct TNodeData {
    ProjectConfig Project;
    TTreeNode* ProjectNode = nullptr;
    /// "script", "link", "inf", "project" or "Folder".
    std::string Kind;
    std::string Title;
    /// For plugins: the outside tool's Name of the plugin.
    std::string PluginName;
    /// The script; for a link, the script it stands for.
    std::string FileName;
    std::string ShortName;
    /// For folders: the folder with a trailing separator.
    std::string FolderPath;
    /// For links: the link script itself (it holds the link's own tick).
    std::string LinkFile;
    std::string ProjectFile;
    std::string ProjectDir;
    std::string Description, Author, Credits, Contact, Date;
    std::string Updates;
    /// Comma lists of scripts that ticking this one ticks (Depend) or unticks (Disable).
    std::string Depend, Disable;
    unsigned char Certification = kNotCertified;
    TTreeNode* ParentNode = nullptr;
    int Level = 0;
    int Download_Level = 0;
    int Version = 0;
    bool IsPlugin = false;
    /// Cannot be unticked while the Mandatory option is on.
    bool Mandatory = false;
    std::string Interface;
    bool NoWarning = false;

    bool IsItem() const;    ///< a script, link or plugin
    bool IsFolder() const;  ///< a "project" or "Folder" node
};

/// Fills the record from the project file's [Main]. In the Open mode only
/// Title, Level and the project file are read.
void ReadProjectConfig(ProjectConfig& config, std::string_view projectFile, const ProgramState& state);


/// Fills the header fields of the data from its FileName, for a file looked
/// at outside a tree scan: Level defaults to 5, Version and Download_Level to
/// 0; a plugin (".inf") takes its Name as PluginName and Title.
void ReadScriptHeader(TNodeData& data);

}  // namespace qs
