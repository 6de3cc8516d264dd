// Real archive makers for tests: cabinets from gcab and "_" files from
// mscompress, run at test time without a shell.
#pragma once

#include "support/ToolRun.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qs::test {

/// Makes a cabinet of the files (paths relative to the folder, kept as
/// stored names) with gcab.
inline bool MakeCabinet(const std::string& cabinet, const std::string& folder, const std::vector<std::string>& files) {
    std::vector<std::string> argv{"gcab", "-c", cabinet};
    argv.insert(argv.end(), files.begin(), files.end());
    return RunTool(argv, folder);
}

/// Compresses the file with mscompress into "<file>_" (its name with "_" added).
/// The tool mangles inputs shorter than 17 bytes: give it longer ones.
inline bool CompressFile(const std::string& file) {
    return RunTool({"mscompress", std::filesystem::path(file).filename().string()},
                   std::filesystem::path(file).parent_path().string());
}

}  // namespace qs::test
