/*
 * Fills a project's settings and a script node's header from the [Main] section of their files,
 * and classifies a node by its Kind text. ReadProjectConfig reads key by key, each with its own
 * default. ReadScriptHeader first loads the whole section into a variables manager and then reads
 * typed values from it.
 */
#include "engine/NodeData.h"

#include "convert/PluginName.h"
#include "engine/ProgramState.h"
#include "engine/ProgramUtilities.h"
#include "engine/ScriptFunctions.h"
#include "engine/VariablesManager.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ScriptIniFile.h"

namespace qs {

// Kind texts are compared exactly, so "folder" in lower case is neither an item nor a folder.
bool TNodeData::IsItem() const { return Kind == kKindScript || Kind == kKindLink || Kind == kKindPlugin; }

bool TNodeData::IsFolder() const { return Kind == kKindProject || Kind == kKindFolder; }

void ReadProjectConfig(ProjectConfig& config, std::string_view projectFile, const ProgramState& state) {
    auto read = [&](const char* key, std::string_view defaultValue = {}) {
        return IniRead(projectFile, "Main", key, defaultValue);
    };
    config.ProjectFile = std::string(projectFile);
    config.Title = read("Title");
    // Level "abc" or an absent key gives 0 through StrToIntDef.
    config.Level = StrToIntDef(read("Level", "0"), 0);
    // In the Open mode the remaining fields keep whatever the record already held; they are not
    // reset.
    if (state.Mode == AppMode::Open)
        return;
    config.SourceDir = ReadSourceDir(projectFile);
    config.TargetDir = read("TargetDir", kDefaultTargetDir);
    config.ISOfile = read("ISOfile", kDefaultIsoFile);
    config.SourceDirList = read("SourceDir");
    config.Description = ReadDescription(projectFile);
    config.Author = read("Author");
    config.Date = read("Date");
    config.Credits = read("Credits");
    config.Contact = read("Contact", kDefaultProjectContact);
    config.Version = StrToIntDef(read("Version", "1"), 1);
    config.Download_Level = StrToIntDef(read("Download_Level", "3"), 3);
    // The default follows the program's ShowSourceTab option, and only "True" in any ASCII case
    // turns the tab on, so "1" reads as false.
    config.ShowSourceTab =
        SameTextAscii(read("ShowSourceTab", state.options.ShowSourceTab ? "True" : "False"), "True");
    config.NoWarning = SameTextAscii(read("NoWarning"), "True");
    // With no AttachDir key, attachments come from the program's BaseDir.
    config.AttachFolder = read("AttachDir", state.BaseDir);
}

void ReadScriptHeader(TNodeData& data) {
    TVariablesManager header("Header");
    header.LoadFromSection(data.FileName, "Main");
    data.Title = header.GetVar("Title");
    data.Description = header.GetVar("Description");
    data.Author = header.GetVar("Author");
    data.Contact = header.GetVar("Contact");
    data.Credits = header.GetVar("Credits");
    data.Date = header.GetVar("Date");
    // A script without these keys gets Version 0, Download_Level 0 and Level 5.
    data.Version = header.GetInt("Version", 0);
    data.Mandatory = header.GetBool("Mandatory", false);
    data.NoWarning = header.GetBool("NoWarning", false);
    data.Download_Level = header.GetInt("Download_Level", 0);
    data.Level = header.GetInt("Level", 5);
    // For a .inf file the Title read from the header is replaced by the plugin name.
    if (EndsTextAnsi(data.FileName, ".inf")) {
        data.PluginName = ReadPluginName(data.FileName);
        data.Title = data.PluginName;
        data.IsPlugin = true;
    }
}

}  // namespace qs
