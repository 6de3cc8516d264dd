/*
 * Carries out the registry lines of a script. Each worker reads its items from the CommandCall,
 * acts on the run's Registry and logs mostly through LogLine, which unescapes the text once more.
 * RegWrite picks one of three paths by its item count and type word. Only the comparing path reads
 * the old value, skips a write that would change nothing, and warns when the old value differed.
 * RegGetNext and RegWriteNext share NextNumberedName, and RegRead stores values in the escaped
 * form that RegReadStoredForm builds.
 */
#include "engine/RegistryCommands.h"

#include "engine/CommandTable.h"
#include "engine/FileResult.h"
#include "engine/ProgramUtilities.h"
#include "engine/ScriptRunner.h"
#include "platform/Concat.h"
#include "platform/LastError.h"
#include "platform/Numbers.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "services/ParamEscapes.h"
#include "services/RegTransfer.h"
#include "services/RegistryRootName.h"
#include "services/WindowsUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

namespace qs {

namespace {

// The quote and comma escapes that RegReadStoredForm puts around and between items, so a value
// that is read stays one item of a line.
constexpr std::string_view kQuote = "#$q";
constexpr std::string_view kComma = "#$c";

Registry& RegistryOf(TScriptRunner& run) { return run.Services().registry; }

/// Log lines are built from the unescaped items and unescaped once more.
void LogLine(TScriptRunner& run, const std::string& text, int kind) {
    // Every escape starts with '#' or '@': a text without them stays as it is.
    if (!std::memchr(text.data(), '#', text.size()) && !std::memchr(text.data(), '@', text.size()))
        run.Log(text, kind);
    else
        run.Log(DecodeParam(text), kind);
}

// Wraps every operand in the logs; an empty text gives "[]".
std::string Bracketed(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '[';
    out.append(text);
    out += ']';
    return out;
}

/// The item of the line as written (before expansion): where a result goes.
const std::string& WrittenItem(const CommandCall& call, std::size_t index) {
    return ItemAt(call.parts.writtenItems, index);
}

/// The items without the option words at their end, unescaped and as
/// expanded: views of the line's own items, nothing copied.
struct RegItems {
    // Filled by ItemsWithoutFlags with the leading items of the call's U, up to the count that
    // ParseTrailingFlags reports.
    std::span<const std::string> U;
    // The same number of the call's expanded items, or fewer when the expanded list is shorter.
    std::span<const std::string> P;
    // CompareAndWrite reads NoWarn and Preserve from here, and CmdRegDelete reads NoWarn.
    TrailingFlags flags;
};

RegItems ItemsWithoutFlags(const CommandCall& call) {
    std::size_t count = 0;
    // ParseTrailingFlags sets count to the number of items that come before the option words.
    const TrailingFlags flags = ParseTrailingFlags(call.run, std::span<const std::string>(call.U), count);
    const std::span<const std::string> expanded(call.parts.ExpandedItems());
    // The min keeps first() within the expanded list, since first() past its size is undefined.
    return RegItems{std::span<const std::string>(call.U).first(count), expanded.first(std::min(count, expanded.size())),
                    flags};
}

/// The data items of a RegWrite line: unescaped already, they are the value's.
std::span<const std::string> DataItems(const RegItems& items) {
    // Items 0 to 4 are the command word, root, type, key and name, so data starts at index 5. The
    // min gives an empty span for a shorter line, because subspan past the size would be
    // undefined.
    return items.U.subspan(std::min<std::size_t>(5, items.U.size()));
}

bool ReadsAsWholeNumber(std::string_view text, std::int64_t& value) {
    std::string_view digits = text;
    // A single leading minus is allowed; "+5", " 5" and "-" alone are refused.
    if (digits.starts_with('-'))
        digits.remove_prefix(1);
    // At most eighteen digits, so the value always fits an int64 (whose largest value has 19
    // digits). Example: "0010" passes and gives 10.
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return TryStrToInt64(text, value);
}

std::uint32_t Le32(std::string_view data) {
    std::uint32_t bits = 0;
    // Little-endian: the loop starts at the last of at most four bytes and shifts each earlier
    // byte in below it, so bytes 01 02 give 0x0201. Missing high bytes stay 0, and bytes past the
    // fourth are ignored.
    for (size_t i = std::min<size_t>(data.size(), 4); i-- > 0;) bits = (bits << 8) | static_cast<unsigned char>(data[i]);
    return bits;
}

std::uint64_t Le64(std::string_view data) {
    std::uint64_t bits = 0;
    // Works as Le32 does, with up to eight bytes.
    for (size_t i = std::min<size_t>(data.size(), 8); i-- > 0;) bits = (bits << 8) | static_cast<unsigned char>(data[i]);
    return bits;
}

// ---- RegWrite --------------------------------------------------------------

std::string WriteHead(TScriptRunner& run, bool ok, const RegItems& items) {
    // Logs root, type and key in that order; ok picks between the success and failure texts.
    return "RegWrite - " + run.LangLog(ok ? "!#2120" : "!#2122") + " " + Bracketed(ItemAt(items.U, 1)) + " " +
           run.LangLog("!#2121") + " " + Bracketed(ItemAt(items.U, 2)) + " " + run.LangLog("!#2078") + " " +
           Bracketed(ItemAt(items.U, 3));
}

void WriteWithoutCompare(TScriptRunner& run, const RegItems& items, bool withName) {
    // RegWriteItems takes the key before the type, while the line has the type as item 2 and the
    // key as item 3.
    const bool ok = RegWriteItems(ItemAt(items.U, 1), ItemAt(items.U, 3), ItemAt(items.U, 2), ItemAt(items.U, 4),
                                  DataItems(items), RegistryOf(run));
    std::string text = WriteHead(run, ok, items);
    // Only lines that carry a name item log that name.
    if (withName)
        text += " " + run.LangLog("!#2082") + " " + Bracketed(ItemAt(items.U, 4));
    // The failure reason comes from the last error that the write left.
    if (!ok)
        text += ": " + LastErrorText();
    LogLine(run, text, ok ? LogKind::Success : LogKind::Error);
}

/// The key path of a line: separators at either end do not name a key.
std::string_view KeyPath(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    // Example: "\Software\App\" gives "Software\App"; a key made only of separators gives an empty
    // path.
    return key;
}

bool ValueExists(Registry& registry, const std::string& root, const std::string& key, const std::string& name) {
    ScopedRegKey handle(registry);
    // True only when the key opens for reading and the value can be queried; the value's type and
    // data are not fetched.
    return registry.RegOpenKeyEx(RegRootFromName(root), KeyPath(key), 0, KEY_READ, handle.out()) == ERROR_SUCCESS &&
           registry.RegQueryValueEx(handle.get(), name, nullptr, nullptr) == ERROR_SUCCESS;
}

/// The value a line replaces: read through the key the write opens, so the
/// key is looked up once, when that key is the one a separate read would
/// open (a read allows one leading separator, a write trims them all).
std::string OldValueText(Registry& registry, HKEY opened, const std::string& root, const std::string& key,
                         const std::string& name) {
    // Drops one leading separator, as a read does.
    const std::string_view read = key.starts_with('\\') ? std::string_view(key).substr(1) : std::string_view(key);
    // The opened handle is used only if the write's key opened and a read would name the same key.
    // A second leading separator or a doubled trailing one would make the read's path differ from
    // the trimmed one the write used. Example: "\Software\App\" reads through the handle, while
    // "\\Software" reads by path.
    const bool sameKey = opened != HKEY_NULL && !read.starts_with('\\') && !read.ends_with("\\\\");
    return sameKey ? RegReadValueText(registry, opened, name) : RegReadValueText(registry, root, key, name);
}

void CompareAndWrite(TScriptRunner& run, const RegItems& items) {
    Registry& registry = RegistryOf(run);
    const std::string& root = ItemAt(items.U, 1);
    const std::string& type = ItemAt(items.U, 2);
    const std::string& key = ItemAt(items.U, 3);
    const std::string& name = ItemAt(items.U, 4);
    const bool noWarn = items.flags.NoWarn;
    const bool preserve = items.flags.Preserve;

    // The key is made before anything is compared, as a write makes it
    // whether or not the value then changes.
    ScopedRegKey handle(registry);
    // Kept as a code rather than a bool, so that a failed create can be put back into the last
    // error before logging.
    const unsigned opened =
        registry.RegCreateKeyEx(RegRootFromName(root), KeyPath(key), 0, KEY_ALL_ACCESS, handle.out());
    // With NoWarn the old value is not read, so oldText is empty and differs is always false.
    const std::string oldText = noWarn ? std::string() : OldValueText(registry, handle.get(), root, key, name);
    // The plan's text is what the value is compared as and logged as; the type item is passed both
    // unescaped and expanded.
    const RegWritePlan plan = PlanRegWrite(type, ItemAt(items.P, 2), DataItems(items));
    const std::string& newText = plan.text;
    // The warning needs differs: there must be an old value, and it must not match the new one.
    const bool differs = !oldText.empty() && !SameRegValueText(type, oldText, newText);
    // same skips the write. Example with type "0x4": old "4294967295" and new "-1" agree by their
    // 32 bits, so nothing is written and no warning follows. An empty new text never counts as
    // same.
    const bool same = !newText.empty() && SameRegValueText(type, oldText, newText);
    // Preserve keeps a value that is there; a missing value is written all the same.
    const bool keep = same || (preserve && ValueExists(registry, root, key, name));
    // A kept value counts as success even though nothing was written.
    bool ok = keep;
    if (!keep) {
        // Putting the create code back lets LastErrorText below report why the key could not be
        // made.
        if (opened != ERROR_SUCCESS)
            SetLastError(opened);
        else
            ok = RegWritePlanned(registry, handle.get(), name, plan);
    }

    // Built in one string: every line of a registry script logs one.
    std::string text = Concat({"RegWrite - ", run.LangLogText("!#2121"), " [", type, "] ", run.LangLogText("!#2078"),
                               " [", root, "\\", key, "] ", run.LangLogText("!#2082"), " [", name, "]: ", newText});
    if (!ok)
        text += ": " + LastErrorText();
    LogLine(run, text, ok ? LogKind::Success : LogKind::Error);
    // Warnings only follow a successful line whose old value existed and differed.
    if (!ok || !differs)
        return;
    const std::string quoted = "\"" + oldText + "\"";
    // Without Preserve, a differing old value was overwritten; with Preserve it may have been
    // kept, so a different warning text is logged.
    if (preserve)
        LogLine(run, "RegWrite ! " + run.LangLog("!#2118") + " " + quoted + " ", LogKind::Warning);
    else
        LogLine(run, "RegWrite ! " + run.LangLog("!#2117") + " " + quoted + " " + run.LangLog("!#2119"),
                LogKind::Warning);
}

void CmdRegWrite(CommandCall& call) {
    const RegItems items = ItemsWithoutFlags(call);
    const std::size_t count = items.U.size();
    // The type word "0x0" is matched ignoring ASCII case and never goes through comparison.
    const bool typeNone = SameTextAscii(ItemAt(items.U, 2), "0x0");
    // Counts include the command word: up to 4 items means no name, and 5 means a name but no
    // data. Only a line with data and another type is compared before writing.
    if (count <= 4)
        WriteWithoutCompare(call.run, items, false);
    else if (count == 5 || typeNone)
        WriteWithoutCompare(call.run, items, true);
    else
        CompareAndWrite(call.run, items);
}

// ---- RegRead ---------------------------------------------------------------

void CmdRegRead(CommandCall& call) {
    TScriptRunner& run = call.run;
    Registry& registry = RegistryOf(run);
    const std::string& root = ItemAt(call.U, 1);
    // The opened key path is trimmed, but the log shows the key item as written on the line.
    const std::string_view key = KeyPath(ItemAt(call.U, 2));
    const std::string& name = ItemAt(call.U, 3);
    const std::string& variable = WrittenItem(call, 4);

    ScopedRegKey handle(registry);
    unsigned type = REG_NONE;
    std::string data;
    // The run's view flags are or-ed into the access here, unlike the other key opens in this
    // file.
    const unsigned view = run.State().RegViewFlags;
    // The query fills type and data, and both calls must succeed.
    const bool ok =
        registry.RegOpenKeyEx(RegRootFromName(root), key, 0, KEY_ALL_ACCESS | view, handle.out()) == ERROR_SUCCESS &&
        registry.RegQueryValueEx(handle.get(), name, &type, &data) == ERROR_SUCCESS;

    std::string middle = ": " + Bracketed(root) + run.LangLog("!#2078") + ": " + Bracketed(ItemAt(call.U, 2)) + "  " +
                         run.LangLog("!#2082") + ": " + Bracketed(name) + " " + run.LangLog("!#2083") + ": " +
                         Bracketed(variable);
    if (!ok) {
        LogLine(run, "RegRead - " + run.LangLog("!#1641") + middle, LogKind::Error);
        return;
    }
    const std::string value = RegReadStoredForm(type, data);
    // The store target is the line's last written item, and only when it is wrapped in percent
    // signs. Otherwise the read is logged as a success without storing anything.
    const std::string& last = call.parts.writtenItems.back();
    if (last.size() >= 2 && last.front() == '%' && last.back() == '%')
        run.Vars.SetResult(last, value);
    LogLine(run, "RegRead - " + run.LangLog("!#1640") + middle + " " + run.LangLog("!#2084") + ": " + Bracketed(value),
            LogKind::Success);
}

// ---- RegDelete -------------------------------------------------------------

void CmdRegDelete(CommandCall& call) {
    TScriptRunner& run = call.run;
    const RegItems items = ItemsWithoutFlags(call);
    const std::string& root = ItemAt(items.U, 1);
    const std::string& key = ItemAt(items.U, 2);
    const std::string& name = ItemAt(items.U, 3);
    // Example: root "HKCU", key "Software\App" and name "Size" give "[HKCU\Software\App],Size".
    std::string operand = Bracketed(root + "\\" + key);
    if (!name.empty())
        operand += "," + name;
    // An empty key would name the whole root: never delete everything below a root.
    const bool emptyKey = key.find_first_not_of("\\/ ") == std::string::npos;
    if (emptyKey)
        SetLastError(ERROR_ACCESS_DENIED);
    // A failed or refused delete is logged with the kind that WarningKind gives for the NoWarn
    // flag.
    if (!emptyKey && RegDeleteEntry(root, key, "", name, RegistryOf(run)))
        LogLine(run, "RegDelete - " + run.LangLog("!#2123") + " " + operand, LogKind::Success);
    else
        LogLine(run, "RegDelete - " + run.LangLog("!#2124") + " " + operand, WarningKind(items.flags.NoWarn));
}

// ---- RegGetNext, RegWriteNext ----------------------------------------------

void CmdRegGetNext(CommandCall& call) {
    TScriptRunner& run = call.run;
    Registry& registry = RegistryOf(run);
    const std::string& root = ItemAt(call.U, 1);
    const std::string_view key = KeyPath(ItemAt(call.U, 2));
    const std::string& variable = WrittenItem(call, 3);
    // The head keeps the key item as written, while the opened path is the trimmed one.
    const std::string head = "RegGetNext - [" + root + "\\" + ItemAt(call.U, 2) + "=";

    ScopedRegKey handle(registry);
    // Opening fails when the key is missing; this command does not create it.
    if (registry.RegOpenKeyEx(RegRootFromName(root), key, 0, KEY_ALL_ACCESS, handle.out()) != ERROR_SUCCESS) {
        // This failure line uses no language texts and is unescaped directly, not through LogLine.
        run.Log("RegGetNext - Failed [" + DecodeParam(root + "\\" + ItemAt(call.U, 2) + "=" + variable) + "]",
                LogKind::Error);
        return;
    }
    std::vector<std::string> names;
    std::string name;
    // Subkey names are enumerated by index until the call fails, which ends the list.
    for (unsigned i = 0; registry.RegEnumKeyEx(handle.get(), i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
    // Example: subkeys "0001", "0002" and "Extra" give "0003"; with no numbered subkey the result
    // is "0000".
    const std::string next = NextNumberedName(names);
    run.Vars.SetResult(variable, next);
    LogLine(run, head + next, LogKind::Success);
}

void CmdRegWriteNext(CommandCall& call) {
    TScriptRunner& run = call.run;
    Registry& registry = RegistryOf(run);
    const std::string& root = ItemAt(call.U, 1);
    const std::string& type = ItemAt(call.U, 2);
    const std::string& key = ItemAt(call.U, 3);
    const std::string operand = "[" + root + "\\" + key;

    std::vector<std::string> names;
    {
        ScopedRegKey handle(registry);
        std::string name;
        // A failed create leaves names empty, which makes the line fail below.
        if (registry.RegCreateKeyEx(RegRootFromName(root), KeyPath(key), 0, KEY_ALL_ACCESS, handle.out()) ==
            ERROR_SUCCESS)
            for (unsigned i = 0; registry.RegEnumValue(handle.get(), i, &name, nullptr, nullptr) == ERROR_SUCCESS; ++i)
                names.push_back(name);
    }
    std::int64_t unused = 0;
    // The line needs at least one value name that reads as a whole number; a key without one fails
    // rather than starting at "0000".
    const bool numbered = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return ReadsAsWholeNumber(n, unused); });
    if (!numbered) {
        LogLine(run, "RegWriteNext - Failed " + operand, LogKind::Error);
        return;
    }
    const std::string next = NextNumberedName(names);
    // The line becomes a RegWrite line with the new name after the key.
    std::vector<std::string> params = call.parts.ExpandedItems();
    // The new name goes in at index 4, after the command word, root, type and key, so the items
    // line up as in a RegWrite line; the min keeps insert within a shorter list. Example:
    // [RegWriteNext, HKCU, 0x1, Soft\App, x] with "0005" becomes [RegWriteNext, HKCU, 0x1,
    // Soft\App, 0005, x].
    params.insert(params.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, params.size())), next);
    if (!RegWriteValue(root, key, type, next, params, registry)) {
        LogLine(run, "RegWriteNext - Failed " + operand + ": " + LastErrorText(), LogKind::Error);
        return;
    }
    LogLine(run, "RegWriteNext - " + operand + "=" + next, LogKind::Success);
}

// ---- RegImport, RegHiveLoad, RegHiveUnload ---------------------------------

void CmdRegImport(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& file = ItemAt(call.U, 1);
    TRegFile model;
    std::string error;
    // On a load failure, error keeps the loader's message; after a load, it is replaced by the
    // text for the apply's code.
    unsigned rc = model.LoadFromFile(file, &error);
    if (rc == ERROR_SUCCESS) {
        // The restore privilege is held only while the model is applied.
        EnablePrivilege("SeRestorePrivilege");
        rc = model.Apply(RegistryOf(run));
        DisablePrivilege("SeRestorePrivilege");
        error = SysErrorMessage(rc);
    }
    if (rc == ERROR_SUCCESS)
        LogLine(run, "RegImport - " + run.LangLog("!#2128") + " " + Bracketed(file), LogKind::Success);
    else
        LogLine(run, "RegImport - " + run.LangLog("!#2129") + " " + Bracketed(file) + ": " + error, LogKind::Error);
}

void CmdRegHiveLoad(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& name = ItemAt(call.U, 1);
    const std::string& file = ItemAt(call.U, 2);
    if (LoadRegistryHive(name, file, RegistryOf(run))) {
        // The run counts the hives it loaded; RegHiveUnload counts them down.
        ++run.State().LoadedHiveCount;
        LogLine(run, "RegHiveLoad - " + run.LangLog("!#2023") + ": " + Bracketed(file) + " " + run.LangLog("!#2078") +
                         " " + Bracketed(name),
                LogKind::Success);
    } else {
        LogLine(run, "RegHiveLoad - " + run.LangLog("!#2125") + " " + Bracketed(name) + " " + run.LangLog("!#2041") +
                         " " + Bracketed(file) + ": " + LastErrorText(),
                LogKind::Error);
    }
}

void CmdRegHiveUnload(CommandCall& call) {
    TScriptRunner& run = call.run;
    const std::string& name = ItemAt(call.U, 1);
    if (UnloadRegistryHive(name, RegistryOf(run))) {
        // Only an unload that happened counts, and the count never goes below 0.
        int& count = run.State().LoadedHiveCount;
        count = std::max(0, count - 1);
        LogLine(run, "RegHiveUnLoad - " + run.LangLog("!#2126") + " " + Bracketed(name), LogKind::Success);
    } else {
        LogLine(run, "RegHiveUnLoad - " + run.LangLog("!#2127") + " " + Bracketed(name) + ": " + LastErrorText(),
                LogKind::Error);
    }
}

}  // namespace

std::string RegReadStoredForm(unsigned type, std::string_view data) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // Cuts the text at the first NUL, or keeps it whole when there is none, then escapes each
        // comma.
        return ReplaceAll(data.substr(0, data.find('\0')), ",", kComma);
    case REG_DWORD:
        // The cast makes the 32 bits signed: bytes FF FF FF FF give "-1".
        return IntToStr(static_cast<std::int32_t>(Le32(data)));
    case REG_QWORD:
        // Unsigned, so all 64 bits set give "18446744073709551615".
        return std::to_string(Le64(data));
    case REG_BINARY: {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        for (unsigned char byte : data) {
            // The comma escape goes only between bytes, so no data gives an empty text; byte >> 4
            // picks the high hex digit and byte & 0x0F the low one.
            if (!text.empty())
                text += kComma;
            text += std::string(kQuote) + digits[byte >> 4] + digits[byte & 0x0F] + std::string(kQuote);
        }
        return text;
    }
    default: {
        std::string text;
        // Any other type is split as a multi-string.
        for (const std::string& item : SplitMultiString(data)) {
            if (!text.empty())
                text += kComma;
            text += std::string(kQuote) + ReplaceAll(item, ",", kComma) + std::string(kQuote);
        }
        return text;
    }
    }
}

std::string NextNumberedName(const std::vector<std::string>& names) {
    std::string start = "-001";
    std::optional<std::int64_t> largest;
    for (const std::string& name : names) {
        std::int64_t value = 0;
        // Only a strictly larger value replaces start, so of "5" and "005" the one listed first
        // sets the padding width.
        if (ReadsAsWholeNumber(name, value) && (!largest || value > *largest)) {
            largest = value;
            start = name;
        }
    }
    // Example: "0009" and "12" give largest 12 and start "12", so the result is "13" with no
    // padding; negative names count too, so "-3" alone gives "-2".
    std::string next = std::to_string(largest.value_or(-1) + 1);
    while (next.size() < start.size()) next.insert(next.begin(), '0');
    return next;
}

bool SameRegValueText(std::string_view type, std::string_view stored, std::string_view written) {
    std::int64_t a = 0, b = 0;
    // Both texts must parse as int64 for the 32-bit comparison; otherwise, and for other types,
    // they compare as text.
    if (SameTextAscii(type, "0x4") && TryStrToInt64(stored, a) && TryStrToInt64(written, b))
        return static_cast<std::uint32_t>(a) == static_cast<std::uint32_t>(b);
    return SameTextAnsi(stored, written);
}

void RegisterRegistryCommands(CommandTable& table) {
    table.Add(Cmd::RegWrite, CmdRegWrite);
    table.Add(Cmd::RegRead, CmdRegRead);
    table.Add(Cmd::RegDelete, CmdRegDelete);
    table.Add(Cmd::RegGetNext, CmdRegGetNext);
    table.Add(Cmd::RegWriteNext, CmdRegWriteNext);
    table.Add(Cmd::RegImport, CmdRegImport);
    table.Add(Cmd::RegHiveLoad, CmdRegHiveLoad);
    table.Add(Cmd::RegHiveUnload, CmdRegHiveUnload);
}

}  // namespace qs
