// Registry export files (".reg" text): reading them into the registry and
// writing keys out in the same form.
//
// Both forms are read and written: "REGEDIT4" (single-byte text; the bytes of
// hex(1), hex(2) and hex(7) data are Windows-1252 text) and "Windows Registry
// Editor Version 5.00" (the bytes of those types are UTF-16LE text). A file
// beginning with the bytes FF FE is UTF-16LE, one beginning with EF BB BF is
// UTF-8; anything else is Windows-1252. Registry strings are Windows-1252
// text with their terminating zero whatever form the file has.
//
// Results are Windows error codes: 0 success, ERROR_INVALID_PARAMETER (87)
// for a bad call, ERROR_BAD_FORMAT (11) for text that is not a registry file
// (the `error` text then says which line and why), or the code of the
// registry call or file access that failed.
#pragma once

#include "platform/Registry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

enum class RegFileFormat { Regedit4, Version5 };

/// What the importer reports for each step.
enum RegReportKind : int {
    RegReportKeyOpened = 0,   ///< a key line named an existing key
    RegReportKeyCreated = 1,  ///< a key line made a new key (when checking: the key does not exist yet)
    RegReportKeyDeleted = 2,  ///< a "[-" line deleted a key (or found it missing)
    RegReportValueSet = 3,
    RegReportValueDeleted = 4,
};

struct RegReport {
    RegReportKind kind;
    std::string root;  ///< the full root name as the file wrote it
    std::string path;  ///< below the root
    std::string valueName;
    unsigned type = REG_NONE;
    std::string data;
};

/// Answers false to hear no more.
using RegReportHandler = std::function<bool(const RegReport&)>;

/// The root of a full root name ("HKEY_LOCAL_MACHINE", ...); HKEY_NULL for
/// the two roots the file form knows and the registry has not
/// (HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA) and for any other text.
HKEY RegRootFromFullName(std::string_view name, bool* known = nullptr);

/// Imports the file's bytes line by line. With `checking` the registry is
/// only read (keys are opened, never created or deleted) and every step is
/// reported; checking without a handler is ERROR_INVALID_PARAMETER. The
/// import stops at the first malformed line or failing registry call; what
/// came before it stays done.
unsigned ImportRegText(std::string_view bytes, Registry& registry, const RegReportHandler& handler, bool checking,
                       std::string* error = nullptr);
unsigned ImportRegFile(std::string_view file, Registry& registry, const RegReportHandler& handler, bool checking,
                       std::string* error = nullptr);

/// A ".reg" file held in memory: its keys (sorted by their full path, case
/// ignored, when loaded from a file) and their values in file order.
class TRegFile {
public:
    struct Value {
        std::string name;
        unsigned type = REG_NONE;
        std::string data;
        bool deleted = false;
    };
    struct Key {
        std::string root;
        std::string path;
        bool deleted = false;  ///< a "[-" line named the key
        bool written = false;  ///< a plain key line named it (after its deletion, it is made anew)
        std::vector<Value> values;
    };

    /// The form SaveToText writes.
    RegFileFormat format = RegFileFormat::Version5;

    /// Reads the file into the model without touching any registry; on failure
    /// the model is empty and `error` says why.
    unsigned LoadFromFile(std::string_view file, std::string* error = nullptr);
    unsigned LoadFromText(std::string_view bytes, std::string* error = nullptr);

    /// Puts the model into the registry, key by key in model order: a deleted
    /// key is removed with its sub-keys (a missing one counts as removed), a
    /// written key is created and its values set or deleted. 0 for an empty
    /// model; else the first failing call's code.
    unsigned Apply(Registry& registry) const;

    /// The model as ".reg" text in `format` (single-byte text; see RegTextFileBytes).
    std::string SaveToText() const;

    const std::vector<Key>& Keys() const { return keys_; }
    Key& AddKey(std::string root, std::string path);
    void Clear() { keys_.clear(); }

private:
    std::vector<Key> keys_;
};

/// The bytes of a ".reg" file holding the text: UTF-16LE with its FF FE mark
/// for the version 5 form, as the system writes it; the text as it is for REGEDIT4.
std::string RegTextFileBytes(std::string_view text, RegFileFormat format);

/// Exports a key with everything below it: `key` is a root ("HKLM", "HKCU",
/// "HKCR", "HKU", "HKCC" or a full root name) and an optional path after "\".
/// Keys are written parent first, sub-keys in enumeration order.
unsigned ExportRegKey(Registry& registry, std::string_view key, RegFileFormat format, std::string& text);
/// The same into a file (RegTextFileBytes), replaced whole.
unsigned ExportRegKeyToFile(Registry& registry, std::string_view key, std::string_view file,
                            RegFileFormat format = RegFileFormat::Version5);

}  // namespace qs
