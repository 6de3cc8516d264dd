#include "engine/CodecPlugIn.h"

#include "engine/ScriptFunctions.h"
#include "engine/UiHost.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <dlfcn.h>

namespace qs {

namespace {

bool IsPlainCodecName(std::string_view codec) {
    if (!IsSafeRelativeName(codec) || codec == ".")
        return false;
    for (char c : codec)
        if (IsPathDelimiter(c))
            return false;
    return true;
}

/// Unloads the library when the call is over, whatever way it ends.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (handle_)
            dlclose(handle_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const { return dlsym(handle_, name); }

private:
    void* handle_;
};

}  // namespace

std::optional<std::string> CodecLibraryPath(std::string_view baseDir, std::string_view codec) {
    if (baseDir.empty() || !IsPlainCodecName(codec))
        return std::nullopt;
    std::string name = StartsTextAnsi(codec, "Codec") ? std::string(codec) : "Codec" + std::string(codec);
    std::string path = ResolvePath(JoinPath(baseDir, name + ".so"));
    // A relative path would send the loader searching its own folders.
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return path;
}

bool ExternalCodecEncode(UiHost& ui, std::string_view baseDir, std::string_view codec, std::string_view file,
                         std::string_view script, std::string_view folder) {
    const std::optional<std::string> path = CodecLibraryPath(baseDir, codec);
    std::optional<LoadedLibrary> library;
    if (path && FileExists(*path))
        library.emplace(*path);
    if (!library || !library->Loaded()) {
        ShowWarning(ui, "Library " + std::string(codec) + ".so not found!");
        return false;
    }
    auto encode = reinterpret_cast<FileEncodeFunction>(library->Symbol(kFileEncodeExport));
    if (!encode)
        return false;
    // The plug-in opens the files itself, with the host's calls: it gets
    // their host paths, not the text a script wrote ("\", drive letters, a
    // case that differs from the disk's). The folder is a section name.
    const std::string fileHost = ResolvePath(file), scriptHost = ResolvePath(script), folderText(folder);
    if (fileHost.empty() || scriptHost.empty())
        return false;
    return encode(fileHost.c_str(), scriptHost.c_str(), folderText.c_str()) != 0;
}

}  // namespace qs
