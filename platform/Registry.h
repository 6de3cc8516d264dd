// The emulated registry: keys holding typed values under the predefined
// roots, reached through the same calls the scripts' registry commands were
// written against.
//
// One front (Registry) owns the handles, the roots and the mount table; the
// keys themselves live in stores behind the RegistryBackend interface. The
// front hands every store paths relative to that store's own root, so a store
// never sees handles or other stores:
//  - the main store holds the roots as its top keys, named
//    "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS" and
//    "HKEY_CURRENT_CONFIG"; HKEY_CLASSES_ROOT is the key
//    HKEY_LOCAL_MACHINE\SOFTWARE\Classes, as an administrator sees it;
//  - a hive loaded with RegLoadKey is a store of its own mounted as one key
//    directly under HKEY_LOCAL_MACHINE or HKEY_USERS.
//
// Conventions of the calls, as on the system:
//  - every call returns a Windows error code (ERROR_SUCCESS on success), and
//    a failing call also sets the thread's last error to it, so a log line
//    can show its text;
//  - key paths use "\" between names; one trailing "\" is allowed, an empty
//    name inside a path is ERROR_BAD_PATHNAME; names are kept as written and
//    matched ignoring case by the Windows-1252 fold, key and value names alike;
//  - value data are raw bytes whatever their type; strings are Windows-1252
//    text with their terminating zero, as the single-byte calls pass them;
//  - the view flags KEY_WOW64_64KEY and KEY_WOW64_32KEY are accepted and
//    ignored: there is one view;
//  - an opened key's rights are checked where a script could trip over them:
//    reading or enumerating values needs KEY_QUERY_VALUE, writing or deleting
//    them KEY_SET_VALUE, enumerating sub-keys KEY_ENUMERATE_SUB_KEYS;
//  - sub-keys enumerate in the order of their upper-cased names, values in
//    the order they were first written;
//  - a handle whose key was deleted answers ERROR_KEY_DELETED.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {

/// A key handle: one of the predefined roots or a key opened on a Registry.
enum class HKEY : std::uint32_t {};
inline constexpr HKEY HKEY_NULL{0};
inline constexpr HKEY HKEY_CLASSES_ROOT{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};
inline constexpr HKEY HKEY_USERS{0x80000003u};
inline constexpr HKEY HKEY_CURRENT_CONFIG{0x80000005u};

/// Value types. Any other number is stored as well, as raw bytes.
enum RegValueType : unsigned {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_RESOURCE_LIST = 8,
    REG_FULL_RESOURCE_DESCRIPTOR = 9,
    REG_RESOURCE_REQUIREMENTS_LIST = 10,
    REG_QWORD = 11,
};

/// Access rights of an opened key.
enum RegAccess : unsigned {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_CREATE_LINK = 0x0020,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

/// What RegCreateKeyEx did.
enum RegDisposition : unsigned { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

/// Limits the system sets, kept so that keys made here load elsewhere.
inline constexpr size_t kMaxRegKeyNameLength = 255;
inline constexpr size_t kMaxRegValueNameLength = 16383;
inline constexpr size_t kMaxRegKeyDepth = 512;

/// One value of a key. The unnamed ("default") value has the empty name.
struct RegValue {
    std::string name;
    unsigned type = REG_NONE;
    std::string data;
};

/// Names of a key path, root first for the main store.
using RegKeyPath = std::vector<std::string>;

/// A store of keys. Paths are relative to the store's root key (the empty
/// path); names match ignoring case and keep the case they were created with.
/// Every call returns a Windows error code: ERROR_FILE_NOT_FOUND for a missing
/// key or value.
class RegistryBackend {
public:
    virtual ~RegistryBackend() = default;

    /// ERROR_SUCCESS when the key exists.
    virtual unsigned OpenKey(const RegKeyPath& path) = 0;
    /// Creates the key and every missing key above it; `created` tells whether
    /// the last name was new.
    virtual unsigned CreateKey(const RegKeyPath& path, bool& created) = 0;
    virtual unsigned GetValue(const RegKeyPath& path, std::string_view name, RegValue& value) = 0;
    /// Replaces the value of that name (keeping its place and the case of its
    /// name) or adds it at the end.
    virtual unsigned SetValue(const RegKeyPath& path, RegValue value) = 0;
    virtual unsigned DeleteValue(const RegKeyPath& path, std::string_view name) = 0;
    /// The names of the key's sub-keys in enumeration order.
    virtual unsigned ListSubKeys(const RegKeyPath& path, std::vector<std::string>& names) = 0;
    /// The key's values in enumeration order.
    virtual unsigned ListValues(const RegKeyPath& path, std::vector<RegValue>& values) = 0;
    /// Deletes the key with everything below it. The store's root key cannot
    /// be deleted (ERROR_ACCESS_DENIED).
    virtual unsigned DeleteKeyTree(const RegKeyPath& path) = 0;
    /// Writes pending changes to wherever the store keeps them.
    virtual unsigned Flush() { return 0; }
};

/// The strings of REG_MULTI_SZ data: zero-separated, ended by an empty string
/// or by the end of the data (a last string without its zero still counts).
std::vector<std::string> SplitMultiString(std::string_view data);

/// A store held in memory only.
std::unique_ptr<RegistryBackend> MakeMemoryRegistryBackend();

/// Sizes and counts of a key, as far as the commands need them.
struct RegKeyInfo {
    unsigned subKeys = 0;
    unsigned maxSubKeyLen = 0;
    unsigned values = 0;
    unsigned maxValueNameLen = 0;
    unsigned maxValueLen = 0;
};

class Registry {
public:
    /// Opens the store a loaded hive file lives in. Returns a Windows error
    /// code; on success `store` holds the hive's keys.
    using HiveOpener = std::function<unsigned(const std::string& file, std::unique_ptr<RegistryBackend>& store)>;

    /// A registry over the given main store (in memory when none is given).
    explicit Registry(std::unique_ptr<RegistryBackend> store = nullptr);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    unsigned RegOpenKeyEx(HKEY key, std::string_view subKey, unsigned options, unsigned access, HKEY* result);
    /// Opens the key, creating it and every missing key above it.
    unsigned RegCreateKeyEx(HKEY key, std::string_view subKey, unsigned options, unsigned access, HKEY* result,
                            unsigned* disposition = nullptr);
    /// Closing a predefined root is allowed and does nothing.
    unsigned RegCloseKey(HKEY key);

    /// The value's type and bytes; either pointer may be null.
    unsigned RegQueryValueEx(HKEY key, std::string_view valueName, unsigned* type, std::string* data);
    unsigned RegSetValueEx(HKEY key, std::string_view valueName, unsigned type, std::string_view data);
    unsigned RegDeleteValue(HKEY key, std::string_view valueName);

    /// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise). An
    /// empty sub-key deletes the opened key itself. Roots and loaded hives
    /// cannot be deleted.
    unsigned RegDeleteKey(HKEY key, std::string_view subKey);
    /// Deletes the sub-key with everything below it. An empty sub-key deletes
    /// every sub-key and value of the opened key and keeps the key; on a root,
    /// loaded hives stay.
    unsigned RegDeleteTree(HKEY key, std::string_view subKey);

    /// The sub-key at index (from 0); ERROR_NO_MORE_ITEMS past the last one.
    unsigned RegEnumKeyEx(HKEY key, unsigned index, std::string* name);
    /// The value at index (from 0); ERROR_NO_MORE_ITEMS past the last one.
    unsigned RegEnumValue(HKEY key, unsigned index, std::string* name, unsigned* type, std::string* data);
    unsigned RegQueryInfoKey(HKEY key, RegKeyInfo* info);
    /// Writes the store the key lives in.
    unsigned RegFlushKey(HKEY key);

    /// Loads a hive file as the key `subKey` (one name) directly under
    /// HKEY_LOCAL_MACHINE or HKEY_USERS, through the hive opener. Without an
    /// opener the call fails with ERROR_CALL_NOT_IMPLEMENTED. A name that is
    /// taken gives ERROR_ALREADY_EXISTS, a file that is loaded already
    /// ERROR_SHARING_VIOLATION.
    unsigned RegLoadKey(HKEY key, std::string_view subKey, std::string_view file);
    /// Writes and detaches a loaded hive. Fails with ERROR_ACCESS_DENIED while
    /// a handle to a key inside it is open, ERROR_INVALID_PARAMETER for a key
    /// that is not a loaded hive, ERROR_FILE_NOT_FOUND for a missing key.
    unsigned RegUnLoadKey(HKEY key, std::string_view subKey);
    void SetHiveOpener(HiveOpener opener);
    /// True when the file is loaded as a hive (so nothing else may open it).
    bool IsHiveFileLoaded(std::string_view file) const;

    /// Puts another main store in place (at start-up, before anything is open).
    void ReplaceStore(std::unique_ptr<RegistryBackend> store);

private:
    struct Location;
    struct OpenKeyState;
    struct Mount;
    struct Target;
    struct Place;
    using PlacePtr = std::shared_ptr<const Place>;
    struct LastResolved {
        PlacePtr base;
        std::string subKey;
        PlacePtr place;
    };

    unsigned Fail(unsigned code) const;
    unsigned Resolve(const Location& base, std::string_view subKey, Location& location);
    Target TargetOf(const Location& location);
    PlacePtr MakePlace(Location location);
    /// The handle's place, worked out again when hives were loaded or unloaded since.
    const Place& PlaceOf(OpenKeyState& state);
    /// The handle's state when it names a key that still exists and was
    /// opened with the rights needed.
    unsigned CheckKey(HKEY key, unsigned needed, OpenKeyState*& state);
    unsigned LocateSubKey(HKEY key, std::string_view subKey, PlacePtr& place);
    unsigned LocateExistingSubKey(HKEY key, std::string_view subKey, PlacePtr& place);
    unsigned SubKeyNames(const Location& location, std::vector<std::string>& names);
    unsigned DeleteTreeAt(const Location& location, bool keepKey);
    bool IsProtected(const Location& location) const;
    HKEY AddHandle(PlacePtr place, unsigned access);
    void EnsureRoots();
    OpenKeyState* StateOf(HKEY key);

    std::unique_ptr<RegistryBackend> store_;
    std::vector<Mount> mounts_;
    std::unordered_map<std::uint32_t, OpenKeyState> handles_;  ///< most registry lines open and close one
    /// The entry of the handle closed last, kept for the next one opened.
    struct SpareHandle;
    std::unique_ptr<SpareHandle> spareHandle_;
    std::uint32_t nextHandle_ = 0x100;
    std::uint64_t generation_ = 0;  ///< bumped by every change, so cached enumerations know they are stale
    std::uint64_t mountGeneration_ = 0;  ///< bumped when a hive is loaded or unloaded
    std::uint64_t deletions_ = 0;        ///< bumped when keys may have gone
    LastResolved lastResolved_;
    HiveOpener hiveOpener_;
};

/// Closes the key when it goes out of scope.
class ScopedRegKey {
public:
    explicit ScopedRegKey(Registry& registry, HKEY key = HKEY_NULL) : registry_(registry), key_(key) {}
    ~ScopedRegKey() { reset(); }
    ScopedRegKey(const ScopedRegKey&) = delete;
    ScopedRegKey& operator=(const ScopedRegKey&) = delete;

    HKEY get() const { return key_; }
    /// Where an open call puts the new handle (the one held before is closed).
    HKEY* out() {
        reset();
        return &key_;
    }
    void reset() {
        if (key_ != HKEY_NULL)
            registry_.RegCloseKey(key_);
        key_ = HKEY_NULL;
    }

private:
    Registry& registry_;
    HKEY key_;
};

}  // namespace qs
