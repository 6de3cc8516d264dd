/*
 * Implements the shared helpers declared in the header. The dialog functions hand their arguments
 * straight to the UiHost. File sizes come from fstat on an opened descriptor and are formatted
 * with integer rounding. The project search walks upward from a file's folder and checks each
 * folder's listing in sorted order. The hive export loads a hive under a fixed HKLM key, exports
 * it to text, unloads it, and then splits the text into lines.
 */
#include "engine/ScriptFunctions.h"

#include "engine/ProgramUtilities.h"

#include "platform/CommaText.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/RegTransfer.h"
#include "services/WindowsUtils.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// Upward searches stop here even if a path never runs out of parents.
constexpr int kMaxFolderLevels = 4096;

/// The lines of a text: CR LF, LF or CR end a line; a last line break adds no empty line.
std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        lines.emplace_back(text.substr(start, end - start));
        // A CR LF pair is skipped as one break, and a lone CR or LF as one character, so
        // "a\r\n\nb" gives "a", "", "b".
        if (text.substr(end).starts_with("\r\n"))
            end += 2;
        else if (end < text.size())
            ++end;
        start = end;
    }
    return lines;
}

std::string GroupThousands(std::uint64_t value, char separator) {
    std::string digits = std::to_string(value);
    if (separator == '\0')
        return digits;
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before digit i when the number of digits from i onward is a multiple of
        // three: for 1234567, before the 2 and the 5, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

// size / unit with two decimals, rounded half up, by integer arithmetic so
// that no size loses precision.
std::string TwoDecimals(std::uint64_t size, std::uint64_t unit, const FormatSettings& settings) {
    std::uint64_t whole = size / unit;
    // Adding unit / 2 before dividing rounds half up.
    std::uint64_t hundredths = ((size % unit) * 100 + unit / 2) / unit;
    // Rounding can reach a whole unit: 2047 bytes in KiB gives whole 1 and (1023 * 100 + 512) /
    // 1024 = 100 hundredths, which carries to "2.00".
    if (hundredths == 100) {
        ++whole;
        hundredths = 0;
    }
    std::string text = GroupThousands(whole, settings.thousandSeparator);
    text += settings.decimalSeparator;
    text += static_cast<char>('0' + hundredths / 10);
    text += static_cast<char>('0' + hundredths % 10);
    return text;
}

bool IsProjectFile(const DirEntry& entry) {
    return !entry.isDirectory() && !entry.name.empty() && entry.name[0] != '.' &&
           SameTextAnsi(ExtractFileExt(entry.name), ".project") && !SameTextAnsi(entry.name, "folder.project");
}

std::optional<std::string> ProjectFileIn(const std::string& folder) {
    auto entries = ListFolder(folder);
    if (!entries)
        return std::nullopt;
    // Sorting without regard to case makes the chosen project file independent of the order in
    // which the listing arrives.
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) { return CompareTextAnsi(a.name, b.name) < 0; });
    for (const auto& entry : *entries)
        if (IsProjectFile(entry))
            return JoinPath(folder, entry.name);
    return std::nullopt;
}

// The folder above `folder`: ParentPath, with the top of the file system as
// the parent of "/x". Empty at the top.
std::string UpperFolder(const std::string& folder) {
    std::string parent = ParentPath(folder);
    // ParentPath cuts at the separator in position 0, so "/x" has an empty parent; the leading
    // separator stands in for the top. "/" itself stays empty, which ends the upward search.
    if (parent.empty() && folder.size() > 1 && IsPathDelimiter(folder[0]))
        parent = folder.substr(0, 1);
    return parent;
}

}  // namespace

void ShowInfo(UiHost& host, const std::string& text) { host.ShowInfo(text); }
void ShowError(UiHost& host, const std::string& text) { host.ShowError(text); }
void ShowWarning(UiHost& host, const std::string& text) { host.ShowWarning(text); }
bool AskYesNo(UiHost& host, const std::string& text) { return host.AskYesNo(text); }

bool TimedMessageDialog(UiHost& host, DialogType type, bool yesNoButtons, const std::string& text, int seconds,
                        bool defaultAnswer) {
    return host.TimedMessageDialog(type, yesNoButtons, text, seconds, defaultAnswer);
}

std::optional<std::uint64_t> FileSizeOf(std::string_view file) {
    const int fd = OpenFileForReading(file);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // The descriptor is closed before the result is checked, so a failing fstat does not leak it.
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string SizeText(std::uint64_t size, const FormatSettings& settings) {
    constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
    // For example, 1536 bytes is 1 KiB plus 512/1024, giving "1.50 Kb" with a '.' decimal
    // separator.
    if (size < kKiB)
        return std::to_string(size) + " Bytes";
    if (size < kMiB)
        return TwoDecimals(size, kKiB, settings) + " Kb";
    if (size < kGiB)
        return TwoDecimals(size, kMiB, settings) + " Mb";
    return TwoDecimals(size, kGiB, settings) + " Gb";
}

void FindProjectFolder(std::string_view file, std::string& projectFile) {
    std::string folder = ExtractFileDir(file);
    // The walk stops at an empty folder, at one that does not exist, or after kMaxFolderLevels
    // steps.
    for (int level = 0; level < kMaxFolderLevels && !folder.empty() && DirectoryExists(folder); ++level) {
        if (auto found = ProjectFileIn(folder)) {
            projectFile = *found;
            return;
        }
        std::string parent = UpperFolder(folder);
        // A parent equal to its folder would repeat the same step forever.
        if (parent == folder)
            return;
        folder = std::move(parent);
    }
}

std::string ReadSourceDir(std::string_view projectFile) {
    // The first item of a comma list; blanks belong to the path (folders may
    // hold blanks), so they must not end the item.
    std::string item = GetCommaItem(IniRead(projectFile, "Main", "SourceDir", "%basedir%\\Source"), 0);
    return ReplaceAll(item, "#$s", " ");
}

bool TextFileToScriptLines(std::string_view file, std::vector<std::string>& lines) {
    lines.clear();
    if (!FileExists(file))
        return false;
    // Every generated line shares the same quoted target prefix and differs only in its escaped
    // text.
    const std::string target = "\"%workdir%\\" + ExtractFileName(file) + "\",\"";
    LineReader reader(file);
    std::string line;
    while (reader.next(line)) lines.push_back("TxtAddLine," + target + EncodeParam(line) + "\",\"append\"");
    if (lines.empty())
        return false;
    // The Set line is added only after at least one text line exists, so an empty file leaves
    // `lines` empty.
    lines.insert(lines.begin(), "Set,%workdir%,%TargetDir%");
    return true;
}

bool LoadHiveUnderHKLM(std::string_view keyName, std::string_view hiveFile, Registry& registry) {
    // The loader takes the path with its backslashes doubled.
    return LoadRegistryHive(keyName, ReplaceAll(hiveFile, "\\", "\\\\"), registry);
}

bool UnloadHiveFromHKLM(std::string_view keyName, Registry& registry) { return UnloadRegistryHive(keyName, registry); }

bool ExportHiveToLines(std::string_view hiveFile, std::vector<std::string>& lines, Registry& registry) {
    constexpr std::string_view kKeyName = "TemporaryHive-QS";
    lines.clear();
    // Loading a missing file would make a new hive: an export creates nothing.
    if (!FileExists(hiveFile) || !LoadHiveUnderHKLM(kKeyName, hiveFile, registry))
        return false;
    std::string text;
    const bool exported =
        ExportRegKey(registry, "HKEY_LOCAL_MACHINE\\" + std::string(kKeyName), RegFileFormat::Version5, text) == 0;
    // The unload is evaluated first and always runs, even when the export failed, so the hive is
    // not left loaded under HKLM.
    if (!UnloadHiveFromHKLM(kKeyName, registry) || !exported)
        return false;
    lines = TextLines(text);
    // An export that yields no text counts as a failure.
    return !lines.empty();
}

void TreeNodePath(const std::vector<std::string>& textsFromNodeToRoot, std::string& path) {
    // Each text is put in front of what has been built so far, so the last text, the root's, ends
    // up first.
    for (const auto& text : textsFromNodeToRoot) path = text + "\\" + path;
}

std::string LastPathComponent(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    // For "a/b\c", the last separator is the backslash, giving "c".
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ParentPath(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

}  // namespace qs
