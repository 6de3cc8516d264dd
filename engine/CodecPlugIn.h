// Codec plug-ins: shared libraries in the program folder that attach files to
// a script in a form of their own. A plug-in is loaded for one call only, and
// only from the program folder by its absolute path, so a codec name written
// in a script can never pick code from anywhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

class UiHost;

/// The export every codec plug-in offers: attaches the file to the script
/// under the folder, writing the script itself. Each argument is a
/// zero-terminated 8-bit path or name; non-zero means success.
extern "C" {
typedef unsigned char (*FileEncodeFunction)(const char* file, const char* script, const char* folder);
}
inline constexpr const char* kFileEncodeExport = "FileEncode";

/// The plug-in file of a codec: the program folder + "Codec" + name + ".so",
/// where a codec already beginning with "Codec" (any case) is taken as the
/// whole library name. Nothing when the codec is not a plain name (empty,
/// "..", separators, a drive), since it must not reach outside the folder.
std::optional<std::string> CodecLibraryPath(std::string_view baseDir, std::string_view codec);

/// Runs one plug-in's FileEncode and unloads it again. A library that cannot
/// be loaded shows the warning "Library <codec>.so not found!"; a library
/// without the export fails silently.
bool ExternalCodecEncode(UiHost& ui, std::string_view baseDir, std::string_view codec, std::string_view file,
                         std::string_view script, std::string_view folder);

}  // namespace qs
