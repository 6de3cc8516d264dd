// The script commands that copy, expand, create, rename and delete files
// and folders: FileCopy, CopyOrExpand, Expand, FileCreateBlank, FileDelete,
// FileRename, FileByteExtract, DirCopy, DirDelete, DirMake and DirMove.
#pragma once

#include "engine/FileResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

class CommandTable;
class TScriptRunner;

/// Makes `file` an empty file: an existing one is kept with `preserve`
/// (Preserved), a read-only one stays (ReadOnly), any other is emptied
/// (Overwritten); missing folders are created. Logs nothing.
FileResult PrepareTargetFile(TScriptRunner& run, std::string_view file, bool preserve);

/// The bytes of a hexadecimal text, two digits a byte from the start; a last
/// single digit is a byte of its own, and characters that are no digits read
/// as the lenient hexadecimal scan reads them.
std::string HexPatternBytes(std::string_view hex);

/// The offset of the first occurrence of the pattern in the data, when any
/// (a match at the very first byte counts).
std::optional<std::uint64_t> FindPattern(std::string_view data, std::string_view pattern);

void RegisterFolderCommands(CommandTable& table);  // DirCopy, DirDelete, DirMake, DirMove

}  // namespace qs
