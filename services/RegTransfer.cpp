/*
 * Reads and writes registry text files in REGEDIT4 and Version 5 form. Bytes are first turned into
 * single-byte text, then RegTextParser turns each key or value line into a RegEntry and hands it
 * to a sink, stopping at the first non-zero answer. One sink, RegImporter, writes each entry to a
 * Registry at once, or only reports it when checking. The other, inside TRegFile::LoadFromText,
 * folds the entries into a model of keys whose values are merged by name ignoring case.
 * RegTextWriter turns such a model back into text, and ExportRegKey fills a model by walking a
 * live key tree.
 */
#include "services/RegTransfer.h"

#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/LastError.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace qs {

namespace {

constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kCrLf = "\r\n";
// Bytes breaks a byte list after a comma once the line has grown past this column.
constexpr size_t kWrapColumn = 76;

struct RootName {
    std::string_view name;
    HKEY key;
};

// The two HKEY_NULL entries make these names known roots that have no handle, so writing to them
// fails with ERROR_INVALID_HANDLE.
constexpr std::array<RootName, 7> kRootNames{{
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_NULL},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_NULL},
}};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

/// Hexadecimal digits only, at most `maxDigits` of them.
bool ParseHexNumber(std::string_view text, size_t maxDigits, std::uint32_t& value) {
    // maxDigits bounds the result: 8 digits fit 32 bits, so "123456789" is refused. "1A" gives
    // 0x1A.
    if (text.empty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (char c : text) {
        int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

bool IsWideType(unsigned type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// ---- from file bytes to single-byte text -----------------------------------

struct TextError {
    unsigned code = ERROR_SUCCESS;
    std::string message;
};

TextError Fail(std::string message, size_t line = 0) {
    if (line)
        message = "line " + std::to_string(line) + ": " + message;
    return {ERROR_BAD_FORMAT, std::move(message)};
}

TextError DecodeFileText(std::string_view bytes, std::string& text) {
    // A UTF-16LE mark leads to conversion to single-byte text; a UTF-8 mark is dropped and the
    // rest converted. Text with neither mark is taken as single-byte bytes.
    if (bytes.starts_with("\xFF\xFE")) {
        bytes.remove_prefix(2);
        if (bytes.size() % 2 != 0)
            return Fail("the UTF-16 text ends in half a character");
        text = Utf16LeToAnsiBytes(bytes);
    } else if (bytes.starts_with("\xFE\xFF")) {
        return Fail("big-endian UTF-16 text is not supported; save the file as UTF-16LE or single-byte text");
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        text = Utf8ToAnsi(bytes.substr(3));
    } else {
        text = std::string(bytes);
    }
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
        return Fail("a NUL character in the text (UTF-16 without its byte-order mark?)", line);
    }
    return {};
}

// CR, LF and CR LF each end a line, and CR LF ends only one. "a\r\n\nb" gives "a", "" and "b". A
// final line end adds no empty last line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// ---- the parser --------------------------------------------------------------

struct RegEntry {
    enum Kind { Key, DeleteKey, SetValue, DeleteValue } kind = Key;
    std::string root, path, name;
    unsigned type = REG_NONE;
    std::string data;
};

/// Answers a registry error code; non-zero ends the parse.
using EntrySink = std::function<unsigned(const RegEntry&)>;

class RegTextParser {
public:
    // Both the line views and the sink are held by reference, so the text and the sink must
    // outlive the parser.
    RegTextParser(std::string_view text, const EntrySink& sink) : lines_(SplitLines(text)), sink_(sink) {}

    bool regedit4 = false;

    // Everything before the first "[" line is preamble. Its first non-blank line sets regedit4
    // only when it is exactly "REGEDIT4" after trimming; any other first line, or none, means
    // Version 5 rules.
    TextError Run() {
        size_t i = 0;
        for (; i < lines_.size(); ++i) {
            std::string_view line = TrimBlanks(lines_[i]);
            if (line.starts_with('['))
                break;
            if (!line.empty() && !sawHeader_) {
                regedit4 = line == kHeader4;
                sawHeader_ = true;
            }
        }
        bool inKey = false;
        // The index continues from the first key line, and ValueLine may advance it past
        // continuation lines.
        for (; i < lines_.size(); ++i) {
            std::string_view line = TrimBlanks(lines_[i]);
            if (line.empty() || line.starts_with(';'))
                continue;
            TextError result;
            // A value line is handled only while a key is open (inKey). Value lines before any key
            // or after a "[-...]" line are passed over without error.
            if (line.starts_with('['))
                result = KeyLine(line, i, inKey);
            else if (inKey)
                result = ValueLine(line, i);
            // Values under a deleted key have no key to go to; the system skips them too.
            if (result.code)
                return result;
        }
        return {};
    }

private:
    TextError Emit(const RegEntry& entry) {
        if (unsigned rc = sink_(entry))
            return {rc, SysErrorMessage(rc)};
        return {};
    }

    TextError KeyLine(std::string_view line, size_t index, bool& inKey) {
        // rfind uses the last "]", so a "]" inside the path stays in the path, and anything after
        // the last "]" is ignored.
        const size_t close = line.rfind(']');
        if (close == std::string_view::npos)
            return Fail("a key line without its closing \"]\"", index + 1);
        std::string_view inner = line.substr(1, close - 1);
        RegEntry entry;
        // "[-HKEY_CURRENT_USER\Software\X]" gives DeleteKey with root HKEY_CURRENT_USER and path
        // Software\X.
        if (inner.starts_with('-')) {
            entry.kind = RegEntry::DeleteKey;
            inner.remove_prefix(1);
        }
        const size_t slash = inner.find('\\');
        entry.root = std::string(inner.substr(0, slash));
        entry.path = slash == std::string_view::npos ? std::string() : std::string(inner.substr(slash + 1));
        bool known = false;
        // The root is only checked for being a known name here; whether it has a handle matters
        // only to the sink.
        RegRootFromFullName(entry.root, &known);
        if (!known)
            return Fail("\"" + entry.root + "\" is not a root key (full names such as HKEY_LOCAL_MACHINE only)",
                        index + 1);
        if (entry.kind == RegEntry::DeleteKey && entry.path.empty())
            return Fail("a whole root key cannot be deleted", index + 1);
        // The current key is kept even for a deletion, but inKey turns false, so no values follow
        // it.
        currentRoot_ = entry.root;
        currentPath_ = entry.path;
        inKey = entry.kind == RegEntry::Key;
        return Emit(entry);
    }

    // index is a reference because a continued byte list consumes further lines, and the main loop
    // must resume after them.
    TextError ValueLine(std::string_view line, size_t& index) {
        RegEntry entry;
        entry.root = currentRoot_;
        entry.path = currentPath_;
        size_t pos = 0;
        if (line.starts_with('@')) {
            // "@" is the default value, whose name stays empty.
            pos = 1;
        } else if (line.starts_with('"')) {
            if (!ReadQuoted(line, pos, entry.name))
                return Fail("a value name without its closing quote", index + 1);
        } else {
            return Fail("a value line must begin with a quoted name or \"@\"", index + 1);
        }
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return Fail("\"=\" expected after the value name", index + 1);
        std::string_view data = TrimBlanks(line.substr(pos + 1));
        if (data == "-") {
            entry.kind = RegEntry::DeleteValue;
            return Emit(entry);
        }
        entry.kind = RegEntry::SetValue;
        if (TextError error = ValueData(data, index, entry); error.code)
            return error;
        return Emit(entry);
    }

    /// A quoted text from `pos` (at the opening quote); a backslash takes the next character as it is.
    static bool ReadQuoted(std::string_view line, size_t& pos, std::string& text) {
        text.clear();
        for (size_t i = pos + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                text += line[++i];
            } else if (line[i] == '"') {
                pos = i + 1;
                return true;
            } else {
                text += line[i];
            }
        }
        return false;
    }

    TextError ValueData(std::string_view data, size_t& index, RegEntry& entry) {
        if (data.starts_with('"')) {
            size_t pos = 0;
            if (!ReadQuoted(data, pos, entry.data))
                return Fail("a string without its closing quote", index + 1);
            if (!TrimBlanks(data.substr(pos)).empty())
                return Fail("text after the closing quote of a string", index + 1);
            entry.type = REG_SZ;
            // A quoted string is stored with its terminating zero appended; the writer quotes only
            // data with exactly that one zero at the end.
            entry.data += '\0';
            return {};
        }
        if (StartsTextAnsi(data, "dword:")) {
            std::uint32_t number = 0;
            if (!ParseHexNumber(TrimBlanks(data.substr(6)), 8, number))
                return Fail("\"dword:\" needs one to eight hexadecimal digits", index + 1);
            entry.type = REG_DWORD;
            // The number is stored little-endian: "dword:00000102" gives the bytes 02 01 00 00.
            for (int i = 0; i < 4; ++i) entry.data += static_cast<char>((number >> (8 * i)) & 0xFF);
            return {};
        }
        size_t bytesAt = 0;
        if (StartsTextAnsi(data, "hex:")) {
            entry.type = REG_BINARY;
            bytesAt = 4;
        } else if (StartsTextAnsi(data, "hex(")) {
            // "hex(7):41,00" gives type 7, and the bytes start just past "):".
            const size_t close = data.find("):");
            std::uint32_t type = 0;
            if (close == std::string_view::npos || !ParseHexNumber(data.substr(4, close - 4), 8, type))
                return Fail("\"hex(\" needs a hexadecimal type and \"):\"", index + 1);
            entry.type = type;
            bytesAt = close + 2;
        } else {
            return Fail("unknown value data (a quoted string, dword:, hex: or hex(type): expected)", index + 1);
        }
        if (TextError error = ByteList(data.substr(bytesAt), index, entry.data); error.code)
            return error;
        // In Version 5 files, string-type data is UTF-16LE bytes and is turned into single-byte
        // text. REGEDIT4 data is kept as the bytes given.
        if (!regedit4 && IsWideType(entry.type)) {
            if (entry.data.size() % 2 != 0)
                return Fail("UTF-16 text data with an odd number of bytes", index + 1);
            entry.data = Utf16LeToAnsiBytes(entry.data);
        }
        return {};
    }

    /// Comma-separated byte pairs, continued on the next line after a "\".
    TextError ByteList(std::string_view text, size_t& index, std::string& bytes) {
        for (;;) {
            text = TrimBlanks(text);
            const bool continued = text.ends_with('\\');
            if (continued)
                text.remove_suffix(1);
            size_t start = 0;
            while (start <= text.size()) {
                size_t comma = text.find(',', start);
                const bool last = comma == std::string_view::npos;
                std::string_view item = TrimBlanks(text.substr(start, last ? std::string_view::npos : comma - start));
                std::uint32_t byte = 0;
                if (!item.empty()) {
                    if (!ParseHexNumber(item, 2, byte))
                        return Fail("\"" + std::string(item) + "\" is not a hexadecimal byte", index + 1);
                    bytes += static_cast<char>(byte);
                } else if (!last) {
                    return Fail("an empty item in a byte list", index + 1);
                }
                if (last)
                    break;
                start = comma + 1;
            }
            if (!continued)
                return {};
            // After the increment, index equals the 1-based number of the line that asked to
            // continue.
            if (++index >= lines_.size())
                return Fail("a byte list continued past the end of the file", index);
            text = lines_[index];
        }
    }

    std::vector<std::string_view> lines_;
    const EntrySink& sink_;
    bool sawHeader_ = false;
    std::string currentRoot_, currentPath_;
};

// regedit4 is set only when the text decoded; on success the error string receives an empty
// message.
unsigned ParseRegBytes(std::string_view bytes, const EntrySink& sink, bool* regedit4, std::string* error) {
    std::string text;
    TextError result = DecodeFileText(bytes, text);
    if (!result.code) {
        RegTextParser parser(text, sink);
        result = parser.Run();
        if (regedit4)
            *regedit4 = parser.regedit4;
    }
    if (error)
        *error = result.message;
    return result.code;
}

// ---- the registry side ---------------------------------------------------------

/// Deletes a key with everything below it; a missing key counts as deleted.
unsigned DeleteKeyTree(Registry& registry, HKEY root, std::string_view path) {
    // Recognised roots without a handle cannot be deleted from.
    if (root == HKEY_NULL)
        return ERROR_INVALID_HANDLE;
    unsigned rc = registry.RegDeleteTree(root, path);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// Deleting a missing value counts as success, matching the treatment of missing keys.
unsigned SetOrDeleteValue(Registry& registry, HKEY key, const std::string& name, bool deleted, unsigned type,
                          std::string_view data) {
    if (!deleted)
        return registry.RegSetValueEx(key, name, type, data);
    unsigned rc = registry.RegDeleteValue(key, name);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

/// The importer's state: the key the value lines go to.
class RegImporter {
public:
    // When checking, nothing is written; each entry is only reported.
    RegImporter(Registry& registry, const RegReportHandler& handler, bool checking)
        : registry_(registry), handler_(handler), checking_(checking), key_(registry) {}

    unsigned operator()(const RegEntry& entry) {
        const HKEY root = RegRootFromFullName(entry.root);
        switch (entry.kind) {
        case RegEntry::DeleteKey:
            // The open key is dropped because it may be the deleted one.
            key_.reset();
            if (!checking_)
                if (unsigned rc = DeleteKeyTree(registry_, root, entry.path))
                    return rc;
            Report(RegReportKeyDeleted, entry);
            return ERROR_SUCCESS;
        case RegEntry::Key:
            return OpenKey(root, entry);
        case RegEntry::SetValue:
        case RegEntry::DeleteValue: {
            const bool deleted = entry.kind == RegEntry::DeleteValue;
            // Value entries come only after a Key entry the parser accepted, so key_ holds the key
            // that entry opened. Outside checking, a failed open has already ended the parse.
            if (!checking_)
                if (unsigned rc = SetOrDeleteValue(registry_, key_.get(), entry.name, deleted, entry.type, entry.data))
                    return rc;
            Report(deleted ? RegReportValueDeleted : RegReportValueSet, entry);
            return ERROR_SUCCESS;
        }
        }
        return ERROR_SUCCESS;
    }

private:
    unsigned OpenKey(HKEY root, const RegEntry& entry) {
        key_.reset();
        // Checking opens the key read-only just to report whether it exists; nothing is created.
        if (checking_) {
            const bool exists =
                root != HKEY_NULL && registry_.RegOpenKeyEx(root, entry.path, 0, KEY_READ, key_.out()) == ERROR_SUCCESS;
            Report(exists ? RegReportKeyOpened : RegReportKeyCreated, entry);
            return ERROR_SUCCESS;
        }
        if (root == HKEY_NULL)
            return ERROR_INVALID_HANDLE;
        unsigned disposition = REG_OPENED_EXISTING_KEY;
        // The disposition tells a new key from an existing one for the report.
        if (unsigned rc = registry_.RegCreateKeyEx(root, entry.path, 0, KEY_ALL_ACCESS, key_.out(), &disposition))
            return rc;
        Report(disposition == REG_CREATED_NEW_KEY ? RegReportKeyCreated : RegReportKeyOpened, entry);
        return ERROR_SUCCESS;
    }

    void Report(RegReportKind kind, const RegEntry& entry) {
        // Once the handler answers false, no more reports are made, but the import goes on.
        if (!handler_ || !listening_)
            return;
        listening_ = handler_(RegReport{kind, entry.root, entry.path, entry.name, entry.type, entry.data});
    }

    Registry& registry_;
    const RegReportHandler& handler_;
    bool checking_;
    bool listening_ = true;
    ScopedRegKey key_;
};

// ---- the writer ----------------------------------------------------------------

class RegTextWriter {
public:
    explicit RegTextWriter(RegFileFormat format) : format_(format) {
        // The header is followed by one CR LF. Each key adds a blank line before its own line, and
        // Finish adds a closing CR LF.
        text_ = std::string(format == RegFileFormat::Regedit4 ? kHeader4 : kHeader5) + std::string(kCrLf);
    }

    void Key(const TRegFile::Key& key) {
        text_ += kCrLf;
        // Only a key that is deleted and not written again gets "[-"; a key that is deleted and
        // written again gets a plain header.
        text_ += key.deleted && !key.written ? "[-" : "[";
        text_ += key.root;
        if (!key.path.empty())
            text_ += "\\" + key.path;
        text_ += "]";
        text_ += kCrLf;
        for (const TRegFile::Value& value : key.values) Value(value);
    }

    std::string Finish() { return text_ + std::string(kCrLf); }

private:
    void Value(const TRegFile::Value& value) {
        // An empty name is the default value and is written as "@".
        std::string line = value.name.empty() ? "@=" : "\"" + Escaped(value.name) + "\"=";
        if (value.deleted) {
            text_ += line + "-" + std::string(kCrLf);
            return;
        }
        switch (value.type) {
        case REG_SZ:
            if (Quotable(value.data)) {
                // The terminating zero is left out, since the reader appends it again.
                text_ += line + "\"" + Escaped(value.data.substr(0, value.data.size() - 1)) + "\"" + std::string(kCrLf);
                return;
            }
            break;
        case REG_DWORD:
            if (value.data.size() == 4) {
                std::uint32_t number = 0;
                for (int i = 3; i >= 0; --i)
                    number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
                char digits[9];
                std::snprintf(digits, sizeof digits, "%08x", number);
                text_ += line + "dword:" + digits + std::string(kCrLf);
                return;
            }
            break;
        case REG_BINARY:
            Bytes(line + "hex:", value.data);
            return;
        default:
            break;
        }
        char prefix[20];
        // The type is written in lower-case hex without padding: type 2 gives "hex(2):".
        std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
        // Version 5 string types are written as UTF-16LE bytes, which mirrors the reader's
        // conversion.
        const bool wide = format_ == RegFileFormat::Version5 &&
                          (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ);
        Bytes(line + prefix, wide ? AnsiToUtf16Le(value.data) : value.data);
    }

    void Bytes(std::string line, std::string_view bytes) {
        static const char digits[] = "0123456789abcdef";
        // The column counts the prefix too. After a comma, if it passes 76, the writer adds a
        // backslash, a line break and a two-blank indent, and the column restarts at 2. The last
        // byte gets no comma, and empty data writes only the prefix.
        size_t column = line.size();
        text_ += line;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            text_ += digits[byte >> 4];
            text_ += digits[byte & 0x0F];
            column += 2;
            if (i + 1 == bytes.size())
                break;
            text_ += ',';
            ++column;
            if (column > kWrapColumn) {
                text_ += "\\\r\n  ";
                column = 2;
            }
        }
        text_ += kCrLf;
    }

    /// A string a quoted text gives back as it is: one terminating zero and no
    /// line break (a line break would end the line); others are written as bytes.
    static bool Quotable(std::string_view data) {
        // The data must contain exactly one zero, as its last byte, and no CR or LF.
        return !data.empty() && data.find('\0') == data.size() - 1 && data.find_first_of("\r\n") == std::string_view::npos;
    }

    static std::string Escaped(std::string_view text) {
        std::string out;
        for (char c : text) {
            // Quote and backslash get a backslash before them, which is what ReadQuoted strips.
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    }

    RegFileFormat format_;
    std::string text_;
};

bool FullPathLess(const TRegFile::Key& a, const TRegFile::Key& b) {
    // Keys are compared by "root\path" text, so a parent sorts before its children. Used with
    // stable_sort, so keys that compare equal keep their order.
    return CompareTextAnsi(a.root + "\\" + a.path, b.root + "\\" + b.path) < 0;
}

struct ShortRoot {
    std::string_view name;
    std::string_view full;
};

constexpr std::array<ShortRoot, 5> kShortRoots{{
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},
    {"HKCC", "HKEY_CURRENT_CONFIG"},
}};

unsigned ExportKeyTree(Registry& registry, HKEY key, const std::string& root, const std::string& path, size_t depth,
                       TRegFile& model) {
    // Recursion stops with ERROR_INVALID_PARAMETER beyond kMaxRegKeyDepth levels.
    if (depth > kMaxRegKeyDepth)
        return ERROR_INVALID_PARAMETER;
    std::string name, data;
    unsigned type = REG_NONE;
    std::vector<TRegFile::Value> values;
    // Enumeration stops at the first non-success answer, which also ends the list of values.
    for (unsigned i = 0; registry.RegEnumValue(key, i, &name, &type, &data) == ERROR_SUCCESS; ++i)
        values.push_back({name, type, data, false});
    // The key is added before its sub-keys are walked, so each parent precedes its children in the
    // model.
    TRegFile::Key& entry = model.AddKey(root, path);
    entry.written = true;
    entry.values = std::move(values);
    std::vector<std::string> subKeys;
    // All sub-key names are gathered before any child is opened, so opening the children does not
    // interleave with the enumeration.
    for (unsigned i = 0; registry.RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) subKeys.push_back(name);
    for (const std::string& subKey : subKeys) {
        ScopedRegKey child(registry);
        if (unsigned rc = registry.RegOpenKeyEx(key, subKey, 0, KEY_READ, child.out()))
            return rc;
        const std::string childPath = path.empty() ? subKey : path + "\\" + subKey;
        if (unsigned rc = ExportKeyTree(registry, child.get(), root, childPath, depth + 1, model))
            return rc;
    }
    return ERROR_SUCCESS;
}

}  // namespace

// Compares the name with SameTextAscii against each full name. known tells an unknown name apart
// from a known root whose handle is HKEY_NULL.
HKEY RegRootFromFullName(std::string_view name, bool* known) {
    for (const RootName& root : kRootNames) {
        if (SameTextAscii(name, root.name)) {
            if (known)
                *known = true;
            return root.key;
        }
    }
    if (known)
        *known = false;
    return HKEY_NULL;
}

unsigned ImportRegText(std::string_view bytes, Registry& registry, const RegReportHandler& handler, bool checking,
                       std::string* error) {
    // A check only reports, so a check with no handler is refused.
    if (checking && !handler) {
        if (error)
            *error = SysErrorMessage(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    RegImporter importer(registry, handler, checking);
    // std::ref keeps one importer, with its open key and listening flag, across all entries
    // instead of a copy inside the std::function.
    return ParseRegBytes(bytes, std::ref(importer), nullptr, error);
}

unsigned ImportRegFile(std::string_view file, Registry& registry, const RegReportHandler& handler, bool checking,
                       std::string* error) {
    // An empty file name is refused without any read.
    std::optional<std::string> bytes = file.empty() ? std::nullopt : ReadFileBytes(file);
    if (!bytes) {
        const unsigned rc = file.empty() ? ERROR_INVALID_PARAMETER : GetLastError();
        if (error)
            *error = SysErrorMessage(rc);
        return rc;
    }
    return ImportRegText(*bytes, registry, handler, checking, error);
}

TRegFile::Key& TRegFile::AddKey(std::string root, std::string path) {
    // A new key is neither deleted nor written until an entry marks it.
    keys_.push_back(Key{std::move(root), std::move(path), false, false, {}});
    return keys_.back();
}

unsigned TRegFile::LoadFromText(std::string_view bytes, std::string* error) {
    Clear();
    // Keys and values are found by their names ignoring case; a file of many
    // keys or of many values in one key finds each in a map, not by a walk.
    struct KeyPlace {
        size_t key;
        std::unordered_map<std::string, size_t> valueAt;  // upper-cased name -> place in the key's values
    };
    // Keys are matched by upper-cased root and path, so differently cased lines share one key,
    // which keeps the first spelling.
    std::map<std::pair<std::string, std::string>, KeyPlace> places;
    auto findKey = [&](const RegEntry& entry) -> KeyPlace& {
        auto [it, added] = places.try_emplace({AnsiUpperCase(entry.root), AnsiUpperCase(entry.path)});
        if (added) {
            it->second.key = keys_.size();
            AddKey(entry.root, entry.path);
        }
        return it->second;
    };
    const EntrySink sink = [&](const RegEntry& entry) -> unsigned {
        KeyPlace& place = findKey(entry);
        Key& key = keys_[place.key];
        // A deletion discards earlier values of the key. A later "[...]" line for the same key
        // sets written again and keeps deleted, so Apply deletes the tree and then recreates the
        // key.
        if (entry.kind == RegEntry::DeleteKey) {
            key.deleted = true;
            key.written = false;
            key.values.clear();
            place.valueAt.clear();
            return ERROR_SUCCESS;
        }
        if (entry.kind == RegEntry::Key) {
            key.written = true;
            return ERROR_SUCCESS;
        }
        const bool deleted = entry.kind == RegEntry::DeleteValue;
        // A repeated value name, ignoring case, replaces the earlier entry in place, keeping its
        // position and first spelling.
        auto [at, added] = place.valueAt.try_emplace(AnsiUpperCase(entry.name), key.values.size());
        if (added) {
            key.values.push_back({entry.name, entry.type, entry.data, deleted});
        } else {
            Value& value = key.values[at->second];
            value = Value{value.name, entry.type, entry.data, deleted};
        }
        return ERROR_SUCCESS;
    };
    bool regedit4 = false;
    const unsigned rc = ParseRegBytes(bytes, sink, &regedit4, error);
    if (rc) {
        // On any error the model is left empty instead of half filled.
        Clear();
        return rc;
    }
    format = regedit4 ? RegFileFormat::Regedit4 : RegFileFormat::Version5;
    // Keys are kept in first-seen order during the parse so that the indexes in places stay valid;
    // sorting happens only after it.
    std::stable_sort(keys_.begin(), keys_.end(), FullPathLess);
    return ERROR_SUCCESS;
}

unsigned TRegFile::LoadFromFile(std::string_view file, std::string* error) {
    Clear();
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes) {
        // A failed read that leaves no system error code is reported as a missing file.
        const unsigned rc = GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND;
        if (error)
            *error = SysErrorMessage(rc);
        return rc;
    }
    return LoadFromText(*bytes, error);
}

unsigned TRegFile::Apply(Registry& registry) const {
    // Keys are handled in model order: first the tree is deleted if marked, then the key is
    // created and its values set if written. The first error stops the loop, and changes already
    // made remain.
    for (const Key& key : keys_) {
        const HKEY root = RegRootFromFullName(key.root);
        if (key.deleted)
            if (unsigned rc = DeleteKeyTree(registry, root, key.path))
                return rc;
        if (!key.written)
            continue;
        if (root == HKEY_NULL)
            return ERROR_INVALID_HANDLE;
        ScopedRegKey handle(registry);
        if (unsigned rc = registry.RegCreateKeyEx(root, key.path, 0, KEY_ALL_ACCESS, handle.out()))
            return rc;
        for (const Value& value : key.values)
            if (unsigned rc = SetOrDeleteValue(registry, handle.get(), value.name, value.deleted, value.type, value.data))
                return rc;
    }
    return ERROR_SUCCESS;
}

std::string TRegFile::SaveToText() const {
    RegTextWriter writer(format);
    for (const Key& key : keys_) writer.Key(key);
    return writer.Finish();
}

std::string RegTextFileBytes(std::string_view text, RegFileFormat format) {
    if (format == RegFileFormat::Regedit4)
        return std::string(text);
    // Version 5 text is written as UTF-16LE with its byte-order mark; REGEDIT4 text is returned as
    // the bytes given.
    return "\xFF\xFE" + AnsiToUtf16Le(text);
}

unsigned ExportRegKey(Registry& registry, std::string_view key, RegFileFormat format, std::string& text) {
    text.clear();
    const size_t slash = key.find('\\');
    std::string rootName(key.substr(0, slash));
    const std::string path = slash == std::string_view::npos ? std::string() : std::string(key.substr(slash + 1));
    // Short root names are accepted: "hkcu\Software" becomes root HKEY_CURRENT_USER with path
    // Software.
    for (const ShortRoot& root : kShortRoots)
        if (SameTextAscii(rootName, root.name))
            rootName = std::string(root.full);
    bool known = false;
    const HKEY root = RegRootFromFullName(rootName, &known);
    // Unknown names and known roots without a handle are both refused here.
    if (root == HKEY_NULL)
        return ERROR_INVALID_PARAMETER;
    // The root name is replaced by its spelling in the table, whatever case the caller used. Only
    // roots with a handle reach this loop, and each of those appears once.
    for (const RootName& name : kRootNames)
        if (name.key == root)
            rootName = std::string(name.name);
    ScopedRegKey handle(registry);
    if (unsigned rc = registry.RegOpenKeyEx(root, path, 0, KEY_READ, handle.out()))
        return rc;
    TRegFile model;
    model.format = format;
    if (unsigned rc = ExportKeyTree(registry, handle.get(), rootName, path, 0, model))
        return rc;
    text = model.SaveToText();
    return ERROR_SUCCESS;
}

unsigned ExportRegKeyToFile(Registry& registry, std::string_view key, std::string_view file, RegFileFormat format) {
    std::string text;
    if (unsigned rc = ExportRegKey(registry, key, format, text))
        return rc;
    if (!WriteFileAtomic(file, RegTextFileBytes(text, format)))
        return GetLastError() ? GetLastError() : ERROR_CANTWRITE;
    return ERROR_SUCCESS;
}

}  // namespace qs
