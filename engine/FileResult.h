// What the file, folder, registry and process commands share: the option
// words that may end their lines, the outcome of a file operation, its log
// line and the %ExitCode% a script tests afterwards.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TScriptRunner;

/// The option words read from the end of a line.
struct TrailingFlags {
    bool NoWarn = false;
    bool Preserve = false;
    bool Show = false;
    bool Recurse = true;
};

/// How a file operation ended. %ExitCode% is the state negated, or for
/// Failed the system error code.
enum class FileState : unsigned char {
    Done = 0,
    Preserved = 1,    ///< the target was kept
    Overwritten = 2,  ///< the target was replaced by different content
    ReadOnly = 3,     ///< the target is read-only (access denied)
    NoMatch = 4,      ///< no source file matched
    Failed = 5,
};

struct FileResult {
    FileState state = FileState::Done;
    unsigned errorCode = 0;
    /// Appended to the log line: empty, or ": " and a language text.
    std::string extra;
};

/// Removes the option words NOWARN, PRESERVE, SHOW and NOREC (any case, any
/// order) from the end of the items; the first other word stops the search,
/// so such a word earlier on the line is an ordinary item. Commands whose word
/// begins with "Reg" know only NOWARN and PRESERVE. NoWarn also follows the
/// script's and the project's NoWarning setting, and the ForceWarning option
/// overrides it; a line that suppresses warnings marks the build for the log.
TrailingFlags ParseTrailingFlags(TScriptRunner& run, std::vector<std::string>& items);
/// The same, the items left as they are: `count` is how many come before the option words.
TrailingFlags ParseTrailingFlags(TScriptRunner& run, std::span<const std::string> items, std::size_t& count);

/// Sets %ExitCode% in the running script's variables (as written and expanded).
void SetExitCode(TScriptRunner& run, std::string_view value);
/// The %ExitCode% of a file result: "0", "-1" ... "-4", or the error code.
std::string ExitCodeOf(const FileResult& result);

/// The log line of a file operation from `source` to `target`, then %ExitCode%.
void LogFileResult(TScriptRunner& run, std::string_view source, std::string_view target, std::string_view command,
                   const FileResult& result, bool noWarn);

/// The log kind of a line that is a warning unless warnings are suppressed.
int WarningKind(bool noWarn);

/// The item at the index, or an empty text past the end.
inline const std::string& ItemAt(std::span<const std::string> items, std::size_t index) {
    static const std::string empty;
    return index < items.size() ? items[index] : empty;
}

}  // namespace qs
