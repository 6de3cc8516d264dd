// The variables every script finds without defining them: the program's
// (folders, host, date, version, mode) and the project's (title, folders,
// image file).
#pragma once

#include "engine/HostValues.h"
#include "engine/ProgramState.h"
#include "platform/DateTime.h"

#include <string>

namespace qs {

class TVariablesManager;

/// The program's version and build texts as scripts see them.
inline constexpr const char* kVersionText = QS_VERSION_TEXT;
inline constexpr const char* kBuildText = "2009-Sep-01 09:00";

/// "qsaNormal", "qsaUnattended", "qsaEditor", "qsaRead" or "qsaOpen".
std::string AppModeName(AppMode mode);

/// The paths and title of the project a run builds.
struct ProjectPaths {
    std::string ProjectTitle;
    std::string ProjectFile;  ///< its script.project
    std::string ProjectDir;
    std::string TargetDir;
    std::string SourceDir;
    std::string IsoFile;
    std::string IsoDir;
};

/// Sets the program constants in the store, in their fixed order. Folders
/// lose a trailing separator, and values that may hold a comma have it
/// escaped so that a line using them still splits right.
void FillProgramConstants(TVariablesManager& store, const ProgramState& state, const HostValues& host,
                          const DateTime& today);

/// Sets the project constants in the store, each comma-escaped. The target,
/// source and image paths are expanded with the constants set before them,
/// so a target folder may be written with "%ProjectTitle%".
void FillProjectConstants(TVariablesManager& store, const ProjectPaths& project);

}  // namespace qs
