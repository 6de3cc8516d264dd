/*
 * Registers and unregisters the program's three file types in HKEY_CLASSES_ROOT through the
 * Registry wrapper. For each extension, RegisterFileType sets the command of the "open" and "edit"
 * verbs, and WriteDefault sets the default values that name the type and caption both verbs.
 * Unregistering only calls RegisterFileType with false for both verbs. Every step runs even after
 * an earlier one fails, and the result is true only if all of them succeeded.
 */
#include "app/FileTypes.h"

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "services/WindowsUtils.h"
#include "services/ScriptIniFile.h"

#include <string_view>

namespace qs {

namespace {

struct FileType {
    const char* extension;
    const char* description;
};

constexpr FileType kFileTypes[] = {
    {".script", "Quillstack Script"},
    {".project", "Quillstack Project"},
    {".link", "Quillstack Link"},
};

struct Verb {
    const char* name;
    const char* caption;
};

constexpr Verb kOpenVerb{"open", "Open this file"};
constexpr Verb kEditVerb{"edit", "Edit this file"};

// Creates or opens the key and writes its default value, whose value name is empty. The appended
// '\0' makes the REG_SZ data carry its terminating null. When creating the key fails, no value is
// written.
bool WriteDefault(Registry& registry, const std::string& key, std::string_view text) {
    ScopedRegKey handle(registry);
    std::string data(text);
    data.push_back('\0');
    return registry.RegCreateKeyEx(HKEY_CLASSES_ROOT, key, 0, KEY_ALL_ACCESS, handle.out()) == ERROR_SUCCESS &&
           registry.RegSetValueEx(handle.get(), "", REG_SZ, data) == ERROR_SUCCESS;
}

// Both separator spellings are replaced. For example, "%BaseDir%\ed.exe" with baseDir "C:\Q\"
// gives "C:\Q\ed.exe".
std::string WithBaseDir(const std::string& program, const std::string& baseDir) {
    std::string text = ReplaceAllText(program, "%BaseDir%\\", baseDir);
    return ReplaceAllText(text, "%BaseDir%/", baseDir);
}

}  // namespace

bool RegisterKnowFiletypes(const FileTypeChoice& choice, Registry& registry) {
    // With this program, both verbs pass the file quoted after "/open=" or "/edit=". Otherwise the
    // chosen program and its arguments are used.
    const std::string program =
        choice.openWithThisProgram ? choice.programFile : WithBaseDir(choice.otherProgram, choice.baseDir);
    const std::string openArguments = choice.openWithThisProgram ? "/open=\"%1\"" : choice.openArguments;
    const std::string editArguments = choice.openWithThisProgram ? "/edit=\"%1\"" : choice.editArguments;
    bool ok = true;
    for (const FileType& type : kFileTypes) {
        const std::string typeName = std::string("Quillstack") + type.extension;
        // The call is placed before "&& ok" so it still runs after an earlier failure. Only the
        // combined result records the failure.
        ok = RegisterFileType(type.extension, kOpenVerb.name, true, openArguments, program, registry) && ok;
        ok = RegisterFileType(type.extension, kEditVerb.name, true, editArguments, program, registry) && ok;
        ok = WriteDefault(registry, typeName, type.description) && ok;
        ok = WriteDefault(registry, typeName + "\\Shell\\" + kOpenVerb.name, kOpenVerb.caption) && ok;
        ok = WriteDefault(registry, typeName + "\\Shell\\" + kEditVerb.name, kEditVerb.caption) && ok;
    }
    return ok;
}

bool unRegisterKnowFiletypes(Registry& registry) {
    bool ok = true;
    for (const FileType& type : kFileTypes) {
        ok = RegisterFileType(type.extension, kOpenVerb.name, false, "", "", registry) && ok;
        ok = RegisterFileType(type.extension, kEditVerb.name, false, "", "", registry) && ok;
    }
    return ok;
}

}  // namespace qs
