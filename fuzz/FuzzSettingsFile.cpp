// Feeds arbitrary bytes as the program's settings file to every reader of it
// and then changes one key, as the option check boxes do: reading never
// fails, the changed key reads back, and every value the readers saw before
// reads the same after the write.
#include "engine/SettingsFile.h"
#include "engine/ProgramState.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using qs::fuzz::Check;

namespace {

/// Everything the readers give, as text, for comparing two readings.
std::vector<std::string> WhatTheReadersSee(const qs::TSettingsFile& settings) {
    // Fresh structures, so every value comes from the file or from the readers' defaults.
    qs::Options o;
    qs::WindowSettings w;
    settings.Read(o, w);
    std::vector<std::string> seen;
    // Numbers and flags become text, so the whole reading is one vector compared with ==. The
    // fixed order makes each position mean the same key in both readings.
    for (int number : {w.X, w.Y, w.XX, w.YY, w.SP, w.DN, w.InterfaceGrid, o.AutoSave, o.ValueTimeout})
        seen.push_back(std::to_string(number));
    for (bool flag : {o.ErrorStop, o.ForceWarning, o.SyntaxWarn, o.ParameterCount, o.ExtractWarn, o.LogOriginal,
                      o.LogComment, o.LogEnglish, o.AskForDownload, o.UseTimeout, o.NetworkEnabled, o.ShowVariables,
                      o.LogTimeStamp, o.LogAuto, o.LogStop, o.ViewLogAfterProcess, o.ViewLogInBrowser,
                      o.ShowSourceTab, o.RunExternal, o.Mandatory, o.LanguageDebug, o.EnableCodeBox,
                      o.EnableRefreshButton, o.RenameCurrent, o.SourceIndenting, o.RegisterExtensions})
        seen.push_back(flag ? "1" : "0");
    seen.insert(seen.end(), w.WebServers.begin(), w.WebServers.end());
    seen.insert(seen.end(), {w.WebServerSelected, w.RegisterExtensionsWith, w.RegisterExtensionsDouble,
                             w.RegisterExtensionsRight, w.CustomLogo, w.CustomTitle, o.WebCheckDomain});
    // Each drive table row becomes "letter=folder", so a changed letter or folder shows up in the
    // comparison.
    for (const auto& [letter, folder] : settings.ReadDriveTable())
        seen.push_back(std::string(1, letter) + "=" + folder);
    // The language is read first because the stop-agree key and its value are looked up for that
    // language.
    const std::string language = settings.ReadLanguage();
    seen.insert(seen.end(), {settings.ReadDebugLogEnabled(), settings.ReadLastProject(), language,
                             settings.StopAgreeKey(language), settings.ReadStopAgree(language),
                             settings.ReadAllowBeta(), std::to_string(settings.ReadLastDownloadLevel())});
    const qs::ProxySettings p = settings.ReadProxySettings({});
    seen.insert(seen.end(), {p.HTTPHost, p.HTTPUser, p.HTTPPassword, p.FTPHost, p.FTPUser, p.FTPPassword, p.DNS,
                             std::to_string(p.HTTPPort), std::to_string(p.FTPPort), std::to_string(p.PingType),
                             p.UseHTTPProxy ? "1" : "0", p.HTTPBasicAuth ? "1" : "0", p.UseFTPProxy ? "1" : "0",
                             p.FTPBasicAuth ? "1" : "0"});
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qs::fuzz::Workspace workspace;
    static const std::string file = workspace.file("quillstack.ini");
    // The file is rewritten for every run, so each input starts from its own bytes.
    qs::fuzz::WriteBytes(file, std::string_view(reinterpret_cast<const char*>(data), size));
    const qs::TSettingsFile settings(file);

    const std::vector<std::string> before = WhatTheReadersSee(settings);
    // LastLog is not among the values collected above, so any difference in the second reading
    // comes from the write disturbing other keys.
    Check(settings.WriteLastLog("/logs/fuzz log.html"));
    // "none" is what comes back when the key is missing. A match therefore shows that the write
    // landed and that the path, blank included, was stored whole.
    Check(settings.ReadLastLog("none") == "/logs/fuzz log.html");
    // This must hold even when the input has duplicate sections or keys or malformed lines that
    // the write has to pass over.
    Check(WhatTheReadersSee(settings) == before);
    return 0;
}
