// System: settings and queries that act on the engine, the build, the main
// window and the machine, chosen by the sub-command after the command word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

struct CommandCall;

/// The worker of System lines.
void SystemCommand(CommandCall& call);

/// The value of an environment variable; a name that does not match exactly
/// is matched ignoring case, as Windows names are. Nothing when there is none.
std::optional<std::string> GetEnvironmentVariable(std::string_view name);

}  // namespace qs
