#include "engine/CommandTable.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/Text.h"

namespace qs {

namespace {

const std::string& ItemOrEmpty(const std::vector<std::string>& items, std::size_t index) {
    static const std::string empty;
    return index < items.size() ? items[index] : empty;
}

void CmdEcho(CommandCall& call) {
    const std::string& text = ItemOrEmpty(call.U, 1);
    if (call.U.size() <= 2)
        call.run.Log(text, LogKind::Comment);
    else if (SameTextAscii(call.U[2], kFlagWarn))
        call.run.Log(text, LogKind::Warning);
    call.run.Ui().SetStatus(ExpandParameter(text, call.run.Vars));
}

}  // namespace

void RegisterMessageCommands(CommandTable& table) {
    table.Add(Cmd::Echo, CmdEcho);
}

}  // namespace qs
