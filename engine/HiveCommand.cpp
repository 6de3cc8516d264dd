/*
 * Carries out a script's Hive line on the one hive file that the run context holds. CmdHive looks
 * up the operation named by item 1 and passes a HiveLine view of the call to Load, Unload, Write
 * or Delete; Read is accepted and does nothing. Each worker takes its operands through
 * HiveLine::Param, which expands the item once more and unescapes it. Load closes any hive open
 * before it, so at most one hive is open per run. Results are written to the build log as success,
 * warning or error entries.
 */
#include "engine/HiveCommand.h"

#include "engine/CommandTable.h"
#include "engine/FileResult.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptRunner.h"
#include "platform/CommaText.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "services/ParamEscapes.h"
#include "services/HiveFile.h"

#include <string>
#include <vector>

namespace qs {

namespace {

// Item 0 is the command word, item 1 the operation. A write has its type at item 2, its key at 3,
// the value name at 4 and its data from item 5 on.
constexpr std::size_t kOperationItem = 1;
constexpr std::size_t kFirstWriteData = 5;
// Write lines with more items than this are refused, like lines that are too short.
constexpr std::size_t kMostWriteItems = 1000;
const std::string kLineBreak = "\r\n";

/// What one Hive line works with: the run and its items, each parameter
/// expanded once more and unescaped when taken.
struct HiveLine {
    CommandCall& call;

    TScriptRunner& Run() const { return call.run; }
    // Counts the expanded items including the command word, so "Hive,Write,1,Key" has four.
    std::size_t Count() const { return call.parts.ExpandedItems().size(); }
    std::string Param(std::size_t index) const {
        return DecodeParam(ExpandParameter(ItemAt(call.parts.ExpandedItems(), index), call.run.Vars));
    }
    std::string Lang(const char* id) const { return call.run.LangLog(id); }
    std::string Operand(const char* id, const std::string& value) const {
        return Lang(id) + " [" + value + "]";
    }
    std::string ItemsText() const { return JoinCommaText(call.U); }
    // Dereferences the run's hive pointer, so every operation relies on the run having one.
    TRegistryHive& Hive() const { return *call.run.RegistryHive; }
};

void Load(const HiveLine& line) {
    const std::string file = line.Param(2);
    // The hive open before keeps its changes; a failure to write them is logged.
    line.Run().CloseHiveFile();
    // The previous hive is already closed here, so a failed open leaves no hive loaded.
    if (OpenHiveFile(line.Hive(), file, HiveReadWriteParse)) {
        line.Run().Log("Hive,Load - " + line.Operand("!#2041", file), LogKind::Success);
        return;
    }
    // A read-only file or one another writer holds tells the system's reason.
    const unsigned code = line.Hive().ErrorCode();
    line.Run().Log("Hive,Load - " + line.Operand("!#2125", file) + (code ? ": " + SysErrorMessage(code) : ""),
                   LogKind::Error);
}

void Unload(const HiveLine& line) {
    // A failure to write the changes is logged by the close.
    if (line.Run().CloseHiveFile())
        line.Run().Log("Hive,Unload - " + line.Operand("!#2126", line.Hive().FileName()), LogKind::Success);
}

/// The data of a write of seven or more items: every data item followed by
/// a line break, then expanded and unescaped as one text.
std::string JoinedData(const HiveLine& line) {
    // Items are joined first and expanded as one text. With data items "a" and "b", the text is
    // "a\r\nb\r\n", keeping the break after the last item.
    std::string joined;
    const std::vector<std::string>& items = line.call.parts.ExpandedItems();
    for (std::size_t i = kFirstWriteData; i < items.size(); ++i)
        joined += items[i] + kLineBreak;
    return DecodeParam(ExpandParameter(joined, line.Run().Vars));
}

void Write(const HiveLine& line) {
    const std::size_t count = line.Count();
    // The count is checked first: a short line has no type to read.
    if (count < 4 || count > kMostWriteItems) {
        line.Run().Log("Hive,write - " + line.Operand("!#2146", line.ItemsText()), LogKind::Warning);
        return;
    }
    const std::string typeText = line.Param(2);
    std::int32_t type = 0;
    if (!TryStrToInt(typeText, type)) {
        line.Run().Log("Hive,write - " + line.Operand("!#2145", typeText), LogKind::Warning);
        return;
    }
    const std::string key = line.Param(3);
    std::string text = "Hive,Write - " + line.Operand("!#2078", key);
    bool done = false;
    // Four items name only a key, which is created. Five items write the named value with empty
    // data.
    if (count == 4) {
        done = HiveCreateKey(line.Hive(), key);
    } else {
        const std::string name = line.Param(4);
        text += " " + line.Operand("!#2082", name);
        std::string data;
        if (count >= 6) {
            const std::string first = line.Param(kFirstWriteData);
            text += " " + line.Operand("!#2084", first);
            // Exactly six items give one data item, taken as expanded without a line break.
            if (count == 6)
                data = first;
            else {
                data = JoinedData(line);
                // The log shows only the first data item; the marker tells that more followed.
                text += " ..";
            }
        }
        done = HiveWriteValue(line.Hive(), key, type, data, name);
    }
    // A failed write is logged as a warning, not an error.
    line.Run().Log(text, done ? LogKind::Success : LogKind::Warning);
}

void Delete(const HiveLine& line) {
    const std::string key = line.Param(2);
    const std::string failed = "Hive,Delete - " + line.Operand("!#2124", key);
    // Three items delete a whole key, four delete one value. Any other count is logged as a
    // failure without touching the hive.
    if (line.Count() == 3) {
        if (HiveDeleteKey(line.Hive(), key))
            line.Run().Log("Hive,Delete - " + line.Operand("!#2078", key), LogKind::Success);
        else
            line.Run().Log(failed, LogKind::Warning);
    } else if (line.Count() == 4) {
        const std::string name = line.Param(3);
        const std::string valuePart = " " + line.Operand("!#2082", name);
        if (HiveDeleteValue(line.Hive(), key, name))
            line.Run().Log("Hive,Delete - " + line.Operand("!#2123", key) + valuePart, LogKind::Success);
        else
            line.Run().Log(failed + valuePart, LogKind::Warning);
    } else {
        line.Run().Log(failed, LogKind::Warning);
    }
}

void CmdHive(CommandCall& call) {
    const HiveLine line{call};
    const std::string operation = ItemAt(call.U, kOperationItem);
    const std::optional<HiveOp> op = FindHiveOperation(operation);
    // An unknown operation logs the whole line and changes nothing.
    if (!op) {
        call.run.Log(line.ItemsText() + ": " + line.Operand("!#2167", operation), LogKind::Warning);
        return;
    }
    switch (*op) {
        case HiveOp::Load: Load(line); break;
        case HiveOp::Unload: Unload(line); break;
        case HiveOp::Write: Write(line); break;
        case HiveOp::Delete: Delete(line); break;
        case HiveOp::Read: break;
    }
}

}  // namespace

// Adds the Hive worker to the command table.
void RegisterHiveCommands(CommandTable& table) { table.Add(Cmd::Hive, CmdHive); }

}  // namespace qs
