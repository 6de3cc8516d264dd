// The script commands that attach files to scripts and take them out again:
// Encode, ExtractFile, ExtractAllFiles, ExtractAllFilesIfNotExist and
// ExtractAndRun, and the encoding operation the editor's file encoder shares.
//
// Folder and attachment names come from scripts and must be plain names
// (IsPlainAttachmentName): any other is refused with an error line before
// anything is read or written, so nothing lands outside the target folder.
#pragma once

#include <string_view>

namespace qs {

class CommandTable;
class UiHost;

/// Attaches every file that the path (a mask allowed, no sub-folders)
/// matches to the script under the folder, in name order, with the built-in
/// codec when the codec is exactly "CodecQSZip" and otherwise with the
/// plug-in of that name from the program folder. Stops at the first file
/// that fails. With listFolder, a full success adds the folder as a line of
/// [EncodedFolders] unless a line there already names it (ignoring case).
/// True when nothing matched.
bool EncodeFilesIntoScript(UiHost& ui, std::string_view baseDir, std::string_view codec, std::string_view path,
                           std::string_view script, std::string_view folder, bool listFolder);

/// Attaches the one file the path names, taken literally (a name holding "*"
/// or "?" is that file only, never a mask), as EncodeFilesIntoScript does for
/// each file it finds. False when the path is no existing file or the codec
/// fails; with listFolder, a success lists the folder as above.
bool EncodeFileIntoScript(UiHost& ui, std::string_view baseDir, std::string_view codec, std::string_view file,
                          std::string_view script, std::string_view folder, bool listFolder);

void RegisterAttachedFileCommands(CommandTable& table);

}  // namespace qs
