// The download center: the scripts, projects and other files that download
// servers offer, shown as a tree with tick boxes, and the ticked ones fetched
// into the program's Projects folder, each checked against its MD5 digest.
//
// This is the page's logic without widgets. The network client, the online
// test, the dialogs and the clock come in from outside, so tests run it
// against a loopback server with a recording host; the Qt page only draws
// what the events report and forwards the user's clicks.
//
// Everything runs on the caller's thread. While a transfer waits, the client
// lets window events run (UiHost::PumpMessages), so a Stop click arrives in
// the middle of a call: every structural change of the tree is reported
// through TreeChanged before the next pump, and the owner must not destroy
// the center while one of its calls is on the stack.
#pragma once

#include "engine/DownloadFileKind.h"
#include "engine/NodeData.h"
#include "engine/ProjectTree.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TLangMan;
class TLogger;
class TQSInternet;
class UiHost;
struct Options;

/// Kind of a server node.
inline constexpr const char* kKindWebServer = "webserver";
/// The index file every server holds in its base folder.
inline constexpr const char* kServerIndexName = "updates.ini";
/// The file that lists the download servers.
inline constexpr const char* kServerListFileName = "Quillstack_Updates.ini";
/// Where the server list comes from when [Main] WebServer_List names no address.
inline constexpr const char* kDefaultServerListAddress = "http://localhost/quillstack/Quillstack_Updates.ini";
/// The page that "Read feedback" opens when [Main] Feedback_Page names none.
inline constexpr const char* kDefaultFeedbackAddress = "http://localhost/quillstack/feedback/";

/// The download profiles; a profile's index is its level.
inline constexpr const char* kDownloadProfiles[] = {"Minimum", "Recommended", "Complete", "Beta"};
inline constexpr int kProfileBeta = 3;

/// One node of the download tree.
struct DownloadNode {
    std::string Text;
    /// Kind ("webserver", "Folder" or the file's extension), FileName (a
    /// server's base address, else the local path), Title, Description,
    /// Author, Contact (the web site), Version and Download_Level.
    TNodeData Data;
    /// The address as the index names it (base address, "/", the path).
    std::string DownloadAddress;
    /// The address requested: the same with each path segment percent-encoded.
    std::string RequestAddress;
    std::string MD5;
    std::uint64_t Size = 0;
    /// What the entry is by its name (servers and folders: Other).
    DownloadFileKind FileKind = DownloadFileKind::Other;
    TickState State = TickState::Unticked;
    DownloadNode* Parent = nullptr;
    std::vector<std::unique_ptr<DownloadNode>> Children;

    bool IsServer() const;
    bool IsFolder() const;
    /// A script or a project: the entries that carry version, title and level.
    bool IsScript() const;
    bool IsTicked() const { return State == TickState::Ticked; }
    DownloadNode& Add(std::unique_ptr<DownloadNode> child);
};

/// A server-list entry as typed, made fit to store: every "http://" removed
/// (any case), then one trailing "/".
std::string CleanServerEntry(std::string_view typed);
/// The name a replaced file keeps with RenameCurrent on: the path without its
/// extension, "_yyyymmddhhnn" of `when`, the extension and "Old".
std::string BackupFileName(std::string_view file, const DateTime& when);

/// What the center works with besides its files.
struct DownloadCenterServices {
    TQSInternet& Net;
    /// Dialogs and PumpMessages.
    UiHost& Ui;
    /// The program's online test.
    std::function<bool()> Online;
    /// The local time for backup names; empty: the clock of the machine.
    std::function<DateTime()> Clock;
    /// Opens an address in the desktop's browser; empty: nothing happens.
    std::function<void(const std::string&)> OpenUrl;
};

/// What the page draws. Every member may be left empty.
struct DownloadCenterEvents {
    /// Nodes were added or removed: every node pointer held before is void.
    std::function<void()> TreeChanged;
    /// Tick states changed: of the node and its ancestors alone, or of any
    /// node when null.
    std::function<void(const DownloadNode* changed)> TicksChanged;
    std::function<void()> ServersChanged;
    std::function<void(int profile)> ProfileChanged;
    /// A fetch or download started (true) or ended (false).
    std::function<void(bool busy)> BusyChanged;
    /// The Download button and the profile list may be used (outside busy times).
    std::function<void(bool enabled)> ControlsEnabled;
    std::function<void(const std::string& text)> ReportChanged;
    std::function<void(const DownloadNode* node)> NodeSelected;
    /// The progress page shows (true) or hides (false).
    std::function<void(bool shown)> ProgressShown;
    /// The file now downloading, its place among the ticked nodes and their count.
    std::function<void(const DownloadNode& node, int position, int count)> FileStarted;
    /// Bytes of the current transfer; `label` is non-empty at most once a second.
    std::function<void(std::int64_t received, std::int64_t total, const std::string& label)> FileProgress;
    /// A download run ended; `stopped` when the user stopped or declined to go on.
    /// The main window then rescans its project tree (or restarts itself when
    /// that tree was empty).
    std::function<void(bool stopped)> DownloadFinished;
};

/// One entry of the server list.
struct WebServerEntry {
    std::string Entry;
    bool Ticked = false;
};

/// What the information view shows for a node.
struct DownloadNodeInfo {
    /// "get_webpage" for a server, "file" for other files, "script" for
    /// scripts, projects and folders that hold a project.
    std::string Page;
    std::string Title, Author, Description, Version, Size, WebSite, Address;
};

class DownloadCenter {
public:
    /// `programFolder` ends with a separator. Options and texts must outlive the center.
    DownloadCenter(std::string programFolder, std::string settingsFile, const Options& options, const TLangMan& lang,
                   DownloadCenterServices services);
    ~DownloadCenter();
    DownloadCenter(const DownloadCenter&) = delete;
    DownloadCenter& operator=(const DownloadCenter&) = delete;

    DownloadCenterEvents Events;

    // --- Opening the page ----------------------------------------------------

    /// Whether the page may show: the network option must be on, else the
    /// user is told that downloads are disabled.
    bool DowloadCenter_Show();
    /// Lists the ticked servers' files anew, or only the current server's
    /// when `fromServerList` (a server was just ticked).
    void Update_Start_Loop(bool fromServerList);
    /// Reads the server list through the server-list file, then lists anew.
    void Downloads_Refresh();
    /// Fills the server list from the settings, first through the server-list
    /// file when `viaServerListFile`.
    void Downloads_RefreshWebServerList(bool viaServerListFile);
    /// Lists the current server's index; false when it could not be fetched.
    bool FetchServerIndex();
    /// The server list from the address of [Main] WebServer_List into the
    /// settings; the settings stay as they are when it cannot be fetched.
    bool FetchServerListFile();
    /// Leaving the page: ends a running fetch or download.
    void SourceWizard_Clicks();

    // --- The tree ------------------------------------------------------------

    const std::vector<std::unique_ptr<DownloadNode>>& Roots() const { return roots_; }
    /// A click on a node's tick box: the node and its descendants take the
    /// new state; ticking ticks every ancestor, unticking unticks each
    /// ancestor left without ticked children.
    void ToggleTick(DownloadNode& node);
    /// The summary under the tree.
    std::string Updates_GetReport() const;
    DownloadNodeInfo NodeInformation(const DownloadNode& node) const;

    int Profile() const { return profile_; }
    /// The user chose a profile: scripts are ticked anew by their level.
    void ChooseProfile(int profile);

    // --- Downloading ---------------------------------------------------------

    /// The Download button: fetches every ticked file.
    void Download();
    /// The Stop button: the transfer in progress ends at its next callback.
    void Stop() { downloadRunning_ = false; }
    bool DownloadRunning() const { return downloadRunning_; }
    bool Busy() const { return busyDepth_ > 0; }
    bool ControlsEnabledState() const { return controlsEnabled_; }

    // --- The server list -----------------------------------------------------

    const std::vector<WebServerEntry>& Servers() const { return servers_; }
    int CurrentServer() const { return current_; }
    void SetCurrentServer(int index);
    void AddWebServer();
    void EditWebServer();
    void DeleteWebServer();
    void VisitWebServer();
    /// A server's tick box was clicked.
    void Web_Server_OnClickCheck(int index, bool ticked);
    /// Opens the feedback page when online.
    void ReadFeedback();
    /// Opens a link of the information view; the caller has checked it.
    void OpenLink(const std::string& address);
    std::string FeedbackAddress() const;

private:
    class BusyScope;
    struct IndexWalk;

    void SetBusy(bool busy);
    void SetControlsEnabled(bool enabled);
    void Report();
    void NotifyTree();
    void NotifyTicks(const DownloadNode* changed = nullptr);
    bool RefuseWhileBusy(const char* message);

    void AddIndexSection(IndexWalk& walk, const std::string& sectionPath, DownloadNode& parent);
    void AddFolderEntry(IndexWalk& walk, const std::string& key, const std::string& sectionPath,
                        DownloadNode& parent);
    void AddScriptEntry(const IndexWalk& walk, const std::string& key, const std::vector<std::string>& fields,
                        const std::string& sectionPath, DownloadNode& parent);
    void AddFileEntry(const IndexWalk& walk, const std::string& key, const std::vector<std::string>& fields,
                      const std::string& sectionPath, DownloadNode& parent);
    std::unique_ptr<DownloadNode> NewIndexEntry(const IndexWalk& walk, const std::string& key,
                                                const std::vector<std::string>& fields, const char* what);
    std::string LocalFileOf(const std::string& sectionPath, const std::string& key) const;
    void TickByProfile(DownloadNode& node);

    /// False when the user stopped or declined to go on; `listAnew` when
    /// the tree must be listed again once the loop is over.
    bool DownloadSelected(int tickedCount, bool& listAnew);
    void DownloadNodeFile(DownloadNode& node);
    void InstallDownloadedFile(DownloadNode& node, const std::string& temp);
    void MarkDone(DownloadNode& node);

    bool Transfer(const std::string& url, const std::string& target);
    void SaveServers() const;
    void RemoveServerNode(const std::string& entry);
    bool AnyServerIsLocal() const;
    DateTime CurrentTime() const;

    std::string programFolder_;
    std::string projectsFolder_;
    std::string settingsFile_;
    const Options& options_;
    const TLangMan& lang_;
    DownloadCenterServices services_;
    std::unique_ptr<TLogger> log_;

    std::vector<std::unique_ptr<DownloadNode>> roots_;
    std::vector<WebServerEntry> servers_;
    int current_ = 0;
    int profile_ = 1;
    bool downloadRunning_ = false;
    bool listing_ = false;
    bool transferring_ = false;
    int busyDepth_ = 0;
    bool controlsEnabled_ = false;
};

}  // namespace qs
