// Expansion of the compressed files of setup media: cabinets (".cab") and
// single files compressed by the setup tools (SZDD and KWAJ, stored under a
// name whose last letter is "_"). Everything runs in-process; no outside
// program is started.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

enum class CompressedKind { None, Cabinet, Szdd, Kwaj };

/// What the file's first bytes say it is. None for a plain file and for one
/// that cannot be read.
CompressedKind DetectCompressedKind(std::string_view path);

/// The name a single compressed file expands to: for SZDD the stored name's
/// last "_" replaced by the letter kept in the header (or dropped when the
/// header keeps none), for KWAJ the name kept in the header when it is a
/// plain name; otherwise the file's own name.
std::string ExpandedFileName(std::string_view compressedFile);

/// Expands one SZDD or KWAJ file to `target`, replacing an existing target.
/// The data is written beside the target first, so a damaged source never
/// leaves a partial file. False with the last error set: ERROR_FILE_NOT_FOUND
/// for a missing source, ERROR_BAD_FORMAT when it is no such file,
/// ERROR_INVALID_DATA when its data is damaged or its length is not the one
/// the header states, ERROR_ACCESS_DENIED for a read-only target.
bool ExpandCompressedFile(std::string_view file, std::string_view target);

/// What expanding a cabinet did.
struct CabinetExpansion {
    /// The cabinet could be read and every chosen member was written, none refused.
    bool ok = false;
    /// Members written, as relative paths with "/" under the target folder.
    std::vector<std::string> written;
    /// Member names that would leave the target folder (".." parts, an
    /// absolute path, a drive): never written.
    std::vector<std::string> refused;
    /// The members matching the mask that could not be written.
    std::vector<std::string> failed;
    /// The Windows error code of the first failure or refusal (0 when none).
    unsigned errorCode = 0;
};

/// Expands the members of a cabinet whose name (or whose last path part)
/// matches `memberMask` ("*" for all) into `targetFolder`, keeping the
/// folders stored in the cabinet; existing files are replaced unless
/// read-only. Member names come from outside: one that would leave the
/// target folder is refused and listed, and makes the expansion fail. The
/// last error is set when ok is false.
CabinetExpansion ExpandCabinet(std::string_view cabinet, std::string_view targetFolder,
                               std::string_view memberMask);

}  // namespace qs
