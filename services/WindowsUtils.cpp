/*
 * Turns the registry commands' type text and data items into registry values, and writes or
 * deletes them through a Registry object. It also holds the process-wide message pump and closing
 * flag that long copies and waits consult. PlanRegWrite lower-cases both type texts and splits
 * multi-string items once, then asks DataFor for the stored bytes and ValueTextFromItems for the
 * logged text, so both see the same strings. RegWritePlanned stores that plan under a key that
 * RegWriteItems has created. Every registry result goes through Succeeded, which turns a failure
 * code into the last error and false.
 */
#include "services/WindowsUtils.h"

#include "platform/CommaText.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Process.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/RegistryRootName.h"
#include "services/SystemInfo.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace qs {

namespace {

using namespace std::chrono_literals;

// Index of the first data item in a command's parameter list; entries before it are never treated
// as data.
constexpr size_t kFirstDataItem = 5;

// Process-wide state shared by SetMessagePump, PumpMessages and the closing flag. It is a
// function-local static, so it exists on first use whatever order other statics start in.
struct PumpState {
    std::function<void()> pump;
    bool terminating = false;
};

PumpState& Pump() {
    static PumpState state;
    return state;
}

// Unescapes params[5] onward into a new list, so seven params give two items. The size check keeps
// the reserve from an unsigned underflow when there are five or fewer params, which yields an
// empty list.
std::vector<std::string> DecodedDataItems(std::span<const std::string> params) {
    std::vector<std::string> items;
    if (params.size() > kFirstDataItem)
        items.reserve(params.size() - kFirstDataItem);
    for (size_t i = kFirstDataItem; i < params.size(); ++i) items.push_back(DecodeParam(params[i]));
    return items;
}

// String value data is stored with its terminator, so one NUL is appended to the text.
std::string ZeroEnded(std::string_view text) { return std::string(text) + '\0'; }

// Keeps only the low 8 bits of the parsed number, so a value of 0x1FF becomes the byte 0xFF.
char HexByte(std::string_view text) { return static_cast<char>(HexToInt(text) & 0xFF); }

// UTF-16LE bytes up to the first zero unit, as Windows-1252 text (characters
// it lacks become "?", lone surrogates too).
std::string Utf16LeToAnsi(std::string_view bytes) {
    // Each pair of bytes is one unit, low byte first: 41 00 gives 'A'. A trailing odd byte is
    // dropped by the i + 1 bound.
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return Utf8ToAnsi(Utf16ToUtf8(units));
}

// Little-endian bytes: 258 gives 02 01 00 00.
std::string DwordBytes(std::uint32_t value) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return data;
}

// A 32-bit number from decimal text, signed or unsigned range.
std::optional<std::uint32_t> DwordFromText(std::string_view text) {
    // Accepts -2147483648 through 4294967295. A negative number keeps its two's-complement bits,
    // so -1 is stored as 0xFFFFFFFF.
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value) || value < INT32_MIN || value > static_cast<std::int64_t>(UINT32_MAX))
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// A byte written as one or two hexadecimal digits.
std::optional<unsigned> StrictHexByte(std::string_view text) {
    // Only one or two hex digits pass, so the result is at most 255; "100" and "" give nothing.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return std::nullopt;
    return static_cast<unsigned>(HexToInt(text));
}

// The value data a type text and its raw data items make; nothing when the
// items do not fit the type. `write` is false when the type writes nothing.
struct ValueData {
    unsigned type = REG_NONE;
    std::string data;
    bool write = true;
};

// The strings of a multi-string value. A single data item is a comma list
// once unescaped, so that "a,b,c" on a line gives three strings (quoted parts
// keep their commas and blanks); several items are one string each.
std::vector<std::string> MultiStrings(std::span<const std::string> items) {
    // With zero or several items, each item is one string as given; zero items give an empty list.
    if (items.size() != 1)
        return {items.begin(), items.end()};
    std::vector<std::string> strings;
    // The blank marker is replaced before splitting, so it ends up inside a field. Each field then
    // goes through DecodeParam again.
    const std::string list = ReplaceTextAnsi(items[0], "#$s", " ");
    for (const auto& field : SplitCommaText(list))
        strings.push_back(DecodeParam(field));
    return strings;
}

// Each string keeps its NUL and one more NUL ends the list: {"a","b"} gives a\0b\0\0. An empty
// list is stored as two NULs.
std::optional<ValueData> MultiStringData(const std::vector<std::string>& strings) {
    std::string data;
    for (const auto& s : strings) data += ZeroEnded(s);
    if (strings.empty())
        data += '\0';
    data += '\0';
    return ValueData{REG_MULTI_SZ, data};
}

// `strings` are the multi-string's strings, worked out by the caller for
// type "0x7" only.
std::optional<ValueData> DataFor(std::string_view type, std::span<const std::string> items,
                                 const std::vector<std::string>& strings) {
    // Types are matched as exact lower-case text, so "0x01" or "1" fall through to the final
    // branch and write nothing.
    if (type == "0x0")
        return ValueData{REG_NONE, ""};
    if (type == "0x1") {
        // A string type with zero or several items gives write=false rather than a failure, so
        // only the key is made.
        if (items.size() != 1)
            return ValueData{REG_SZ, "", false};
        return ValueData{REG_SZ, ZeroEnded(items[0])};
    }
    if (type == "0x2") {
        if (items.empty())
            return ValueData{REG_EXPAND_SZ, "", false};
        if (items.size() == 1)
            return ValueData{REG_EXPAND_SZ, ZeroEnded(items[0])};
        // Several items are hex bytes of UTF-16LE text. The added zero byte completes a final odd
        // unit: items 41,00,42 become 41 00 42 00 and decode to "AB".
        std::string bytes;
        for (const auto& item : items) bytes += HexByte(item);
        bytes += '\0';
        return ValueData{REG_EXPAND_SZ, ZeroEnded(Utf16LeToAnsi(bytes))};
    }
    if (type == "0x3") {
        // Only a lone item longer than two characters is refused. With several items, HexByte cuts
        // each one to its low byte, and zero items give an empty binary value.
        if (items.size() == 1 && items[0].size() > 2)
            return std::nullopt;
        std::string bytes;
        for (const auto& item : items) bytes += HexByte(item);
        return ValueData{REG_BINARY, bytes};
    }
    if (type == "0x4") {
        // Four items are taken as the raw bytes in stored order. Any other count reads the first
        // item as decimal, and zero items fail.
        if (items.size() == 4) {
            std::string bytes;
            for (const auto& item : items) bytes += HexByte(item);
            return ValueData{REG_DWORD, bytes};
        }
        auto value = items.empty() ? std::nullopt : DwordFromText(items[0]);
        if (!value)
            return std::nullopt;
        return ValueData{REG_DWORD, DwordBytes(*value)};
    }
    // The strings come from the caller, so the stored list is the one ValueTextFromItems logs.
    if (type == "0x7")
        return MultiStringData(strings);
    return ValueData{REG_NONE, "", false};
}

// Only backslashes at the two ends are removed; any inside the key stay as they are.
std::string TrimSeparators(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return std::string(key);
}

// Joins with a single backslash, or returns whichever side is non-empty: ("A\", "\B") gives A\B,
// and ("", "B") gives B.
std::string JoinKey(std::string_view key, std::string_view subKey) {
    const std::string a = TrimSeparators(key), b = TrimSeparators(subKey);
    if (a.empty() || b.empty())
        return a + b;
    return a + "\\" + b;
}

// Turns a registry result into a bool and leaves any failure code as the last error for the
// caller.
bool Succeeded(unsigned code) {
    if (code == ERROR_SUCCESS)
        return true;
    SetLastError(code);
    return false;
}

// Creates the key if it is missing, then sets its unnamed string value. The set is skipped when
// the create fails, so the last error holds the first failure.
bool WriteDefaultValue(Registry& registry, HKEY root, std::string_view key, std::string_view value) {
    ScopedRegKey handle(registry);
    return Succeeded(registry.RegCreateKeyEx(root, key, 0, KEY_ALL_ACCESS, handle.out())) &&
           Succeeded(registry.RegSetValueEx(handle.get(), "", REG_SZ, ZeroEnded(value)));
}

// Returns the unnamed value cut at its first NUL. A missing key or value also gives empty text, so
// missing and empty cannot be told apart.
std::string ReadDefaultValue(Registry& registry, HKEY root, std::string_view key) {
    ScopedRegKey handle(registry);
    std::string data;
    if (registry.RegOpenKeyEx(root, key, 0, KEY_QUERY_VALUE, handle.out()) != ERROR_SUCCESS ||
        registry.RegQueryValueEx(handle.get(), "", nullptr, &data) != ERROR_SUCCESS)
        return {};
    return data.substr(0, data.find('\0'));
}

// An undetected folder is empty text, and ERROR_PATH_NOT_FOUND tells the caller why.
std::string FolderOrError(const std::string& folder) {
    if (folder.empty())
        SetLastError(ERROR_PATH_NOT_FOUND);
    return folder;
}

}  // namespace

// Without progress an empty callback is passed. With progress, pumping happens at most once per
// 100 ms of copying, and the callback's false stops the copy once the program is closing.
bool CopyFolder(std::string_view source, std::string_view target, bool showProgress) {
    if (!showProgress)
        return CopyFolder(source, target, FileProgress{});
    auto lastPump = std::chrono::steady_clock::now();
    return CopyFolder(source, target, [&](const std::string&) {
        if (std::chrono::steady_clock::now() - lastPump >= 100ms) {
            PumpMessages();
            lastPump = std::chrono::steady_clock::now();
        }
        return !ApplicationTerminating();
    });
}

void SetMessagePump(std::function<void()> pump) { Pump().pump = std::move(pump); }

// Runs the installed pump, if any; with none installed this does nothing.
void PumpMessages() {
    if (Pump().pump)
        Pump().pump();
}

void SetApplicationTerminating(bool terminating) { Pump().terminating = terminating; }
bool ApplicationTerminating() { return Pump().terminating; }

bool ShellExecuteAndWait(std::string_view file, std::string_view parameters, std::string_view folder, bool /*show*/,
                         bool wait, unsigned* exitCode, const std::function<bool()>& keepWaiting) {
    StartedProcess process;
    if (!StartProcess(file, parameters, folder, process, !wait))
        return false;
    if (!wait)
        return true;
    const auto pumpAndGoOn = [] {
        PumpMessages();
        return !ApplicationTerminating();
    };
    // A caller's keepWaiting replaces the default completely, so it must pump messages itself if
    // the window should stay live. The exit code is written only through a non-null pointer.
    const unsigned code = WaitForProcess(process, 200ms, keepWaiting ? keepWaiting : pumpAndGoOn);
    if (exitCode)
        *exitCode = code;
    return true;
}

std::string GetTempDir() { return ProgramTempFolder(); }
// Each reads a field filled in by system detection; FolderOrError flags a field that is still
// empty.
std::string GetWindowsDir(const DetectedSystem& system) { return FolderOrError(system.WindowsDir); }
std::string GetSystemDir(const DetectedSystem& system) { return FolderOrError(system.SystemDir); }
std::string GetProgramFilesDir(const DetectedSystem& system) { return FolderOrError(system.ProgramFilesDir); }
std::string GetProgramFilesDir64(const DetectedSystem& system) { return FolderOrError(system.ProgramFiles64Dir); }

namespace {

// Builds only the logged text and never fails. Input that cannot be read gives empty text instead.
std::string ValueTextFromItems(std::string_view type, std::span<const std::string> items,
                               const std::vector<std::string>& strings) {
    if (type == "0x1" || type == "0x2")
        return items.empty() ? std::string() : items[0];
    if (type == "0x3") {
        std::string text;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                text += ',';
            for (char c : items[i])
                if (c != '"')
                    text += c;
        }
        return text;
    }
    if (type == "0x4") {
        if (items.size() == 4) {
            std::uint32_t value = 0;
            // Walks the items from last to first, so the first item ends up lowest: 01,02,00,00
            // give 0x201, which is 513.
            for (size_t i = 4; i-- > 0;) {
                auto byte = StrictHexByte(items[i]);
                if (!byte)
                    return {};
                value = (value << 8) | *byte;
            }
            return IntToStr(static_cast<std::int64_t>(value));
        }
        std::int64_t value = 0;
        return !items.empty() && TryStrToInt64(items[0], value) ? IntToStr(value) : std::string();
    }
    if (type == "0x7") {
        // The strings the writer stores, so that the text compares with the value read back.
        std::string text;
        // Strings "a" and "b" give "[a],[b]".
        for (size_t i = 0; i < strings.size(); ++i) text.append(i ? ",[" : "[").append(strings[i]).append("]");
        return text;
    }
    return {};
}

bool IsMultiStringType(std::string_view lowerType) { return lowerType == "0x7"; }

}  // namespace

// The split list is made once when either type is multi-string, so the data and the text agree.
// When DataFor refuses, only fits and the text are set, and type and data stay at their defaults.
RegWritePlan PlanRegWrite(std::string_view type, std::string_view textType, std::span<const std::string> items) {
    RegWritePlan plan;
    const std::string dataType = AsciiLowerCase(type);
    const std::string shownType = AsciiLowerCase(textType);
    const bool multi = IsMultiStringType(dataType) || IsMultiStringType(shownType);
    const std::vector<std::string> strings = multi ? MultiStrings(items) : std::vector<std::string>();
    plan.text = ValueTextFromItems(shownType, items, strings);
    std::optional<ValueData> value = DataFor(dataType, items, strings);
    if (!value) {
        plan.fits = false;
        return plan;
    }
    plan.type = value->type;
    plan.data = std::move(value->data);
    plan.write = value->write;
    return plan;
}

// A misfit fails before the write flag is read. write=false returns true and leaves the key as it
// is.
bool RegWritePlanned(Registry& registry, HKEY key, std::string_view valueName, const RegWritePlan& plan) {
    if (!plan.fits) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (!plan.write)
        return true;
    return Succeeded(registry.RegSetValueEx(key, valueName, plan.type, plan.data));
}

bool RegWriteValue(std::string_view root, std::string_view key, std::string_view type, std::string_view valueName,
                   const std::vector<std::string>& params, Registry& registry) {
    // Unescapes the data part of params, then takes the same path as a script line's items.
    return RegWriteItems(root, key, type, valueName, DecodedDataItems(params), registry);
}

bool RegWriteItems(std::string_view root, std::string_view key, std::string_view type, std::string_view valueName,
                   std::span<const std::string> items, Registry& registry) {
    ScopedRegKey handle(registry);
    // The key is created or opened before planning, so it remains even when the type writes
    // nothing or the data do not fit. The same type text picks both the data and the logged text.
    if (!Succeeded(registry.RegCreateKeyEx(RegRootFromName(root), TrimSeparators(key), 0, KEY_ALL_ACCESS,
                                           handle.out())))
        return false;
    return RegWritePlanned(registry, handle.get(), valueName, PlanRegWrite(type, type, items));
}

bool RegDeleteEntry(std::string_view root, std::string_view key, std::string_view subKey, std::string_view valueName,
                    Registry& registry) {
    const HKEY rootKey = RegRootFromName(root);
    const std::string path = JoinKey(key, subKey);
    ScopedRegKey handle(registry);
    // A value deletion opens the joined path without creating it, asking only for query and set
    // rights.
    if (!valueName.empty()) {
        return Succeeded(registry.RegOpenKeyEx(rootKey, path, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, handle.out())) &&
               Succeeded(registry.RegDeleteValue(handle.get(), valueName));
    }
    // An empty joined path would name the root itself: both parts empty or made only of
    // backslashes.
    if (path.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Splits at the last backslash so that the parent is opened and the last part is deleted with
    // its subtree. Software\A\B opens Software\A and deletes B; a single name opens the root with
    // an empty path.
    const size_t cut = path.rfind('\\');
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return Succeeded(registry.RegOpenKeyEx(rootKey, parent, 0, KEY_ALL_ACCESS, handle.out())) &&
           Succeeded(registry.RegDeleteTree(handle.get(), name));
}

bool LoadRegistryHive(std::string_view keyName, std::string_view hiveFile, Registry& registry) {
    EnablePrivilege("SeRestorePrivilege");
    // The result is kept before DisablePrivilege runs, so the privilege is turned off whether or
    // not the load worked.
    const unsigned code = registry.RegLoadKey(HKEY_LOCAL_MACHINE, keyName, ReplaceAll(hiveFile, "\\\\", "\\"));
    DisablePrivilege("SeRestorePrivilege");
    return Succeeded(code);
}

bool UnloadRegistryHive(std::string_view keyName, Registry& registry) {
    EnablePrivilege("SeRestorePrivilege");
    const unsigned code = registry.RegUnLoadKey(HKEY_LOCAL_MACHINE, keyName);
    DisablePrivilege("SeRestorePrivilege");
    return Succeeded(code);
}

void SetPrivilege(std::string_view /*name*/, bool /*on*/) {}
void EnablePrivilege(std::string_view name) { SetPrivilege(name, true); }
void DisablePrivilege(std::string_view name) { SetPrivilege(name, false); }

bool RegisterFileType(std::string_view extension, std::string_view verb, bool doRegister, std::string_view parameters,
                      std::string_view programPath, Registry& registry) {
    // The lower-cased extension is used both for the lookup and for the keys written. An empty
    // extension, or one made only of backslashes, is refused.
    const std::string ext = AnsiLowerCase(extension);
    if (TrimSeparators(ext).empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string program(programPath);
    if (program.find(' ') != std::string::npos)
        program = "\"" + program + "\"";
    // Read before the branch: unregistering needs the type the extension names now, while
    // registering overwrites it.
    std::string typeName = ReadDefaultValue(registry, HKEY_CLASSES_ROOT, ext);
    if (!doRegister) {
        // An extension that names no type counts as already unregistered.
        if (typeName.empty())
            return true;
        ScopedRegKey handle(registry);
        // Only the command subkey under the verb is removed; the verb key, DefaultIcon and the
        // extension's value stay.
        const std::string verbKey = typeName + "\\Shell\\" + std::string(verb);
        return Succeeded(registry.RegOpenKeyEx(HKEY_CLASSES_ROOT, verbKey, 0, KEY_ALL_ACCESS, handle.out())) &&
               Succeeded(registry.RegDeleteTree(handle.get(), "command"));
    }
    // The three writes run in order, each only after the previous one succeeded: the extension's
    // type name, the command line, then the icon (index 1 of the program).
    typeName = "Quillstack" + ext;
    return WriteDefaultValue(registry, HKEY_CLASSES_ROOT, ext, typeName) &&
           WriteDefaultValue(registry, HKEY_CLASSES_ROOT, typeName + "\\Shell\\" + std::string(verb) + "\\command",
                             program + " " + std::string(parameters)) &&
           WriteDefaultValue(registry, HKEY_CLASSES_ROOT, typeName + "\\DefaultIcon", program + ",1");
}

}  // namespace qs
