// What the program's built-in variables tell a script about the host: its
// folders, the user and the system. Start-up fills it once from the system
// information; tests fill it by hand.
#pragma once

#include <string>

namespace qs {

struct HostValues {
    std::string WindowsDir;
    std::string SystemDir;
    std::string ProgramFilesDir;
    std::string ProgramFiles64Dir;
    /// "True", "False" or "Error".
    std::string Wow64;
    std::string Wow64Dir;
    std::string ProcessorType;
    std::string HostOS;
    std::string TempDir;
    std::string UserProfile;
    std::string UserName;
};

}  // namespace qs
