/*
 * Carries out one System line: a SystemLine wraps the call, finds the sub-command named by item 1
 * and hands it to a handler that changes the runner's state, acts on the main window or queries
 * the machine. Operands come from the expanded items, but result names and stored commands come
 * from the items as written. Query handlers store their result through SetDirectly into both
 * variable stores and then log it. Every handler writes its own log line, and an unknown
 * sub-command or setting becomes a warning rather than an exception. GetEnvironmentVariable first
 * tries an exact lookup and then a case-insensitive scan of the environment.
 */
#include "engine/SystemCommand.h"

#include "engine/CommandTable.h"
#include "engine/FileResult.h"
#include "engine/HtmlBuildLog.h"
#include "engine/LanguageManager.h"
#include "engine/LineExpansion.h"
#include "engine/ProgramUtilities.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "engine/VariableCommands.h"
#include "platform/QSException.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/SystemInfo.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

// The process environment block, scanned entry by entry when an exact getenv lookup finds nothing.
extern "C" char** environ;

namespace qs {

namespace {

// RegRedirect stores one of these two in RegViewFlags, or 0 for OFF, for an unknown setting or for
// a missing one.
constexpr unsigned kRegView64 = KEY_WOW64_64KEY;
constexpr unsigned kRegView32 = KEY_WOW64_32KEY;

class SystemLine {
public:
    // Holds only references, so the object must not outlive the call; SystemCommand builds one per
    // line.
    explicit SystemLine(CommandCall& call) : call_(call), run_(call.run) {}

    void Execute() {
        // Item 1 is the sub-command. When it is not known, the line logs a warning and changes
        // nothing.
        const std::optional<SystemCmd> sub = FindSystemCommand(Item(1));
        if (!sub) {
            Log("System - " + run_.LangLog("!#2135") + " [" + Item(1) + "]", LogKind::Warning);
            return;
        }
        switch (*sub) {
        case SystemCmd::RescanScripts:
            run_.RescanAfterBuild = true;
            Log("System - " + run_.LangLog("!#2132"), LogKind::Success);
            break;
        case SystemCmd::ErrorOff:
            ErrorOff();
            break;
        case SystemCmd::RegRedirect:
            RegRedirect();
            break;
        case SystemCmd::FileRedirect:
            FileRedirect();
            break;
        case SystemCmd::OnScriptExit:
            // OnScriptExit expands its first item now, while OnBuildExit stores every item as
            // written.
            run_.State().OnScriptExit = StoredCommand(true);
            Log("System - OnScriptExit [" + std::string(call_.line) + "]", LogKind::Success);
            break;
        case SystemCmd::OnBuildExit:
            run_.State().OnBuildExitCommand = StoredCommand(false);
            Log("System - OnBuildExit [" + std::string(call_.line) + "]", LogKind::Success);
            break;
        case SystemCmd::SaveLog:
            SaveLog();
            break;
        case SystemCmd::RefreshInterface:
            RefreshInterface();
            break;
        case SystemCmd::RebuildVars:
            run_.Vars.RebuildVariables();
            Log("System - " + run_.LangLog("!#2134"), LogKind::Success);
            break;
        case SystemCmd::GetFreeDrive:
            GetFreeDrive();
            break;
        case SystemCmd::GetFreeSpace:
            // Required(2) throws when the drive operand is missing, and RawName(3) throws when the
            // result name is missing.
            SetQueryResult("System,GetFreeSpace - ", RawName(3), std::to_string(GetDiskFreeMB(Required(2))));
            break;
        case SystemCmd::GetFileSystem:
            SetQueryResult("System,GetFileSystem - ", RawName(3), GetFileSystemName(Required(2)));
            break;
        case SystemCmd::Cursor:
            Cursor();
            break;
        case SystemCmd::IsAdmin:
            SetQueryResult("System,IsAdmin - ", RawName(2), IsUserAdmin());
            break;
        case SystemCmd::GetEnv:
            GetEnv();
            break;
        case SystemCmd::SplitParameters:
            SplitParameters();
            break;
        }
    }

private:
    // Has checks the index against the expanded items, while RawName checks it against the written
    // items.
    const std::string& Item(std::size_t index) const { return ItemAt(call_.U, index); }
    bool Has(std::size_t index) const { return index < call_.U.size(); }

    /// An operand the sub-command cannot do without; the line fails as the
    /// executor reports exceptions when it is missing.
    const std::string& Required(std::size_t index) const {
        if (!Has(index))
            throw QSException("List index out of bounds (" + std::to_string(index) + ")");
        return Item(index);
    }

    /// A result variable's name as written on the line: not expanded, blanks kept.
    std::string RawName(std::size_t index) const {
        const std::vector<std::string>& written = call_.parts.writtenItems;
        if (index >= written.size())
            throw QSException("List index out of bounds (" + std::to_string(index) + ")");
        // The written form carries blanks as "#$s", so a name written as "my#$sVar" becomes "my
        // Var".
        return ReplaceTextAnsi(written[index], "#$s", " ");
    }

    void Log(const std::string& text, int kind) { run_.Log(text, kind); }

    void Unrecognized() {
        Log("System - " + run_.LangLog("!#2135") + " [" + Item(1) + "," + Item(2) + "]", LogKind::Warning);
    }

    void ErrorOff() {
        // Without a count the counter becomes 2. "ErrorOff,3" gives 4; the clamp turns a negative
        // count into 0 and a count beyond INT_MAX into INT_MAX.
        std::int64_t count = 1;
        std::string text = "System,ErrorOff";
        if (Has(2)) {
            count = StrToIntChecked(Item(2));
            text += "," + Item(2);
        }
        Log(text, LogKind::Success);
        // Raised past the line itself, which lowers the counter when it ends.
        run_.State().Block.ifCounter = static_cast<int>(std::clamp<std::int64_t>(count + 1, 0, INT_MAX));
    }

    void RegRedirect() {
        unsigned& flags = run_.State().RegViewFlags;
        // A missing setting also clears the registry view, and the line is logged as an error.
        if (!Has(2)) {
            flags = 0;
            Log("System,RegRedirect", LogKind::Error);
            return;
        }
        const std::string& setting = Item(2);
        const bool known = SameTextAscii(setting, "64") || SameTextAscii(setting, "32") || SameTextAscii(setting, "OFF");
        // Both checks ignore ASCII case. OFF and any unknown word both leave the flags at 0, but
        // only the unknown word is logged as an error.
        flags = SameTextAscii(setting, "64") ? kRegView64 : SameTextAscii(setting, "32") ? kRegView32 : 0;
        Log("System,RegRedirect," + setting, known ? LogKind::Success : LogKind::Error);
    }

    void FileRedirect() {
        if (!Has(2)) {
            Log("System,FileRedirect", LogKind::Error);
            return;
        }
        const std::string& setting = Item(2);
        const bool off = SameTextAscii(setting, "OFF");
        // The setting must be ON or OFF, and SwitchWow64Redirection, which receives true for OFF,
        // must succeed. Either failure ends in the same unrecognized warning.
        if ((!off && !SameTextAscii(setting, "ON")) || !run_.State().System.SwitchWow64Redirection(off)) {
            Unrecognized();
            return;
        }
        Log("System,FileRedirect," + setting, LogKind::Success);
    }

    void SplitParameters() {
        if (!Has(2)) {
            Log("System,SplitParameters", LogKind::Error);
            return;
        }
        const std::string& setting = Item(2);
        // Any word other than ON or OFF leaves SplitRunParameters as it was.
        if (SameTextAscii(setting, "ON"))
            run_.State().SplitRunParameters = true;
        else if (SameTextAscii(setting, "OFF"))
            run_.State().SplitRunParameters = false;
        else {
            Unrecognized();
            return;
        }
        Log("System,SplitParameters," + setting, LogKind::Success);
    }

    void Cursor() {
        // Wait and Normal change the cursor without a success log, and any other word logs a
        // warning.
        const std::string& setting = Item(2);
        if (SameTextAscii(setting, "Wait"))
            run_.Ui().SetBusyCursor(true);
        else if (SameTextAscii(setting, "Normal"))
            run_.Ui().SetBusyCursor(false);
        else
            Unrecognized();
    }

    /// The command line a script registers, from the line as written: the
    /// item after the sub-command, expanded now when asked, then the further
    /// items as written, joined by commas.
    std::string StoredCommand(bool expandFirst) const {
        const std::vector<std::string>& written = call_.parts.writtenItems;
        std::string command;
        // Items 0 and 1 are the command word and the sub-command, so they are skipped; with
        // nothing after them the stored command is empty. Written items
        // "System,OnScriptExit,%c%,a,b" give ExpandParameter("%c%") + ",a,b".
        for (std::size_t i = 2; i < written.size(); ++i) {
            if (i > 2)
                command += ',';
            command += (i == 2 && expandFirst) ? ExpandParameter(written[i], run_.Vars) : written[i];
        }
        return command;
    }

    void SaveLog() {
        const std::string& file = Required(2);
        // The log is written with a table built from ScriptVars and the runner's state.
        const std::vector<std::string> table = FillVariablesTable(run_.Vars.ScriptVars, run_.State());
        // A file that cannot be written raises, and the executor reports it.
        if (!WriteHtmlLog(run_.LogList(), table, file, run_.Ui(), GetBuildTag(), run_.State(),
                          run_.Services().lang))
            return;
        Log("System - " + run_.LangLog("!#2179") + " [" + file + "]", LogKind::Success);
    }

    void RefreshInterface() {
        const std::string selected = run_.Ui().SelectedScriptFile();
        // Only a non-empty selection that names the running script sets the pending flag;
        // otherwise the line is logged as ignored.
        const bool applies = !selected.empty() && selected == run_.ScriptFile;
        if (applies)
            run_.State().RefreshInterfacePending = true;
        Log("System - " + run_.LangLog("!#2133"), applies ? LogKind::Success : LogKind::Ignored);
    }

    void GetFreeDrive() {
        const std::string name = RawName(2);
        Registry& registry = run_.Services().registry;
        // The test handed to GetFreeDrive is true for a letter when HKCU\Network\<letter> holds a
        // RemotePath value.
        const std::string drive = run_.Vars.GetFreeDrive(name, [&registry](char letter) {
            return RegReadValue(registry, "HKCU", std::string("Network\\") + letter, "RemotePath").has_value();
        });
        // An empty result skips the success log and logs a warning instead.
        if (drive.empty()) {
            Log("System,GetFreeDrive - " + run_.LangLog("!#2180") + " [" + name + "]", LogKind::Warning);
            return;
        }
        LogValueChanged("System,GetFreeDrive - ", name, drive);
    }

    void GetEnv() {
        const std::string& variableName = Required(2);
        const std::string name = RawName(3);
        // A variable that does not exist gives an empty text, so the result variable is still set.
        const std::string value = GetEnvironmentVariable(variableName).value_or(std::string());
        // Commas are encoded in the stored value, while the log shows the value unencoded.
        SetDirectly(name, EncodeComma(value));
        LogValueChanged("System,GetEnv [" + variableName + "] - ", name, value);
    }

    /// Query results go straight into the script's two stores under the name as written.
    void SetDirectly(const std::string& name, const std::string& value) {
        // ScriptVarsOri is written before ScriptVars, each under the same name.
        run_.Vars.ScriptVarsOri.SetVar(name, value);
        run_.Vars.ScriptVars.SetVar(name, value);
    }

    void SetQueryResult(const std::string& prefix, const std::string& name, const std::string& value) {
        SetDirectly(name, value);
        LogValueChanged(prefix, name, value);
    }

    void LogValueChanged(const std::string& prefix, const std::string& name, const std::string& value) {
        Log(prefix + run_.LangLog("!#2168") + " [" + name + "] " + run_.LangLog("!#2051") + " [" + value + "]",
            LogKind::Success);
    }

    CommandCall& call_;
    TScriptRunner& run_;
};

}  // namespace

// An empty name, or one that contains '=', cannot be looked up, so the result is nothing.
std::optional<std::string> GetEnvironmentVariable(std::string_view name) {
    if (name.empty() || name.find('=') != std::string_view::npos)
        return std::nullopt;
    const std::string exact(name);
    if (const char* value = std::getenv(exact.c_str()))
        return std::string(value);
    // Entries without '=' are passed over, and the first case-insensitive match in the block's
    // order wins.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view line(*entry);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && SameTextAnsi(line.substr(0, equals), name))
            return std::string(line.substr(equals + 1));
    }
    return std::nullopt;
}

void SystemCommand(CommandCall& call) { SystemLine(call).Execute(); }

void RegisterSystemCommands(CommandTable& table) { table.Add(Cmd::System, SystemCommand); }

}  // namespace qs
