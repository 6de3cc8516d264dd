/*
 * Lists and downloads project files from web servers. The server list lives in the settings file
 * and can be refreshed from a remote list. Each ticked server's index file is fetched to a
 * temporary folder and read into a tree of DownloadNode objects, and Download walks the ticked
 * nodes in tree order, fetching each file beside its target and moving it in after an MD5 check.
 * The tree owns its nodes through unique_ptr children with raw Parent links, and ticks spread up
 * to ancestors and down to descendants. BusyScope, listing_, transferring_ and downloadRunning_
 * keep message pumping from starting a second listing, download or transfer, and downloadRunning_
 * also serves as the stop flag.
 */
#include "app/DownloadCenter.h"

#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/ScriptFunctions.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "platform/CommaText.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/InternetUtils.h"
#include "services/Md5.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <set>

namespace qs {

namespace {

// kMain is the section read in the settings file and the fetched server list; kTopSection is the
// index's root section, and folder sections are named below it after a backslash.
constexpr const char* kMain = "Main";
constexpr const char* kTopSection = "Updates";
/// Folder sections nest no deeper than this; an index is written from a real
/// folder tree, which is never this deep.
constexpr int kMaxIndexDepth = 32;

// Every event callback is optional, and an unset one is skipped.
void Emit(const std::function<void()>& event) {
    if (event)
        event();
}

template <typename... Args, typename... Values>
void Emit(const std::function<void(Args...)>& event, Values&&... values) {
    if (event)
        event(std::forward<Values>(values)...);
}

/// Every node below the roots in tree order.
void CollectPreOrder(const std::vector<std::unique_ptr<DownloadNode>>& nodes, std::vector<DownloadNode*>& out) {
    for (const auto& node : nodes) {
        out.push_back(node.get());
        CollectPreOrder(node->Children, out);
    }
}

// In pre-order a folder comes before its contents, so Download creates a folder before the files
// inside it.
std::vector<DownloadNode*> PreOrder(const std::vector<std::unique_ptr<DownloadNode>>& roots) {
    std::vector<DownloadNode*> nodes;
    CollectPreOrder(roots, nodes);
    return nodes;
}

// Clamps at the largest value instead of wrapping; for example, max-1 plus 5 gives max.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

/// The field counted from 1; empty when the line has fewer.
std::string Field(const std::vector<std::string>& fields, std::size_t number) {
    return number >= 1 && number <= fields.size() ? fields[number - 1] : std::string();
}

/// "#<bytes>": a missing, negative or unreadable number counts as 0.
std::uint64_t ParseSize(std::string_view field) {
    // The first character is skipped without being checked; for example, "#1024" gives 1024, while
    // "#-5" and "#" give 0.
    std::int64_t size = 0;
    if (field.size() < 2 || !TryStrToInt64(field.substr(1), size) || size < 0)
        return 0;
    return static_cast<std::uint64_t>(size);
}

/// The fields of an index value. Blanks and quotes are escaped first, so that
/// they survive the unescape of every field like any other escaped text.
std::vector<std::string> IndexFields(std::string_view value) {
    const std::string escaped = ReplaceAll(ReplaceAll(value, " ", "#$s"), "\"", "#$q");
    std::vector<std::string> fields = SplitString(escaped, ',');
    for (std::string& field : fields)
        field = DecodeParam(field);
    return fields;
}

/// One part of a path an index names: nothing that climbs out of its folder
/// or names a root or a drive.
bool IsSafeIndexPart(std::string_view part) {
    return !part.empty() && part != "." && part != ".." && part.find(':') == std::string_view::npos &&
           part.find('\0') == std::string_view::npos;
}

/// A folder key: parts separated by "\" (or "/"), each one safe.
bool IsSafeIndexFolder(std::string_view key) {
    // A part is checked at every delimiter and at the end, so empty parts from a leading, trailing
    // or doubled separator are refused. For example, "A\B" passes, while "A\..\B" and "A\" fail.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || IsPathDelimiter(key[i])) {
            if (!IsSafeIndexPart(key.substr(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

/// A file key: one safe part.
bool IsSafeIndexFile(std::string_view key) {
    return IsSafeIndexPart(key) && key.find('\\') == std::string_view::npos && key.find('/') == std::string_view::npos;
}

std::string WithSlashes(std::string_view path) { return ReplaceAll(path, "\\", "/"); }

/// A ticked node is downloaded with every folder above it.
void TickWithAncestors(DownloadNode& node) {
    // Overwrites every state on the chain, None included.
    for (DownloadNode* n = &node; n; n = n->Parent)
        n->State = TickState::Ticked;
}

// Compares key names without regard to case; used to tell whether the settings already hold a
// server list.
bool HasMainKey(const std::string& settingsFile, std::string_view key) {
    for (const std::string& existing : GetPrivateProfileKeys(settingsFile, kMain))
        if (SameTextAscii(existing, key))
            return true;
    return false;
}

}  // namespace

// --- Kinds and names ----------------------------------------------------------

bool DownloadNode::IsServer() const { return Data.Kind == kKindWebServer; }
bool DownloadNode::IsFolder() const { return Data.Kind == kKindFolder; }
// A script is a node whose file kind is Script and which is neither a server nor a folder.
bool DownloadNode::IsScript() const { return FileKind == DownloadFileKind::Script && !IsServer() && !IsFolder(); }

// Sets the back link before the move, so every child knows its parent. The returned reference
// stays valid when the vector grows, because the node itself lives on the heap.
DownloadNode& DownloadNode::Add(std::unique_ptr<DownloadNode> child) {
    child->Parent = this;
    Children.push_back(std::move(child));
    return *Children.back();
}

std::string CleanServerEntry(std::string_view typed) {
    std::string entry = ReplaceAllText(typed, "http://", "");
    if (!entry.empty() && entry.back() == '/')
        entry.pop_back();
    return entry;
}

std::string BackupFileName(std::string_view file, const DateTime& when) {
    const std::string extension = ExtractFileExt(file);
    // The timestamp goes before the extension and "Old" after it; for example, "a.txt" becomes
    // "a_", then the stamp, then ".txtOld".
    return ChangeFileExt(file, "") + FormatDateTime("_yyyymmddhhnn", when) + extension + "Old";
}

// --- Busy times ---------------------------------------------------------------

/// Marks the center busy for one fetch or download; nested scopes share it.
class DownloadCenter::BusyScope {
public:
    // Only the outermost scope emits busy true or false, so a fetch nested inside another busy
    // call does not flip the state.
    explicit BusyScope(DownloadCenter& center) : center_(center) {
        if (center_.busyDepth_++ == 0)
            center_.SetBusy(true);
    }
    ~BusyScope() {
        if (--center_.busyDepth_ == 0)
            center_.SetBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    DownloadCenter& center_;
};

/// One server's index as it is being read.
struct DownloadCenter::IndexWalk {
    // The local copy of the index, and the server's base address used for node addresses and log
    // messages.
    std::string indexFile;
    std::string base;
    /// Sections already read (lower case): a folder line naming one again is refused.
    std::set<std::string> visited;
};

DownloadCenter::DownloadCenter(std::string programFolder, std::string settingsFile, const Options& options,
                               const TLangMan& lang, DownloadCenterServices services)
    : programFolder_(IncludeTrailingPathDelimiter(programFolder)),
      projectsFolder_(programFolder_ + "Projects"),
      settingsFile_(std::move(settingsFile)),
      options_(options),
      lang_(lang),
      services_(std::move(services)),
      log_(std::make_unique<TLogger>(GetRootLogger(), "Download")) {
    // Clamped, so a damaged setting cannot select a level outside 0 to beta.
    profile_ = std::clamp(TSettingsFile(settingsFile_).ReadLastDownloadLevel(), 0, kProfileBeta);
}

DownloadCenter::~DownloadCenter() = default;

void DownloadCenter::SetBusy(bool busy) {
    Emit(Events.BusyChanged, busy);
    // The end of a busy time refreshes the size report.
    if (!busy)
        Report();
}

void DownloadCenter::SetControlsEnabled(bool enabled) {
    controlsEnabled_ = enabled;
    Emit(Events.ControlsEnabled, enabled);
}

void DownloadCenter::Report() { Emit(Events.ReportChanged, Updates_GetReport()); }
void DownloadCenter::NotifyTree() { Emit(Events.TreeChanged); }
void DownloadCenter::NotifyTicks(const DownloadNode* changed) { Emit(Events.TicksChanged, changed); }

// Returns true after telling the user when the center is busy; callers return on true.
bool DownloadCenter::RefuseWhileBusy(const char* message) {
    if (!Busy())
        return false;
    services_.Ui.ShowInfo(message);
    return true;
}

// An injected clock, when given, decides the time used for backup names.
DateTime DownloadCenter::CurrentTime() const { return services_.Clock ? services_.Clock() : Now(); }

// --- Listing ------------------------------------------------------------------

bool DownloadCenter::DowloadCenter_Show() {
    if (options_.NetworkEnabled)
        return true;
    services_.Ui.ShowInfo(lang_.Lang("!#1048"));
    return false;
}

void DownloadCenter::Update_Start_Loop(bool fromServerList) {
    // A running fetch or download still works on the nodes of the tree and on
    // the client's callbacks: the tree is listed anew only once it is over.
    if (Busy() || listing_)
        return;
    // Set before the online check, so a Stop during the listing can clear it.
    downloadRunning_ = true;
    Emit(Events.ProgressShown, false);
    // When offline, the controls are disabled and nothing is listed, but the old tree stays.
    if (!services_.Online || !services_.Online()) {
        services_.Ui.ShowInfo("You need to be connected on the internet to download files..");
        SetControlsEnabled(false);
        return;
    }
    listing_ = true;
    // listing_ is cleared on every return path.
    struct ListingEnd {
        bool& flag;
        ~ListingEnd() { flag = false; }
    } listingEnd{listing_};

    // Server-list mode adds the current server's index to the existing tree without clearing it;
    // adding, editing, ticking and deleting a server use it.
    if (fromServerList) {
        FetchServerIndex();
        if (!roots_.empty())
            SetControlsEnabled(true);
        Report();
        return;
    }
    // A full listing starts from an empty tree and reads the profile again from the settings.
    roots_.clear();
    NotifyTree();
    profile_ = std::clamp(TSettingsFile(settingsFile_).ReadLastDownloadLevel(), 0, kProfileBeta);
    Emit(Events.ProfileChanged, profile_);
    // If the settings lack either key, the remote list is fetched first; otherwise the stored list
    // is used as it is.
    if (HasMainKey(settingsFile_, "WebServer") && HasMainKey(settingsFile_, "WebServer_Selected"))
        Downloads_RefreshWebServerList(false);
    else
        Downloads_RefreshWebServerList(true);

    const int kept = current_;
    bool all = true;
    bool any = false;
    bool tried = false;
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        if (!servers_[i].Ticked)
            continue;
        // A Stop during one server's index ends the listing, not only that index.
        if (tried && !downloadRunning_)
            break;
        current_ = static_cast<int>(i);
        tried = true;
        const bool fetched = FetchServerIndex();
        all = all && fetched;
        any = any || fetched;
    }
    // Errors are shown only when at least one server was tried and no Stop came.
    if (tried && downloadRunning_) {
        if (!any)
            services_.Ui.ShowError(
                "None of the selected Servers could be accessed!\nPerhaps you need to define Proxy access");
        else if (!all)
            services_.Ui.ShowError("Not all servers were correctly accessed!\nPlease check your server addresses!");
    }
    // current_ goes back to its value from before the loop, clamped to the list; for example, 4
    // with 3 servers gives 2.
    current_ = std::min(kept, std::max(0, static_cast<int>(servers_.size()) - 1));
    if (roots_.empty()) {
        SetControlsEnabled(false);
        return;
    }
    SetControlsEnabled(true);
    Report();
    Emit(Events.NodeSelected, roots_.front().get());
}

void DownloadCenter::Downloads_Refresh() {
    if (Busy())
        return;
    Downloads_RefreshWebServerList(true);
    Update_Start_Loop(false);
}

void DownloadCenter::Downloads_RefreshWebServerList(bool viaServerListFile) {
    if (viaServerListFile)
        FetchServerListFile();
    const std::string list =
        GetPrivateProfileString(settingsFile_, kMain, "WebServer", JoinCommaText(DefaultWebServers()));
    const std::string selected =
        GetPrivateProfileString(settingsFile_, kMain, "WebServer_Selected", kDefaultWebServerSelected);
    servers_.clear();
    for (const std::string& entry : SplitCommaText(list))
        if (!entry.empty())
            servers_.push_back({entry, IsWebServerSelected(entry, selected)});
    current_ = 0;
    Emit(Events.ServersChanged);
}

// Copies the remote list's two values into the settings file. Returns false when there is no
// temporary folder or the transfer fails.
bool DownloadCenter::FetchServerListFile() {
    BusyScope busy(*this);
    const std::string address =
        GetPrivateProfileString(settingsFile_, kMain, "WebServer_List", kDefaultServerListAddress);
    const std::string folder = ProgramTempFolder();
    if (folder.empty())
        return false;
    const std::string file = folder + kServerListFileName;
    // An old copy is removed first, so the list that is read is the one just fetched.
    DeleteFile(file);
    // Transfer's KeepGoing stops once downloadRunning_ is false, so the flag is set for this
    // fetch.
    downloadRunning_ = true;
    if (!Transfer(address, file)) {
        // The user's own list stays: a list that could not be fetched must
        // not put the built-in servers in its place.
        log_->Error("The server list could not be fetched from " + ShownAddress(address));
        return false;
    }
    // Keys missing from the fetched file fall back to the built-in values, which are then written
    // over the user's.
    const std::string list = IniRead(file, kMain, "WebServer", JoinCommaText(DefaultWebServers()));
    const std::string selected = IniRead(file, kMain, "WebServer_Selected", kDefaultWebServerSelected);
    DeleteFile(file);
    const TSettingsFile settings(settingsFile_);
    settings.WriteMainValue("WebServer_Selected", selected);
    settings.WriteMainValue("WebServer", list);
    return true;
}

// Appends the current server's index as a new root; callers choose the server through current_.
bool DownloadCenter::FetchServerIndex() {
    // With no servers at all, the built-in ones are put in, and only the default one is ticked.
    if (servers_.empty()) {
        for (const std::string& entry : DefaultWebServers())
            servers_.push_back({entry, entry == kDefaultWebServerSelected});
        current_ = 0;
        Emit(Events.ServersChanged);
    }
    // current_ may be left over from an earlier list; the list is not empty here, so the clamp
    // gives a valid index.
    current_ = std::clamp(current_, 0, static_cast<int>(servers_.size()) - 1);
    BusyScope busy(*this);
    const std::string entry = ReplaceAllText(servers_[static_cast<std::size_t>(current_)].Entry, "http://", "");
    const std::string base = "http://" + entry;

    // The index goes to the private temporary folder, so no file of the
    // program folder is ever replaced or deleted by a fetch.
    const std::string folder = ProgramTempFolder();
    if (folder.empty())
        return false;
    IndexWalk walk;
    walk.indexFile = folder + kServerIndexName;
    walk.base = base;
    DeleteFile(walk.indexFile);
    downloadRunning_ = true;
    // The FileExists check also catches a transfer that reports success but leaves no file.
    if (!Transfer(base + "/" + kServerIndexName, walk.indexFile) || !FileExists(walk.indexFile)) {
        log_->Error("No index from " + ShownAddress(base));
        return false;
    }
    Emit(Events.ReportChanged, lang_.Lang("!#2330") + " " + ShownAddress(base) + ", " + lang_.Lang("!#2331"));

    auto server = std::make_unique<DownloadNode>();
    // The title comes from the index's Info section, or else the bare entry.
    server->Text = IniRead(walk.indexFile, "Info", "Title", entry);
    server->Data.Kind = kKindWebServer;
    server->Data.FileName = base;
    server->Data.Title = server->Text;
    server->Data.Contact = IniRead(walk.indexFile, "Info", "WebSite");
    roots_.push_back(std::move(server));
    DownloadNode& node = *roots_.back();
    AddIndexSection(walk, "", node);
    // A server without entries gets State None, so ToggleTick and the unticking of ancestors skip
    // it.
    if (node.Children.empty())
        node.State = TickState::None;
    // The index is deleted once read; the nodes keep only addresses.
    DeleteFile(walk.indexFile);
    NotifyTree();
    return true;
}

void DownloadCenter::AddIndexSection(IndexWalk& walk, const std::string& sectionPath, DownloadNode& parent) {
    // The empty path reads "Updates", and a folder key "A\B" reads "Updates\A\B".
    const std::string section = sectionPath.empty() ? std::string(kTopSection) : kTopSection + ("\\" + sectionPath);
    // The insert fails for a section already read, in any letter case, which ends cycles.
    if (!walk.visited.insert(AsciiLowerCase(section)).second)
        return;
    std::vector<std::string> lines;
    try {
        // A read that throws leaves the nodes read so far in place.
        ReadSection(walk.indexFile, section, lines, true);
    } catch (const std::exception& e) {
        log_->ErrorException("The index of " + ShownAddress(walk.base) + " could not be read", e);
        return;
    }
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        // Lines without '=' or with an empty key are skipped.
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string key = line.substr(0, equals);
        const std::vector<std::string> fields = IndexFields(std::string_view(line).substr(equals + 1));
        // The first field decides first: "Folder" makes a folder. Otherwise a script or project
        // file name makes a script entry, and anything else a plain file.
        if (SameTextAscii(Field(fields, 1), "Folder"))
            AddFolderEntry(walk, key, sectionPath, parent);
        else if (IsScriptOrProjectName(key))
            AddScriptEntry(walk, key, fields, sectionPath, parent);
        else
            AddFileEntry(walk, key, fields, sectionPath, parent);
    }
}

void DownloadCenter::AddFolderEntry(IndexWalk& walk, const std::string& key, const std::string& sectionPath,
                                    DownloadNode& parent) {
    const std::string prefix = sectionPath.empty() ? std::string() : sectionPath + "\\";
    // A folder must lie inside the section that lists it: its key names a
    // place below Projects and, read as a section, a deeper one, so neither
    // the folder nor the walk can leave Projects or run in circles.
    const auto separators = std::count_if(sectionPath.begin(), sectionPath.end(), IsPathDelimiter);
    // Counts the section's parts: "" is 0, "A" is 1 and "A\B" is 2.
    const int depth = sectionPath.empty() ? 0 : 1 + static_cast<int>(separators);
    // For example, in section "A" the key "A\B" passes. "B", "A", "A\", "A\..\x" and a key whose
    // section was already read are refused.
    if (!IsSafeIndexFolder(key) || !StartsTextAscii(key, prefix) || key.size() == prefix.size() ||
        depth >= kMaxIndexDepth || walk.visited.count(AsciiLowerCase(kTopSection + ("\\" + key)))) {
        log_->Error("Refused the folder \"" + key + "\" of the index of " + ShownAddress(walk.base));
        return;
    }
    auto node = std::make_unique<DownloadNode>();
    // Shows the part of the key below the section; for example, "A\B" under "A" shows "B".
    node->Text = key.substr(prefix.size());
    node->Data.Kind = kKindFolder;
    node->Data.Title = node->Text;
    node->Data.FileName = projectsFolder_ + "/" + WithSlashes(key);
    DownloadNode& folder = parent.Add(std::move(node));
    // A folder not yet on disk is ticked with its ancestors, so the next download creates it.
    if (!DirectoryExists(folder.Data.FileName))
        TickWithAncestors(folder);
    // Recurses into the folder's own section; the depth limit and the visited set bound the
    // recursion.
    AddIndexSection(walk, key, folder);
}

std::string DownloadCenter::LocalFileOf(const std::string& sectionPath, const std::string& key) const {
    // For example, section "A\B" and key "x.txt" give Projects/A/B/x.txt.
    return projectsFolder_ + (sectionPath.empty() ? std::string() : "/" + WithSlashes(sectionPath)) + "/" + key;
}

// What a file and a script line of the index share: the checked name, the
// address and the digest; nothing when the name is refused.
std::unique_ptr<DownloadNode> DownloadCenter::NewIndexEntry(const IndexWalk& walk, const std::string& key,
                                                            const std::vector<std::string>& fields,
                                                            const char* what) {
    if (!IsSafeIndexFile(key)) {
        log_->Error(std::string("Refused the ") + what + " \"" + key + "\" of the index of " + ShownAddress(walk.base));
        return nullptr;
    }
    auto node = std::make_unique<DownloadNode>();
    // DownloadAddress is the readable form used in messages; RequestAddress is the one actually
    // fetched.
    node->DownloadAddress = walk.base + "/" + Field(fields, 1);
    // Each segment is requested percent-encoded: the index names files as they
    // are, "#", "%" and blanks included, and only encoded do they come back.
    node->RequestAddress = walk.base + "/" + PercentEncodedPath(WithSlashes(Field(fields, 1)));
    // The second field is the expected digest, compared without regard to case after the download.
    node->MD5 = Field(fields, 2);
    return node;
}

void DownloadCenter::AddFileEntry(const IndexWalk& walk, const std::string& key,
                                  const std::vector<std::string>& fields, const std::string& sectionPath,
                                  DownloadNode& parent) {
    std::unique_ptr<DownloadNode> node = NewIndexEntry(walk, key, fields, "file");
    if (!node)
        return;
    // File fields are, in order: path, digest, size.
    node->Size = ParseSize(Field(fields, 3));
    node->Text = key + " (" + SizeText(node->Size) + ")";
    // The kind is the extension without its dot, or empty.
    node->Data.Kind = ExtractFileExt(key).empty() ? std::string() : ExtractFileExt(key).substr(1);
    node->Data.FileName = LocalFileOf(sectionPath, key);
    node->Data.Title = key;
    node->FileKind = DownloadFileKindOf(key);
    DownloadNode& file = parent.Add(std::move(node));
    // Ticked when the local copy is missing or its size differs; the contents are not compared
    // here.
    const std::optional<std::uint64_t> localSize = FileSizeOf(file.Data.FileName);
    if (!localSize || *localSize != file.Size)
        TickWithAncestors(file);
}

void DownloadCenter::AddScriptEntry(const IndexWalk& walk, const std::string& key,
                                    const std::vector<std::string>& fields, const std::string& sectionPath,
                                    DownloadNode& parent) {
    std::unique_ptr<DownloadNode> node = NewIndexEntry(walk, key, fields, "script");
    if (!node)
        return;
    // Script fields are path, digest, version, title, description, author, contact, size and
    // level. A missing version gives 0 and a missing level gives 2.
    node->Data.Version = StrToIntDef(Trim(Field(fields, 3)), 0);
    node->Data.Title = Field(fields, 4);
    node->Data.Description = Field(fields, 5);
    node->Data.Author = Field(fields, 6);
    node->Data.Contact = Field(fields, 7);
    node->Size = ParseSize(Field(fields, 8));
    node->Data.Download_Level = StrToIntDef(Trim(Field(fields, 9)), 2);
    node->Text = key + " (" + SizeText(node->Size) + ")";
    node->Data.Kind = AsciiLowerCase(ExtractFileExt(key).substr(1));
    node->FileKind = DownloadFileKind::Script;
    node->Data.FileName = LocalFileOf(sectionPath, key);
    TickByProfile(parent.Add(std::move(node)));
}

void DownloadCenter::TickByProfile(DownloadNode& node) {
    const std::string& local = node.Data.FileName;
    // A local script whose main version is at least the index's is up to date and stays unticked;
    // a local file without a version counts as 1.
    if (FileExists(local) && StrToIntDef(Trim(IniRead(local, "main", "version", "1")), 1) >= node.Data.Version) {
        node.State = TickState::Unticked;
        return;
    }
    // Otherwise the profile decides; for example, profile 2 ticks scripts of level 0 to 2 and
    // leaves level 3 unticked.
    if (profile_ >= node.Data.Download_Level) {
        TickWithAncestors(node);
    } else {
        node.State = TickState::Unticked;
    }
}

// --- The tree -----------------------------------------------------------------

namespace {

void SetDescendants(DownloadNode& node, TickState state) {
    for (auto& child : node.Children) {
        // States of None are kept, so empty servers stay outside the ticks.
        if (child->State != TickState::None)
            child->State = state;
        SetDescendants(*child, state);
    }
}

bool AnyChildTicked(const DownloadNode& node) {
    return std::any_of(node.Children.begin(), node.Children.end(), [](const auto& c) { return c->IsTicked(); });
}

/// Unticks the ancestors left without a ticked child.
void UntickEmptyAncestors(DownloadNode& node) {
    // Stops at the first ancestor that still has a ticked child, since it and everything above it
    // stay needed.
    for (DownloadNode* p = node.Parent; p && !AnyChildTicked(*p); p = p->Parent)
        if (p->State != TickState::None)
            p->State = TickState::Unticked;
}

}  // namespace

void DownloadCenter::ToggleTick(DownloadNode& node) {
    if (node.State == TickState::None)
        return;
    // A click flips the node; the new state spreads to every descendant and, when ticking, up to
    // every ancestor.
    const TickState state = node.IsTicked() ? TickState::Unticked : TickState::Ticked;
    node.State = state;
    SetDescendants(node, state);
    if (state == TickState::Ticked) {
        for (DownloadNode* p = node.Parent; p; p = p->Parent)
            if (p->State != TickState::None)
                p->State = TickState::Ticked;
    } else {
        UntickEmptyAncestors(node);
    }
    // Without a node, NotifyTicks signals that any tick may have changed.
    NotifyTicks();
    Report();
}

std::string DownloadCenter::Updates_GetReport() const {
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    for (const DownloadNode* node : PreOrder(roots_)) {
        // Only ticked files count; folders and servers are left out.
        if (node->IsTicked() && !node->IsFolder() && !node->IsServer()) {
            ++count;
            total = SaturatingAdd(total, node->Size);
        }
    }
    // A zero total gives an empty report even when zero-size files are ticked. For example, files
    // of 1 KB and 3 KB give a count of 2, a total of 4 KB and the plural wording.
    if (total < 1)
        return {};
    if (count == 1)
        return "1 " + lang_.Lang("!#2335") + " " + SizeText(total);
    return std::to_string(count) + " " + lang_.Lang("!#2333") + " " + SizeText(total) + " " + lang_.Lang("!#2334");
}

DownloadNodeInfo DownloadCenter::NodeInformation(const DownloadNode& node) const {
    DownloadNodeInfo info;
    info.Address = ShownAddress(node.DownloadAddress);
    const DownloadNode* script = node.IsScript() ? &node : nullptr;
    // A folder holding a script.project file is described by that script; with several, the last
    // one wins.
    if (node.IsFolder()) {
        for (const auto& child : node.Children)
            if (child->IsScript() && SameTextAscii(ExtractFileName(child->Data.FileName), "script.project"))
                script = child.get();
    }
    if (node.IsServer()) {
        info.Page = "get_webpage";
        info.Title = node.Text;
        info.WebSite = node.Data.Contact;
    } else if (script) {
        info.Page = "script";
        info.Title = script->Data.Title;
        info.Author = script->Data.Author;
        info.Description = script->Data.Description;
        info.Version = "Version " + std::to_string(script->Data.Version);
        info.WebSite = script->Data.Contact;
        // The size is shown only for the script itself, not for a folder described through its
        // script.
        if (script == &node)
            info.Size = SizeText(node.Size);
    } else {
        info.Page = "file";
        info.Title = node.IsFolder() ? node.Text : node.Data.Title;
        if (!node.IsFolder())
            info.Size = SizeText(node.Size);
        info.WebSite = ShownAddress(node.DownloadAddress);
    }
    return info;
}

void DownloadCenter::ChooseProfile(int profile) {
    // Out-of-range profiles and calls while busy are ignored; with no tree yet, the profile is
    // only remembered, not saved.
    if (Busy() || profile < 0 || profile > kProfileBeta)
        return;
    if (roots_.empty()) {
        profile_ = profile;
        return;
    }
    const TSettingsFile settings(settingsFile_);
    // Choosing beta when the settings forbid it warns once and then allows it.
    if (profile == kProfileBeta && settings.ReadAllowBeta() == "0") {
        services_.Ui.ShowWarning(lang_.Lang("!#1027"));
        settings.WriteAllowBeta("1");
    }
    profile_ = profile;
    // Only scripts are ticked again; files keep the ticks from their size check or from the user.
    for (DownloadNode* node : PreOrder(roots_))
        if (node->IsScript())
            TickByProfile(*node);
    NotifyTicks();
    Report();
    settings.WriteLastDownloadLevel(profile);
}

// --- Downloading ----------------------------------------------------------------

bool DownloadCenter::AnyServerIsLocal() const {
    // A server at localhost can be reached without a connection, so it lets Download go on
    // offline.
    return std::any_of(servers_.begin(), servers_.end(),
                       [](const WebServerEntry& s) { return ContainsTextAnsi(s.Entry, "localhost"); });
}

void DownloadCenter::Download() {
    if (Busy())
        return;
    bool stopped = false;
    bool listAnew = false;
    {
        BusyScope busy(*this);
        const std::vector<DownloadNode*> nodes = PreOrder(roots_);
        // Ticked servers and folders count too, while position counts only files, so the progress
        // can end below this total.
        const int ticked =
            static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](auto* n) { return n->IsTicked(); }));
        if (ticked == 0)
            return;
        if ((!services_.Online || !services_.Online()) && !AnyServerIsLocal()) {
            services_.Ui.ShowInfo("You need to be connected on the internet to download selected files..");
            return;
        }
        Emit(Events.ProgressShown, true);
        // Returns false when stopped; listAnew asks for a new listing once the busy scope has
        // ended.
        stopped = !DownloadSelected(ticked, listAnew);
        Emit(Events.ProgressShown, false);
    }
    // The tree is read anew from the servers only now that the loop no
    // longer holds its nodes: what was fetched so far is found in place and
    // unticked.
    if (listAnew)
        Update_Start_Loop(false);
    Emit(Events.DownloadFinished, stopped);
}

bool DownloadCenter::DownloadSelected(int tickedCount, bool& listAnew) {
    downloadRunning_ = true;
    int position = 0;
    for (DownloadNode* node : PreOrder(roots_)) {
        // Pumping lets a Stop reach SourceWizard_Clicks between files; the entries that rebuild
        // the tree check Busy() and return, so the nodes stay in place.
        services_.Ui.PumpMessages();
        if (!downloadRunning_)
            return false;
        if (!node->IsTicked()) {
            log_->Trace("Disabled element: " + node->Data.FileName);
            continue;
        }
        if (node->IsServer()) {
            log_->Trace("Webserver element: " + node->Data.FileName);
            continue;
        }
        if (node->IsFolder()) {
            // Folders are created, not fetched; pre-order puts this before their files.
            ForceDirectories(node->Data.FileName);
            continue;
        }
        Emit(Events.NodeSelected, node);
        Emit(Events.FileStarted, *node, ++position, tickedCount);
        Report();
        DownloadNodeFile(*node);
        // A Stop during this file, from the pump or from the failure question, asks for a new
        // listing so the tree shows what was fetched.
        if (!downloadRunning_) {
            listAnew = true;
            return false;
        }
    }
    return true;
}

void DownloadCenter::DownloadNodeFile(DownloadNode& node) {
    const std::string& address = node.RequestAddress;
    ForceDirectories(ExtractFileDir(node.Data.FileName));
    // The temporary file sits beside the target, so the final move stays inside one folder.
    const TemporaryFileBeside temp(node.Data.FileName);
    log_->Trace("Downloading project element \"" + ShownAddress(address) + "\"");
    const bool fetched = !temp.path().empty() && Transfer(address, temp.path());
    // An empty temporary path means the file could not be made, which is logged with the system's
    // error.
    if (temp.path().empty())
        log_->Error("No temporary file could be made beside " + node.Data.FileName + ": " + LastErrorText());
    if (!fetched) {
        // The question is asked only while the run goes on, so a Stop gives no question; answering
        // No stops the whole run.
        if (downloadRunning_ &&
            !services_.Ui.AskYesNo("An error has ocurred and " + ShownAddress(node.DownloadAddress) +
                                   " was not downloaded.\n\n" +
                                   "Continue download?"))
            downloadRunning_ = false;
        return;
    }
    InstallDownloadedFile(node, temp.path());
}

void DownloadCenter::InstallDownloadedFile(DownloadNode& node, const std::string& temp) {
    // An existing file of another letter case is the one replaced (and kept
    // as the backup), under its own name.
    const std::string resolved = ResolvePath(node.Data.FileName);
    // The existing path in whatever letter case it has, or the index's name when there is no such
    // file.
    const std::string& local = FileExists(resolved) ? resolved : node.Data.FileName;
    const std::string digest = FileMD5(temp);
    // An empty digest also fails the check; the temporary file is removed and the node stays
    // ticked.
    if (digest.empty() || !SameTextAscii(digest, node.MD5)) {
        services_.Ui.ShowWarning("Warning!\nFile " + local + " failed the integrity check");
        DeleteFile(temp);
        return;
    }
    // A read-only file is the user's to keep under its name: neither replaced
    // nor moved aside for a backup.
    if (FileExists(local) && (GetFileAttributes(local) & FILE_ATTRIBUTE_READONLY)) {
        services_.Ui.ShowWarning("File " + local + " is read-only and was not replaced");
        DeleteFile(temp);
        return;
    }
    std::string backup;
    // With RenameCurrent set, the old file is kept as a timestamped backup; if that move fails,
    // nothing is replaced.
    if (FileExists(local) && options_.RenameCurrent) {
        backup = BackupFileName(local, CurrentTime());
        if (!MoveFile(local, backup)) {
            log_->Error("Could not keep " + local + " as " + backup + "; the new file was not put in place");
            DeleteFile(temp);
            return;
        }
    }
    // On failure the backup is moved back, so the original name holds the old file again.
    if (!MoveFileOver(temp, local)) {
        log_->Error("Could not put the downloaded file in place of " + local);
        if (!backup.empty())
            MoveFile(backup, local);
        DeleteFile(temp);
        return;
    }
    // Only a file that was checked and put in place is unticked.
    MarkDone(node);
}

void DownloadCenter::MarkDone(DownloadNode& node) {
    node.State = TickState::Unticked;
    UntickEmptyAncestors(node);
    // Only the file and its folders changed: a run of n files must not show
    // every tick of the tree n times.
    NotifyTicks(&node);
}

bool DownloadCenter::Transfer(const std::string& url, const std::string& target) {
    // The callbacks of the transfer in progress are running further up the
    // stack: a second transfer would move them away under it.
    if (transferring_) {
        log_->Error("Refused to fetch " + ShownAddress(url) + " while another transfer runs");
        return false;
    }
    struct TransferScope {
        bool& flag;
        explicit TransferScope(bool& f) : flag(f) { flag = true; }
        ~TransferScope() { flag = false; }
    } scope(transferring_);
    TQSInternet& net = services_.Net;
    // The client may serve other callers too: its callbacks are ours only for this transfer.
    auto keepGoing = std::move(net.KeepGoing);
    auto progress = std::move(net.Progress);
    const std::string prefix = LastPathComponent(url) + ": ";
    auto lastLabel = std::chrono::steady_clock::time_point{};
    net.KeepGoing = [this] {
        services_.Ui.PumpMessages();
        return downloadRunning_;
    };
    // Captures locals by reference, which holds only during this call; the callback is replaced
    // before the function returns.
    net.Progress = [&](std::int64_t received, std::int64_t total) {
        std::string label;
        const auto now = std::chrono::steady_clock::now();
        // A label is made at most once a second; in between, the counts are sent with an empty
        // label.
        if (now - lastLabel >= std::chrono::milliseconds(1000)) {
            lastLabel = now;
            // A negative received count is shown as 0; the total is added only when it is known.
            label = prefix + SizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(received, 0)));
            if (total > 0)
                label += " / " + SizeText(static_cast<std::uint64_t>(total)) + " ";
        }
        Emit(Events.FileProgress, received, total, label);
    };
    bool fetched = false;
    try {
        fetched = net.HTTPDownload(url, target);
        if (!fetched)
            log_->Error("Download of " + ShownAddress(url) + " failed: " + net.LastError());
    } catch (const std::exception& e) {
        log_->ErrorException("Download of " + ShownAddress(url) + " failed", e);
    }
    net.KeepGoing = std::move(keepGoing);
    net.Progress = std::move(progress);
    return fetched;
}

// --- The server list ---------------------------------------------------------------

void DownloadCenter::SetCurrentServer(int index) {
    if (index >= 0 && index < static_cast<int>(servers_.size()))
        current_ = index;
}

// The full list and the ticked subset are both written, and together they decide the servers of
// the next listing.
void DownloadCenter::SaveServers() const {
    std::vector<std::string> all;
    std::vector<std::string> ticked;
    for (const WebServerEntry& server : servers_) {
        all.push_back(server.Entry);
        if (server.Ticked)
            ticked.push_back(server.Entry);
    }
    const TSettingsFile settings(settingsFile_);
    settings.WriteWebServerSelected(ticked);
    settings.WriteWebServers(all);
}

void DownloadCenter::RemoveServerNode(const std::string& entry) {
    const std::string base = "http://" + entry;
    const auto found = std::find_if(roots_.begin(), roots_.end(),
                                    [&](const auto& node) { return SameTextAscii(node->Data.FileName, base); });
    if (found == roots_.end())
        return;
    roots_.erase(found);
    NotifyTree();
}

void DownloadCenter::AddWebServer() {
    if (RefuseWhileBusy("Please wait for download process to finish before adding a new web server.."))
        return;
    const std::optional<std::string> typed =
        services_.Ui.InputBox("Add a new web server", "Add a new web server", "http://");
    if (!typed)
        return;
    const std::string entry = CleanServerEntry(*typed);
    const bool listed = std::any_of(servers_.begin(), servers_.end(),
                                    [&](const WebServerEntry& s) { return SameTextAscii(s.Entry, entry); });
    // Blank entries and entries already listed in any case are ignored; a new one is ticked,
    // selected, saved and listed at once.
    if (entry.empty() || listed)
        return;
    servers_.push_back({entry, true});
    current_ = static_cast<int>(servers_.size()) - 1;
    SaveServers();
    Emit(Events.ServersChanged);
    Update_Start_Loop(true);
}

void DownloadCenter::EditWebServer() {
    if (RefuseWhileBusy("Please wait for download process to finish before adding a new web server.."))
        return;
    if (current_ < 0 || current_ >= static_cast<int>(servers_.size()))
        return;
    WebServerEntry& server = servers_[static_cast<std::size_t>(current_)];
    const std::optional<std::string> typed = services_.Ui.InputBox("Edit web server", "Edit web server", server.Entry);
    if (!typed)
        return;
    const std::string entry = CleanServerEntry(*typed);
    const bool listed = std::any_of(servers_.begin(), servers_.end(),
                                    [&](const WebServerEntry& s) { return SameTextAscii(s.Entry, entry); });
    // Editing to the same entry counts as listed and does nothing.
    if (entry.empty() || listed)
        return;
    // The old server's node is dropped before the entry changes, because it is found by the old
    // name.
    RemoveServerNode(server.Entry);
    server.Entry = entry;
    SaveServers();
    Emit(Events.ServersChanged);
    Update_Start_Loop(true);
}

void DownloadCenter::DeleteWebServer() {
    if (RefuseWhileBusy("Please wait for download process to finish before removing this web server.."))
        return;
    if (current_ < 0 || current_ >= static_cast<int>(servers_.size()))
        return;
    RemoveServerNode(servers_[static_cast<std::size_t>(current_)].Entry);
    if (roots_.empty())
        SetControlsEnabled(false);
    servers_.erase(servers_.begin() + current_);
    // current_ returns to the first server after the erase.
    current_ = 0;
    // With servers left, the tree is not listed again; with none, a full listing runs, which may
    // fetch the remote list.
    if (!servers_.empty()) {
        SaveServers();
        Emit(Events.ServersChanged);
        Report();
        return;
    }
    SaveServers();
    Emit(Events.ServersChanged);
    Emit(Events.ReportChanged, std::string());
    Update_Start_Loop(false);
}

void DownloadCenter::VisitWebServer() {
    if (current_ >= 0 && current_ < static_cast<int>(servers_.size()) && services_.OpenUrl)
        services_.OpenUrl("http://" + servers_[static_cast<std::size_t>(current_)].Entry);
}

void DownloadCenter::Web_Server_OnClickCheck(int index, bool ticked) {
    if (index < 0 || index >= static_cast<int>(servers_.size()))
        return;
    if (RefuseWhileBusy(ticked ? "Please wait for download process to finish before adding a new web server.."
                               : "Please wait for download process to finish before removing this web server..")) {
        // A refused click emits ServersChanged again, so the view can restore the box's old state.
        Emit(Events.ServersChanged);
        return;
    }
    WebServerEntry& server = servers_[static_cast<std::size_t>(index)];
    server.Ticked = ticked;
    SaveServers();
    // A server ticked again is listed afresh, never twice.
    RemoveServerNode(server.Entry);
    // An unticked server only loses its node; the controls are disabled once no root is left.
    if (!ticked) {
        if (roots_.empty()) {
            SetControlsEnabled(false);
            Emit(Events.ReportChanged, std::string());
            return;
        }
        Report();
        return;
    }
    // A ticked server becomes the current one, and its index is added to the tree.
    current_ = index;
    Update_Start_Loop(true);
}

std::string DownloadCenter::FeedbackAddress() const {
    return GetPrivateProfileString(settingsFile_, kMain, "Feedback_Page", kDefaultFeedbackAddress);
}

void DownloadCenter::ReadFeedback() {
    const std::string address = FeedbackAddress();
    // Without a connection, only a message is shown.
    if (services_.Online && services_.Online()) {
        if (services_.OpenUrl)
            services_.OpenUrl(address);
        return;
    }
    services_.Ui.ShowInfo("You need to be online to acess " + address);
}

void DownloadCenter::OpenLink(const std::string& address) {
    if (services_.OpenUrl)
        services_.OpenUrl(address);
}

// Clearing the flag stops the listing and download loops and, through KeepGoing, the transfer in
// progress.
void DownloadCenter::SourceWizard_Clicks() { downloadRunning_ = false; }

}  // namespace qs
