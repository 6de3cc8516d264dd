/*
 * Reads registry values and renders them as text, plain or bracketed, and supplies shared helpers
 * for comma items, drive checks, tree images and codecs. ReadRawValue fetches a value's type and
 * bytes, then ValueText converts them by type, using HexBytes and MultiStringText for the
 * bracketed form. The public readers differ in that form and in whether a failure gives nothing or
 * empty text.
 */
#include "engine/ProgramUtilities.h"

#include "platform/CommaText.h"
#include "platform/FileRegistryBackend.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/FindFile.h"
#include "services/RegistryRootName.h"


namespace qs {

namespace {

/// How a value type turns into text.
enum class ValueTextForm { Plain, Bracketed };

// Fails when either the open or the query fails; ScopedRegKey closes the key when the function
// returns, on both paths.
bool ReadRawValue(Registry& registry, std::string_view rootName, std::string_view key, std::string_view valueName,
                  unsigned& type, std::string& data) {
    // Only one leading backslash is dropped, so "\Software" becomes "Software" while "\\Software"
    // keeps one.
    if (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    ScopedRegKey opened(registry);
    if (registry.RegOpenKeyEx(RegRootFromName(rootName), key, 0, KEY_READ, opened.out()) != ERROR_SUCCESS)
        return false;
    return registry.RegQueryValueEx(opened.get(), valueName, &type, &data) == ERROR_SUCCESS;
}

// Two upper-case digits per byte, high nibble first, comma-separated: bytes 0x1F and 0x00 give
// "1F,00"; empty data gives empty text.
std::string HexBytes(std::string_view data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : data) {
        if (!text.empty())
            text += ',';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Plain wraps each string in double quotes, Bracketed in square brackets, joined by commas:
// strings a and b in bracketed form give "[a],[b]".
std::string MultiStringText(const std::vector<std::string>& strings, ValueTextForm form) {
    const char* open = form == ValueTextForm::Bracketed ? "[" : "\"";
    const char* close = form == ValueTextForm::Bracketed ? "]" : "\"";
    std::string text;
    for (const std::string& s : strings) {
        if (!text.empty())
            text += ',';
        text += open + s + close;
    }
    return text;
}

std::optional<std::string> ValueText(unsigned type, const std::string& data, ValueTextForm form) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // Cut at the first zero byte, or the whole data when none is stored.
        return data.substr(0, data.find('\0'));
    case REG_DWORD: {
        if (data.size() != 4)
            return std::nullopt;
        std::uint32_t bits = 0;
        // The four bytes are read little-endian: FF FF FF FF gives -1, and 01 00 00 00 gives 1.
        for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
        return IntToStr(static_cast<std::int32_t>(bits));
    }
    case REG_BINARY:
        return form == ValueTextForm::Bracketed ? HexBytes(data) : data;
    case REG_MULTI_SZ: {
        std::vector<std::string> strings = SplitMultiString(data);
        if (strings.empty())
            return form == ValueTextForm::Bracketed ? std::optional<std::string>("") : std::nullopt;
        return MultiStringText(strings, form);
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::string SaveProgramRegistry(Registry& registry, std::string_view programFolder) {
    // The host's keys all live in the one main store; flushing any root writes it.
    const unsigned rc = registry.RegFlushKey(HKEY_CURRENT_USER);
    // Empty text means success; any other code becomes the error line with the system's message
    // for it.
    if (rc == ERROR_SUCCESS)
        return {};
    return "Registry - the registry file could not be written: [" + std::string(programFolder) + kRegistryFileName +
           "]: " + SysErrorMessage(rc);
}

std::optional<std::string> RegReadValue(Registry& registry, std::string_view rootName, std::string_view key,
                                        std::string_view valueName) {
    unsigned type = REG_NONE;
    std::string data;
    if (!ReadRawValue(registry, rootName, key, valueName, type, data))
        return std::nullopt;
    return ValueText(type, data, ValueTextForm::Plain);
}

std::string RegReadValueText(Registry& registry, std::string_view rootName, std::string_view key,
                             std::string_view valueName) {
    unsigned type = REG_NONE;
    std::string data;
    if (!ReadRawValue(registry, rootName, key, valueName, type, data))
        return {};
    // Any failure, unreadable value or unhandled type collapses to empty text, so an empty string
    // value and a missing one look alike here.
    return ValueText(type, data, ValueTextForm::Bracketed).value_or("");
}

std::string RegReadValueText(Registry& registry, HKEY key, std::string_view valueName) {
    unsigned type = REG_NONE;
    std::string data;
    if (registry.RegQueryValueEx(key, valueName, &type, &data) != ERROR_SUCCESS)
        return {};
    return ValueText(type, data, ValueTextForm::Bracketed).value_or("");
}

std::string GetCommaItem(std::string_view text, int index) {
    // Blanks are replaced before splitting so SplitCommaText does not split on them; the
    // replacement stays in the returned item.
    std::vector<std::string> items = SplitCommaText(ReplaceAll(text, " ", "#$s"));
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return {};
    return items[static_cast<size_t>(index)];
}

bool IsDriveReady(std::string_view path) {
    // Only a drive-letter path on A: or B: is checked; every other path, relative ones included,
    // counts as ready.
    if (path.size() < 2 || path[1] != ':')
        return true;
    char letter = AsciiUpper(path[0]);
    if (letter != 'A' && letter != 'B')
        return true;
    std::optional<std::string> folder = DriveFolder(letter);
    return folder && DirectoryExists(*folder);
}

bool IsFolderImage(int imageIndex) { return imageIndex == 13 || imageIndex == 14; }
bool IsAltFolderImage(int imageIndex) { return imageIndex == 41 || imageIndex == 42; }
bool IsAnyFolderImage(int imageIndex) { return IsFolderImage(imageIndex) || IsAltFolderImage(imageIndex); }

CodecList FillCodecList(std::string_view baseDir) {
    CodecList list;
    list.entries.emplace_back(kBuiltInCodecName);
    if (!baseDir.empty()) {
        ThhFindFile finder;
        finder.Directory = std::string(baseDir);
        finder.Filter = "Codec*.so";
        finder.Recurse = false;
        finder.Sorted = true;
        finder.Execute();
        for (const std::string& file : finder.Files()) {
            std::string name = ExtractFileName(file);
            if (EndsTextAnsi(name, ".so"))
                name.resize(name.size() - 3);
            list.entries.push_back(std::move(name));
        }
    }
    // No break: the last case-insensitive match wins, so a plug-in named like the built-in codec
    // takes the selection from index 0.
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (SameTextAnsi(list.entries[i], kBuiltInCodecName))
            list.selected = static_cast<int>(i);
    // selected is always in range, because entry 0 is the built-in name and matches at least once.
    list.currentCodecName = list.entries[static_cast<size_t>(list.selected)];
    return list;
}

}  // namespace qs
