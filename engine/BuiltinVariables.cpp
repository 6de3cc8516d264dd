#include "engine/BuiltinVariables.h"

#include "engine/VariablesManager.h"
#include "platform/Path.h"
#include "services/ParamEscapes.h"

namespace qs {

namespace {

// Folders and names come from the host: whatever they hold, a line that uses
// the variable keeps its items.
std::string FolderText(std::string_view folder) { return EncodeOutsideText(ExcludeTrailingPathDelimiter(folder)); }

}  // namespace

std::string AppModeName(AppMode mode) {
    switch (mode) {
        case AppMode::Normal: return "qsaNormal";
        case AppMode::Unattended: return "qsaUnattended";
        case AppMode::Editor: return "qsaEditor";
        case AppMode::Read: return "qsaRead";
        case AppMode::Open: return "qsaOpen";
    }
    return "qsaNormal";
}

void FillProgramConstants(TVariablesManager& store, const ProgramState& state, const HostValues& host,
                          const DateTime& today) {
    std::string baseDir = ExcludeTrailingPathDelimiter(state.BaseDir);
    store.SetVar("%BaseDir%", FolderText(baseDir));
    store.SetVar("%Tools%", FolderText(baseDir + "/Projects/Tools"));
    store.SetVar("%TempDir%", FolderText(host.TempDir));
    store.SetVar("%WindowsDir%", FolderText(host.WindowsDir));
    store.SetVar("%WindowsSystemDir%", FolderText(host.SystemDir));
    store.SetVar("%ProgramFilesDir%", FolderText(host.ProgramFilesDir));
    store.SetVar("%Programs64%", FolderText(host.ProgramFiles64Dir));
    store.SetVar("%UserProfile%", FolderText(host.UserProfile));
    store.SetVar("%UserName%", EncodeOutsideText(host.UserName));
    store.SetVar("%Wow64%", host.Wow64);
    store.SetVar("%Wow64Dir%", FolderText(host.Wow64Dir));
    store.SetVar("%ProcessorType%", host.ProcessorType);
    store.SetVar("%HostOS%", host.HostOS);
    store.SetVar("%Day%", std::to_string(today.day));
    store.SetVar("%Month%", std::to_string(today.month));
    store.SetVar("%Year%", std::to_string(today.year));
    store.SetVar("%Version%", kVersionText);
    store.SetVar("%Build%", kBuildText);
    store.SetVar("%AppMode%", AppModeName(state.Mode));
}

void FillProjectConstants(TVariablesManager& store, const ProjectPaths& project) {
    store.SetVar("%ProjectTitle%", EncodeOutsideText(project.ProjectTitle));
    store.SetVar("%ProjectDir%", FolderText(project.ProjectDir));
    // These may name the constants above ("%ProjectTitle%"), so their percent
    // signs stay; what they take in from those is escaped already.
    auto setExpanded = [&store](std::string_view name, std::string_view value) {
        store.SetVar(name, store.Expand(EncodeItemSeparators(value)));
    };
    setExpanded("%TargetDir%", project.TargetDir);
    setExpanded("%SourceDir%", project.SourceDir);
    setExpanded("%IsoFile%", project.IsoFile);
    setExpanded("%IsoDir%", project.IsoDir);
    // Taken from the image file as given, which may still name variables.
    store.SetVar("%IsoFileName%", EncodeItemSeparators(ExtractFileName(project.IsoFile)));
}

}  // namespace qs
