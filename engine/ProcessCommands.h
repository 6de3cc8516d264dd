// The commands that start programs (ShellExecute, ShellExecuteDelete,
// ShellExecuteEx), show or hide interface controls (Visible) and fetch files
// (WebGet, WebGetIfNotExist). Their workers join the command table through
// RegisterProcessCommands (CommandTable.h).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qs {

/// How long ShellExecuteDelete goes on trying to delete a file that the
/// ended program still holds, before it gives up with a warning.
inline constexpr std::chrono::seconds kDeleteRetryTime{5};

/// How a ShellExecute mode word starts the file.
enum class ShellVerb {
    Open,     ///< "open", "minimize", "hide" and the verbs that mean open ("runas", "edit")
    Explore,  ///< the file's folder is opened
    Print,    ///< handed to the print spooler, never waited for
    Unknown,  ///< no program is associated with the verb on this system
};

/// The verb of a mode word, compared ignoring case.
ShellVerb ShellVerbOf(std::string_view mode);

}  // namespace qs
