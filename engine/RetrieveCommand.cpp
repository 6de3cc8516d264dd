/*
 * Handles Retrieve lines. RetrieveCommand checks that the line has a kind, a path and a variable,
 * lower-cases the kind, and hands the path and variable to a RetrieveLine, which runs the one
 * matching action. The folder-size and file-fact actions check the path first, while the pickers
 * open a dialog through the run's Ui. Every stored value is escaped with EncodeParam, while the
 * logs show it unescaped. A short line, a failed check, a cancelled dialog or an unknown kind logs
 * an error and stores nothing.
 */
#include "engine/RetrieveCommand.h"

#include "engine/CommandTable.h"
#include "engine/ScriptFunctions.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/FileVersion.h"
#include "services/Md5.h"
#include "services/ParamEscapes.h"

#include <optional>
#include <string>

namespace qs {

namespace {

// Index of the variable item in Retrieve,kind,path,variable, with the command word at index 0.
constexpr std::size_t kVariableItem = 3;

class RetrieveLine {
public:
    // path is the unescaped item and variable is the item as written, so the result goes to the
    // variable the line names.
    RetrieveLine(TScriptRunner& run, std::string path, std::string variable)
        : run_(run), path_(std::move(path)), variable_(std::move(variable)) {}

    void FolderSize() {
        if (!FolderExists(path_)) {
            Failed("!#2173", "!#2154");
            return;
        }
        Succeeded("!#2174", std::to_string(qs::FolderSize(path_, true)));
    }

    // fact turns the path into the text to store; the file must exist first.
    void FileFact(std::string (*fact)(std::string_view)) {
        if (!FileExists(path_)) {
            Failed("!#2175", "!#2149");
            return;
        }
        Succeeded("!#2176", fact(path_));
    }

    // The dialogs are opened on the host path the line stands for (either
    // separator, any letter case), so they open in its folder with its name
    // preset; the log keeps the path as the script wrote it.
    void PickFile() {
        const std::string where = ResolvePath(path_);
        const std::string name = ExtractFileName(where);
        // A name with wildcards is the filter of the dialog rather than a name to preset.
        const bool isFilter = name.find_first_of("*?") != std::string::npos;
        // Example: a path ending in "*.txt" gives the filter "*.txt|*.txt", and the dialog opens
        // in that path's folder.
        const std::string filter = isFilter ? name + "|" + name : std::string();
        const std::string initial = isFilter ? ExtractFilePath(where) : where;
        std::optional<std::string> chosen = run_.Ui().PickFile("", filter, initial, false);
        Chosen(chosen, "!#2177", "!#2178");
    }

    void PickFolder() { Chosen(run_.Ui().PickFolder("", ResolvePath(path_)), "!#2190", "!#2191"); }

private:
    // EncodeParam keeps a value with commas, blanks or quotes as one item when the variable is
    // later used in a line.
    void Store(const std::string& value) { run_.Vars.SetResult(variable_, EncodeParam(value)); }

    std::string Head(std::string_view textId) const {
        return "Retrieve - " + run_.LangLog(textId) + " [" + path_ + "] " + run_.LangLog("!#2083") + " [" +
               variable_ + "]";
    }

    void Succeeded(std::string_view textId, const std::string& value) {
        Store(value);
        run_.Log(Head(textId) + " " + run_.LangLog("!#2169") + " [" + value + "]", LogKind::Success);
    }

    // A failure stores nothing, so the variable keeps what it held.
    void Failed(std::string_view textId, std::string_view reasonId) {
        run_.Log("Retrieve - " + run_.LangLog(textId) + " [" + path_ + "] - " + run_.LangLog(reasonId), LogKind::Error);
    }

    void Chosen(const std::optional<std::string>& chosen, std::string_view chosenId, std::string_view cancelledId) {
        if (!chosen) {
            // A cancelled dialog is logged as an error and stores nothing.
            run_.Log(Head(cancelledId), LogKind::Error);
            return;
        }
        Store(*chosen);
        // "with result:" is part of the line itself here, not a language text.
        run_.Log(Head(chosenId) + " with result: [" + *chosen + "]", LogKind::Success);
    }

    TScriptRunner& run_;
    std::string path_;
    std::string variable_;
};

std::string FileSizeText(std::string_view file) {
    std::optional<std::uint64_t> size = FileSizeOf(file);
    // An unknown size gives empty text, which is still stored as the result.
    return size ? std::to_string(*size) : std::string();
}

std::string Md5Text(std::string_view file) { return FileMD5(file); }

void LogUnknownKind(CommandCall& call) {
    TScriptRunner& run = call.run;
    std::string text = "Retrieve - " + run.LangLog("!#2192");
    // Every item after the command word is shown, so the log names what could not be handled.
    for (std::size_t i = 1; i < call.U.size(); ++i)
        text += " [" + call.U[i] + "]";
    run.Log(text + " " + run.LangLog("!#2093"), LogKind::Error);
}

}  // namespace

void RetrieveCommand(CommandCall& call) {
    const std::vector<std::string>& written = call.parts.writtenItems;
    // Both the unescaped and the written items must reach index 3; a shorter line is reported like
    // an unknown kind.
    if (call.U.size() <= kVariableItem || written.size() <= kVariableItem) {
        LogUnknownKind(call);
        return;
    }
    // ASCII case is ignored, so "MD5" and "md5" both match.
    const std::string kind = AsciiLowerCase(call.U[1]);
    RetrieveLine line(call.run, call.U[2], written[kVariableItem]);
    if (kind == "foldersize")
        line.FolderSize();
    else if (kind == "filesize")
        line.FileFact(FileSizeText);
    else if (kind == "md5")
        line.FileFact(Md5Text);
    else if (kind == "fileversion")
        line.FileFact(GetFileVersionText);
    else if (kind == "file")
        line.PickFile();
    else if (kind == "dir")
        line.PickFolder();
    else
        LogUnknownKind(call);
}

void RegisterRetrieveCommand(CommandTable& table) { table.Add(Cmd::Retrieve, RetrieveCommand); }

}  // namespace qs
