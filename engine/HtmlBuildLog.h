// The build log as a page a user can open in a browser or post for help, the
// table of the build's variables that the page appends, and the log viewer's
// group tree as plain data.
//
// The page is the log list row by row, styled by kind, with summary tables of
// the scripts, errors and warnings that link to their rows. Every text taken
// from the log, the variables, the program folder or the caller is escaped
// (& < > "), so a file name or an Echo text holding "<script>" shows as text
// and never runs when the page is opened. Text is written as the engine holds
// it, Windows-1252 bytes; the page declares ISO-8859-1, which browsers read as
// Windows-1252.
#pragma once

#include "platform/DateTime.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct ProgramState;
class TLangMan;
class TLogList;
class TVariablesManager;
class UiHost;

/// & < > " as character references; every other byte as it is.
std::string EscapeHtml(std::string_view text);

/// Writes the page of the log to the file, replacing it. The page goes to the
/// file as it is produced, so a log of millions of rows never needs the page
/// in memory; the old file stays until the new one is complete. The variables table
/// holds ready-made rows (FillVariablesTable). The version text is shown in
/// the page title and the summary box; the clock gives the title's date.
/// Progress goes to the build progress bar (maximum: the number of rows),
/// which is reset to 0 of 0 at the end.
/// Returns false and writes nothing when the log is empty; throws EInOutError
/// when the file cannot be written.
bool WriteHtmlLog(const TLogList& log, const std::vector<std::string>& variablesTable, std::string_view fileName,
                  UiHost& ui, std::string_view versionText, const ProgramState& state, const TLangMan& lang,
                  const std::function<DateTime()>& clock = Now);

/// Who writes the page: the file name depends on it.
enum class LogFileCaller { BuildDriver, LogViewer };

/// The page's file in the program folder: "log_yyyymmdd_hhnnss.html" with the
/// option LogTimeStamp, else "stoplog.html" when the build driver writes after
/// a stop under the option LogStop, else "log.html".
std::string LogFileName(const ProgramState& state, LogFileCaller caller, bool stopped, const DateTime& now);

/// The rows of the page's variables table, escaped and sorted by text; empty
/// when the option ShowVariables is off. The program folder in a value is
/// shown as "%BaseDir%\", except in the row of %BaseDir% itself.
std::vector<std::string> FillVariablesTable(const TVariablesManager& store, const ProgramState& state);

/// One node of the log viewer's tree: a group of log rows by kind, or one
/// row of the log.
struct LogTreeNode {
    std::string caption;      ///< group: its name and " (count)"; item: the row's text
    bool isItem = false;      ///< false for a group
    int imageIndex = 0;       ///< the kind the group collects, or the row's kind
    std::string description;  ///< groups only
    std::size_t logRow = 0;   ///< items only: the row's index in the log
    bool expanded = false;
    std::vector<LogTreeNode> children;

    bool operator==(const LogTreeNode&) const = default;
};

/// The groups Scripts, Sections, Processed, Warnings, Ignored, Questions,
/// Info and Errors, in that order, each holding the rows of its kind; groups
/// without rows are left out. Empty for an empty log.
std::vector<LogTreeNode> BuildLogTree(const TLogList& log);

}  // namespace qs
