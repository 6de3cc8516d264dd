// The two ways the file commands put files into the target: a wildcard copy
// of matching files (and the folders below), and the copy of one file that
// may have to be expanded from a compressed form on the way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qs {

class TScriptRunner;

/// How many files a wildcard copy of `pattern` in `folder` would meet: the
/// matching files, and with `recurse` those inside matching folders. Names
/// beginning with "." are left out.
std::uint64_t CountMatchingFiles(std::string_view folder, std::string_view pattern, bool recurse);

/// A wildcard copy as the FileCopy command makes it.
struct MaskCopyRequest {
    /// The source folder and a name pattern: "X:\src\*.txt".
    std::string maskPath;
    /// The folder the matching files go to (it exists).
    std::string targetFolder;
    bool recurse = true;
    /// Shows the copy on the script's progress bar and the status line.
    bool show = false;
    /// A file that could not be copied is a warning line, or with noWarn a success line.
    bool noWarn = false;
    /// The command word for the log lines.
    std::string command = "FileCopy";
};

/// Copies every matching file over any file of the same name in the target
/// folder; with recurse, matching folders are copied whole and the files that
/// match inside other folders keep their folder below the target (a folder
/// made for them that stays empty is removed again). Names beginning with "."
/// are passed over, a Stop ends the copy between files, and each file that
/// fails is logged. True when any entry matched.
bool CopyFilesByMask(TScriptRunner& run, const MaskCopyRequest& request);

/// One file to copy, or to expand when it is only there in compressed form.
struct CopyOrExpandRequest {
    /// "FileCopy", "CopyOrExpand" or "Expand": each command takes its own road.
    std::string command;
    std::string source;
    /// A file, or an existing folder that receives the source's name.
    std::string target;
    /// For Expand of a cabinet: the member to take (empty: all).
    std::string member;
    bool noWarn = false;
    bool preserve = false;
};

/// Copies or expands the file, logs the result (LogFileResult) and sets
/// %ExitCode%. True when the file is in place, also when a read-only target
/// kept it from being replaced.
bool CopyOrExpandFile(TScriptRunner& run, const CopyOrExpandRequest& request);

}  // namespace qs
