// The variable stores of one run: the merged program and project variables,
// the running script's variables (as written and expanded), its interface
// values and macros, and the Run parameters with the callers' parameters
// below them. The run context owns one; an Exec call's nested context has
// its own. It is also what a line of the run is expanded against.
#pragma once

#include "engine/BuiltinVariables.h"
#include "engine/ExpansionScope.h"
#include "engine/GlobalVariableStores.h"
#include "engine/ProgramState.h"
#include "engine/VariablesManager.h"
#include "platform/DateTime.h"
#include "services/Stack.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qs {

/// The log-language text of an id such as "!#2045"; empty when unknown.
using LanguageLookup = std::function<std::string(std::string_view)>;
/// Whether a drive letter is remembered as a mapped network drive of the user.
using NetworkDriveTest = std::function<bool(char)>;

class RunVariables : public ExpansionScope {
public:
    RunVariables(GlobalVariableStores& globals, ProgramState& state, LanguageLookup langLog = {});
    RunVariables(const RunVariables&) = delete;
    RunVariables& operator=(const RunVariables&) = delete;

    /// The project the run builds; set before the stores are built.
    ProjectPaths Project;
    /// Today's date for the program constants.
    std::function<DateTime()> Today = Now;

    TVariablesManager GlobalVars{"GlobalVars"};
    TVariablesManager ScriptVars{"ScriptVars"};
    TVariablesManager ScriptVarsOri{"ScriptVarsOri"};
    TVariablesManager InterfaceVars{"InterfaceVars"};
    TVariablesManager ScriptMacros{"ScriptMacros"};
    TVariablesManager GlobalMacros{"GlobalMacros"};
    TVariablesManager TempVars{"TempVars"};
    /// Asks RebuildVariables to merge the global stores again.
    bool GlobalMergePending = true;

    /// The Run parameters of the current Run level.
    TVariablesManager& ScriptParams() { return *scriptParams_; }
    const TVariablesManager& ScriptParams() const { return *scriptParams_; }
    /// Keeps the current parameters for the caller and starts an empty level.
    void PushScriptParams();
    /// Back to the caller's parameters; QSException "Stack is empty" at the top level.
    void PopScriptParams();
    /// How many callers' parameter stores are kept.
    std::size_t ScriptParamsDepth() const { return paramStack_.Count(); }

    /// Refills the settings file's variables (and, when full, the program
    /// constants). A settings file that cannot be read gives an empty store.
    void BuildProgramStores(bool full);
    /// The same for the project file's variables and the project constants.
    void BuildProjectStores(bool full);
    /// GlobalVars := the four global stores, each value expanded once by all
    /// rows; then its macros go to GlobalMacros.
    void GlobalMerge();
    /// What preparing a run does: builds the global stores that are not
    /// built, in full, and merges when a merge is pending.
    void BuildStores();
    /// What ending a run does: the next run refills the global variables.
    void ReleaseStores();
    /// Before a script section runs: refreshes the program or project
    /// variables whose file changed, merges when pending, and makes the
    /// script's view: ScriptVars from the merged rows, the build's GLOBAL
    /// variables and the language name, then ScriptVarsOri expanded row by
    /// row into ScriptVars and ScriptMacros.
    void RebuildVariables();

    /// Stores a command's result: "#n" in the current Run parameters as
    /// given; any other name (made by MakeVarName) expanded in ScriptVars and
    /// as given in ScriptVarsOri.
    void SetResult(std::string_view name, std::string_view value);
    /// "%" + the name without its first and last character, expanded, + "%":
    /// "%Dir_%i%%" with %i% = 2 names "%Dir_2%".
    std::string MakeVarName(std::string_view name) const;
    /// When the file has the section, its lines with their escapes undone
    /// are set in the target store, unlogged.
    void LoadSectionVariables(std::string_view file, std::string_view section, TVariablesManager& target);
    /// The highest letter from "Z" down to "D" that no drive of the drive
    /// table uses and that is no remembered network drive, as "X:", also set
    /// under the name in ScriptVarsOri and ScriptVars. Empty, and nothing
    /// set, when every letter is taken.
    std::string GetFreeDrive(std::string_view name, const NetworkDriveTest& isRememberedNetworkDrive);

    GlobalVariableStores& Globals() { return globals_; }
    ProgramState& State() { return state_; }

    // What lines of this run are expanded against.
    std::string LangLog(std::string_view id) const override;
    const VariableRows& RunParameters() const override { return scriptParams_->Rows(); }
    const VariableRows& ScriptVariables() const override { return ScriptVars.Rows(); }
    const VariableRows& InterfaceValues() const override { return InterfaceVars.Rows(); }
    std::string ScriptMacro(std::string_view name) const override { return ScriptMacros.GetVar(name); }
    std::string GlobalMacro(std::string_view name) const override { return GlobalMacros.GetVar(name); }
    const TVariablesManager* RunParameterStore() const override { return scriptParams_.get(); }
    const TVariablesManager* ScriptVariableStore() const override { return &ScriptVars; }
    const TVariablesManager* InterfaceValueStore() const override { return &InterfaceVars; }

private:
    GlobalVariableStores& globals_;
    ProgramState& state_;
    LanguageLookup langLog_;
    std::unique_ptr<TVariablesManager> scriptParams_;
    TStack<TVariablesManager> paramStack_{true};
};

}  // namespace qs
