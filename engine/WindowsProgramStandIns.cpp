/*
 * Carries out two Windows programs a script may name, cmd.exe and expand.exe, for the few command
 * lines they understand, and throws QSException for the rest. IsWindowsProgramStandIn decides from
 * the file name alone. RunWindowsProgramStandIn then splits the parameters as a Windows command
 * line and reads them into a small record. It resolves relative paths against the working folder
 * and does the work with file operations. Each run returns a StandInOutcome with code 0 or 1 and a
 * message for the log.
 */
#include "engine/WindowsProgramStandIns.h"

#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/QSException.h"
#include "platform/Text.h"
#include "services/Expand.h"

#include <unistd.h>

#include <optional>
#include <vector>

namespace qs {

namespace {

using Arguments = std::vector<std::string>;

// Only the last path component is compared, ASCII case ignored, with or without ".exe": "CMD.EXE"
// and "cmd" both match "cmd".
bool NamesProgram(std::string_view file, std::string_view program) {
    const std::string name = ExtractFileName(file);
    return SameTextAscii(name, program) || SameTextAscii(name, std::string(program) + ".exe");
}

// It throws rather than returns, so callers need no return after it; the message names the one
// form carried out and echoes the parameters.
[[noreturn]] void RefuseForm(std::string_view program, std::string_view forms, std::string_view parameters) {
    throw QSException(std::string(program) + " is a Windows program that cannot run here; only " +
                      std::string(forms) + " is carried out, not [" + std::string(parameters) + "]");
}

// Every failure has code 1; its message is the action, the path in brackets and the system text
// for the error code.
StandInOutcome Failed(std::string_view what, std::string_view path, unsigned error) {
    return {1, std::string(what) + " [" + std::string(path) + "]: " + SysErrorMessage(error)};
}

/// A path of the command line, relative ones taken from the working folder.
std::string InFolder(std::string_view folder, const std::string& path) {
    // An empty folder or an absolute path keeps the path as written. A folder such as "work\in"
    // with "a.ini" gives "work\in\a.ini" by the branch below. A folder with no backslash, or one
    // ending in a delimiter, goes to JoinPath.
    if (folder.empty() || IsAbsolutePath(path))
        return path;
    // Joined with the separator the script wrote, so the log shows one kind.
    if (folder.find('\\') != std::string_view::npos && !IsPathDelimiter(folder.back()))
        return std::string(folder) + "\\" + path;
    return JoinPath(folder, path);
}

// ---- cmd.exe /c copy /y a + b c --------------------------------------------

struct AppendCopy {
    std::string first, second, target;
};

/// The sources and the target of "/c copy /y a + b c"; the "+" may stand
/// alone or touch either name.
std::optional<AppendCopy> ReadAppendCopy(const Arguments& args) {
    // The three fixed words are compared ignoring ASCII case. At least two more arguments must
    // follow, the fewest a form with "+" touching both names can have.
    if (args.size() < 5 || !SameTextAscii(args[0], "/c") || !SameTextAscii(args[1], "copy") ||
        !SameTextAscii(args[2], "/y"))
        return std::nullopt;
    const Arguments rest(args.begin() + 3, args.end());
    // Each of these gives first a, second b, target c: "a + b c" (four items), "a+ b c", "a +b c"
    // and "a+b c" (two items). A name left empty by the "+", or a second "+", falls through to
    // nullopt.
    if (rest.size() == 4 && rest[1] == "+")
        return AppendCopy{rest[0], rest[2], rest[3]};
    // The size check keeps the first name non-empty once its trailing "+" is cut.
    if (rest.size() == 3 && rest[0].size() > 1 && rest[0].back() == '+' && rest[1].find('+') == std::string::npos)
        return AppendCopy{rest[0].substr(0, rest[0].size() - 1), rest[1], rest[2]};
    if (rest.size() == 3 && rest[1].size() > 1 && rest[1].front() == '+' && rest[0].find('+') == std::string::npos)
        return AppendCopy{rest[0], rest[1].substr(1), rest[2]};
    if (rest.size() == 2) {
        const size_t plus = rest[0].find('+');
        if (plus != std::string::npos && plus > 0 && plus + 1 < rest[0].size() &&
            rest[0].find('+', plus + 1) == std::string::npos)
            return AppendCopy{rest[0].substr(0, plus), rest[0].substr(plus + 1), rest[1]};
    }
    return std::nullopt;
}

/// Streams one source into the new content; the error code, or 0.
unsigned AppendSource(const std::string& source, FileReplacement& out) {
    const int fd = OpenFileForReading(source);
    if (fd < 0)
        return GetLastError();
    // Each source is streamed in 64 KiB chunks into the replacement, so it is never held whole.
    char buffer[1 << 16];
    unsigned error = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            // A read error is turned from errno into the stored last error and returned.
            error = SetLastErrorFromErrno(errno);
            break;
        }
        if (!out.Write(buffer, static_cast<std::size_t>(got))) {
            error = out.error();
            break;
        }
    }
    // The descriptor is closed on every path after a successful open.
    close(fd);
    return error;
}

// The two files are joined byte for byte. The text mode the Windows copy uses
// when joining would end the target with a Ctrl+Z byte, which the text files
// that plugins append to (ini and setup files) must not carry here.
StandInOutcome RunAppendCopy(const AppendCopy& copy, std::string_view folder) {
    const std::string first = InFolder(folder, copy.first);
    const std::string second = InFolder(folder, copy.second);
    const std::string target = InFolder(folder, copy.target);
    // The target is written through a FileReplacement and committed only after both sources are
    // streamed. A failure on either source returns before Commit is reached.
    FileReplacement out(target);
    if (!out.ok())
        return Failed("copy - cannot write", target, out.error());
    for (const std::string& source : {first, second})
        if (const unsigned error = AppendSource(source, out))
            return Failed("copy - cannot read", source, error);
    if (!out.Commit())
        return Failed("copy - cannot write", target, GetLastError());
    return {0, "copy - [" + second + "] appended to [" + first + "] as [" + target + "]"};
}

StandInOutcome RunCommandInterpreter(std::string_view parameters, std::string_view folder) {
    const std::optional<AppendCopy> copy = ReadAppendCopy(SplitWindowsCommandLine(parameters));
    if (!copy)
        RefuseForm("cmd.exe", "\"/c copy /y a + b c\"", parameters);
    return RunAppendCopy(*copy, folder);
}

// ---- expand.exe source [-F:mask] destination -------------------------------

struct Expansion {
    std::string source, mask, destination;
};

std::optional<Expansion> ReadExpansion(const Arguments& args) {
    Expansion expansion;
    Arguments paths;
    for (const std::string& arg : args) {
        const bool option = !arg.empty() && arg[0] == '-';
        // The size check keeps the mask non-empty. A second -F: fails the mask.empty() test and,
        // being an option, refuses the line. Example: "data.cab -F:setup.ini out" gives source
        // data.cab, mask setup.ini and destination out.
        if (option && arg.size() > 3 && SameTextAscii(arg.substr(1, 2), "F:") && expansion.mask.empty())
            expansion.mask = arg.substr(3);
        else if (option || arg.empty())
            return std::nullopt;  // listing, renaming and the other switches are not carried out
        else
            paths.push_back(arg);
    }
    // Exactly one source and one destination are required; more or fewer refuse the line.
    if (paths.size() != 2)
        return std::nullopt;
    expansion.source = paths[0];
    expansion.destination = paths[1];
    return expansion;
}

/// Cabinet members go straight into a destination folder. A destination that
/// is no folder names the one member's new file: the member is expanded into
/// a private folder beside it and takes its place in one step.
StandInOutcome ExpandFromCabinet(const Expansion& expansion) {
    // A cabinet without a -F: mask is reported as a failed run, not refused.
    if (expansion.mask.empty())
        return {1, "expand - a cabinet needs -F: naming its member [" + expansion.source + "]"};
    const bool intoFolder = DirectoryExists(expansion.destination);
    std::string folder = expansion.destination;
    std::string scratch;
    if (!intoFolder) {
        const std::string parent = ExtractFileDir(expansion.destination);
        // The scratch folder is made in the destination's parent ("." when it has none), so the
        // member is moved within that folder.
        scratch = CreatePrivateFolder(parent.empty() ? "." : parent, ".expand-");
        if (scratch.empty())
            return Failed("expand - cannot write", expansion.destination, GetLastError());
        folder = scratch;
    }
    const CabinetExpansion result = ExpandCabinet(expansion.source, folder, expansion.mask);
    // The error is read at once, before later file calls can change it. When it is 0, the
    // cabinet's own errorCode is used.
    const unsigned error = GetLastError();
    StandInOutcome outcome{0, "expand - [" + expansion.mask + "] from [" + expansion.source + "] to [" +
                                  expansion.destination + "]"};
    // The checks run in order, and the first that holds decides: a refused member, then an
    // expansion error, then no match, then several matches for a file destination, then a failed
    // move.
    if (!result.refused.empty())
        outcome = {1, "expand - member leaves the destination folder, not written [" + result.refused.front() + "]"};
    else if (!result.ok)
        outcome = Failed("expand - cannot expand", expansion.source, error ? error : result.errorCode);
    else if (result.written.empty())
        outcome = {1, "expand - no member of [" + expansion.source + "] matches [" + expansion.mask + "]", true};
    else if (!intoFolder && result.written.size() > 1)
        outcome = {1, "expand - several members match [" + expansion.mask + "]; the destination must be a folder [" +
                          expansion.destination + "]"};
    else if (!intoFolder && !MoveFileOver(JoinPath(scratch, result.written.front()), expansion.destination))
        outcome = Failed("expand - cannot write", expansion.destination, GetLastError());
    // The scratch folder is removed whatever the outcome, after its one member has been moved out.
    if (!scratch.empty())
        RemovePrivateTree(scratch);
    return outcome;
}

StandInOutcome ExpandSingleFile(const Expansion& expansion, CompressedKind kind) {
    std::string target = expansion.destination;
    // Into a folder, a plain file keeps the source's name and a compressed one takes
    // ExpandedFileName of the source.
    if (DirectoryExists(target))
        target = JoinPath(target, kind == CompressedKind::None ? ExtractFileName(expansion.source)
                                                               : ExpandedFileName(expansion.source));
    // A file that is not compressed is copied as it is, as the program does.
    const bool done = kind == CompressedKind::None ? CopyFile(expansion.source, target, false)
                                                   : ExpandCompressedFile(expansion.source, target);
    if (!done)
        return Failed("expand - cannot expand", expansion.source, GetLastError());
    return {0, "expand - [" + expansion.source + "] to [" + target + "]"};
}

StandInOutcome RunExpand(std::string_view parameters, std::string_view folder) {
    std::optional<Expansion> expansion = ReadExpansion(SplitWindowsCommandLine(parameters));
    if (!expansion)
        RefuseForm("expand.exe", "\"expand source -F:member destination\"", parameters);
    // Paths are resolved before the existence check, so the check and the messages use the same
    // full paths.
    expansion->source = InFolder(folder, expansion->source);
    expansion->destination = InFolder(folder, expansion->destination);
    if (!FileExists(expansion->source)) {
        StandInOutcome missing = Failed("expand - cannot read", expansion->source, ERROR_FILE_NOT_FOUND);
        // A missing source is flagged notFound, apart from other failures that also carry code 1.
        missing.notFound = true;
        return missing;
    }
    const CompressedKind kind = DetectCompressedKind(expansion->source);
    if (kind == CompressedKind::Cabinet)
        return ExpandFromCabinet(*expansion);
    return ExpandSingleFile(*expansion, kind);
}

}  // namespace

bool IsWindowsProgramStandIn(std::string_view file) {
    return NamesProgram(file, "cmd") || NamesProgram(file, "expand");
}

StandInOutcome RunWindowsProgramStandIn(std::string_view file, std::string_view parameters, std::string_view folder) {
    if (NamesProgram(file, "cmd"))
        return RunCommandInterpreter(parameters, folder);
    // Any name other than cmd is run as expand, so the file is expected to have passed
    // IsWindowsProgramStandIn.
    return RunExpand(parameters, folder);
}

}  // namespace qs
