// Small operations that the commands, the main window, the project tree and
// the script editor share: message dialogs, file sizes and digests, the search
// for a script's project and its source folder, script lines that recreate a
// text file, and path helpers. Each is a free function that keeps no state.
//
// Also part of this set, and used from where they already live:
// FileMD5 (services/Md5.h) and ReplaceAllText (services/ScriptIniFile.h).
#pragma once

#include "engine/UiHost.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "services/Md5.h"
#include "services/ScriptIniFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

// ---- Dialogs (through the windows' host) --------------------------------

void ShowInfo(UiHost& host, const std::string& text);
void ShowError(UiHost& host, const std::string& text);
void ShowWarning(UiHost& host, const std::string& text);
/// True on Yes.
bool AskYesNo(UiHost& host, const std::string& text);
/// A dialog that counts `seconds` down and then answers `defaultAnswer`
/// itself; true when the answer is Yes (or OK).
bool TimedMessageDialog(UiHost& host, DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                        bool defaultAnswer);

// ---- Files --------------------------------------------------------------

/// The size in bytes of a file that can be opened for reading (64-bit);
/// nothing, with the last error set, for a missing file, a folder or a file
/// that cannot be opened.
std::optional<std::uint64_t> FileSizeOf(std::string_view file);

/// A size as people read it: below 1024 "<n> Bytes"; below 1 MiB the size in
/// KiB with thousands separators and two decimals followed by " Kb"; below
/// 1 GiB the same in MiB and " Mb"; above that in GiB and " Gb". The
/// separators are those of the format settings.
std::string SizeText(std::uint64_t size, const FormatSettings& settings = DefaultFormatSettings());

// ---- Projects -----------------------------------------------------------

/// Sets `projectFile` to the first "*.project" file (other than
/// "folder.project", names beginning with "." passed over, order ignoring
/// case) in the file's folder or the nearest parent folder that has one.
/// Leaves it unchanged when there is none. The search ends at the top of the
/// file system (or of a drive) and never runs in circles.
void FindProjectFolder(std::string_view file, std::string& projectFile);

/// Item 0 of the comma list [Main] SourceDir of the project file (default
/// "%basedir%\Source").
std::string ReadSourceDir(std::string_view projectFile);

// ---- Scripts ------------------------------------------------------------

/// Script lines that recreate a text file: "Set,%workdir%,%TargetDir%" and
/// then, for each line of the file,
///   TxtAddLine,"%workdir%\<file name>","<line, escaped>","append"
/// False when the file does not exist or has no line (`lines` is then empty).
bool TextFileToScriptLines(std::string_view file, std::vector<std::string>& lines);

/// Loads a hive file as the key HKEY_LOCAL_MACHINE\<keyName>.
bool LoadHiveUnderHKLM(std::string_view keyName, std::string_view hiveFile, Registry& registry);
/// Unloads a hive loaded under HKEY_LOCAL_MACHINE.
bool UnloadHiveFromHKLM(std::string_view keyName, Registry& registry);
/// The hive file's keys and values as the lines of a version 5 ".reg" file
/// (Windows-1252 text): the hive is loaded as HKLM\TemporaryHive-QS,
/// exported and unloaded again; the file is left as it was. False for a
/// missing file and when the hive cannot be loaded, exported or unloaded
/// (`lines` is then empty).
bool ExportHiveToLines(std::string_view hiveFile, std::vector<std::string>& lines,
                       Registry& registry);

// ---- Paths --------------------------------------------------------------

/// Puts each text and "\" in front of the path, from the node's own text to
/// its root's: {"C", "B", "A"} and "" give "A\B\C\". Tree views pass the
/// texts of a node and its parents.
void TreeNodePath(const std::vector<std::string>& textsFromNodeToRoot, std::string& path);
/// The text after the last separator ("\" or "/"); the whole path when it has none.
std::string LastPathComponent(std::string_view path);
/// The path without its last separator and the component after it; empty
/// when it has no separator.
std::string ParentPath(std::string_view path);

}  // namespace qs
