#include "engine/AttachedFileCommands.h"

#include "engine/CodecPlugIn.h"
#include "engine/CommandTable.h"
#include "engine/FileResult.h"
#include "engine/IniCommands.h"
#include "engine/LineExpansion.h"
#include "engine/ProgramUtilities.h"
#include "engine/ScriptRunner.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/FindFile.h"
#include "services/ParamEscapes.h"
#include "services/ScriptAttachments.h"
#include "services/ScriptIniFile.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace qs {

namespace {

/// True when a line of [EncodedFolders] names the folder. Whole lines are
/// compared: a folder named like the beginning of a listed one is a folder
/// of its own and must be listed too, or the editor never shows it.
bool FolderListed(std::string_view script, std::string_view folder) {
    for (const std::string& line : AttachmentFolders(script))
        if (SameTextAnsi(Trim(line), Trim(folder)))
            return true;
    return false;
}

std::vector<std::string> FilesMatching(std::string_view path) {
    ThhFindFile finder;
    finder.Directory = ExtractFilePath(path);
    finder.Filter = ExtractFileName(path);
    finder.Recurse = false;
    finder.Sorted = true;
    finder.Execute();
    std::vector<std::string> files;
    for (const std::string& found : finder.Files())
        if (!found.empty() && !IsPathDelimiter(found.back()))
            files.push_back(found);
    return files;
}

bool EncodeOneFile(UiHost& ui, std::string_view baseDir, std::string_view codec, const std::string& file,
                   std::string_view script, std::string_view folder) {
    if (codec == kBuiltInCodecName) {
        try {
            return EncodeFile(file, script, folder);
        } catch (const EInOutError& e) {
            SetLastError(e.code());  // the line says why: a read-only script, a full disk
            return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    if (ExternalCodecEncode(ui, baseDir, codec, file, script, folder))
        return true;
    SetLastError(ERROR_SUCCESS);  // a plug-in does not tell why it failed
    return false;
}

/// A name whose lines the script reader reads back as they were written (no
/// blank at either end, no comment or header mark in front).
bool ReadsBackAsWritten(std::string_view name) {
    return !name.empty() && Trim(name) == name && name.front() != ';' && name.front() != '[';
}

/// The built-in codec attaches all the files in one rewrite of the script,
/// as one file at a time would leave it; one at a time rewrites the whole
/// script for each file, and a folder of n files would cost n times the
/// growing script. Names that a reading of the script would change take the
/// road of one file at a time, which reads the script again between files.
/// When any file fails the script is left as it was and the files go one at
/// a time after all, which stops at the failing one with those before it
/// attached, as it always has.
bool EncodedAllAtOnce(std::string_view codec, const std::vector<std::string>& files, std::string_view script,
                      std::string_view folder) {
    if (codec != kBuiltInCodecName || files.size() < 2 || !ReadsBackAsWritten(folder))
        return false;
    for (const std::string& file : files)
        if (!ReadsBackAsWritten(ExtractFileName(file)))
            return false;
    const unsigned lastError = GetLastError();
    try {
        if (EncodeFiles(script, files, folder))
            return true;
    } catch (const std::exception&) {
    }
    SetLastError(lastError);
    return false;
}

}  // namespace

bool EncodeFilesIntoScript(UiHost& ui, std::string_view baseDir, std::string_view codec, std::string_view path,
                           std::string_view script, std::string_view folder, bool listFolder) {
    const std::vector<std::string> files = FilesMatching(path);
    if (files.empty())
        return true;
    if (!EncodedAllAtOnce(codec, files, script, folder))
        for (const std::string& file : files)
            if (!EncodeOneFile(ui, baseDir, codec, file, script, folder))
                return false;
    if (listFolder && !FolderListed(script, folder))
        return IniAddLine(script, kEncodedFoldersSection, folder);
    return true;
}

bool EncodeFileIntoScript(UiHost& ui, std::string_view baseDir, std::string_view codec, std::string_view file,
                          std::string_view script, std::string_view folder, bool listFolder) {
    if (!FileExists(file))
        return false;
    if (!EncodeOneFile(ui, baseDir, codec, std::string(file), script, folder))
        return false;
    if (listFolder && !FolderListed(script, folder))
        return IniAddLine(script, kEncodedFoldersSection, folder);
    return true;
}

namespace {

/// "[" + text + "]"
std::string Op(std::string_view text) {
    std::string operand = "[";
    operand.append(text).append("]");
    return operand;
}

/// An item expanded once more after decoding, as the target folder and the
/// parameters are.
std::string ExpandedAgain(TScriptRunner& run, const std::vector<std::string>& U, std::size_t index) {
    return index < U.size() ? DecodeParam(ExpandParameter(U[index], run.Vars)) : std::string();
}

/// A damaged attachment (bad Base64, a broken archive) or a name the codec
/// refuses is a failed extraction like any other: the command logs its
/// failure line and the build goes on. A failure of the file system (a
/// read-only target, a full disk) leaves its error code, so the line can say
/// why.
template <typename Extraction>
bool Extracted(const Extraction& extract, unsigned& error) {
    error = ERROR_SUCCESS;
    try {
        return extract();
    } catch (const EInOutError& e) {
        error = e.code();
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

/// ": " and the system's text of the error, or nothing.
std::string Reason(unsigned error) { return error == ERROR_SUCCESS ? std::string() : ": " + SysErrorMessage(error); }

/// Refuses folder and file names that could lead outside the target folder;
/// the line names the command, the name and why. True when all are plain.
bool NamesArePlain(TScriptRunner& run, std::string_view command, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (IsPlainAttachmentName(name))
            continue;
        run.Log(std::string(command) + " - " + Op(name) + ": " + SysErrorMessage(ERROR_INVALID_NAME), LogKind::Error);
        return false;
    }
    return true;
}

void CmdEncode(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    const std::string codec = U.size() == 5 ? ItemAt(call.parts.ExpandedItems(), 4) : std::string(kBuiltInCodecName);
    const std::string operands = Op(ItemAt(U, 1)) + " " + run.LangLog("!#2078") + " " + Op(ItemAt(U, 2)) + " " +
                                 run.LangLog("!#2199") + " " + Op(ItemAt(U, 3));
    if (!NamesArePlain(run, "Encode", {ItemAt(U, 2)}))
        return;
    SetLastError(ERROR_SUCCESS);
    if (EncodeFilesIntoScript(run.Ui(), run.State().BaseDir, codec, ItemAt(U, 3), ItemAt(U, 1), ItemAt(U, 2), true))
        run.Log("Encode -  " + operands, LogKind::Success);
    else
        run.Log("Encode - " + run.LangLog("!#2198") + " " + operands + Reason(GetLastError()), LogKind::Error);
}

void CmdExtractFile(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    const std::string target = ExpandedAgain(run, U, 4);
    const std::string operands = Op(ItemAt(U, 3)) + " " + run.LangLog("!#2051") + " " + Op(target);
    if (!NamesArePlain(run, "ExtractFile", {ItemAt(U, 2), ItemAt(U, 3)}))
        return;
    unsigned error = ERROR_SUCCESS;
    if (Extracted([&] { return ExtractFile(ItemAt(U, 1), ItemAt(U, 2), ItemAt(U, 3), target); }, error))
        run.Log("ExtractFile -  " + operands, LogKind::Success);
    else
        run.Log("ExtractFile - " + run.LangLog("!#2196") + " " + operands + Reason(error), LogKind::Error);
}

/// ExtractAllFiles and ExtractAllFilesIfNotExist: the same line, a different worker.
void ExtractFolder(CommandCall& call, std::string_view command, bool skipExisting) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    const std::string operands = Op(ItemAt(U, 1)) + " " + run.LangLog("!#2078") + " " + Op(ItemAt(U, 2)) + " " +
                                 run.LangLog("!#2051") + " " + Op(ItemAt(U, 3));
    if (!NamesArePlain(run, command, {ItemAt(U, 2)}))
        return;
    unsigned error = ERROR_SUCCESS;
    const bool done = Extracted(
        [&] {
            return skipExisting ? ExtractAllFilesIfNotExist(ItemAt(U, 1), ItemAt(U, 2), ItemAt(U, 3))
                                : ExtractAllFiles(ItemAt(U, 1), ItemAt(U, 2), ItemAt(U, 3));
        },
        error);
    const std::string head(command);
    if (done)
        run.Log(head + " -  " + operands, LogKind::Success);
    else if (skipExisting)
        run.Log(head + " - " + run.LangLog("!#2197") + " " + operands + Reason(error), LogKind::Done);
    else
        run.Log(head + " - " + run.LangLog("!#2196") + " " + operands + Reason(error), LogKind::Error);
}

void CmdExtractAllFiles(CommandCall& call) { ExtractFolder(call, "ExtractAllFiles", false); }
void CmdExtractAllFilesIfNotExist(CommandCall& call) { ExtractFolder(call, "ExtractAllFilesIfNotExist", true); }

/// Extraction keeps no file modes. A program (an ELF file or a script with
/// "#!") must be executable to run rather than open as a document.
void MarkRunnable(const std::string& file) {
    const int fd = OpenFileForReading(file);
    if (fd < 0)
        return;
    char bytes[4] = {};
    const ssize_t count = read(fd, bytes, sizeof bytes);
    close(fd);
    const std::string_view head(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
    if (head.starts_with("\x7f" "ELF") || head.starts_with("#!"))
        SetExecutable(file);
}

void CmdExtractAndRun(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::vector<std::string>& U = call.U;
    const std::string operands = Op(ItemAt(U, 1) + " " + ItemAt(U, 2));
    if (!NamesArePlain(run, "ExtractAndRun", {ItemAt(U, 2), ItemAt(U, 3)}))
        return;
    // A fresh folder of its own, so a nested or parallel run never shares
    // (and then deletes) another's files; it goes with everything in it when
    // the line ends.
    const ScratchFolder folder("qs-");
    unsigned error = ERROR_SUCCESS;
    if (folder.path().empty() ||
        !Extracted([&] { return ExtractFile(ItemAt(U, 1), ItemAt(U, 2), ItemAt(U, 3), folder.path()); }, error)) {
        run.Log("ExtractAndRun - " + run.LangLog("!#2149") + " " + operands, LogKind::Error);
        return;
    }
    const std::string file = JoinPath(folder.path(), ItemAt(U, 3));
    MarkRunnable(file);
    const std::string parameters = U.size() > 4 ? ExpandedAgain(run, U, 4) : std::string();
    StartedProcess process;
    if (!StartProcess(file, parameters, {}, process)) {
        run.Log("ExtractAndRun - " + operands + ": " + SysErrorMessage(GetLastError()), LogKind::Error);
        return;
    }
    WaitForProcess(process, std::chrono::milliseconds(500), [&run] {
        run.Ui().PumpMessages();
        return !run.State().StopRequested;
    });
    run.Log("ExtractAndRun: " + operands, LogKind::Success);
}

}  // namespace

void RegisterAttachedFileCommands(CommandTable& table) {
    table.Add(Cmd::Encode, CmdEncode);
    table.Add(Cmd::ExtractFile, CmdExtractFile);
    table.Add(Cmd::ExtractAllFiles, CmdExtractAllFiles);
    table.Add(Cmd::ExtractAllFilesIfNotExist, CmdExtractAllFilesIfNotExist);
    table.Add(Cmd::ExtractAndRun, CmdExtractAndRun);
}

}  // namespace qs
