#include "engine/RunVariables.h"

#include "engine/LineExpansion.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <cstdint>

namespace qs {

namespace {

constexpr std::string_view kVariablesSection = "Variables";
constexpr char kLowestFreeDrive = 'D';

/// What tells that a file's rows may have changed: its length and a 64-bit
/// FNV-1a of its bytes; empty for a file that cannot be read. Only a change
/// check, so no cryptographic digest: starting the crypto library costs a
/// short run more than the rest of this check.
std::string ContentKey(std::string_view file) {
    const std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes)
        return {};
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char byte : *bytes) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return std::to_string(bytes->size()) + ":" + std::to_string(hash);
}

// Fills a file's variable store. The key is taken before the file is read:
// an edit in between then leaves an old key beside new rows, which only
// costs one more refill, never a missed one.
template <typename Load>
void FillFromFile(TVariablesManager& store, std::string_view file, Load load) {
    store.Clear();
    std::string key = ContentKey(file);
    load();
    store.key = std::move(key);
    store.built = true;
}

// A parameter store holding the nine references "#1".."#9", empty, so that a
// reference to a parameter nobody passed reads as empty text.
std::unique_ptr<TVariablesManager> NewParameterStore(const char* name) {
    auto store = std::make_unique<TVariablesManager>(name);
    for (char k = '1'; k <= '9'; ++k)
        store->SetVar(std::string{'#', k}, "");
    return store;
}

}  // namespace

RunVariables::RunVariables(GlobalVariableStores& globals, ProgramState& state, LanguageLookup langLog)
    : globals_(globals),
      state_(state),
      langLog_(std::move(langLog)),
      scriptParams_(NewParameterStore("ScriptParams")) {}

void RunVariables::PushScriptParams() {
    auto fresh = NewParameterStore("scriptParams");
    paramStack_.Push(scriptParams_.get());
    scriptParams_.release();
    scriptParams_ = std::move(fresh);
}

void RunVariables::PopScriptParams() { scriptParams_.reset(paramStack_.Pop()); }

void RunVariables::BuildProgramStores(bool full) {
    if (full) {
        globals_.ProgramConst.Clear();
        FillProgramConstants(globals_.ProgramConst, state_, globals_.Host, Today());
    }
    TVariablesManager& vars = globals_.ProgramVars;
    FillFromFile(vars, state_.SettingsFile,
                 [&] { LoadSectionVariables(state_.SettingsFile, kVariablesSection, vars); });
    GlobalMergePending = true;
}

void RunVariables::BuildProjectStores(bool full) {
    if (full) {
        globals_.ProjectConsts.Clear();
        FillProjectConstants(globals_.ProjectConsts, Project);
    }
    TVariablesManager& vars = globals_.ProjectVars;
    FillFromFile(vars, Project.ProjectFile,
                 [&] { LoadSectionVariables(Project.ProjectFile, kVariablesSection, vars); });
    GlobalMergePending = true;
}

void RunVariables::GlobalMerge() {
    GlobalVars.Clear();
    GlobalVars.MergeFrom(globals_.ProgramConst);
    GlobalVars.MergeFrom(globals_.ProgramVars);
    GlobalVars.CopyFrom(globals_.ProjectConsts);
    GlobalVars.CopyFrom(globals_.ProjectVars);
    // In place: a row sees the rows before it already expanded.
    for (std::size_t row = 0; row < GlobalVars.Count(); ++row) {
        std::string expanded = GlobalVars.Expand(GlobalVars.Values(row));
        std::string name = GlobalVars.Names(row);
        GlobalVars.SetVar(name, expanded);
    }
    GlobalVars.MoveMacrosTo(GlobalMacros);
    GlobalMergePending = false;
}

void RunVariables::BuildStores() {
    if (!globals_.ProgramVars.built)
        BuildProgramStores(true);
    if (!globals_.ProjectVars.built)
        BuildProjectStores(true);
    if (GlobalMergePending)
        GlobalMerge();
}

void RunVariables::ReleaseStores() {
    globals_.ProgramVars.built = false;
    globals_.ProjectVars.built = false;
}

void RunVariables::RebuildVariables() {
    if (ContentKey(state_.SettingsFile) != globals_.ProgramVars.key)
        BuildProgramStores(false);
    if (ContentKey(Project.ProjectFile) != globals_.ProjectVars.key)
        BuildProjectStores(false);
    if (GlobalMergePending)
        GlobalMerge();
    ScriptVars.CopyFrom(GlobalVars);
    if (state_.BuildVars)
        ScriptVarsOri.CopyFrom(*state_.BuildVars);
    ScriptVarsOri.SetVar("%QSLanguage%", state_.LanguageName);
    // Row by row, so a script variable may use the ones defined above it.
    for (const auto& [name, value] : ScriptVarsOri.Rows()) {
        std::string expanded = ScriptVars.Expand(value, "%");
        if (name.starts_with('%'))
            ScriptVars.SetVar(name, expanded);
        else
            ScriptMacros.SetVar(name, expanded);
    }
}

void RunVariables::SetResult(std::string_view name, std::string_view value) {
    if (name.starts_with('#')) {
        ScriptParams().SetVar(name, value);
        return;
    }
    std::string variable = MakeVarName(name);
    ScriptVars.SetVar(variable, ExpandParameter(value, *this));
    ScriptVarsOri.SetVar(variable, value);
}

std::string RunVariables::MakeVarName(std::string_view name) const {
    std::string_view inner = name.size() > 2 ? name.substr(1, name.size() - 2) : std::string_view();
    std::string variable = ExpandParameter(inner, *this);
    variable.insert(variable.begin(), '%');
    variable.push_back('%');
    return variable;
}

void RunVariables::LoadSectionVariables(std::string_view file, std::string_view section, TVariablesManager& target) {
    if (!TempVars.LoadSection(file, section, lmAll))
        return;
    TempVars.UnescapeValues();
    target.MergeFrom(TempVars);
}

std::string RunVariables::GetFreeDrive(std::string_view name, const NetworkDriveTest& isRememberedNetworkDrive) {
    for (char letter = 'Z'; letter >= kLowestFreeDrive; --letter) {
        if (DriveFolder(letter) || (isRememberedNetworkDrive && isRememberedNetworkDrive(letter)))
            continue;
        std::string drive{letter, ':'};
        ScriptVarsOri.SetVar(name, drive);
        ScriptVars.SetVar(name, drive);
        return drive;
    }
    return {};
}

std::string RunVariables::LangLog(std::string_view id) const { return langLog_ ? langLog_(id) : std::string(); }

}  // namespace qs
