// The [Links] section of a file: a list of folders (and folder patterns)
// that point outside the project, read into full paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// Fills the list from the lines of section "Links" of the file, up to the
/// next header. Lines that are empty after trimming or begin with ";" are
/// skipped. An entry without a drive ("X:") and not a network path ("\\" or
/// "//") is taken relative to the base folder, joined with one separator. An
/// entry ending in a separator or in "\*.*" stands for every sub-folder of
/// that folder whose name does not begin with "."; other entries are kept as
/// they stand. The list ends sorted, case folded by the Windows-1252 table.
/// A missing file or section gives an empty list.
void ReadLinks(std::string_view baseFolder, std::string_view file, std::vector<std::string>& list);

}  // namespace qs
