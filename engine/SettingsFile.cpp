/*
 * Reads and writes the program's settings file through the profile functions, under the sections
 * Main, Custom, Proxy and Drives. Start-up reading goes through one SettingsReader snapshot, in a
 * fixed key order, with the values the caller already holds as defaults, so a missing key changes
 * nothing. Boolean keys are described by FlagKey tables, each with one of three stored forms that
 * the reader and the matching writer must agree on. Every write goes through Write, which first
 * makes section headers plain and then rewrites the file, or edits one line in place when a
 * rewrite would lose characters. WriteAtExit saves the window layout and several options, and does
 * so only in normal mode.
 */
#include "engine/SettingsFile.h"

#include "engine/IniCommands.h"
#include "engine/PlainLineFile.h"
#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/ScriptIniFile.h"

#include <exception>
#include <utility>
#include <vector>

namespace qs {

namespace {

// Section names shared by every reader and writer below.
constexpr const char* kMain = "Main";
constexpr const char* kCustom = "Custom";
constexpr const char* kProxy = "Proxy";
constexpr const char* kDrives = "Drives";
// ReadLanguage returns this when no language is stored, and StopAgreeKey treats it, in any case,
// like no language at all.
constexpr const char* kDefaultLanguage = "_default";

// The two stored Boolean forms. A writer must use the form its key's reader expects: SyntaxWarn is
// read as OneZero, so ChangeSyntaxWarn writes "1" or "0".
const char* TrueFalse(bool on) { return on ? "True" : "False"; }
const char* OneZero(bool on) { return on ? "1" : "0"; }

/// How a Boolean key is stored and read back.
enum class FlagForm {
    OneZero,           ///< "1"/"0", on exactly when "1"
    TrueExact,         ///< "True"/"False", on exactly when "True"
    TrueAnyCase,       ///< "True"/"False", on when "True" in any case
};

// Points at the Options field through a pointer to member, so one loop can read any Boolean
// option.
struct FlagKey {
    const char* key;
    FlagForm form;
    bool Options::*option;
};

// The Boolean options in the order the start-up reads them. The default of
// each is the option's built-in initial value.
constexpr FlagKey kFlagKeysBeforeTexts[] = {
    {"ShowSourceTab", FlagForm::TrueExact, &Options::ShowSourceTab},
    {"ViewLogAfterProcess", FlagForm::OneZero, &Options::ViewLogAfterProcess},
    {"Run_External", FlagForm::TrueExact, &Options::RunExternal},
    {"ViewLogInBrowser", FlagForm::OneZero, &Options::ViewLogInBrowser},
    {"LogTimeStamp", FlagForm::OneZero, &Options::LogTimeStamp},
    {"LogAuto", FlagForm::OneZero, &Options::LogAuto},
    {"LogStop", FlagForm::OneZero, &Options::LogStop},
    {"ShowVariables", FlagForm::OneZero, &Options::ShowVariables},
    {"RegisterExtensions", FlagForm::OneZero, &Options::RegisterExtensions},
    {"ErrorStop", FlagForm::TrueExact, &Options::ErrorStop},
    {"ExtractWarn", FlagForm::TrueExact, &Options::ExtractWarn},
    {"ForceWarning", FlagForm::TrueExact, &Options::ForceWarning},
    {"ParameterCount", FlagForm::TrueExact, &Options::ParameterCount},
    {"SyntaxWarn", FlagForm::OneZero, &Options::SyntaxWarn},
};

// The tables are split where Read interleaves non-flag keys (AutoSave, DisableNetwork,
// ValueTimeout), which keeps the start-up order fixed.
constexpr FlagKey kFlagKeysAfterAutoSave[] = {
    {"LogOriginal", FlagForm::TrueAnyCase, &Options::LogOriginal},
    {"LogComment", FlagForm::TrueAnyCase, &Options::LogComment},
    {"LanguageDebug", FlagForm::TrueAnyCase, &Options::LanguageDebug},
    {"Enable_CodeBox", FlagForm::TrueExact, &Options::EnableCodeBox},
    {"Enable_RefreshButton", FlagForm::TrueExact, &Options::EnableRefreshButton},
};

constexpr FlagKey kFlagKeysAfterNetwork[] = {
    {"AskForDownload", FlagForm::TrueExact, &Options::AskForDownload},
    {"RenameCurrent", FlagForm::TrueExact, &Options::RenameCurrent},
};

constexpr FlagKey kFlagKeysAfterTimeout[] = {
    {"UseTimeout", FlagForm::TrueExact, &Options::UseTimeout},
    {"SourceIndenting", FlagForm::TrueExact, &Options::SourceIndenting},
    // Written by its check box; read back so the user's choice outlives a restart.
    {"LogEnglish", FlagForm::TrueExact, &Options::LogEnglish},
};

// Used to build each read's default in the key's own form. LogAuto true gives "1", which
// FlagFromText turns back into true, so a missing key keeps the current value.
const char* StoredForm(FlagForm form, bool on) { return form == FlagForm::OneZero ? OneZero(on) : TrueFalse(on); }

// "true" reads as off for a TrueExact key but as on for a TrueAnyCase one. Any other text, such as
// "yes", reads as off in every form.
bool FlagFromText(FlagForm form, std::string_view value) {
    switch (form) {
        case FlagForm::OneZero:
            return value == "1";
        case FlagForm::TrueExact:
            return value == "True";
        case FlagForm::TrueAnyCase:
            return SameTextAscii(value, "True");
    }
    return false;
}

/// Reads every setting from one reading of the file: start-up asks for some
/// fifty keys.
class SettingsReader {
public:
    // The snapshot is taken here, and every later Text and Integer call is answered from it.
    explicit SettingsReader(const std::string& file) : profile_(file) {}

    std::string Text(std::string_view section, std::string_view key, std::string_view defaultValue) const {
        return profile_.GetString(section, key, defaultValue);
    }
    // Integer keys are looked up only in [Main].
    int Integer(std::string_view key, int defaultValue) const { return profile_.GetInt(kMain, key, defaultValue); }
    void Flags(const FlagKey* begin, const FlagKey* end, Options& options) const {
        for (const FlagKey* k = begin; k != end; ++k) {
            std::string value = Text(kMain, k->key, StoredForm(k->form, options.*(k->option)));
            options.*(k->option) = FlagFromText(k->form, value);
        }
    }

private:
    ProfileSnapshot profile_;
};

// N is deduced from the table, so a key added to a table is read without any other change.
template <size_t N>
void ReadFlags(const SettingsReader& reader, const FlagKey (&keys)[N], Options& options) {
    reader.Flags(keys, keys + N, options);
}

// Quotes in the program arguments are stored as "#$q", so the profile reader can never strip them
// as an enclosing pair. For example, "%1" in quotes is stored as #$q%1#$q and read back with its
// quotes.
std::string QuotesFromEscape(std::string_view text) { return ReplaceTextAnsi(text, "#$q", "\""); }
std::string QuotesToEscape(std::string_view text) { return ReplaceAll(text, "\"", "#$q"); }

/// A stored value that the normalising writer or the profile reader would
/// change (blanks at either end, one pair of enclosing quotes) goes into
/// double quotes, which the reader strips again.
std::string ProtectedValue(std::string_view value) {
    // Any byte up to 0x20 counts as a blank, control characters included. The cast keeps bytes
    // above 127 from being taken as blanks.
    bool blankAtEnd = !value.empty() && (static_cast<unsigned char>(value.front()) <= ' ' ||
                                         static_cast<unsigned char>(value.back()) <= ' ');
    // Covers both quote kinds. 'ab' is stored as "'ab'", so the reader strips only the outer
    // double pair. A single quote character alone (size 1) is not enclosed.
    bool enclosed =
        value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
    if (!blankAtEnd && !enclosed)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

/// The online-test host the options hold, or the built-in one.
std::string OnlineTestHost(const Options& options) {
    // An empty host falls back to the built-in kDefaultWebCheckDomain.
    return options.WebCheckDomain.empty() ? kDefaultWebCheckDomain : options.WebCheckDomain;
}

/// The profile reader takes a line that begins with "[" and holds a "]" for a
/// section header, named up to its first "]": "[Main] ; options" is [Main].
/// The normalising writer wants the line to end with that "]"; otherwise it
/// names the section differently. Such headers are first rewritten as
/// "[name]", so a write never loses what the reader sees. A line without any
/// "]" is no header to either and stays as it is. The lines are the reader's
/// lines (any line end, UTF-16LE with its mark, a UTF-8 mark held apart).
bool MakeSectionHeadersPlain(const std::string& file) {
    // A file that cannot be loaded makes this return false, so Write fails before writing the
    // value.
    std::optional<PlainLineFile> text = PlainLineFile::Load(file);
    if (!text)
        return false;
    bool changed = false;
    for (std::string& line : text->lines) {
        std::string trimmed = Trim(line);
        size_t close = trimmed.find(']');
        // Headers already ending in "]" are left as they are. For "[ Main ] ; x", close is 7, the
        // name between the brackets is trimmed, and the line becomes "[Main]".
        if (trimmed.starts_with('[') && close != std::string::npos && close != trimmed.size() - 1) {
            line = "[" + Trim(std::string_view(trimmed).substr(1, close - 1)) + "]";
            changed = true;
        }
    }
    // The file is saved only when some header changed. Otherwise the result is true and the file
    // is not touched.
    return !changed || text->Save(file);
}

/// False only for a file read whole whose lines cannot give it back; a file
/// that cannot be read is left to the normal write to report.
bool RewritesWithoutLoss(const std::string& file) {
    const std::optional<PlainLineFile> text = PlainLineFile::Load(file);
    // An unreadable file gives true, which sends Write down the normal path, where the failure is
    // reported.
    return !text || text->lossless;
}

std::optional<char> DriveLetterOfKey(std::string_view key) {
    // Accepts "c" or "C:" and nothing longer. The letter is upper-cased, so both name drive C.
    if (key.empty() || key.size() > 2 || (key.size() == 2 && key[1] != ':'))
        return std::nullopt;
    char letter = AsciiUpper(key[0]);
    if (letter < 'A' || letter > 'Z')
        return std::nullopt;
    return letter;
}

}  // namespace

const std::vector<std::string>& DefaultWebServers() {
    // Built once, on the first call. The returned reference stays valid for the life of the
    // program.
    static const std::vector<std::string> servers = {
        "localhost/quillstack/mirror1", "localhost/quillstack/mirror2", "localhost/quillstack/mirror3",
        "localhost/quillstack/mirror4", "localhost/quillstack/mirror5", "localhost/quillstack/mirror6",
        "localhost/quillstack/mirror7", "localhost/quillstack/mirror8",
    };
    return servers;
}

// --- Start-up ---------------------------------------------------------------

bool TSettingsFile::Read(Options& options, WindowSettings& window) const {
    // Without a file only the online-test host is filled in, and only when it is empty. Everything
    // else keeps the caller's values, and the result is false.
    if (!FileExists(fileName_)) {
        options.WebCheckDomain = OnlineTestHost(options);
        return false;
    }
    // A missing key keeps the value the caller holds: the built-in initial
    // value of an option, the designed state of a control.
    SettingsReader reader(fileName_);
    window.XX = reader.Integer("XX", window.XX);
    window.YY = reader.Integer("YY", window.YY);
    window.X = reader.Integer("X", window.X);
    window.Y = reader.Integer("Y", window.Y);
    window.SP = reader.Integer("SP", window.SP);
    window.DN = reader.Integer("DN", window.DN);
    // The default is the current list joined, so a missing key gives back the same list.
    window.WebServers = SplitCommaText(reader.Text(kMain, "WebServer", JoinCommaText(window.WebServers)));
    window.WebServerSelected = reader.Text(kMain, "WebServer_Selected", window.WebServerSelected);
    ReadFlags(reader, kFlagKeysBeforeTexts, options);
    window.RegisterExtensionsWith = reader.Text(kMain, "RegisterExtensionsWith", window.RegisterExtensionsWith);
    window.RegisterExtensionsDouble = QuotesFromEscape(
        reader.Text(kMain, "RegisterExtensionsDouble", QuotesToEscape(window.RegisterExtensionsDouble)));
    window.RegisterExtensionsRight = QuotesFromEscape(
        reader.Text(kMain, "RegisterExtensionsRight", QuotesToEscape(window.RegisterExtensionsRight)));
    options.WebCheckDomain = reader.Text(kMain, "WebCheckDomain", OnlineTestHost(options));
    // Read in any case, while ChangeX writers store it as True/False.
    options.Mandatory =
        FlagFromText(FlagForm::TrueAnyCase, reader.Text(kMain, "Mandatory", TrueFalse(options.Mandatory)));
    options.AutoSave = reader.Integer("AutoSave", options.AutoSave);
    ReadFlags(reader, kFlagKeysAfterAutoSave, options);
    // Only the exact "False" enables the network.
    options.NetworkEnabled = reader.Text(kMain, "DisableNetwork", TrueFalse(!options.NetworkEnabled)) == "False";
    ReadFlags(reader, kFlagKeysAfterNetwork, options);
    options.ValueTimeout = reader.Integer("ValueTimeout", options.ValueTimeout);
    ReadFlags(reader, kFlagKeysAfterTimeout, options);
    window.InterfaceGrid = reader.Integer("InterfaceGrid", window.InterfaceGrid);
    window.CustomLogo = reader.Text(kCustom, "Logo", window.CustomLogo);
    window.CustomTitle = reader.Text(kCustom, "Title", window.CustomTitle);
    return true;
}

std::map<char, std::string> TSettingsFile::ReadDriveTable() const {
    std::map<char, std::string> table;
    // When two keys name the same letter (say "c" and "C:"), the first one in the section wins and
    // the later one is skipped. Keys with an empty value are skipped as well.
    for (const std::string& key : GetPrivateProfileKeys(fileName_, kDrives)) {
        std::optional<char> letter = DriveLetterOfKey(key);
        if (!letter || table.count(*letter))
            continue;
        std::string folder = GetPrivateProfileString(fileName_, kDrives, key, "");
        if (folder.empty())
            continue;
        // A value that does not begin with a path delimiter is taken as relative to the settings
        // file's folder.
        if (!IsPathDelimiter(folder.front()))
            folder = ExtractFilePath(fileName_) + folder;
        table[*letter] = folder;
    }
    return table;
}

void TSettingsFile::LoadDriveTable() const { SetDriveTable(ReadDriveTable()); }

std::string TSettingsFile::ReadDebugLogEnabled() const {
    // Returns the raw text, "false" when the key is missing. The caller interprets it.
    return GetPrivateProfileString(fileName_, kMain, "DebugLogEnabled", "false");
}

// --- Writing ----------------------------------------------------------------

bool TSettingsFile::Write(std::string_view section, std::string_view key, std::string_view value) const {
    // A QSException from any step becomes false. Other exceptions pass through.
    try {
        if (!EnsureSettingsFile(fileName_))
            return false;
        // A UTF-16LE file with characters that have no Windows-1252 byte
        // cannot be rewritten from its lines without losing them; the profile
        // writer changes the one line in place and keeps every other one.
        if (!RewritesWithoutLoss(fileName_))
            return WritePrivateProfileString(fileName_, section, key, EncodeLineBreaks(value));
        // The file is read by the profile functions, so it is rewritten from
        // the lines they see (any line end, UTF-16LE), normalised.
        return MakeSectionHeadersPlain(fileName_) && IniWriteValue(fileName_, section, key, value);
    } catch (const QSException&) {
        return false;
    }
}

// Each ChangeX method sets the in-memory option before writing, so the option changes even when
// the write fails. The stored form matches the key's FlagKey form.
bool TSettingsFile::ChangeErrorStop(Options& options, bool on) const {
    options.ErrorStop = on;
    return Write(kMain, "ErrorStop", TrueFalse(on));
}

bool TSettingsFile::ChangeForceWarning(Options& options, bool on) const {
    options.ForceWarning = on;
    return Write(kMain, "ForceWarning", TrueFalse(on));
}

bool TSettingsFile::ChangeParameterCount(Options& options, bool on) const {
    options.ParameterCount = on;
    return Write(kMain, "ParameterCount", TrueFalse(on));
}

bool TSettingsFile::ChangeSyntaxWarn(Options& options, bool on) const {
    options.SyntaxWarn = on;
    return Write(kMain, "SyntaxWarn", OneZero(on));
}

bool TSettingsFile::ChangeLogOriginal(Options& options, bool on) const {
    options.LogOriginal = on;
    return Write(kMain, "LogOriginal", TrueFalse(on));
}

bool TSettingsFile::ChangeLogComment(Options& options, bool on) const {
    options.LogComment = on;
    return Write(kMain, "LogComment", TrueFalse(on));
}

bool TSettingsFile::ChangeLogEnglish(Options& options, bool on) const {
    options.LogEnglish = on;
    return Write(kMain, "LogEnglish", TrueFalse(on));
}

bool TSettingsFile::ChangeExtractWarn(Options& options, bool on) const {
    options.ExtractWarn = on;
    return Write(kMain, "ExtractWarn", TrueFalse(on));
}

// Stores the chosen item index as a decimal number.
bool TSettingsFile::ChangeAutoSave(Options& options, int itemIndex) const {
    options.AutoSave = itemIndex;
    return Write(kMain, "Autosave", IntToStr(itemIndex));
}

bool TSettingsFile::ChangeViewLogAfterProcess(Options& options, bool on) const {
    options.ViewLogAfterProcess = on;
    return Write(kMain, "ViewLogAfterProcess", OneZero(on));
}

bool TSettingsFile::ChangeViewLogInBrowser(Options& options, bool on) const {
    options.ViewLogInBrowser = on;
    return Write(kMain, "ViewLogInBrowser", OneZero(on));
}

bool TSettingsFile::ChangeLogTimeStamp(Options& options, bool on) const {
    options.LogTimeStamp = on;
    return Write(kMain, "LogTimeStamp", OneZero(on));
}

bool TSettingsFile::ChangeLogAuto(Options& options, bool on) const {
    options.LogAuto = on;
    return Write(kMain, "LogAuto", OneZero(on));
}

bool TSettingsFile::ChangeLogStop(Options& options, bool on) const {
    options.LogStop = on;
    return Write(kMain, "LogStop", OneZero(on));
}

bool TSettingsFile::ChangeShowVariables(Options& options, bool on) const {
    options.ShowVariables = on;
    return Write(kMain, "ShowVariables", OneZero(on));
}

bool TSettingsFile::ChangeEnableRefreshButton(Options& options, bool on) const {
    options.EnableRefreshButton = on;
    return Write(kMain, "Enable_RefreshButton", TrueFalse(on));
}

bool TSettingsFile::ChangeRegisterExtensions(Options& options, bool on) const {
    options.RegisterExtensions = on;
    return Write(kMain, "RegisterExtensions", OneZero(on));
}

bool TSettingsFile::ChangeWebCheckDomain(Options& options, std::string_view host) const {
    options.WebCheckDomain = std::string(host);
    return Write(kMain, "WebCheckDomain", host);
}

bool TSettingsFile::WriteRegisterExtensionsWith(std::string_view program) const {
    return Write(kMain, "RegisterExtensionsWith", program);
}

bool TSettingsFile::WriteRegisterExtensionsDouble(std::string_view arguments) const {
    return Write(kMain, "RegisterExtensionsDouble", QuotesToEscape(arguments));
}

bool TSettingsFile::WriteRegisterExtensionsRight(std::string_view arguments) const {
    return Write(kMain, "RegisterExtensionsRight", QuotesToEscape(arguments));
}

bool TSettingsFile::WriteWebServers(const std::vector<std::string>& items) const {
    return Write(kMain, "WebServer", JoinCommaText(items));
}

bool TSettingsFile::WriteWebServerSelected(const std::vector<std::string>& tickedItems) const {
    std::string text = JoinCommaText(tickedItems);
    // When the joined text holds a blank, the whole of it goes into double quotes, which the
    // profile reader strips again on reading.
    if (text.find(' ') != std::string::npos)
        text = "\"" + text + "\"";
    return Write(kMain, "WebServer_Selected", text);
}

bool TSettingsFile::WriteCustomLogo(std::string_view relativeName) const {
    // An empty name removes the key instead of storing an empty value. ChooseCustomLogo treats a
    // missing logo as the built-in one.
    if (relativeName.empty())
        return DeletePrivateProfileKey(fileName_, kCustom, "Logo");
    return Write(kCustom, "Logo", relativeName);
}

bool TSettingsFile::WriteCustomTitle(std::string_view title) const { return Write(kCustom, "Title", title); }

// --- Other [Main] keys --------------------------------------------------------

std::string TSettingsFile::ReadLastProject() const {
    return GetPrivateProfileString(fileName_, kMain, "Last_Project", "");
}

std::string TSettingsFile::ReadLastLog(std::string_view defaultFile) const {
    std::string file = GetPrivateProfileString(fileName_, kMain, "LastLog", "");
    // A missing or empty key gives the caller's default file.
    return file.empty() ? std::string(defaultFile) : file;
}

bool TSettingsFile::WriteLastLog(std::string_view file) const { return Write(kMain, "LastLog", file); }

std::string TSettingsFile::ReadLanguage() const {
    std::string language = GetPrivateProfileString(fileName_, kMain, "Language", "");
    return language.empty() ? kDefaultLanguage : language;
}

bool TSettingsFile::WriteLanguage(std::string_view language) const { return Write(kMain, "Language", language); }

// The language-specific key is used only when a key of that name already exists, compared ignoring
// case. For "de" with "stopagree-DE" present, the result is "StopAgree-de". Otherwise the plain
// "StopAgree" is used.
std::string TSettingsFile::StopAgreeKey(std::string_view language) const {
    if (!language.empty() && !SameTextAnsi(language, kDefaultLanguage)) {
        std::string key = "StopAgree-" + std::string(language);
        for (const std::string& existing : GetPrivateProfileKeys(fileName_, kMain)) {
            if (SameTextAnsi(existing, key))
                return key;
        }
    }
    return "StopAgree";
}

std::string TSettingsFile::ReadStopAgree(std::string_view language) const {
    return GetPrivateProfileString(fileName_, kMain, StopAgreeKey(language), "");
}

std::string TSettingsFile::ReadAllowBeta() const {
    // Returns the raw text, "0" when the key is missing.
    return GetPrivateProfileString(fileName_, kMain, "Allow_Beta", "0");
}

bool TSettingsFile::WriteAllowBeta(std::string_view value) const { return Write(kMain, "Allow_Beta", value); }

int TSettingsFile::ReadLastDownloadLevel() const {
    // Defaults to level 1.
    return GetPrivateProfileInt(fileName_, kMain, "Last_Download_Level", 1);
}

bool TSettingsFile::WriteLastDownloadLevel(int level) const {
    return Write(kMain, "Last_Download_Level", IntToStr(level));
}

bool TSettingsFile::WriteMainValue(std::string_view key, std::string_view value) const {
    return Write(kMain, key, value);
}

// --- Proxy ------------------------------------------------------------------

ProxySettings TSettingsFile::ReadProxySettings(const ProxySettings& defaults) const {
    // These read [Proxy] straight from the file on each call, not through a snapshot. Flags are
    // read in any case, and each fallback is the matching field of `defaults`.
    auto text = [&](const char* key, const std::string& fallback) {
        return GetPrivateProfileString(fileName_, kProxy, key, fallback);
    };
    auto flag = [&](const char* key, bool fallback) {
        return FlagFromText(FlagForm::TrueAnyCase, text(key, TrueFalse(fallback)));
    };
    auto integer = [&](const char* key, std::int32_t fallback) {
        return GetPrivateProfileInt(fileName_, kProxy, key, fallback);
    };
    ProxySettings proxy;
    proxy.UseHTTPProxy = flag("useHTTPProxy", defaults.UseHTTPProxy);
    proxy.HTTPHost = text("HTTPhost", defaults.HTTPHost);
    proxy.HTTPPort = integer("HTTPport", defaults.HTTPPort);
    proxy.HTTPUser = text("HTTPuser", defaults.HTTPUser);
    proxy.HTTPPassword = text("HTTPpwd", defaults.HTTPPassword);
    proxy.HTTPBasicAuth = flag("HTTPRFC2617", defaults.HTTPBasicAuth);
    proxy.UseFTPProxy = flag("useFTPProxy", defaults.UseFTPProxy);
    proxy.FTPHost = text("FTPhost", defaults.FTPHost);
    proxy.FTPPort = integer("FTPport", defaults.FTPPort);
    proxy.FTPUser = text("FTPuser", defaults.FTPUser);
    proxy.FTPPassword = text("FTPpwd", defaults.FTPPassword);
    proxy.FTPBasicAuth = flag("FTPRFC2617", defaults.FTPBasicAuth);
    proxy.DNS = text("DNS", defaults.DNS);
    proxy.PingType = integer("PingType", defaults.PingType);
    proxy.StallSeconds = integer("StallTimeout", defaults.StallSeconds);
    return proxy;
}

bool TSettingsFile::WriteProxySettings(const ProxySettings& proxy) const {
    // Scrambled names and passwords may begin or end with a blank or a quote.
    bool ok = Write(kProxy, "useHTTPProxy", TrueFalse(proxy.UseHTTPProxy));
    ok = Write(kProxy, "HTTPhost", proxy.HTTPHost) && ok;
    ok = Write(kProxy, "HTTPport", IntToStr(proxy.HTTPPort)) && ok;
    // Only user names and passwords are protected, since their scrambled text may begin or end
    // with a blank or a quote.
    ok = Write(kProxy, "HTTPuser", ProtectedValue(proxy.HTTPUser)) && ok;
    ok = Write(kProxy, "HTTPpwd", ProtectedValue(proxy.HTTPPassword)) && ok;
    ok = Write(kProxy, "HTTPRFC2617", TrueFalse(proxy.HTTPBasicAuth)) && ok;
    ok = Write(kProxy, "useFTPProxy", TrueFalse(proxy.UseFTPProxy)) && ok;
    ok = Write(kProxy, "FTPhost", proxy.FTPHost) && ok;
    ok = Write(kProxy, "FTPport", IntToStr(proxy.FTPPort)) && ok;
    ok = Write(kProxy, "FTPuser", ProtectedValue(proxy.FTPUser)) && ok;
    ok = Write(kProxy, "FTPpwd", ProtectedValue(proxy.FTPPassword)) && ok;
    ok = Write(kProxy, "FTPRFC2617", TrueFalse(proxy.FTPBasicAuth)) && ok;
    ok = Write(kProxy, "DNS", proxy.DNS) && ok;
    ok = Write(kProxy, "PingType", IntToStr(proxy.PingType)) && ok;
    return ok;
}

// --- Closing ------------------------------------------------------------------

bool TSettingsFile::WriteAtExit(AppMode mode, const ExitSettings& values, const Options& options) const {
    // In any other mode nothing is written and success is reported.
    if (mode != AppMode::Normal)
        return true;
    std::vector<std::pair<const char*, std::string>> keys = {
        {"X", IntToStr(values.X)}, {"Y", IntToStr(values.Y)}, {"XX", IntToStr(values.XX)},
        {"YY", IntToStr(values.YY)}, {"SP", IntToStr(values.SP)}, {"DN", IntToStr(values.DN)}};
    // Optional values are written only when present. Last_Project keeps only the last folder name,
    // so a project folder ending "\Work\MyProj\" is stored as "MyProj".
    if (values.InterfaceGrid)
        keys.emplace_back("InterfaceGrid", IntToStr(*values.InterfaceGrid));
    if (values.ProjectFolder)
        keys.emplace_back("Last_Project", ExtractFileName(ExcludeTrailingPathDelimiter(*values.ProjectFolder)));
    keys.emplace_back("SourceIndenting", TrueFalse(options.SourceIndenting));
    keys.emplace_back("DisableNetwork", TrueFalse(!options.NetworkEnabled));
    keys.emplace_back("AskForDownload", TrueFalse(options.AskForDownload));
    keys.emplace_back("RenameCurrent", TrueFalse(options.RenameCurrent));
    keys.emplace_back("UseTimeout", TrueFalse(options.UseTimeout));
    keys.emplace_back("ValueTimeout", IntToStr(options.ValueTimeout));
    keys.emplace_back("Enable_CodeBox", TrueFalse(options.EnableCodeBox));
    keys.emplace_back("Run_External", TrueFalse(options.RunExternal));
    // Every key is tried: one that cannot be written must not cost the others.
    bool written = true;
    // Holds the error of the last failing write. It is set again after the loop because later
    // successful writes may change the last error.
    unsigned error = 0;
    for (const auto& [key, value] : keys) {
        if (!Write(kMain, key, value)) {
            written = false;
            error = GetLastError();
        }
    }
    if (!written)
        SetLastError(error);
    return written;
}

// --- Helpers for the window ---------------------------------------------------

std::optional<int> UsableWindowPosition(int stored, int screenExtent, int windowExtent) {
    // 0 means no stored position. A stored value is used only when it lies below the screen extent
    // minus half the window: with screen 1920 and window 1000, 1500 is rejected (limit 1420) and
    // 1400 is kept.
    if (stored != 0 && stored < screenExtent - windowExtent / 2)
        return stored;
    return std::nullopt;
}

// A plain substring test on the stored text, not a comparison item by item.
bool IsWebServerSelected(std::string_view item, std::string_view selected) { return ContainsTextAnsi(selected, item); }

LogoSource ChooseCustomLogo(std::string_view baseDir, std::string_view logo, std::string& file) {
    file.clear();
    if (logo.empty())
        return LogoSource::BuiltIn;
    // Whole extensions only: a part such as ".g" or ".jp" names no picture format.
    static const char* const kPictureExtensions[] = {".jpg", ".bmp", ".gif", ".wmf"};
    std::string ext = ExtractFileExt(logo);
    bool known = false;
    for (const char* candidate : kPictureExtensions) known = known || SameTextAnsi(ext, candidate);
    // baseDir is joined without a separator, so it must end with its own path delimiter.
    std::string path = std::string(baseDir) + std::string(logo);
    if (!known || !FileExists(path))
        return LogoSource::None;
    file = path;
    return LogoSource::File;
}

std::string CustomCaption(std::string_view title) {
    if (title.empty())
        return {};
    // An empty title gives an empty caption. Otherwise the program name and QS_VERSION_TEXT are
    // appended after the title.
    return std::string(title) + " (Powered by Quillstack " + QS_VERSION_TEXT + ")";
}

}  // namespace qs
