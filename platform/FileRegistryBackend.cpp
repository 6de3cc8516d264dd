/*
 * Keeps registry keys in a memory store and saves them as the text form described in
 * FileRegistryBackend.h. FileRegistryBackend forwards every call to that store and marks itself
 * dirty after each change that succeeded. Flush, which the destructor also calls, serializes the
 * whole store and replaces the file's contents while holding a file lock. MakeFileRegistryBackend
 * fills a fresh memory store from an existing file. When reading or parsing fails, it starts empty
 * and renames the file aside.
 */
#include "platform/FileRegistryBackend.h"

#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/LastError.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace qs {

namespace {

constexpr std::string_view kMagic = "QuillstackRegistry";
constexpr int kFormatVersion = 1;
constexpr std::string_view kEndOfLine = "\r\n";
// With kLockPause this allows 21 tries and 20 pauses, so a held lock is waited on for about one
// second before the write fails.
constexpr int kLockAttempts = 20;
constexpr std::chrono::milliseconds kLockPause{50};

// 64-bit FNV-1a: each byte is XORed into the hash, which is then multiplied by the FNV prime. The
// end record holds this sum of every byte before it.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// Needs an even number of characters, two per byte ("4a" gives the byte 0x4A). `bytes` is cleared
// first, so after a failure it holds only the bytes decoded before the bad digit.
bool DecodeHex(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigitValue(hex[i]), low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// The leading ":" keeps the field non-empty even for an empty name. Space, control bytes, DEL,
// bytes above 0x7E and "%" are written as "%XX", so a field never holds a space and SplitFields
// can cut lines at spaces ("a b" gives ":a%20b").
std::string EncodeName(std::string_view name) {
    std::string out = ":";
    for (unsigned char c : name) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            AppendHexByte(out, c);
        }
    }
    return out;
}

// An escape needs two characters after the "%", so a "%" near the end of the field fails. ":"
// alone yields an empty name, which values accept and key records reject.
bool DecodeName(std::string_view field, std::string& name) {
    if (field.empty() || field.front() != ':')
        return false;
    name.clear();
    for (size_t i = 1; i < field.size(); ++i) {
        if (field[i] != '%') {
            name += field[i];
            continue;
        }
        std::string byte;
        if (i + 2 >= field.size() || !DecodeHex(field.substr(i + 1, 2), byte))
            return false;
        name += byte;
        i += 2;
    }
    return true;
}

// Empty fields are kept: "" gives {""} and a trailing space gives a trailing empty field. So the
// result is never empty, and the parser reads fields[0] without checking.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// The limit of 20 characters matches the longest decimal 64-bit number. Base 16 is used only for
// the 16-digit checksum.
bool ParseUnsigned(std::string_view text, std::uint64_t& value, int base = 10) {
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (char c : text) {
        int digit = base == 16 ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return false;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return true;
}

// Keys deeper than the registry allows cannot have been written by the store.
void SerializeKey(RegistryBackend& store, RegKeyPath& path, std::string& out, std::uint64_t& records) {
    // A path holds the root name plus up to kMaxRegKeyDepth names. A deeper key is skipped
    // together with everything below it, and none of it is counted.
    if (path.size() > kMaxRegKeyDepth + 1)
        return;
    // The key's record comes first, then its values, then its sub-keys depth-first. So every "V"
    // line follows the "K" line of its own key, which the parser relies on. `records` counts both
    // kinds of line.
    out += "K";
    for (const std::string& name : path) out += " " + EncodeName(name);
    out += kEndOfLine;
    ++records;
    std::vector<RegValue> values;
    store.ListValues(path, values);
    for (const RegValue& value : values) {
        out += "V " + EncodeName(value.name) + " " + std::to_string(value.type) + " ";
        for (unsigned char c : value.data) AppendHexByte(out, c);
        out += kEndOfLine;
        ++records;
    }
    std::vector<std::string> names;
    store.ListSubKeys(path, names);
    for (const std::string& name : names) {
        path.push_back(name);
        SerializeKey(store, path, out, records);
        path.pop_back();
    }
}

std::string LineError(size_t number, std::string_view what) {
    return "line " + std::to_string(number) + ": " + std::string(what);
}

class FileRegistryBackend final : public RegistryBackend {
public:
    FileRegistryBackend(std::string file, std::unique_ptr<RegistryBackend> keys)
        : file_(std::move(file)), keys_(std::move(keys)) {}
    // The result of this last Flush is dropped, so a failed write at destruction goes unreported.
    ~FileRegistryBackend() override { Flush(); }

    unsigned OpenKey(const RegKeyPath& path) override { return keys_->OpenKey(path); }
    unsigned CreateKey(const RegKeyPath& path, bool& created) override {
        const unsigned rc = keys_->CreateKey(path, created);
        // CreateKey marks the store dirty only when it actually made the key; opening an existing
        // one does not.
        return Changed(rc, created);
    }
    unsigned GetValue(const RegKeyPath& path, std::string_view name, RegValue& value) override {
        return keys_->GetValue(path, name, value);
    }
    unsigned SetValue(const RegKeyPath& path, RegValue value) override {
        return Changed(keys_->SetValue(path, std::move(value)));
    }
    unsigned DeleteValue(const RegKeyPath& path, std::string_view name) override {
        return Changed(keys_->DeleteValue(path, name));
    }
    unsigned ListSubKeys(const RegKeyPath& path, std::vector<std::string>& names) override {
        return keys_->ListSubKeys(path, names);
    }
    unsigned ListValues(const RegKeyPath& path, std::vector<RegValue>& values) override {
        return keys_->ListValues(path, values);
    }
    unsigned DeleteKeyTree(const RegKeyPath& path) override { return Changed(keys_->DeleteKeyTree(path)); }

    unsigned Flush() override {
        if (!dirty_)
            return ERROR_SUCCESS;
        FileLock lock;
        if (!LockFile(lock))
            return GetLastError();
        // dirty_ stays set when the write fails, so the next Flush tries again. ERROR_CANTWRITE
        // stands in when ReplaceContents left no last error.
        if (!lock.ReplaceContents(SerializeRegistryStore(*keys_)))
            return GetLastError() ? GetLastError() : ERROR_CANTWRITE;
        dirty_ = false;
        return ERROR_SUCCESS;
    }

private:
    /// Another copy of the program writing the file holds it for a moment
    /// only; one that holds it longer makes this write fail.
    bool LockFile(FileLock& lock) const {
        for (int attempt = 0;; ++attempt) {
            if (lock.Acquire(file_))
                return true;
            // Only a lock held by someone else is retried; any other failure gives up at once.
            if (GetLastError() != ERROR_SHARING_VIOLATION || attempt == kLockAttempts)
                return false;
            std::this_thread::sleep_for(kLockPause);
        }
    }

    // Failed calls never mark the store dirty, whatever `changed` says.
    unsigned Changed(unsigned rc, bool changed = true) {
        if (rc == ERROR_SUCCESS && changed)
            dirty_ = true;
        return rc;
    }

    std::string file_;
    std::unique_ptr<RegistryBackend> keys_;
    bool dirty_ = false;
};

}  // namespace

std::string SerializeRegistryStore(RegistryBackend& store) {
    std::string body = std::string(kMagic) + " " + std::to_string(kFormatVersion) + std::string(kEndOfLine);
    std::uint64_t records = 0;
    std::vector<std::string> roots;
    // The root keys are the sub-keys of the empty path, and each is written with everything below
    // it.
    store.ListSubKeys({}, roots);
    RegKeyPath path;
    for (const std::string& root : roots) {
        path.assign(1, root);
        SerializeKey(store, path, body, records);
    }
    char sum[17];
    // Sixteen hex digits and the terminating NUL fill the 17 characters. The sum covers the header
    // and every record.
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(Fnv1a(body)));
    return body + "END " + std::to_string(records) + " " + sum + std::string(kEndOfLine);
}

std::string ParseRegistryStore(std::string_view text, RegistryBackend& store) {
    // The last "END " that begins a line is taken as the end record. Encoded names and hex data
    // never hold a space, so a body line cannot look like one.
    const size_t endLine = text.rfind("END ");
    if (endLine == std::string_view::npos || (endLine != 0 && text[endLine - 1] != '\n'))
        return "the file is cut short (no end record)";
    std::string_view body = text.substr(0, endLine);
    std::string_view end = text.substr(endLine);
    while (!end.empty() && (end.back() == '\n' || end.back() == '\r')) end.remove_suffix(1);
    std::vector<std::string_view> endFields = SplitFields(end);
    std::uint64_t records = 0, sum = 0;
    if (endFields.size() != 3 || !ParseUnsigned(endFields[1], records) || !ParseUnsigned(endFields[2], sum, 16))
        return "the end record is damaged";
    // The end record and checksum are checked before any record is applied, so a cut or edited
    // file leaves `store` untouched.
    if (sum != Fnv1a(body))
        return "the checksum does not match (the file was changed or damaged)";

    RegKeyPath key;
    std::uint64_t seen = 0;
    size_t number = 0;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t eol = body.find('\n', pos);
        std::string_view line = body.substr(pos, eol == std::string_view::npos ? body.size() - pos : eol - pos);
        pos = eol == std::string_view::npos ? body.size() : eol + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++number;
        std::vector<std::string_view> fields = SplitFields(line);
        if (number == 1) {
            std::uint64_t version = 0;
            if (fields.size() != 2 || fields[0] != kMagic || !ParseUnsigned(fields[1], version))
                return "not a registry store file";
            if (version != kFormatVersion)
                return "format version " + std::string(fields[1]) + " is not supported";
            continue;
        }
        // A "K" line replaces the current key; it allows up to kMaxRegKeyDepth + 1 names after the
        // "K". The result of CreateKey is not checked.
        if (fields[0] == "K" && fields.size() >= 2 && fields.size() <= kMaxRegKeyDepth + 2) {
            key.clear();
            for (size_t i = 1; i < fields.size(); ++i) {
                std::string name;
                if (!DecodeName(fields[i], name) || name.empty())
                    return LineError(number, "bad key name");
                key.push_back(std::move(name));
            }
            bool created = false;
            store.CreateKey(key, created);
        } else if (fields[0] == "V" && fields.size() == 4 && !key.empty()) {
            RegValue value;
            std::uint64_t type = 0;
            if (!DecodeName(fields[1], value.name) || !ParseUnsigned(fields[2], type) || type > 0xFFFFFFFFull ||
                !DecodeHex(fields[3], value.data))
                return LineError(number, "bad value");
            value.type = static_cast<unsigned>(type);
            store.SetValue(key, std::move(value));
        } else {
            return LineError(number, "unknown record");
        }
        // The header is not counted, matching SerializeRegistryStore, which counts only "K" and
        // "V" lines.
        ++seen;
    }
    // A text that begins with the end record has an empty body and is rejected here.
    if (number == 0)
        return "not a registry store file";
    if (seen != records)
        return "the record count does not match";
    return {};
}

std::unique_ptr<RegistryBackend> MakeFileRegistryBackend(const std::string& file, std::string* error) {
    if (error)
        error->clear();
    // A missing file is not a problem: the empty store is used, and the first flush creates the
    // file.
    auto keys = MakeMemoryRegistryBackend();
    std::string problem;
    if (FileExists(file)) {
        std::optional<std::string> text = ReadFileBytes(file);
        if (!text)
            problem = LastErrorText();
        else
            problem = ParseRegistryStore(*text, *keys);
    }
    if (!problem.empty()) {
        // A fresh store discards whatever a failed parse had already added. If the rename fails,
        // only the note about the kept file is left out of the message.
        keys = MakeMemoryRegistryBackend();
        const std::string aside = file + ".bad";
        std::string message = "The registry file " + file + " cannot be used (" + problem + "); starting with an empty registry";
        if (std::rename(file.c_str(), aside.c_str()) == 0)
            message += ", the file was kept as " + aside;
        if (error)
            *error = message + ".";
    }
    return std::make_unique<FileRegistryBackend>(file, std::move(keys));
}

}  // namespace qs
