// The program's settings file: the options of section [Main], the branding
// of [Custom], the proxy keys of [Proxy] and the drive letters of [Drives].
//
// Reading goes through the profile functions (platform/Profile.h): names are
// matched ignoring case, values are trimmed and lose one pair of enclosing
// quotes, and the first of repeated sections or keys wins. Writing goes
// through the engine's in-memory ini writer, which rewrites the whole file in
// normalised form; the file is first created readable by its owner only,
// because it may come to hold the proxy password. An existing file keeps its
// mode.
//
// Value forms of [Main]:
//  - flag "1"/"0": on exactly when the value is "1";
//  - flag "True"/"False": on when the value is "True", exactly or ignoring
//    case depending on the key; written "True" or "False";
//  - integer: a missing or non-numeric value gives the default;
//  - text: as it stands ("#$q" stands for a double quote in the two shell
//    command texts, whose own quotes the profile reader would strip).
#pragma once

#include "engine/ProgramState.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// Built-in download servers: host and path without "http://" and without a
/// trailing "/". Placeholders on this machine, to be replaced by real mirrors.
const std::vector<std::string>& DefaultWebServers();
/// The server ticked when the settings name none: the first default server.
inline constexpr const char* kDefaultWebServerSelected = "localhost/quillstack/mirror1";
/// Host of the online test when the settings name none.
inline constexpr const char* kDefaultWebCheckDomain = "localhost";
/// Designed texts of the file-type boxes: the editor program and the
/// arguments of the "open" and "edit" verbs.
inline constexpr const char* kDefaultRegisterExtensionsWith = "Notepad.exe";
inline constexpr const char* kDefaultRegisterExtensionsArguments = "\"%1\"";

/// Values of the settings file that belong to the main window's controls,
/// not to the options.
struct WindowSettings {
    // Geometry; 0 means "keep the designed value".
    int X = 0;
    int Y = 0;
    int XX = 0;
    int YY = 0;
    int SP = 0;  ///< width of the scripts page's side panel
    int DN = 0;  ///< width of the download page's list
    /// Items of the server list in display order; item 0 becomes current.
    std::vector<std::string> WebServers = DefaultWebServers();
    /// An item is ticked when this text holds it (IsWebServerSelected).
    std::string WebServerSelected = kDefaultWebServerSelected;
    std::string RegisterExtensionsWith = kDefaultRegisterExtensionsWith;
    std::string RegisterExtensionsDouble = kDefaultRegisterExtensionsArguments;
    std::string RegisterExtensionsRight = kDefaultRegisterExtensionsArguments;
    /// Grid size of the interface designer; snapping is on when not 0.
    int InterfaceGrid = 0;
    std::string CustomLogo;   ///< [Custom] Logo, relative to the program folder
    std::string CustomTitle;  ///< [Custom] Title
};

/// Section [Proxy] as stored. User names and passwords stay in their stored
/// (scrambled) form: the network client turns them into clear text when it
/// needs them, and nothing here ever logs or shows them.
struct ProxySettings {
    bool UseHTTPProxy = false;
    std::string HTTPHost;
    std::int32_t HTTPPort = 0;
    std::string HTTPUser;
    std::string HTTPPassword;
    bool HTTPBasicAuth = false;
    bool UseFTPProxy = false;
    std::string FTPHost;
    std::int32_t FTPPort = 0;
    std::string FTPUser;
    std::string FTPPassword;
    bool FTPBasicAuth = false;
    std::string DNS;
    std::int32_t PingType = 0;  ///< 0 ICMP echo, 1 name lookup and HTTP request
    /// "StallTimeout": seconds a transfer may receive nothing before it fails
    /// (edited by hand; never written).
    std::int32_t StallSeconds = 60;
};

/// What the main window hands over when it closes.
struct ExitSettings {
    int X = 0;
    int Y = 0;
    int XX = 0;
    int YY = 0;
    int SP = 0;
    int DN = 0;
    /// Written only when the designer's sizing frame exists.
    std::optional<int> InterfaceGrid;
    /// The selected node's project folder; Last_Project is written only when
    /// a node is selected.
    std::optional<std::string> ProjectFolder;
};

/// Where the banner picture comes from.
enum class LogoSource { BuiltIn, File, None };

class TSettingsFile {
public:
    explicit TSettingsFile(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

    // --- Start-up ---------------------------------------------------------

    /// Reads the [Main] options and window values and the [Custom] keys. A
    /// missing key, or a missing file, keeps the value the caller holds (the
    /// initial values for fresh objects), except that an empty online-test
    /// host becomes kDefaultWebCheckDomain. Returns whether the file exists.
    /// Reading never writes.
    bool Read(Options& options, WindowSettings& window) const;
    /// The [Drives] table (letter=folder): "C" or "C:" name the letter, in any
    /// case; a relative folder is taken from the settings file's folder; keys
    /// that are no drive letter and empty folders are passed over; of a letter
    /// named twice the first line wins.
    std::map<char, std::string> ReadDriveTable() const;
    /// Hands ReadDriveTable to the path resolver. Every mode of the program
    /// does this at start-up, before any script path is resolved.
    void LoadDriveTable() const;
    /// [Main] DebugLogEnabled as stored (default "false"), for DeveloperLogRequested.
    std::string ReadDebugLogEnabled() const;

    // --- Option changes: each stores the option and writes its one key ----
    // They return false when the file cannot be created or written.

    bool ChangeErrorStop(Options& options, bool on) const;
    bool ChangeForceWarning(Options& options, bool on) const;
    bool ChangeParameterCount(Options& options, bool on) const;
    bool ChangeSyntaxWarn(Options& options, bool on) const;
    bool ChangeLogOriginal(Options& options, bool on) const;
    bool ChangeLogComment(Options& options, bool on) const;
    bool ChangeLogEnglish(Options& options, bool on) const;
    bool ChangeExtractWarn(Options& options, bool on) const;
    /// 0 "On", 1 "Off", 2 "Ask"; written under the key "Autosave".
    bool ChangeAutoSave(Options& options, int itemIndex) const;
    bool ChangeViewLogAfterProcess(Options& options, bool on) const;
    bool ChangeViewLogInBrowser(Options& options, bool on) const;
    bool ChangeLogTimeStamp(Options& options, bool on) const;
    bool ChangeLogAuto(Options& options, bool on) const;
    bool ChangeLogStop(Options& options, bool on) const;
    bool ChangeShowVariables(Options& options, bool on) const;
    bool ChangeEnableRefreshButton(Options& options, bool on) const;
    bool ChangeRegisterExtensions(Options& options, bool on) const;
    bool ChangeWebCheckDomain(Options& options, std::string_view host) const;
    // AskForDownload, UseTimeout, RenameCurrent, ValueTimeout, EnableCodeBox
    // and RunExternal only change the option; WriteAtExit stores them.

    // --- Values of the tools page and the download center -----------------

    bool WriteRegisterExtensionsWith(std::string_view program) const;
    /// The arguments with every double quote stored as "#$q".
    bool WriteRegisterExtensionsDouble(std::string_view arguments) const;
    bool WriteRegisterExtensionsRight(std::string_view arguments) const;
    /// [Main] WebServer: the items as comma text.
    bool WriteWebServers(const std::vector<std::string>& items) const;
    /// [Main] WebServer_Selected: the ticked items as comma text, wrapped in
    /// double quotes when it holds a blank.
    bool WriteWebServerSelected(const std::vector<std::string>& tickedItems) const;
    /// [Custom] Logo; an empty name removes the key.
    bool WriteCustomLogo(std::string_view relativeName) const;
    bool WriteCustomTitle(std::string_view title) const;

    // --- Other [Main] keys ------------------------------------------------

    std::string ReadLastProject() const;
    /// [Main] LastLog; `defaultFile` when missing or empty.
    std::string ReadLastLog(std::string_view defaultFile) const;
    bool WriteLastLog(std::string_view file) const;
    /// [Main] Language; "_default" when missing or empty.
    std::string ReadLanguage() const;
    bool WriteLanguage(std::string_view language) const;
    /// The key of the stop question: "StopAgree-" + language when the
    /// language is not "_default" and the file has that key, else "StopAgree".
    std::string StopAgreeKey(std::string_view language) const;
    /// The stop question for the language; empty when none is configured.
    std::string ReadStopAgree(std::string_view language) const;
    /// [Main] Allow_Beta; "0" when missing.
    std::string ReadAllowBeta() const;
    bool WriteAllowBeta(std::string_view value) const;
    /// [Main] Last_Download_Level; 1 when missing or not a number.
    int ReadLastDownloadLevel() const;
    bool WriteLastDownloadLevel(int level) const;
    /// Any other [Main] key, written as given.
    bool WriteMainValue(std::string_view key, std::string_view value) const;

    // --- Proxy ------------------------------------------------------------

    /// Section [Proxy] with `defaults` for missing keys; Booleans are on when
    /// the value is "True" ignoring case.
    ProxySettings ReadProxySettings(const ProxySettings& defaults) const;
    /// Writes all fourteen keys; Booleans as "True" or "False".
    bool WriteProxySettings(const ProxySettings& proxy) const;

    // --- Closing the main window ------------------------------------------

    /// Only in AppMode::Normal: the geometry, InterfaceGrid, Last_Project,
    /// SourceIndenting, DisableNetwork, AskForDownload, RenameCurrent,
    /// UseTimeout, ValueTimeout, Enable_CodeBox and Run_External. False
    /// (and the last error set) when a key could not be written; the others
    /// are written all the same and nothing is thrown: the program must be
    /// able to end.
    bool WriteAtExit(AppMode mode, const ExitSettings& values, const Options& options) const;

private:
    bool Write(std::string_view section, std::string_view key, std::string_view value) const;

    std::string fileName_;
};

/// The stored window position when it is usable: not 0 and less than the
/// screen's extent minus half the window's extent.
std::optional<int> UsableWindowPosition(int stored, int screenExtent, int windowExtent);
/// Whether a server-list item is ticked by the stored selection (the item
/// occurs in it, ignoring case).
bool IsWebServerSelected(std::string_view item, std::string_view selected);
/// The banner picture for [Custom] Logo: the built-in one for an empty value;
/// the file (BaseDir + value, put into `file`) when it exists and its
/// extension is one of ".jpg", ".bmp", ".gif" and ".wmf" in any case; else none.
LogoSource ChooseCustomLogo(std::string_view baseDir, std::string_view logo, std::string& file);
/// The window caption for [Custom] Title; empty when the title is empty.
std::string CustomCaption(std::string_view title);

}  // namespace qs
