// Files attached to scripts. Each file is packed alone into a ZLB archive,
// the archive is Base64-encoded, and the text is kept in numbered lines of
// the script's section "EncodedFile-<folder>-<file>":
//
//   [EncodedFolders]          one folder name per line
//   Folder
//   [Folder]                  one key per file: archive size, Base64 length
//   a.txt=1234,1646
//   [EncodedFile-Folder-a.txt]
//   lines=0                   number of text lines - 1
//   0=<4090 characters a line>
//
// Scripts are read line by line and written through a temporary file and a
// rename, with the Base64 text streamed between the archive and the script,
// so an attachment is never held whole in memory.
//
// Folder and file names come from scripts that may have been downloaded: they
// must be plain names (no "..", no separators, no drive), else
// EAttachmentName is raised and nothing is read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/QSException.h"

namespace qs {

class EAttachmentName : public QSException {
public:
    using QSException::QSException;
    const char* className() const noexcept override { return "EAttachmentName"; }
};

inline constexpr std::size_t kAttachmentLineLength = 4090;
inline constexpr std::string_view kEncodedFoldersSection = "EncodedFolders";
inline constexpr std::string_view kAuthorFolder = "AuthorEncoded";
inline constexpr std::string_view kBuiltinCodec = "CodecQSZip";

/// "EncodedFile-" + folder + "-" + file name.
std::string EncodedFileSection(std::string_view folder, std::string_view fileName);
/// True for a name that may be used as an attachment, folder or entry name.
bool IsPlainAttachmentName(std::string_view name);

/// Attaches one file to the script in the folder; see EncodeFiles.
bool EncodeFile(std::string_view file, std::string_view scriptFile, std::string_view folder);
/// Attaches the files in turn, replacing earlier attachments of the same
/// names, and saves the script once at the end. False (the script unchanged)
/// when the script or one of the files is missing; archive and write errors
/// raise exceptions, and the script is not changed either.
bool EncodeFiles(std::string_view scriptFile, const std::vector<std::string>& files, std::string_view folder);

/// Decodes one attached file into an existing target folder, replacing a file
/// there only once the new one is complete. True when this call wrote the
/// file; false when the script, the section or the target folder is missing.
/// Damaged text or archives raise EZLBArchive and write nothing.
bool DecodeFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName,
                std::string_view targetFolder);

/// Asked before an existing file is overwritten; true lets it go on.
using ConfirmOverwrite = std::function<bool(const std::string& targetFile)>;

/// DecodeFile after following a ".link" script to the script it names,
/// creating the target folder, and checking that the section was written by
/// the built-in codec. With confirm set, an existing target file is only
/// overwritten when confirm answers true.
bool ExtractFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName,
                 std::string_view targetFolder, const ConfirmOverwrite& confirm = {});
/// Extracts every file of the folder, stopping at the first failure; true
/// for an empty folder, false when the script cannot be read or the target
/// folder does not exist.
bool ExtractAllFiles(std::string_view scriptFile, std::string_view folder, std::string_view targetFolder);
/// ExtractAllFiles that leaves files already in the target folder alone.
bool ExtractAllFilesIfNotExist(std::string_view scriptFile, std::string_view folder, std::string_view targetFolder);

/// The folder's key names the file and the file's section exists.
bool AttachedFileExists(std::string_view scriptFile, std::string_view folder, std::string_view fileName);
/// The lines of [EncodedFolders] in file order.
std::vector<std::string> AttachmentFolders(std::string_view scriptFile);
/// The key names of the folder's section; nothing when the script cannot be read.
std::optional<std::vector<std::string>> AttachedFiles(std::string_view scriptFile, std::string_view folder);

/// Adds a folder line to [EncodedFolders] unless it is there (ignoring case).
bool AddAttachmentFolder(std::string_view scriptFile, std::string_view folder);
/// Removes the file's key from its folder section and every copy of its section.
bool DeleteAttachedFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName);
/// Removes every file section of the folder, the folder's section and its
/// line in [EncodedFolders], and [EncodedFolders] itself once it is empty.
bool DeleteAttachmentFolder(std::string_view scriptFile, std::string_view folder);

/// Extracts the file into a new private temporary folder and opens it with
/// the program the desktop chooses, waiting until that program ends. The copy
/// stays until the program exits (see the implementation). False when the file
/// could not be extracted or started.
bool OpenAttachedFile(std::string_view scriptFile, std::string_view folder, std::string_view fileName);

/// The bytes of the script author's logo: the attached file of folder
/// "AuthorEncoded" that [AuthorEncoded] Logo names, else "authorlogo.jpg" of
/// that folder. Nothing when the script has no logo (the caller shows its
/// default picture) or it cannot be extracted.
std::optional<std::string> AuthorLogoBytes(std::string_view scriptFile);

/// The script a ".link" script names in [Main] link; other scripts unchanged.
std::string ResolveLinkScript(std::string_view scriptFile);

}  // namespace qs
