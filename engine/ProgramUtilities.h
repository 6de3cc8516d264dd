// Small utilities that commands, windows and the start-up share: registry
// values read as text, comma-text items, the drive-ready test, tree image
// tests and the codec choice list.
#pragma once

#include "platform/Numbers.h"
#include "platform/Registry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

/// The built-in codec of attached files; always the first codec offered.
inline constexpr const char* kBuiltInCodecName = "CodecQSZip";

/// Writes the changes of the host's own registry keys into the registry
/// file of the program folder now, so a build's values do not wait for the
/// program's exit. Empty on success, else the line that says what failed:
/// "Registry - the registry file could not be written: [file]: reason".
std::string SaveProgramRegistry(Registry& registry, std::string_view programFolder);

/// A registry value as text, the key opened for reading without creating it
/// (one leading "\" of the key is allowed): strings as stored (up to their
/// terminating zero), a 32-bit number as signed decimal, binary data as its
/// raw bytes, a multi-string as each string in double quotes joined by commas.
/// Nothing when the key or value cannot be read, when a multi-string holds no
/// string, or for any other type.
std::optional<std::string> RegReadValue(Registry& registry, std::string_view rootName, std::string_view key,
                                        std::string_view valueName);

/// The same reading in the form registry commands compare and log: a
/// multi-string as "[a],[b]" (empty when it holds none), binary data as
/// upper-case hexadecimal bytes joined by commas ("0A,FF"). Empty text when
/// nothing can be read.
std::string RegReadValueText(Registry& registry, std::string_view rootName, std::string_view key,
                             std::string_view valueName);
/// The same for a key that is open already.
std::string RegReadValueText(Registry& registry, HKEY key, std::string_view valueName);

/// Lenient hexadecimal scan (see HexToInt): "1F" 31, "1G2" 2, "" 0.
inline std::int32_t HexStrToInt(std::string_view text) { return HexToInt(text); }

/// Item `index` (from 0) of the text read as comma text once every blank is
/// written "#$s" (so blanks never split an item); empty past the last item.
std::string GetCommaItem(std::string_view text, int index);

/// False only for a path on drive A: or B: whose drive is not mapped to an
/// existing folder; every other path is taken as ready without looking.
bool IsDriveReady(std::string_view path);

/// Image indexes of folder nodes of the project tree.
bool IsFolderImage(int imageIndex);     ///< 13 or 14
bool IsAltFolderImage(int imageIndex);  ///< 41 or 42
bool IsAnyFolderImage(int imageIndex);

/// The codecs offered for attaching files, and the one chosen at first.
struct CodecList {
    std::vector<std::string> entries;
    int selected = 0;
    std::string currentCodecName;
};

/// The built-in codec, then the name (without ".so") of every "Codec*.so"
/// file of the program folder itself, sorted ignoring case. The entry chosen
/// is the last one equal to the built-in codec's name ignoring case, so a
/// plug-in of that name takes its place.
CodecList FillCodecList(std::string_view baseDir);

}  // namespace qs
