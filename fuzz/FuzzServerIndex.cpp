// Serves arbitrary bytes as a download server's index (updates.ini) and lets
// the download center list it. What must hold for any index: the listing
// ends, every entry it offers lies inside the Projects folder, and listing
// writes nothing there.
#include "app/DownloadCenter.h"
#include "engine/LanguageManager.h"
#include "engine/ProgramState.h"
#include "engine/SettingsFile.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "services/InternetUtils.h"

#include "FuzzSupport.h"
#include "LoopbackServer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using qs::fuzz::Check;

// Built once and kept for every run. Declaration order is also initialization order, so the
// workspace comes before the paths built from it, and options come before lang, which is given
// them.
struct Setting {
    qs::fuzz::Workspace workspace;
    qs::fuzz::LoopbackServer server;
    std::string programFolder = workspace.file("prog") + "/";
    std::string projects = programFolder + "Projects";
    std::string settingsFile = programFolder + "quillstack.ini";
    qs::Options options;
    qs::TLangMan lang{options};

    // Projects must exist before any run so the final emptiness check has a folder to look at. The
    // settings file names the loopback server as the only web server and the selected one, so
    // listing reaches no other server.
    Setting() {
        std::filesystem::create_directories(projects);
        lang.LoadDefaultLanguage();
        qs::TSettingsFile settings(settingsFile);
        Check(settings.WriteWebServers({server.Entry()}) && settings.WriteWebServerSelected({server.Entry()}));
    }
};

/// A path below the Projects folder that climbs nowhere.
bool InsideProjects(const std::string& file, const std::string& projects) {
    // The prefix must include the slash. With projects "/w/prog/Projects",
    // "/w/prog/Projects/a/b.script" passes, but "/w/prog/ProjectsX/a" fails.
    if (file.compare(0, projects.size() + 1, projects + "/") != 0)
        return false;
    const std::filesystem::path below = std::filesystem::path(file.substr(projects.size() + 1));
    // Each part is checked, so a ".." anywhere is rejected, and so is the empty last part that a
    // trailing slash gives.
    for (const auto& part : below)
        if (part == ".." || part == "." || part.empty())
            return false;
    // A doubled slash leaves an absolute remainder: "Projects//etc" gives "/etc", which
    // is_relative rejects.
    return !below.empty() && below.is_relative();
}

// Server nodes are skipped because they carry no file name. The walk recurses over the whole tree
// and checks that each child points back to its parent.
void CheckNode(const qs::DownloadCenter& center, const qs::DownloadNode& node, const std::string& projects) {
    if (!node.IsServer())
        Check(InsideProjects(node.Data.FileName, projects));
    (void)center.NodeInformation(node);
    for (const auto& child : node.Children) {
        Check(child->Parent == &node);
        CheckNode(center, *child, projects);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setting setting;
    // Only the body changes from run to run; the server and the settings file stay as the
    // constructor left them.
    setting.server.SetBody(std::string_view(reinterpret_cast<const char*>(data), size));
    qs::HeadlessUiHost ui;
    qs::TQSInternet net;
    qs::DownloadCenter center(setting.programFolder, setting.settingsFile, setting.options, setting.lang,
                              {net, ui, [] { return true; }, {}, {}});
    center.Downloads_RefreshWebServerList(false);
    Check(center.FetchServerIndex());
    // One root for the one server listed in the settings file.
    Check(center.Roots().size() == 1);
    for (const auto& root : center.Roots())
        CheckNode(center, *root, setting.projects);
    (void)center.Updates_GetReport();
    // Choosing each profile and ticking the root only selects entries. The next check requires
    // that selecting writes nothing into Projects.
    for (int profile = 0; profile < 4; ++profile)
        center.ChooseProfile(profile);
    center.ToggleTick(*center.Roots().front());
    Check(std::filesystem::is_empty(setting.projects));
    return 0;
}
