// The ini command workers; the helpers they call are in IniEditing.cpp.
#include "engine/IniCommands.h"

#include "engine/CommandTable.h"
#include "engine/FileResult.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptRunner.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"

#include <string>
#include <vector>

namespace qs {

namespace {

/// Ini log lines are put together from raw and unescaped pieces and logged
/// unescaped as a whole.
void LogIni(TScriptRunner& run, const std::string& text, int kind) { run.Log(DecodeParam(text), kind); }

/// "[" + text + "]"
std::string Op(std::string_view text) {
    std::string operand = "[";
    operand.append(text).append("]");
    return operand;
}

// These items are logged through LogIni, whose DecodeParam unescapes the assembled line as a
// whole.
const std::vector<std::string>& Raw(const CommandCall& call) { return call.parts.ExpandedItems(); }

/// "<head> - <text> [<file as written>]: <last error>", an error line.
void LogFileFailure(CommandCall& call, std::string_view head, std::string_view textId) {
    // The error text is read first, before LangLog and the string building run.
    const std::string why = LastErrorText();
    TScriptRunner& run = call.run;
    // The file operand is shown from the raw items, not from its expanded path.
    const std::string file = Op(ItemAt(Raw(call), 1));
    LogIni(run, std::string(head) + " - " + run.LangLog(textId) + " " + file + ": " + why, LogKind::Error);
}

void CmdIniWrite(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    // Only the file name is expanded against the script variables and unescaped here; the other
    // operands go to IniWriteValue from U.
    const std::string file = DecodeParam(ExpandParameter(ItemAt(Raw(call), 1), run.Vars));
    // A failed write is logged as an error line instead of being thrown, so the script goes on.
    if (IniWriteValue(file, ItemAt(U, 2), ItemAt(U, 3), ItemAt(U, 4))) {
        LogIni(run,
               "IniWrite - " + run.LangLog("!#2076") + " " + Op(ItemAt(U, 1)) + " " + run.LangLog("!#2078") + " " +
                   Op(ItemAt(Raw(call), 2)) + " " + run.LangLog("!#2082") + " " + Op(ItemAt(U, 3) + "=" + ItemAt(U, 4)),
               LogKind::Success);
    } else {
        LogFileFailure(call, "IniWrite", "!#2077");
    }
}

void CmdIniRead(CommandCall& call) {
    TScriptRunner& run = call.run;
    // The items as written, before expansion: a blank inside them is still an
    // escape, so a path with blanks stays one item.
    const std::vector<std::string>& written = call.parts.writtenItems;
    // Each operand is unescaped, expanded against the variables, then unescaped again, so escapes
    // that came in through a variable's value are undone as well.
    const auto operand = [&](size_t index) {
        return DecodeParam(ExpandParameter(DecodeParam(ItemAt(written, index)), run.Vars));
    };
    const std::string file = operand(1);
    const std::string section = operand(2);
    const std::string key = operand(3);
    // The target variable's name is taken as written, neither expanded nor unescaped.
    const std::string& variable = ItemAt(written, 4);
    // A default is used only when the command has exactly six items; with any other count the
    // default passed is empty.
    const std::string defaultValue =
        written.size() == 6 ? DecodeParam(ExpandParameter(written[5], run.Vars)) : std::string();

    // A missing file is logged as an error, and the command ends without setting the variable.
    if (!FileExists(file)) {
        LogIni(run, "IniRead - " + run.LangLog("!#2080") + " " + Op(file), LogKind::Error);
        return;
    }
    const std::optional<std::string> read = IniReadValue(file, section, key, defaultValue);
    // A file that exists but cannot be read aborts the command with EInOutError carrying the
    // system's last error, rather than logging an error line.
    if (!read) {
        const unsigned code = GetLastError();
        throw EInOutError("Cannot open file \"" + file + "\". " + SysErrorMessage(code), code);
    }
    const std::string& value = *read;
    // The value is stored escaped, so characters with an escape meaning come back as they were
    // read when the variable is later expanded and unescaped.
    run.Vars.SetResult(variable, EncodeParam(value));
    LogIni(run,
           "IniRead - " + Op(file) + " " + run.LangLog("!#2078") + " " + Op(section) + " " + run.LangLog("!#2082") +
               " " + Op(key) + " " + run.LangLog("!#2083") + " " + Op(variable) + " " + run.LangLog("!#2084") + " " +
               Op(value),
           LogKind::Success);
}

void CmdIniDelete(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    // The helper unescapes section and key itself, so they go as written.
    if (IniDeleteKey(ItemAt(U, 1), ItemAt(Raw(call), 2), ItemAt(Raw(call), 3))) {
        LogIni(run,
               "IniDeleteKey - " + run.LangLog("!#2089") + " " + Op(ItemAt(U, 1)) + " " + run.LangLog("!#2082") + " " +
                   Op(ItemAt(U, 3)),
               LogKind::Success);
    } else {
        LogFileFailure(call, "IniDeleteKey", "!#2090");
    }
}

void CmdIniDeleteSection(CommandCall& call) {
    TScriptRunner& run = call.run;
    // The operand text is built once from the raw items and shared by the success line and the
    // error line.
    const std::string operands =
        " " + Op(ItemAt(Raw(call), 1)) + " " + run.LangLog("!#2078") + " " + Op(ItemAt(Raw(call), 2));
    if (IniEraseSection(ItemAt(call.U, 1), ItemAt(call.U, 2))) {
        LogIni(run, "IniDeleteSection - " + run.LangLog("!#2085") + operands, LogKind::Success);
    } else {
        // Read before the error line is built, so the string building cannot come before it.
        const std::string why = LastErrorText();
        LogIni(run, "IniDeleteSection - " + run.LangLog("!#2086") + operands + ": " + why, LogKind::Error);
    }
}

void CmdIniAddSection(CommandCall& call) {
    TScriptRunner& run = call.run;
    if (IniAddSection(ItemAt(call.U, 1), ItemAt(Raw(call), 2))) {
        LogIni(run,
               "IniAddSection - " + run.LangLog("!#2087") + " " + Op(ItemAt(Raw(call), 1)) + " " +
                   run.LangLog("!#2078") + " " + Op(ItemAt(Raw(call), 2)),
               LogKind::Success);
    } else {
        LogFileFailure(call, "IniAddSection", "!#2088");
    }
}

/// " [file] Section [section] line [line]" of the text-line commands.
std::string TextLineOperands(TScriptRunner& run, const std::vector<std::string>& U) {
    // Built from U, so all three operands appear as the command resolved them.
    return " " + Op(ItemAt(U, 1)) + " " + run.LangLog("!#2078") + " " + Op(ItemAt(U, 2)) + " " +
           run.LangLog("!#2093") + " " + Op(ItemAt(U, 3));
}

void CmdIniAddLine(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    if (IniAddLine(ItemAt(U, 1), ItemAt(U, 2), ItemAt(U, 3))) {
        LogIni(run, "IniAddLine - " + run.LangLog("!#2091") + TextLineOperands(run, U), LogKind::Success);
    } else {
        LogFileFailure(call, "IniAddLine", "!#2092");
    }
}

void CmdIniWriteTextLine(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    // Appends only when there are exactly five items and the fifth equals kFlagAppend by
    // SameTextAnsi; any other fifth item means a write without append.
    const bool append = U.size() == 5 && SameTextAnsi(U[4], kFlagAppend);
    // The helper unescapes section and line itself, so they go as written.
    if (IniWriteTextLine(ItemAt(U, 1), ItemAt(Raw(call), 2), ItemAt(Raw(call), 3), append)) {
        LogIni(run, "IniWriteTextLine - " + run.LangLog("!#2091") + TextLineOperands(run, U), LogKind::Success);
    } else {
        const std::string why = LastErrorText();
        LogIni(run, "IniWriteTextLine - " + run.LangLog("!#2092") + TextLineOperands(run, U) + ": " + why,
               LogKind::Error);
    }
}

void CmdIniMerge(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    // The success line shows the items from U, while the error line shows the raw items.
    if (IniMerge(ItemAt(U, 1), ItemAt(U, 2))) {
        LogIni(run,
               "IniMerge - " + run.LangLog("!#2094") + " " + Op(ItemAt(U, 1)) + " " + run.LangLog("!#2065") + " " +
                   Op(ItemAt(U, 2)),
               LogKind::Success);
    } else {
        const std::string why = LastErrorText();
        LogIni(run,
               "IniMerge - " + run.LangLog("!#2092") + " " + Op(ItemAt(Raw(call), 1)) + " " + Op(ItemAt(Raw(call), 2)) +
                   ": " + why,
               LogKind::Error);
    }
}

}  // namespace

// Binds each ini command id to its worker in the command table.
void RegisterIniCommands(CommandTable& table) {
    table.Add(Cmd::IniWrite, CmdIniWrite);
    table.Add(Cmd::IniRead, CmdIniRead);
    table.Add(Cmd::IniDelete, CmdIniDelete);
    table.Add(Cmd::IniDeleteSection, CmdIniDeleteSection);
    table.Add(Cmd::IniAddSection, CmdIniAddSection);
    table.Add(Cmd::IniAddLine, CmdIniAddLine);
    table.Add(Cmd::IniWriteTextLine, CmdIniWriteTextLine);
    table.Add(Cmd::IniMerge, CmdIniMerge);
}

}  // namespace qs
