/*
 * Implements the Set, GetParam, PackParam and AddVariables commands and registers them in a
 * CommandTable. Set and PackParam split the line as written, GetParam reads only its result name
 * that way, and AddVariables expands its operands from `call.U`. SetVariable expands the value and
 * routes it to a Run parameter ("#n"), an interface value or a script variable; GLOBAL and
 * PERMANENT carry it further into the build's variables and the project file. AddVariables reuses
 * TempVars as a scratch list, loading a section's variables and then its macros before merging
 * each into the running script's lists.
 */
#include "engine/VariableCommands.h"

#include "engine/CommandTable.h"
#include "engine/InterfaceLine.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Profile.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/ScriptIniFile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs {

namespace {

constexpr std::string_view kVariablesSection = "Variables";
constexpr std::string_view kNil = "NIL";

// A missing operand reads as an empty string instead of failing; the static keeps the returned
// reference valid after the call.
const std::string& Item(const std::vector<std::string>& items, std::size_t index) {
    static const std::string empty;
    return index < items.size() ? items[index] : empty;
}

/// The line as written, split as comma text, so that an unquoted blank ends
/// an operand. A line whose command word came from a macro has no written
/// form of its own; its items after the macro was put in are used.
std::vector<std::string> WrittenCommaItems(const CommandCall& call) {
    std::vector<std::string> items = SplitCommaText(call.line);
    const std::vector<std::string>& written = call.parts.writtenItems;
    // A first item that differs (ANSI case-insensitive) from the first written item means the
    // command word came from a macro, so the written items are used instead.
    if (items.empty() || written.empty() || !SameTextAnsi(items[0], written[0]))
        return written;
    return items;
}

bool IsFlag(std::string_view text, std::string_view flag) { return SameTextAscii(text, flag); }

TVariablesManager& BuildVarsOf(ProgramState& state) {
    // The build's variable list is made on the first GLOBAL write; RemoveScriptVariable only
    // deletes from it when it already exists.
    if (!state.BuildVars)
        state.BuildVars = std::make_shared<TVariablesManager>("buildVars");
    return *state.BuildVars;
}

void LogValueChanged(TScriptRunner& run, std::string_view verb, std::string_view name, std::string_view value) {
    // The line reads: verb, a language text, the name in brackets, a second language text, the
    // value in brackets.
    run.Log(std::string(verb) + " - " + run.LangLog("!#2168") + " [" + std::string(name) + "] " +
                run.LangLog("!#2051") + " [" + std::string(value) + "]",
            LogKind::Success);
}

// ---- Set on a script variable ----------------------------------------------

void RemoveScriptVariable(TScriptRunner& run, const std::string& variable, bool global, bool permanent) {
    RunVariables& vars = run.Vars;
    vars.ScriptVarsOri.Delete(variable);
    vars.ScriptVars.Delete(variable);
    if (global && run.State().BuildVars)
        run.State().BuildVars->Delete(variable);
    // PERMANENT also deletes the key from the project file's Variables section; a failed write
    // throws and ends the line.
    if (permanent && !DeletePrivateProfileKey(run.ProjectFile, kVariablesSection, variable))
        ThrowWriteError(run.ProjectFile);
}

/// Returns the value as stored.
std::string SetScriptVariable(TScriptRunner& run, std::string_view name, std::string_view writtenValue,
                              std::string value, std::string_view flag) {
    const bool permanent = IsFlag(flag, kFlagPermanent);
    // PERMANENT implies GLOBAL, so a permanent value is also a build variable.
    const bool global = permanent || IsFlag(flag, kFlagGlobal);
    const std::string variable = run.Vars.MakeVarName(name);
    // The value NIL (any ASCII case) deletes the variable from every list the flags reach; NIL
    // itself is returned so the SetVar line shows it.
    if (SameTextAscii(value, kNil)) {
        RemoveScriptVariable(run, variable, global, permanent);
        return value;
    }
    // "##" collapses to "#" in both forms. With %a%=x and the written value "%a%##1", ScriptVars
    // gets "x#1" and ScriptVarsOri keeps "%a%#1".
    value = ReplaceAll(value, "##", "#");
    run.Vars.ScriptVarsOri.SetVar(variable, ReplaceAll(writtenValue, "##", "#"));
    run.Vars.ScriptVars.SetVar(variable, value);
    if (global)
        BuildVarsOf(run.State()).SetVar(variable, value);
    if (permanent && !IniWriteString(run.ProjectFile, kVariablesSection, variable, value))
        ThrowWriteError(run.ProjectFile);
    return value;
}

// ---- Set on an interface value ---------------------------------------------

void SetInterfaceValue(TScriptRunner& run, std::string_view name, const std::string& value, std::string_view flag) {
    // The interface variable is set even when the script has no definition for the control; only
    // the window notice and the PERMANENT write depend on it.
    run.Vars.InterfaceVars.SetVar(name, value);
    const std::string control = StripEnclosingChar(name, '%');
    const std::string section = run.InterfaceSectionOf(run.ScriptFile);
    const std::string definition = IniRead(run.ScriptFile, section, control);
    if (definition.empty())
        return;
    run.Ui().InterfaceValueChanged(run.ScriptFile, control, value);
    if (!IsFlag(flag, kFlagPermanent))
        return;
    // When DefinitionWithValue yields nothing, the definition is left as it was and no error is
    // raised.
    if (std::optional<std::string> rewritten = DefinitionWithValue(definition, value))
        if (!WritePrivateProfileString(run.ScriptFile, section, control, *rewritten))
            ThrowWriteError(run.ScriptFile);
}

// ---- the workers -------------------------------------------------------------

void CmdSet(CommandCall& call) {
    const std::vector<std::string> items = WrittenCommaItems(call);
    SetVariable(call.run, Item(items, 1), Item(items, 2), Item(items, 3));
}

std::int32_t ParameterNumber(TScriptRunner& run, std::string_view item) {
    // The operand is expanded before parsing, so "%n%" works; non-integer text throws.
    return StrToIntChecked(ExpandParameter(item, run.Vars));
}

void CmdGetParam(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string> items = WrittenCommaItems(call);
    const std::int32_t number = ParameterNumber(run, Item(items, 1));
    // The number is formatted back, so "03" reads "#3".
    const std::string value = run.Vars.ScriptParams().GetVar("#" + std::to_string(number));
    run.Vars.SetResult(Item(items, 2), value);
    LogValueChanged(run, Item(call.U, 0), Item(items, 2), value);
}

struct PackedParameters {
    std::string text;
    std::int64_t lastNumber;
};

/// The parameters from the first number on, each in double quotes and
/// separated by commas, without the empty ones at the end.
PackedParameters PackParameters(const TVariablesManager& params, std::int32_t first) {
    std::vector<std::string> values;
    // Counting in 64 bits keeps `k <= Count()` from overflowing when `first` is the largest int32.
    for (std::int64_t k = first; k <= static_cast<std::int64_t>(params.Count()); ++k)
        values.push_back(params.GetVar("#" + std::to_string(k)));
    // At least one value stays. With #1..#4 = a,b,"","" and first=2 the values are b,"","" trimmed
    // to b: text "b" in quotes, lastNumber 2. With first=3 one empty value stays: text is two
    // quotes, lastNumber 3.
    while (values.size() > 1 && values.back().empty())
        values.pop_back();
    // When `first` is past the last parameter the text is empty and lastNumber is first-1.
    PackedParameters packed{{}, first - 1 + static_cast<std::int64_t>(values.size())};
    for (std::size_t i = 0; i < values.size(); ++i)
        packed.text += (i > 0 ? ",\"" : "\"") + values[i] + "\"";
    return packed;
}

void CmdPackParam(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string> items = WrittenCommaItems(call);
    const std::int32_t first = ParameterNumber(run, Item(items, 1));
    // Parameters are numbered from 1; a lower start would count through
    // every number below it.
    if (first < 1)
        throw QSException("'" + std::to_string(first) + "' is not a valid parameter number");
    const PackedParameters packed = PackParameters(run.Vars.ScriptParams(), first);
    const std::string value = EncodeParam(packed.text);
    run.Vars.SetResult(Item(items, 2), value);
    // The fourth operand is optional; when given it receives the number of the last parameter
    // packed.
    if (!Item(items, 3).empty())
        run.Vars.SetResult(items[3], std::to_string(packed.lastNumber));
    LogValueChanged(run, Item(call.U, 0), Item(items, 2), value);
}

void CmdAddVariables(CommandCall& call) {
    RunVariables& vars = call.run.Vars;
    // Unlike Set, the operands come from `call.U` and are expanded here before AddVariables sees
    // them.
    AddVariables(call.run, ExpandParameter(Item(call.U, 1), vars), ExpandParameter(Item(call.U, 2), vars),
                 ExpandParameter(Item(call.U, 3), vars));
}

/// Loads one half of a section into TempVars; false when the section is missing.
bool LoadHalf(RunVariables& vars, std::string_view file, std::string_view section, TLoadMode mode,
              std::string_view wrap) {
    if (!vars.TempVars.LoadSection(file, section, mode))
        return false;
    vars.TempVars.UnescapeValues();
    if (!wrap.empty())
        vars.TempVars.WrapValues(wrap);
    return true;
}

}  // namespace

std::int32_t StrToIntChecked(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw QSException("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

void SetVariable(TScriptRunner& run, std::string_view name, std::string_view writtenValue, std::string_view flag) {
    std::string value = ExpandParameter(writtenValue, run.Vars);
    // Run parameters skip interface and script handling and get no SetVar log line.
    if (name.starts_with('#')) {
        run.Vars.ScriptParams().SetVar(name, value);
        return;
    }
    // A name known as an interface value is never stored as a script variable, even with GLOBAL or
    // PERMANENT.
    if (run.Vars.InterfaceVars.Exists(name))
        SetInterfaceValue(run, name, value, flag);
    else
        value = SetScriptVariable(run, name, writtenValue, std::move(value), flag);
    LogValueChanged(run, "SetVar", name, value);
}

void AddVariables(TScriptRunner& run, std::string_view file, std::string_view section, std::string_view flag) {
    const std::string fileText(file);
    const std::string sectionText(section);
    if (!FileExists(file)) {
        run.Log("AddVariables - File [" + fileText + "] was not found!", LogKind::Error);
        return;
    }
    // PERMANENT is accepted here as on Set; it keeps the values for the build
    // like GLOBAL and is no text to wrap the values in.
    const bool global = IsFlag(flag, kFlagGlobal) || IsFlag(flag, kFlagPermanent);
    // GLOBAL and PERMANENT are flags, not text to wrap values in, so only other flag text becomes
    // the wrap.
    const std::string_view wrap = global ? std::string_view() : flag;
    RunVariables& vars = run.Vars;
    if (!LoadHalf(vars, file, section, lmVariables, wrap)) {
        run.Log("AddVariables - Section [" + sectionText + "] in file [" + fileText + "] was not found!",
                LogKind::Error);
        return;
    }
    // Variables reach the build's list before the script's; TempVars is then reloaded with the
    // macros of the same section.
    if (global)
        BuildVarsOf(run.State()).MergeFrom(vars.TempVars);
    vars.ScriptVars.MergeFrom(vars.TempVars);
    // The result is not checked: the variables load just found the section.
    LoadHalf(vars, file, section, lmMacros, wrap);
    if (global)
        vars.GlobalMacros.MergeFrom(vars.TempVars);
    vars.ScriptMacros.MergeFrom(vars.TempVars);
    // TempVars is emptied so the next AddVariables starts from an empty scratch list.
    vars.TempVars.Clear();
    run.Log("AddVariables - Added section [" + sectionText + "] from file [" + fileText +
                "] into the local variable list",
            LogKind::Success);
}

void RegisterVariableCommands(CommandTable& table) {
    // Each worker is registered under its command; nothing else in this file reaches the table.
    table.Add(Cmd::Set, CmdSet);
    table.Add(Cmd::GetParam, CmdGetParam);
    table.Add(Cmd::PackParam, CmdPackParam);
    table.Add(Cmd::AddVariables, CmdAddVariables);
}

}  // namespace qs
