/*
 * Resets the program-wide state for a new build, keeping what belongs to the program and
 * rebuilding the rest; GetBuildTag wraps the version text in square brackets.
 */
#include "engine/ProgramState.h"

namespace qs {

void ProgramState::Reset() {
    ProgramState fresh;
    fresh.Mode = Mode;
    fresh.BaseDir = std::move(BaseDir);
    fresh.BaseDirNoSlash = std::move(BaseDirNoSlash);
    fresh.SettingsFile = std::move(SettingsFile);
    fresh.LanguageName = std::move(LanguageName);
    fresh.ThemeActive = ThemeActive;
    fresh.options = std::move(options);
    fresh.System = std::move(System);
    fresh.Nesting = Nesting;
    *this = std::move(fresh);
}

std::string GetBuildTag() { return std::string("[") + QS_VERSION_TEXT + "]"; }

}  // namespace qs
