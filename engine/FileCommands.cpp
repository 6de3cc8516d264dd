// The file commands of scripts; the folder commands are in FolderCommands.cpp.
#include "engine/FileCommands.h"

#include "engine/CommandTable.h"
#include "engine/FileCopying.h"
#include "engine/ScriptRunner.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/FindFile.h"
#include "services/ScriptIniFile.h"

#include <algorithm>
#include <functional>

namespace qs {

namespace {

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

/// The line's items without the option words at its end.
std::vector<std::string> ItemsWithoutFlags(CommandCall& call, TrailingFlags& flags) {
    // Trims a copy, so call.U itself still holds the option words.
    std::vector<std::string> items = call.U;
    flags = ParseTrailingFlags(call.run, items);
    return items;
}

void CmdFileCopy(CommandCall& call) {
    TScriptRunner& run = call.run;
    TrailingFlags flags;
    const std::vector<std::string> items = ItemsWithoutFlags(call, flags);
    const std::string& source = ItemAt(items, 1);
    const std::string& target = ItemAt(items, 2);

    // An existing folder is the target as it stands; otherwise the last part is a file name and
    // the rest its folder, as "out/a.txt" gives the folder part of that path and the name "a.txt".
    std::string folder = target;
    std::string keptName;
    if (!DirectoryExists(target)) {
        keptName = ExtractFileName(target);
        folder = ExtractFilePath(target);
    }
    // A mask copies into a folder; a mask aimed at a file name cannot be done.
    if (!DirectoryExists(folder) || (HasWildcard(source) && !keptName.empty())) {
        // Failed with ERROR_DIRECTORY makes that error code the %ExitCode%.
        LogFileResult(run, source, target, "FileCopy", {FileState::Failed, ERROR_DIRECTORY, {}}, flags.NoWarn);
        return;
    }
    if (!HasWildcard(source)) {
        // A single file goes the copy-or-expand road, which logs and sets %ExitCode% itself.
        CopyOrExpandFile(run, {"FileCopy", source, target, {}, flags.NoWarn, flags.Preserve});
        return;
    }
    MaskCopyRequest request{source, IncludeTrailingPathDelimiter(folder), flags.Recurse, flags.Show, flags.NoWarn};
    FileResult result;
    // Files that fail inside the mask copy are logged there one by one; the result here stays
    // Done, %ExitCode% "0", unless nothing matched at all.
    if (!CopyFilesByMask(run, request))
        result = {FileState::NoMatch, 0, ": " + run.LangLog("!#2045")};
    LogFileResult(run, source, target, "FileCopy", result, flags.NoWarn);
}

void CmdCopyOrExpand(CommandCall& call) {
    TrailingFlags flags;
    const std::vector<std::string> items = ItemsWithoutFlags(call, flags);
    CopyOrExpandFile(call.run, {"CopyOrExpand", ItemAt(items, 1), ItemAt(items, 2), {}, flags.NoWarn,
                                flags.Preserve});
}

void CmdExpand(CommandCall& call) {
    TrailingFlags flags;
    const std::vector<std::string> items = ItemsWithoutFlags(call, flags);
    // Item 3 names the cabinet member; a line without it gives an empty member.
    CopyOrExpandFile(call.run, {"Expand", ItemAt(items, 1), ItemAt(items, 2), ItemAt(items, 3), flags.NoWarn,
                                flags.Preserve});
}

void CmdFileCreateBlank(CommandCall& call) {
    TScriptRunner& run = call.run;
    TrailingFlags flags;
    const std::vector<std::string> items = ItemsWithoutFlags(call, flags);
    const std::string& file = ItemAt(items, 1);
    // PrepareTargetFile only prepares; each outcome is told here and turned into %ExitCode% at the
    // end.
    const FileResult result = PrepareTargetFile(run, file, flags.Preserve);

    const std::string head = "FileCreateBlank - ";
    const std::string operand = " [" + file + "] ";
    switch (result.state) {
        case FileState::Done: run.Log(head + run.LangLog("!#2053") + operand, LogKind::Success); break;
        // A kept file and a read-only one share the same text and differ only in their extra part.
        case FileState::Preserved:
        case FileState::ReadOnly:
            run.Log(head + run.LangLog("!#2047") + operand + result.extra, WarningKind(flags.NoWarn));
            break;
        // A replaced file counts as done but is still a warning line unless warnings are off.
        case FileState::Overwritten:
            run.Log(head + run.LangLog("!#2053") + operand + result.extra, WarningKind(flags.NoWarn));
            break;
        // Failed, the only other state PrepareTargetFile returns, is an error line.
        default: {
            std::string text = head + run.LangLog("!#2054") + operand;
            if (result.errorCode != 0)
                text += ": " + SysErrorMessage(result.errorCode);
            run.Log(text, LogKind::Error);
        }
    }
    SetExitCode(run, ExitCodeOf(result));
}

void CmdFileDelete(CommandCall& call) {
    TScriptRunner& run = call.run;
    // Option words are not stripped here: item 1 is the path as the line wrote it.
    const std::string& path = ItemAt(call.U, 1);
    if (DeletePath(path, false)) {
        // ForceWarning turns even a successful delete into a warning line.
        run.Log("FileDelete - " + run.LangLog("!#2059") + " [" + path + "]",
                run.Opts().ForceWarning ? LogKind::Warning : LogKind::Success);
    } else {
        run.Log("FileDelete - " + run.LangLog("!#2058") + " [" + path + "]: " + LastErrorText(), LogKind::Error);
    }
}

void CmdFileRename(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& from = ItemAt(call.U, 1);
    const std::string& to = ItemAt(call.U, 2);
    // Names equal but for case end the command with no move, no log line and %ExitCode% left as it
    // was.
    if (SameTextAnsi(from, to))
        return;
    if (MoveFile(from, to)) {
        run.Log("FileRename - " + run.LangLog("!#2055") + " [" + from + "] to:[" + to + "]", LogKind::Success);
    } else {
        run.Log("FileRename - " + run.LangLog("!#2056") + " [" + from + "] to:[" + to + "] :" + LastErrorText(),
                LogKind::Error);
    }
}

/// The files a search path names; its name part may be a mask.
std::vector<std::string> FilesMatching(const std::string& searchPath) {
    ThhFindFile finder;
    finder.Directory = ExtractFilePath(searchPath);
    finder.Filter = ExtractFileName(searchPath);
    finder.Attributes = ffReadOnly | ffHidden | ffSysFile;
    // A path ending in its folder delimiter has no name part and matches no file, without
    // searching.
    if (finder.Filter.empty())
        return {};
    finder.Execute();
    return finder.Files();
}

void CmdFileByteExtract(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string head = "FileByteExtract - ";
    const std::string& hex = ItemAt(call.U, 3);
    const std::string& countText = ItemAt(call.U, 4);
    // An empty hex text yields no bytes and is refused before any file is read.
    const std::string pattern = HexPatternBytes(hex);
    if (pattern.empty()) {
        run.Log(head + run.LangLog("!#2061"), LogKind::Error);
        return;
    }
    // Paths keep their case: names on this platform are case-sensitive.
    const std::string searchPath = ReplaceAllText(ItemAt(call.U, 1), "%windowsdir%", run.WindowsDir);
    const std::string targetFile = ReplaceAllText(ItemAt(call.U, 2), "%windowsdir%", run.WindowsDir);
    // Item 1 may carry a mask; every match is a candidate source, tried in the order the search
    // lists them.
    const std::vector<std::string> files = FilesMatching(searchPath);
    if (files.empty()) {
        run.Log(head + "[" + searchPath + "] " + run.LangLog("!#2062"), LogKind::Error);
        return;
    }
    std::int64_t count = 0;
    // The count must be a whole number of zero or more; "-5" or "ten" ends the command.
    if (!TryStrToInt64(countText, count) || count < 0) {
        run.Log(head + run.LangLog("!#2063"), LogKind::Error);
        return;
    }
    // Unreadable files and files without the pattern are passed over; the first one with it is the
    // only one extracted.
    for (const std::string& file : files) {
        const std::optional<std::string> data = ReadFileBytes(file);
        if (!data)
            continue;
        const std::optional<std::uint64_t> offset = FindPattern(*data, pattern);
        if (!offset)
            continue;
        // substr clips the count at the end of the data: with 100 bytes, the pattern at 90 and a
        // count of 20, ten bytes are written.
        const std::string_view bytes = std::string_view(*data).substr(*offset, static_cast<std::uint64_t>(count));
        if (!WriteFileAtomic(targetFile, bytes)) {
            run.Log(head + run.LangLog("!#2054") + " [" + targetFile + "]: " + LastErrorText(), LogKind::Error);
            return;
        }
        run.Log(head + "[" + countText + "] " + run.LangLog("!#2064") + " [" + file + "] " + run.LangLog("!#2065") +
                    " [" + targetFile + "]",
                LogKind::Success);
        return;
    }
    // Reached when no candidate held the pattern; the line names only the first candidate.
    run.Log(head + run.LangLog("!#2066") + " [" + hex + "] from: [" + files.front() + "]", LogKind::Success);
}

}  // namespace

FileResult PrepareTargetFile(TScriptRunner& run, std::string_view file, bool preserve) {
    FileResult result;
    // An existing file starts as Overwritten; preserve turns that into Preserved and leaves the
    // file untouched.
    if (FileExists(file)) {
        result.state = FileState::Overwritten;
        result.extra = ": " + run.LangLog("!#2049");
        if (preserve) {
            result.state = FileState::Preserved;
            result.extra = ": " + run.LangLog("!#2048");
            return result;
        }
        // Replaced in one step: until the empty file takes its place the
        // old one stays whole, whatever stops the write.
        if (!WriteFileAtomic(file, {})) {
            result.errorCode = GetLastError();
            // Access denied is read as a read-only target and keeps its error code, though
            // ExitCodeOf then reports -3.
            if (result.errorCode == ERROR_ACCESS_DENIED) {
                result.state = FileState::ReadOnly;
                result.extra = ": " + run.LangLog("!#2046");
            } else {
                result.state = FileState::Failed;
            }
        }
        return result;
    }
    // A bare file name has no folder part, so only the write is tried; otherwise the folders come
    // first, and either failure leaves its last error.
    const std::string folder = ExtractFileDir(file);
    if ((!folder.empty() && !ForceDirectories(folder)) || !WriteFileAtomic(file, {})) {
        result.state = FileState::Failed;
        result.errorCode = GetLastError();
    }
    return result;
}

std::string HexPatternBytes(std::string_view hex) {
    std::string bytes;
    // Two digits a byte: "0A1" reads "0A" then "1", giving the bytes 0x0A and 0x01; the mask keeps
    // the low eight bits of each value.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(HexToInt(hex.substr(i, 2)) & 0xFF);
    return bytes;
}

std::optional<std::uint64_t> FindPattern(std::string_view data, std::string_view pattern) {
    // An empty pattern would match at offset 0 under std::search, so it is ruled out as no match.
    if (pattern.empty())
        return std::nullopt;
    const auto found = std::search(data.begin(), data.end(), std::boyer_moore_horspool_searcher(pattern.begin(),
                                                                                                 pattern.end()));
    if (found == data.end())
        return std::nullopt;
    return static_cast<std::uint64_t>(found - data.begin());
}

// Binds each file command word to its handler, then the folder commands join the same table.
void RegisterFileCommands(CommandTable& table) {
    table.Add(Cmd::FileCopy, CmdFileCopy);
    table.Add(Cmd::CopyOrExpand, CmdCopyOrExpand);
    table.Add(Cmd::Expand, CmdExpand);
    table.Add(Cmd::FileCreateBlank, CmdFileCreateBlank);
    table.Add(Cmd::FileDelete, CmdFileDelete);
    table.Add(Cmd::FileRename, CmdFileRename);
    table.Add(Cmd::FileByteExtract, CmdFileByteExtract);
    RegisterFolderCommands(table);
}

}  // namespace qs
