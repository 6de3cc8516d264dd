// The folder commands of scripts: DirCopy, DirDelete, DirMake and DirMove.
#include "engine/CommandLists.h"
#include "engine/CommandTable.h"
#include "engine/FileCommands.h"
#include "engine/LineExpansion.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"

#include <chrono>
#include <memory>

namespace qs {

namespace {

// At most one status update and message pump happens per interval, however many files a folder
// copy or move passes through.
constexpr auto kPumpInterval = std::chrono::milliseconds(100);

// Drops a single trailing delimiter only: "C:\a\\" becomes "C:\a\". Only DirCopy trims its
// operands; DirMove passes them as written.
std::string WithoutOneTrailingDelimiter(std::string path) {
    if (!path.empty() && IsPathDelimiter(path.back()))
        path.pop_back();
    return path;
}

/// Keeps the windows live during a long folder copy or move, and ends it
/// between two files when the user stops the build.
FileProgress LiveProgress(TScriptRunner& run, std::string command, bool show) {
    // The timestamp is held by a shared pointer, so every copy of the callback shares one
    // last-pump time. It starts at the clock's epoch, so the first file after a long run of the
    // clock pumps at once.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    // The run is captured by reference, so the callback must not outlive it. Returning false tells
    // the copy or move to end before the next file.
    return [&run, command = std::move(command), show, last](const std::string& file) {
        const auto now = run.Clock();
        if (now - *last >= kPumpInterval) {
            *last = now;
            if (show)
                run.Ui().SetStatus(command + ": " + file);
            run.Ui().PumpMessages();
        }
        // The stop flag is tested on every file, not only on pumping ones. A stop the previous
        // pump delivered ends the operation at the very next file.
        return !run.State().StopRequested;
    };
}

std::string Operands(TScriptRunner& run, const std::string& source, const std::string& target) {
    return " [" + source + "] " + run.LangLog("!#2065") + " [" + target + "]";
}

void CmdDirCopy(CommandCall& call) {
    TScriptRunner& run = call.run;
    std::vector<std::string> items = call.U;
    // The flags are read from a copy of the items, so whatever the parse does to them leaves
    // call.U as it was.
    const TrailingFlags flags = ParseTrailingFlags(run, items);
    const std::string source = WithoutOneTrailingDelimiter(ItemAt(items, 1));
    const std::string target = WithoutOneTrailingDelimiter(ItemAt(items, 2));
    const bool copied = CopyFolder(source, target, LiveProgress(run, "DirCopy", flags.Show));
    // Clears the file name the progress callback left in the status line.
    if (flags.Show)
        run.Ui().SetStatus(std::string());
    // LastErrorText is read straight after the failed copy, before any other call can change the
    // last error.
    if (copied)
        run.Log("DirCopy - " + run.LangLog("!#2067") + Operands(run, source, target), LogKind::Success);
    else
        run.Log("DirCopy - " + run.LangLog("!#2068") + Operands(run, source, target) + ": " + LastErrorText(),
                LogKind::Error);
}

void CmdDirMove(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& source = ItemAt(call.U, 1);
    const std::string& target = ItemAt(call.U, 2);
    if (MoveFolder(source, target, LiveProgress(run, "DirMove", false)))
        run.Log("DirMove - " + run.LangLog("!#2069") + Operands(run, source, target), LogKind::Success);
    else
        run.Log("DirMove - " + run.LangLog("!#2070") + Operands(run, source, target) + ": " + LastErrorText(),
                LogKind::Error);
}

void CmdDirDelete(CommandCall& call) {
    TScriptRunner& run = call.run;
    // Fast is used only when a third item exists and equals kFlagFast, ignoring ASCII case. Any
    // other third item is ignored.
    const bool fast = call.U.size() > 2 && SameTextAscii(call.U[2], kFlagFast);
    const std::string& folder = ItemAt(call.U, 1);
    if (DeletePath(folder, fast))
        run.Log("DirDelete - " + run.LangLog("!#2071") + " [" + folder + "]", LogKind::Success);
    else
        run.Log("DirDelete - " + run.LangLog("!#2072") + " [" + folder + "]: " + LastErrorText(), LogKind::Error);
}

void CmdDirMake(CommandCall& call) {
    TScriptRunner& run = call.run;
    // The item is expanded once more: a variable may name another variable.
    const std::string folder = DecodeParam(ExpandParameter(ItemAt(call.parts.ExpandedItems(), 1), run.Vars));
    const std::string head = "DirMake - ";
    // An existing folder is logged as ignored, not as a failure. ForceDirectories also creates
    // missing parent folders.
    if (DirectoryExists(folder))
        run.Log(head + run.LangLog("!#2073") + " [" + folder + "]", LogKind::Ignored);
    else if (ForceDirectories(folder))
        run.Log(head + run.LangLog("!#2074") + " [" + folder + "]", LogKind::Success);
    else
        run.Log(head + run.LangLog("!#2075") + " [" + folder + "]: " + LastErrorText(), LogKind::Error);
}

}  // namespace

// Adds each folder worker to the command table under its command word.
void RegisterFolderCommands(CommandTable& table) {
    table.Add(Cmd::DirCopy, CmdDirCopy);
    table.Add(Cmd::DirDelete, CmdDirDelete);
    table.Add(Cmd::DirMake, CmdDirMake);
    table.Add(Cmd::DirMove, CmdDirMove);
}

}  // namespace qs
