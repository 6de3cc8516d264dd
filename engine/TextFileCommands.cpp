#include "engine/TextFileCommands.h"

#include "engine/CommandTable.h"
#include "engine/FileResult.h"
#include "engine/ScriptRunner.h"
#include "engine/TextFile.h"
#include "engine/TextFileStream.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/DeveloperLogger.h"
#include "services/FindFile.h"
#include "services/ParamEscapes.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <type_traits>
#include <vector>

namespace qs {

namespace {

TLogger& TextFileLog() {
    static TLogger logger(GetRootLogger(), "TextFile");
    return logger;
}

/// The files of the path's folder (not of its sub-folders) that match its
/// last component, sorted ignoring case.
std::vector<std::string> FilesInFolder(std::string_view path) {
    ThhFindFile finder;
    finder.Directory = ExtractFilePath(path);
    finder.Filter = ExtractFileName(path);
    if (finder.Filter.empty())
        return {};
    finder.Execute();
    return finder.Files();
}

// Folder links may form cycles, and media trees are never this deep.
constexpr int kMaxFolderDepth = 64;

/// A mask that is a name: no wildcards, and no leading "." (such names are
/// passed over).
bool IsPlainName(std::string_view mask) {
    return mask.find_first_of("*?") == std::string_view::npos && !mask.starts_with('.');
}

void CollectMatching(const std::string& folder, const std::string& mask, int depth, std::set<std::string>& visited,
                     std::vector<std::string>& files) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(ResolvePath(folder.empty() ? "." : folder), error);
    if (depth > kMaxFolderDepth || error || !visited.insert(real.string()).second)
        return;
    std::optional<std::vector<DirEntry>> entries;
    // A plain name stands for one entry, found as every path is found, so a
    // command on one file of a large folder does not read the whole folder.
    if (IsPlainName(mask)) {
        if (std::optional<DirEntry> named = NamedEntry(folder, mask))
            entries.emplace({std::move(*named)});
    }
    if (!entries)
        entries = ListFolder(folder.empty() ? "." : folder);
    if (!entries)
        return;
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) { return CompareTextAnsi(a.name, b.name) < 0; });
    std::vector<std::string> subFolders;
    for (const DirEntry& entry : *entries) {
        if (entry.name.starts_with(".") || !MatchesMask(entry.name, mask))
            continue;
        (entry.isDirectory() ? subFolders : files).push_back(folder + entry.name);
    }
    for (const std::string& sub : subFolders)
        CollectMatching(IncludeTrailingPathDelimiter(sub), mask, depth + 1, visited, files);
}

/// The files matching the path's last component in its folder and in the
/// sub-folders whose names match it too, at any depth.
std::vector<std::string> FilesRecursive(std::string_view path) {
    std::vector<std::string> files;
    const std::string mask(TrimMaskEnd(ExtractFileName(path)));
    if (mask.empty())
        return files;
    std::set<std::string> visited;
    CollectMatching(ExtractFilePath(path), mask, 0, visited, files);
    return files;
}

/// An edit of a file's lines; true when it changed them.
using LineEdit = std::function<bool(TextFile&)>;

bool EditFiles(const std::vector<std::string>& files, const LineEdit& edit) {
    for (const std::string& path : files) {
        std::optional<TextFile> file = LoadTextFile(path);
        if (!file)
            return false;
        if (edit(*file) && !SaveTextFile(path, *file))
            return false;
    }
    return true;
}

/// Edits each file: a single-byte one streams into its replacement, so a
/// large one is never held whole; one with a byte-order mark is edited as
/// a list of lines. Both give the same bytes.
bool EditEachFile(const std::vector<std::string>& files, const std::function<StreamEdit(const std::string&)>& streamed,
                  const LineEdit& whole) {
    for (const std::string& path : files) {
        const std::optional<bool> plain = IsPlainTextFile(path);
        if (!plain)
            return false;
        if (!*plain) {
            if (!EditFiles({path}, whole))
                return false;
            continue;
        }
        const StreamEdit result = streamed(path);
        if (result == StreamEdit::ReadFailed || result == StreamEdit::WriteFailed)
            return false;
    }
    return true;
}

/// The same filter of lines for both forms of EditEachFile. A single-byte
/// file's bytes are its characters one for one, and the filters look only
/// at bytes below 0x80 or at the script's own bytes, so both agree.
bool FilterLines(const std::vector<std::string>& files, const LineFilter& filter, const LineEdit& whole) {
    return EditEachFile(files, [&filter](const std::string& path) { return FilterTextLines(path, filter); }, whole);
}

/// The line without the blanks (every code up to the space) at either end:
/// one rule for a single-byte file's bytes and a decoded file's characters.
template <typename Char>
std::basic_string_view<Char> WithoutBlanksAround(std::basic_string_view<Char> line) {
    const auto blank = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= ' '; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += u"\r\n";
        text += lines[i];
    }
    return text;
}

// ---- Adding lines ----------------------------------------------------------

[[noreturn]] void ThrowNotANumber(std::string_view text) {
    throw QSException("'" + std::string(text) + "' is not a valid integer value");
}

[[noreturn]] void ThrowIndexOutOfBounds(std::int64_t index) {
    throw QSException("List index out of bounds (" + IntToStr(index) + ")");
}

std::int32_t StrictNumber(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        ThrowNotANumber(text);
    return value;
}

std::int64_t PlaceIndex(std::int32_t place, std::size_t count) {
    if (place < 0 || static_cast<std::size_t>(place) > count)
        ThrowIndexOutOfBounds(place);
    return place;
}

std::int64_t AppendIndex(std::int32_t linesBeforeEnd, std::size_t count) {
    if (linesBeforeEnd <= 0)
        return static_cast<std::int64_t>(count);
    const std::int64_t index = static_cast<std::int64_t>(count) - linesBeforeEnd;
    if (index < 0)
        ThrowIndexOutOfBounds(index);
    return index;
}

std::string CannotOpen(std::string_view file) {
    return "Cannot open file \"" + std::string(file) + "\". " + LastErrorText();
}

[[noreturn]] void ThrowCannotOpen(std::string_view path) {
    const unsigned code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        throw EFileNotFound(CannotOpen(path), code);
    throw EInOutError(CannotOpen(path), code);
}

[[noreturn]] void ThrowCannotCreate(std::string_view path) {
    throw EInOutError("Cannot create file \"" + std::string(path) + "\". " + LastErrorText(), GetLastError());
}

TextFile LoadOrThrow(std::string_view path) {
    std::optional<TextFile> file = LoadTextFile(path);
    if (!file)
        ThrowCannotOpen(path);
    return std::move(*file);
}

/// Where TXTAddLine puts its line: before line `value` (Index), after the
/// last line (End), or `value` lines before the end (BeforeEnd).
struct LinePlace {
    enum Kind { Index, End, BeforeEnd } kind = End;
    std::int32_t value = 0;
};

std::int64_t IndexIn(LinePlace place, std::size_t count) {
    switch (place.kind) {
        case LinePlace::Index: return PlaceIndex(place.value, count);
        case LinePlace::BeforeEnd: return AppendIndex(place.value, count);
        case LinePlace::End: break;
    }
    return static_cast<std::int64_t>(count);
}

/// A decoded script text as the lines of a single-byte file: split at LF,
/// a CR right before it dropped, as TextFile::LinesFromScript does.
std::vector<std::string> PlainLinesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos)
            return lines;
        text.remove_prefix(lf + 1);
    }
}

/// Streams a single-byte file into its replacement with the lines added, so
/// a large file is never held whole.
void AddLineStreamed(std::string_view path, std::string_view decodedLine, LinePlace place) {
    std::optional<std::size_t> index;
    if (place.kind == LinePlace::Index) {
        if (place.value < 0)
            ThrowIndexOutOfBounds(place.value);
        index = static_cast<std::size_t>(place.value);
    } else if (place.kind == LinePlace::BeforeEnd && place.value > 0) {
        const std::optional<std::size_t> count = CountTextLines(path);
        if (!count)
            ThrowCannotOpen(path);
        index = static_cast<std::size_t>(AppendIndex(place.value, *count));
    }
    switch (InsertTextLines(path, index, PlainLinesOf(decodedLine))) {
        case StreamEdit::OutOfRange: ThrowIndexOutOfBounds(place.value);
        case StreamEdit::ReadFailed: ThrowCannotOpen(path);
        case StreamEdit::WriteFailed: ThrowCannotCreate(path);
        case StreamEdit::Done:
        case StreamEdit::Unchanged: break;
    }
}

void AddLineTo(std::string_view path, std::string_view decodedLine, LinePlace place) {
    const std::optional<bool> plain = IsPlainTextFile(path);
    if (!plain)
        ThrowCannotOpen(path);
    if (*plain) {
        AddLineStreamed(path, decodedLine, place);
        return;
    }
    TextFile file = LoadOrThrow(path);
    const std::int64_t index = IndexIn(place, file.lines.size());
    const std::vector<std::u16string> added = file.LinesFromScript(decodedLine);
    file.lines.insert(file.lines.begin() + index, added.begin(), added.end());
    if (!SaveTextFile(path, file))
        ThrowCannotCreate(path);
}

// ---- Command workers -------------------------------------------------------

std::string Operand(std::string_view text) { return " [" + std::string(text) + "]"; }

void LogEdit(CommandCall& call, std::string_view command, bool ok, const std::string& successText) {
    TScriptRunner& run = call.run;
    const std::string& path = ItemAt(call.U, 1);
    if (ok) {
        run.Log(successText, LogKind::Success);
        return;
    }
    run.Log(std::string(command) + " - " + run.LangLog("!#2088") + Operand(path) + ": " + LastErrorText(),
            LogKind::Error);
}

void CmdTxtAddLine(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& file = ItemAt(call.U, 1);
    const std::string& rawLine = ItemAt(call.parts.ExpandedItems(), 2);
    const std::string& action = ItemAt(call.U, 3);
    const std::string& place = ItemAt(call.U, 4);
    const bool unicode = SameTextAnsi(ItemAt(call.U, 5), "unicode") || SameTextAnsi(place, "unicode");

    const std::string failure = "TxtAddLine - " + run.LangLog("!#2201") + Operand(file) + " " +
                                run.LangLog("!#2202") + Operand(rawLine);
    if (unicode) {
        // Its errors reach the executor, which reports the line.
        if (!TxtAddLineUnicode(file, rawLine, action, place)) {
            run.Log(failure, LogKind::Error);
            return;
        }
    } else {
        try {
            TxtAddLineAnsi(file, rawLine, action, place);
        } catch (const std::exception& e) {
            // The line says why, as the other text commands do: the system's
            // text for a file that cannot be read or written (read-only, full
            // disk), the reason itself for a bad action or place.
            const auto* fileError = dynamic_cast<const EInOutError*>(&e);
            run.Log(failure + ": " + (fileError ? SysErrorMessage(fileError->code()) : std::string(e.what())),
                    LogKind::Error);
            TextFileLog().Error("TxtAddLine error: " + std::string(e.what()));
            return;
        }
    }
    run.Log("TxtAddLine - " + run.LangLog("!#2200") + Operand(file) + " " + run.LangLog("!#2202") +
                Operand(rawLine) + " Option:\"" + action + "\"",
            LogKind::Success);
}

void CmdTxtDelEmptyLines(CommandCall& call) {
    const std::string& path = ItemAt(call.U, 1);
    const bool ok = TxtDelEmptyLines(path);
    LogEdit(call, "TXTDelEmptyLines", ok, "TXTDelEmptyLines - " + call.run.LangLog("!#2204") + Operand(path));
}

void CmdTxtDelLine(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& path = ItemAt(call.U, 1);
    const std::string& beginning = ItemAt(call.U, 2);
    const bool ok = TxtDelLine(path, beginning);
    LogEdit(call, "TXTDelLine", ok,
            "TXTDelLine - " + run.LangLog("!#2205") + Operand(path) + " " + run.LangLog("!#2207") + Operand(beginning));
}

void CmdTxtDelSpaces(CommandCall& call) {
    const std::string& path = ItemAt(call.U, 1);
    const bool ok = TxtDelSpaces(path);
    LogEdit(call, "TXTDelSpaces", ok, "TXTDelSpaces - " + call.run.LangLog("!#2206") + Operand(path));
}

void CmdTxtReplace(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& path = ItemAt(call.U, 1);
    const std::string& find = ItemAt(call.U, 2);
    const std::string& replacement = ItemAt(call.U, 3);
    const bool ok = TxtReplace(path, find, replacement);
    LogEdit(call, "TXTReplace", ok,
            "TXTReplace - " + run.LangLog("!#2203") + Operand(path) + " " + run.LangLog("!#2207") + Operand(find) +
                " " + run.LangLog("!#2208") + Operand(replacement));
}

}  // namespace

void TxtAddLineAnsi(std::string_view file, std::string_view line, std::string_view action, std::string_view place) {
    const std::string decodedLine = DecodeParam(line);
    const std::string placeText = place.empty() ? std::string("0") : std::string(place);
    const std::string lowerAction = AnsiLowerCase(action);
    if (lowerAction != "append" && lowerAction != "prepend" && lowerAction != "place")
        throw QSException("Unknown action: " + std::string(action));

    // A name that is no file is a mask of its folder: when nothing matches,
    // there is nothing to add a line to, and no file is made for it.
    std::vector<std::string> targets;
    if (FileExists(file))
        targets.emplace_back(file);
    else
        targets = FilesInFolder(file);
    if (targets.empty())
        return;
    LinePlace where;
    if (lowerAction == "place")
        where = {LinePlace::Index, StrictNumber(placeText)};
    else if (lowerAction == "append")
        where = {LinePlace::BeforeEnd, StrictNumber(placeText)};
    else
        where = {LinePlace::Index, 0};
    for (const std::string& target : targets)
        AddLineTo(target, decodedLine, where);
}

bool TxtAddLineUnicode(std::string_view file, std::string_view line, std::string_view action,
                       std::string_view place) {
    const std::string decodedLine = DecodeParam(line);
    if (!IsPlainTextFile(file))
        ThrowCannotOpen(file);  // a file that cannot be read is the first error
    LinePlace where;
    if (SameTextAnsi(action, "append"))
        where = {LinePlace::End, 0};
    else if (SameTextAnsi(action, "place"))
        where = {LinePlace::Index, StrictNumber(place.empty() ? std::string_view("0") : place)};
    else if (SameTextAnsi(action, "prepend"))
        where = {LinePlace::Index, 0};
    else
        throw EInvalidAction("Invalid Action: \"" + std::string(action) + "\"");
    AddLineTo(file, decodedLine, where);
    return true;
}

bool TxtDelEmptyLines(std::string_view path) {
    return FilterLines(
        FilesInFolder(path),
        [](std::string_view line) { return line.empty() ? std::nullopt : std::optional<std::string_view>(line); },
        [](TextFile& file) {
            return std::erase_if(file.lines, [](const std::u16string& line) { return line.empty(); }) > 0;
        });
}

bool TxtDelLine(std::string_view path, std::string_view beginning) {
    if (beginning.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return FilterLines(
        FilesInFolder(path),
        [beginning](std::string_view line) {
            return line.starts_with(beginning) ? std::nullopt : std::optional<std::string_view>(line);
        },
        [beginning](TextFile& file) {
            const std::u16string prefix = file.FromScript(beginning);
            return std::erase_if(file.lines,
                                 [&prefix](const std::u16string& line) { return line.starts_with(prefix); }) > 0;
        });
}

bool TxtDelSpaces(std::string_view path) {
    const LineFilter trim = [](std::string_view line) {
        return std::optional<std::string_view>(WithoutBlanksAround(line));
    };
    return FilterLines(FilesInFolder(path), trim, [](TextFile& file) {
        bool changed = false;
        for (std::u16string& line : file.lines) {
            const std::u16string_view trimmed = WithoutBlanksAround(std::u16string_view(line));
            if (trimmed.size() != line.size()) {
                line = std::u16string(trimmed);
                changed = true;
            }
        }
        return changed;
    });
}

bool TxtReplace(std::string_view path, std::string_view find, std::string_view replacement) {
    const LineEdit replaceInWhole = [find, replacement](TextFile& file) {
        if (file.lines.empty() || find.empty())
            return false;
        const std::u16string text = JoinLines(file.lines);
        const std::u16string replaced =
            ReplaceTextIgnoringCase(text, file.FromScript(find), file.FromScript(replacement));
        if (replaced == text)
            return false;
        file.lines = SplitLines(replaced);
        return true;
    };
    return EditEachFile(
        FilesRecursive(path),
        [find, replacement](const std::string& file) { return ReplaceTextInFile(file, find, replacement); },
        replaceInWhole);
}

void RegisterTextFileCommands(CommandTable& table) {
    table.Add(Cmd::TxtAddLine, CmdTxtAddLine);
    table.Add(Cmd::TxtDelEmptyLines, CmdTxtDelEmptyLines);
    table.Add(Cmd::TxtDelLine, CmdTxtDelLine);
    table.Add(Cmd::TxtDelSpaces, CmdTxtDelSpaces);
    table.Add(Cmd::TxtReplace, CmdTxtReplace);
}

}  // namespace qs
