// The program's shell file types ".script", ".project" and ".link" with the
// verbs "open" and "edit", registered in the registry's HKEY_CLASSES_ROOT.
#pragma once

#include <string>

namespace qs {

class Registry;

/// What the tools page chose for the verbs.
struct FileTypeChoice {
    /// Both verbs run this program ("/open=" and "/edit=" with the file).
    bool openWithThisProgram = true;
    std::string programFile;
    /// Otherwise both verbs run this program ("%BaseDir%\" stands for the
    /// program folder), "open" with `openArguments`, "edit" with `editArguments`.
    std::string otherProgram;
    std::string openArguments;
    std::string editArguments;
    std::string baseDir;
};

/// Registers the three types: the extension names the type "Quillstack" +
/// extension, which is described as "Quillstack Script" (Project, Link), and
/// its verbs "open" ("Open this file") and "edit" ("Edit this file") run the
/// chosen program. False when a key could not be written.
bool RegisterKnowFiletypes(const FileTypeChoice& choice, Registry& registry);
/// Removes the command of both verbs of the three types.
bool unRegisterKnowFiletypes(Registry& registry);

}  // namespace qs
