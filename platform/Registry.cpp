/*
 * Emulates the Windows registry calls over a RegistryBackend store, with hive files loaded as
 * further stores mounted one level below HKEY_LOCAL_MACHINE or HKEY_USERS. A handle is an id in
 * handles_ whose OpenKeyState shares a Place. A Place holds the key's path in main-store terms,
 * plus the store and path that this path maps to, worked out once. Three counters keep cached
 * state current: generation_ rises on any change and makes per-handle listings reload, deletions_
 * makes handles check again that their key exists, and mountGeneration_ makes Places be worked out
 * again. Every public call reports failure through Fail, which also sets the last error.
 */
#include "platform/Registry.h"

#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>

namespace qs {

namespace {

constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE";
// Open and create accept these view flags, but AddHandle strips them from the access a handle
// keeps, so they never count as rights.
constexpr unsigned kViewFlags = KEY_WOW64_64KEY | KEY_WOW64_32KEY;

/// Where the classes root lives in the main store.
const RegKeyPath& ClassesRootPath() {
    // HKEY_CLASSES_ROOT has no key of its own: it opens this path, so both names reach the same
    // keys.
    static const RegKeyPath path{kLocalMachine, "SOFTWARE", "Classes"};
    return path;
}

// Pairs a predefined handle value with the path it opens; the constructor installs one handle per
// entry, keyed by that value.
struct PredefinedRoot {
    HKEY key;
    RegKeyPath path;
};

const std::vector<PredefinedRoot>& PredefinedRoots() {
    static const std::vector<PredefinedRoot> roots{
        {HKEY_CLASSES_ROOT, ClassesRootPath()},
        {HKEY_CURRENT_USER, {"HKEY_CURRENT_USER"}},
        {HKEY_LOCAL_MACHINE, {kLocalMachine}},
        {HKEY_USERS, {"HKEY_USERS"}},
        {HKEY_CURRENT_CONFIG, {"HKEY_CURRENT_CONFIG"}},
    };
    return roots;
}

// Compares name by name, ignoring case. An empty prefix matches any path, and a prefix longer than
// the path never matches.
bool IsPrefixOf(const RegKeyPath& prefix, const RegKeyPath& path) {
    if (prefix.size() > path.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!SameTextAnsi(prefix[i], path[i]))
            return false;
    return true;
}

// Orders by upper-case form first, then case-sensitively, so names that differ only in case still
// get a fixed order: for "abc" and "ABC" the upper-case forms tie, and "ABC" sorts first by byte.
bool SubKeyLess(const std::string& a, const std::string& b) {
    std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
    return ua != ub ? ua < ub : a < b;
}

}  // namespace

// For a key in a loaded hive the path still starts with the root and the hive's name, e.g.
// HKEY_USERS, Hive, A.
struct Registry::Location {
    RegKeyPath path;  ///< in the main store's terms: the root's name first
};

// The store that holds the key and the key's path inside that store. For a hive the path drops the
// root and hive names, and mount points at that hive; for the main store mount is null.
struct Registry::Target {
    RegistryBackend* store = nullptr;
    RegKeyPath path;
    const Mount* mount = nullptr;
};

// Where a key is, worked out once and shared by the handles opened on it.
// A script's line opens, reads and writes one key: without this it would
// split, copy and look up the same path for every call.
struct Registry::Place {
    Location location;
    Target target;
    std::uint64_t mounts = 0;  ///< the mount generation the target was worked out for
};

struct Registry::OpenKeyState {
    OpenKeyState() = default;
    OpenKeyState(PlacePtr where, unsigned rights) : place(std::move(where)), access(rights) {}

    PlacePtr place;
    unsigned access = 0;
    /// Whether the key still exists is asked again only after keys were deleted.
    std::uint64_t checkedDeletions = ~std::uint64_t{0};
    // Enumerations by index read the whole list once and keep it until the
    // registry changes, so walking n entries costs n, not n squared.
    std::uint64_t subKeysGeneration = ~std::uint64_t{0};
    // The all-ones start of these generations marks a list never read, so the first enumeration
    // lists.
    std::vector<std::string> subKeys;
    std::uint64_t valuesGeneration = ~std::uint64_t{0};
    std::vector<RegValue> values;
};

// Keeps one node taken out of handles_ by RegCloseKey, so the next AddHandle reuses its allocation
// instead of making a new map entry.
struct Registry::SpareHandle {
    decltype(Registry::handles_)::node_type node;
};

// A loaded hive: its store is owned here, and hostFile lets RegLoadKey refuse a second load of the
// same file.
struct Registry::Mount {
    std::string root;  ///< the root's name in the main store
    std::string name;
    std::string hostFile;
    std::unique_ptr<RegistryBackend> store;
};

// A null store is replaced by an in-memory one. The predefined handles get full access, and
// EnsureRoots then makes their root keys exist in the store.
Registry::Registry(std::unique_ptr<RegistryBackend> store)
    : store_(store ? std::move(store) : MakeMemoryRegistryBackend()) {
    for (const PredefinedRoot& root : PredefinedRoots())
        handles_[static_cast<std::uint32_t>(root.key)] = OpenKeyState(MakePlace(Location{root.path}), KEY_ALL_ACCESS);
    EnsureRoots();
}

Registry::~Registry() = default;

// All three counters rise, so every cached listing, Place and existence check is redone against
// the new store.
void Registry::ReplaceStore(std::unique_ptr<RegistryBackend> store) {
    store_ = store ? std::move(store) : MakeMemoryRegistryBackend();
    ++generation_;
    ++mountGeneration_;
    ++deletions_;
    EnsureRoots();
}

void Registry::SetHiveOpener(HiveOpener opener) { hiveOpener_ = std::move(opener); }

// CreateKey's result and its created flag are ignored: a root that exists already is fine.
void Registry::EnsureRoots() {
    bool created = false;
    for (const PredefinedRoot& root : PredefinedRoots()) store_->CreateKey(root.path, created);
}

// Sets the last error only on failure and passes the code through, so callers can write return
// Fail(rc) even when rc is ERROR_SUCCESS.
unsigned Registry::Fail(unsigned code) const {
    if (code != ERROR_SUCCESS)
        SetLastError(code);
    return code;
}

Registry::OpenKeyState* Registry::StateOf(HKEY key) {
    auto it = handles_.find(static_cast<std::uint32_t>(key));
    return it == handles_.end() ? nullptr : &it->second;
}

// The checks run in order: the handle, then the rights, then existence. A needed of 0 asks for no
// rights. The store is asked whether the key exists only when deletions_ has moved since this
// handle last checked.
unsigned Registry::CheckKey(HKEY key, unsigned needed, OpenKeyState*& state) {
    state = StateOf(key);
    if (!state)
        return ERROR_INVALID_HANDLE;
    if ((state->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    if (state->checkedDeletions != deletions_) {
        const Target& target = PlaceOf(*state).target;
        if (target.store->OpenKey(target.path) != ERROR_SUCCESS)
            return ERROR_KEY_DELETED;
        state->checkedDeletions = deletions_;
    }
    return ERROR_SUCCESS;
}

Registry::PlacePtr Registry::MakePlace(Location location) {
    auto place = std::make_shared<Place>();
    // TargetOf reads the location, so it must run before the location is moved into the Place.
    place->target = TargetOf(location);
    place->location = std::move(location);
    place->mounts = mountGeneration_;
    return place;
}

// Only this handle's Place is replaced when mounts changed; other handles sharing the old one
// replace theirs on their own next use.
const Registry::Place& Registry::PlaceOf(OpenKeyState& state) {
    if (state.place->mounts != mountGeneration_)
        state.place = MakePlace(state.place->location);
    return *state.place;
}

// Appends backslash-separated names to the base path. One trailing backslash is dropped, so "A\B\"
// gives A and B. An empty name, as in "A\\B", or a NUL gives ERROR_BAD_PATHNAME; a name over the
// length limit, or a result deeper than kMaxRegKeyDepth, gives ERROR_INVALID_PARAMETER.
unsigned Registry::Resolve(const Location& base, std::string_view subKey, Location& location) {
    location = base;
    if (subKey.empty())
        return ERROR_SUCCESS;
    std::vector<std::string> names = SplitString(subKey, '\\');
    if (names.size() > 1 && names.back().empty())
        names.pop_back();
    for (const std::string& name : names) {
        if (name.empty() || name.find('\0') != std::string::npos)
            return ERROR_BAD_PATHNAME;
        if (name.size() > kMaxRegKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    }
    // The root's own name does not count towards the depth.
    if (base.path.size() - 1 + names.size() > kMaxRegKeyDepth)
        return ERROR_INVALID_PARAMETER;
    location.path.insert(location.path.end(), names.begin(), names.end());
    return ERROR_SUCCESS;
}

// A path whose first two names match a mount, ignoring case, goes to that hive with those two
// names stripped: HKEY_USERS\Hive\A\B becomes A\B in the hive, and the mount point itself becomes
// the hive's empty root path. Any other path stays in the main store whole.
Registry::Target Registry::TargetOf(const Location& location) {
    const RegKeyPath& path = location.path;
    if (path.size() >= 2) {
        for (const Mount& mount : mounts_) {
            if (SameTextAnsi(mount.root, path[0]) && SameTextAnsi(mount.name, path[1]))
                return {mount.store.get(), RegKeyPath(path.begin() + 2, path.end()), &mount};
        }
    }
    return {store_.get(), path, nullptr};
}

// Protected are the roots, HKEY_LOCAL_MACHINE\SOFTWARE and ...\Classes (the path is a prefix of
// the classes root), and every mount point.
bool Registry::IsProtected(const Location& location) const {
    const RegKeyPath& path = location.path;
    if (path.size() <= 1 || IsPrefixOf(path, ClassesRootPath()))
        return true;
    if (path.size() != 2)
        return false;
    return std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& m) {
        return SameTextAnsi(m.root, path[0]) && SameTextAnsi(m.name, path[1]);
    });
}

// At a root, the names of hives mounted there join the store's list, re-sorted with SubKeyLess;
// otherwise the store's own order is kept.
unsigned Registry::SubKeyNames(const Location& location, std::vector<std::string>& names) {
    Target target = TargetOf(location);
    if (unsigned rc = target.store->ListSubKeys(target.path, names))
        return rc;
    if (location.path.size() == 1) {
        bool added = false;
        for (const Mount& mount : mounts_) {
            if (SameTextAnsi(mount.root, location.path[0])) {
                names.push_back(mount.name);
                added = true;
            }
        }
        if (added)
            std::sort(names.begin(), names.end(), SubKeyLess);
    }
    return ERROR_SUCCESS;
}

// The key was just found or made, so it exists.
HKEY Registry::AddHandle(PlacePtr place, unsigned access) {
    while (true) {
        if (nextHandle_ >= 0x80000000u)
            nextHandle_ = 0x100;
        const std::uint32_t id = nextHandle_++;
        // Most lines open one key and close it: its entry is used again.
        decltype(handles_)::iterator it;
        if (spareHandle_ && spareHandle_->node) {
            auto& node = spareHandle_->node;
            node.key() = id;
            auto inserted = handles_.insert(std::move(node));
            if (!inserted.inserted) {
                // insert hands the node back when the id is taken, and it stays the spare for the
                // next id.
                node = std::move(inserted.node);
                continue;
            }
            it = inserted.position;
        } else {
            auto [made, added] = handles_.try_emplace(id);
            if (!added)
                continue;
            it = made;
        }
        it->second = OpenKeyState(std::move(place), access & ~kViewFlags);
        // The key was just found or made, so the first CheckKey can skip the existence check.
        it->second.checkedDeletions = deletions_;
        return HKEY{id};
    }
}

// The options argument is ignored. The handle is cleared first, so a failure leaves HKEY_NULL in
// it.
unsigned Registry::RegOpenKeyEx(HKEY key, std::string_view subKey, unsigned, unsigned access, HKEY* result) {
    if (!result)
        return Fail(ERROR_INVALID_PARAMETER);
    *result = HKEY_NULL;
    PlacePtr place;
    if (unsigned rc = LocateExistingSubKey(key, subKey, place))
        return Fail(rc);
    *result = AddHandle(std::move(place), access);
    return ERROR_SUCCESS;
}

// generation_ rises only when a key was actually made, so listings reload only then.
unsigned Registry::RegCreateKeyEx(HKEY key, std::string_view subKey, unsigned, unsigned access, HKEY* result,
                                  unsigned* disposition) {
    if (!result)
        return Fail(ERROR_INVALID_PARAMETER);
    *result = HKEY_NULL;
    PlacePtr place;
    if (unsigned rc = LocateSubKey(key, subKey, place))
        return Fail(rc);
    bool created = false;
    if (unsigned rc = place->target.store->CreateKey(place->target.path, created))
        return Fail(rc);
    if (created)
        ++generation_;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = AddHandle(std::move(place), access);
    return ERROR_SUCCESS;
}

// The spare holds one node, so a new close frees any earlier spare. Ids from 0x80000000 up, as in
// the constructor's predefined handles, stay in the map, so closing them does nothing.
unsigned Registry::RegCloseKey(HKEY key) {
    auto it = handles_.find(static_cast<std::uint32_t>(key));
    if (it == handles_.end())
        return Fail(ERROR_INVALID_HANDLE);
    if (static_cast<std::uint32_t>(key) < 0x80000000u) {
        if (!spareHandle_)
            spareHandle_ = std::make_unique<SpareHandle>();
        spareHandle_->node = handles_.extract(it);
        // What the handle held goes now, not when the entry is used again.
        spareHandle_->node.mapped() = OpenKeyState();
    }
    return ERROR_SUCCESS;
}

// Either output may be null, so a caller can just test whether the value exists.
unsigned Registry::RegQueryValueEx(HKEY key, std::string_view valueName, unsigned* type, std::string* data) {
    OpenKeyState* state = nullptr;
    if (unsigned rc = CheckKey(key, KEY_QUERY_VALUE, state))
        return Fail(rc);
    const Target& target = PlaceOf(*state).target;
    RegValue value;
    if (unsigned rc = target.store->GetValue(target.path, valueName, value))
        return Fail(rc);
    if (type)
        *type = value.type;
    if (data)
        *data = std::move(value.data);
    return ERROR_SUCCESS;
}

unsigned Registry::RegSetValueEx(HKEY key, std::string_view valueName, unsigned type, std::string_view data) {
    OpenKeyState* state = nullptr;
    if (unsigned rc = CheckKey(key, KEY_SET_VALUE, state))
        return Fail(rc);
    // The name is checked after the handle, so a bad handle is reported before a bad name.
    if (valueName.size() > kMaxRegValueNameLength || valueName.find('\0') != std::string_view::npos)
        return Fail(ERROR_INVALID_PARAMETER);
    const Target& target = PlaceOf(*state).target;
    if (unsigned rc = target.store->SetValue(target.path, RegValue{std::string(valueName), type, std::string(data)}))
        return Fail(rc);
    // Raising generation_ makes every handle's cached value list reload on its next RegEnumValue.
    ++generation_;
    return ERROR_SUCCESS;
}

unsigned Registry::RegDeleteValue(HKEY key, std::string_view valueName) {
    OpenKeyState* state = nullptr;
    if (unsigned rc = CheckKey(key, KEY_SET_VALUE, state))
        return Fail(rc);
    const Target& target = PlaceOf(*state).target;
    if (unsigned rc = target.store->DeleteValue(target.path, valueName))
        return Fail(rc);
    ++generation_;
    return ERROR_SUCCESS;
}

// The existing key named by a handle and a sub-key path, and the store that holds it.
unsigned Registry::LocateSubKey(HKEY key, std::string_view subKey, PlacePtr& place) {
    OpenKeyState* base = nullptr;
    if (unsigned rc = CheckKey(key, 0, base))
        return rc;
    // Called for its side effect: it replaces base->place if mounts changed, so what follows and
    // the cache comparison use the current Place.
    PlaceOf(*base);
    if (subKey.empty()) {
        place = base->place;
        return ERROR_SUCCESS;
    }
    // Lines come in runs on one key: the last sub-key resolved is kept.
    LastResolved& last = lastResolved_;
    if (last.place && last.base == base->place && last.place->mounts == mountGeneration_ && last.subKey == subKey) {
        place = last.place;
        return ERROR_SUCCESS;
    }
    Location location;
    if (unsigned rc = Resolve(base->place->location, subKey, location))
        return rc;
    place = MakePlace(std::move(location));
    last = LastResolved{base->place, std::string(subKey), place};
    return ERROR_SUCCESS;
}

unsigned Registry::LocateExistingSubKey(HKEY key, std::string_view subKey, PlacePtr& place) {
    if (unsigned rc = LocateSubKey(key, subKey, place))
        return rc;
    // The Place is filled in even when OpenKey fails; callers use it only on success.
    return place->target.store->OpenKey(place->target.path);
}

// Refuses protected keys and keys that still have sub-keys. deletions_ rises so that other handles
// on the key find it gone.
unsigned Registry::RegDeleteKey(HKEY key, std::string_view subKey) {
    PlacePtr place;
    if (unsigned rc = LocateExistingSubKey(key, subKey, place))
        return Fail(rc);
    const Target& target = place->target;
    if (IsProtected(place->location))
        return Fail(ERROR_ACCESS_DENIED);
    std::vector<std::string> names;
    if (unsigned rc = target.store->ListSubKeys(target.path, names))
        return Fail(rc);
    if (!names.empty())
        return Fail(ERROR_ACCESS_DENIED);
    if (unsigned rc = target.store->DeleteKeyTree(target.path))
        return Fail(rc);
    ++generation_;
    ++deletions_;
    return ERROR_SUCCESS;
}

// An empty sub-key empties the key itself and keeps it, even a protected one. A named sub-key is
// deleted whole unless it is protected.
unsigned Registry::RegDeleteTree(HKEY key, std::string_view subKey) {
    PlacePtr place;
    if (unsigned rc = LocateExistingSubKey(key, subKey, place))
        return Fail(rc);
    if (subKey.empty())
        return Fail(DeleteTreeAt(place->location, true));
    if (IsProtected(place->location))
        return Fail(ERROR_ACCESS_DENIED);
    return Fail(DeleteTreeAt(place->location, false));
}

unsigned Registry::DeleteTreeAt(const Location& location, bool keepKey) {
    // The counters rise before any work, so even a deletion that fails partway leaves no stale
    // cache behind.
    ++generation_;
    ++deletions_;
    Target target = TargetOf(location);
    if (!keepKey)
        return target.store->DeleteKeyTree(target.path);
    // Emptying a key keeps what must stay (roots, the keys behind the classes
    // root, loaded hives) and clears everything else below it.
    std::vector<std::string> names;
    if (unsigned rc = SubKeyNames(location, names))
        return rc;
    for (const std::string& name : names) {
        Location child = location;
        child.path.push_back(name);
        // At a root, a protected child outside the classes root path is a mount point. Emptying
        // HKEY_LOCAL_MACHINE therefore skips its hives, empties SOFTWARE and Classes but keeps
        // them, and deletes the rest.
        if (location.path.size() == 1 && IsProtected(child) && !IsPrefixOf(child.path, ClassesRootPath()))
            continue;  // a loaded hive
        if (unsigned rc = DeleteTreeAt(child, IsProtected(child)))
            return rc;
    }
    std::vector<RegValue> values;
    if (unsigned rc = target.store->ListValues(target.path, values))
        return rc;
    for (const RegValue& value : values)
        if (unsigned rc = target.store->DeleteValue(target.path, value.name))
            return rc;
    return ERROR_SUCCESS;
}

unsigned Registry::RegEnumKeyEx(HKEY key, unsigned index, std::string* name) {
    OpenKeyState* state = nullptr;
    if (unsigned rc = CheckKey(key, KEY_ENUMERATE_SUB_KEYS, state))
        return Fail(rc);
    // The list is read only when generation_ has moved since the last read. If reading fails, the
    // old generation stays, so the next call tries again.
    if (state->subKeysGeneration != generation_) {
        if (unsigned rc = SubKeyNames(state->place->location, state->subKeys))
            return Fail(rc);
        state->subKeysGeneration = generation_;
    }
    if (index >= state->subKeys.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    if (name)
        *name = state->subKeys[index];
    return ERROR_SUCCESS;
}

unsigned Registry::RegEnumValue(HKEY key, unsigned index, std::string* name, unsigned* type, std::string* data) {
    OpenKeyState* state = nullptr;
    if (unsigned rc = CheckKey(key, KEY_QUERY_VALUE, state))
        return Fail(rc);
    // The values are kept in the handle, so each call copies the value's data out instead of
    // moving it.
    if (state->valuesGeneration != generation_) {
        const Target& target = PlaceOf(*state).target;
        if (unsigned rc = target.store->ListValues(target.path, state->values))
            return Fail(rc);
        state->valuesGeneration = generation_;
    }
    if (index >= state->values.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    const RegValue& value = state->values[index];
    if (name)
        *name = value.name;
    if (type)
        *type = value.type;
    if (data)
        *data = value.data;
    return ERROR_SUCCESS;
}

// Needs query rights and checks info only after the handle. Both lists are read fresh each call.
// The sub-key count includes hives mounted at a root. Lengths are byte counts.
unsigned Registry::RegQueryInfoKey(HKEY key, RegKeyInfo* info) {
    OpenKeyState* state = nullptr;
    if (unsigned rc = CheckKey(key, KEY_QUERY_VALUE, state))
        return Fail(rc);
    if (!info)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<std::string> names;
    std::vector<RegValue> values;
    const Target& target = PlaceOf(*state).target;
    if (unsigned rc = SubKeyNames(state->place->location, names))
        return Fail(rc);
    if (unsigned rc = target.store->ListValues(target.path, values))
        return Fail(rc);
    *info = RegKeyInfo{};
    info->subKeys = static_cast<unsigned>(names.size());
    info->values = static_cast<unsigned>(values.size());
    for (const std::string& name : names)
        info->maxSubKeyLen = std::max(info->maxSubKeyLen, static_cast<unsigned>(name.size()));
    for (const RegValue& value : values) {
        info->maxValueNameLen = std::max(info->maxValueNameLen, static_cast<unsigned>(value.name.size()));
        info->maxValueLen = std::max(info->maxValueLen, static_cast<unsigned>(value.data.size()));
    }
    return ERROR_SUCCESS;
}

unsigned Registry::RegFlushKey(HKEY key) {
    OpenKeyState* state = nullptr;
    if (unsigned rc = CheckKey(key, 0, state))
        return Fail(rc);
    // Flushes the whole store the key lives in: the main store or the hive.
    return Fail(PlaceOf(*state).target.store->Flush());
}

namespace {

/// The root name under which hives may be loaded; empty for other keys.
std::string HiveRootName(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE)
        return kLocalMachine;
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    return {};
}

// True only for a non-empty name within the length limit that has no backslash and no NUL.
bool IsSingleKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxRegKeyNameLength && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

/// The file as the host names it, so two spellings of one file compare equal.
std::string HostFileName(std::string_view file) {
    // An empty ResolvePath result falls back to the file name as given.
    std::string host = ResolvePath(file);
    return host.empty() ? std::string(file) : host;
}

}  // namespace

bool Registry::IsHiveFileLoaded(std::string_view file) const {
    std::string host = HostFileName(file);
    // Host names are compared exactly, case included.
    return std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& m) { return m.hostFile == host; });
}

unsigned Registry::RegLoadKey(HKEY key, std::string_view subKey, std::string_view file) {
    std::string root = HiveRootName(key);
    if (root.empty() || !IsSingleKeyName(subKey) || file.empty() || file.find('\0') != std::string_view::npos)
        return Fail(ERROR_INVALID_PARAMETER);
    Location location{{root, std::string(subKey)}};
    // The name must not be protected (existing mounts included) and must not exist in the main
    // store.
    if (IsProtected(location) || store_->OpenKey(location.path) == ERROR_SUCCESS)
        return Fail(ERROR_ALREADY_EXISTS);
    if (IsHiveFileLoaded(file))
        return Fail(ERROR_SHARING_VIOLATION);
    if (!hiveOpener_)
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    std::unique_ptr<RegistryBackend> hive;
    if (unsigned rc = hiveOpener_(std::string(file), hive))
        return Fail(rc);
    // An opener that succeeds but gives no store counts as a bad hive file.
    if (!hive)
        return Fail(ERROR_BADDB);
    mounts_.push_back(Mount{root, std::string(subKey), HostFileName(file), std::move(hive)});
    ++generation_;
    // The mountGeneration_ rise makes cached Places into that name be worked out again, now aimed
    // at the hive.
    ++mountGeneration_;
    return ERROR_SUCCESS;
}

unsigned Registry::RegUnLoadKey(HKEY key, std::string_view subKey) {
    std::string root = HiveRootName(key);
    if (root.empty() || !IsSingleKeyName(subKey))
        return Fail(ERROR_INVALID_PARAMETER);
    RegKeyPath mountPath{root, std::string(subKey)};
    auto mount = std::find_if(mounts_.begin(), mounts_.end(), [&](const Mount& m) {
        return SameTextAnsi(m.root, root) && SameTextAnsi(m.name, subKey);
    });
    if (mount == mounts_.end())
        return Fail(store_->OpenKey(mountPath) == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
    // An open handle at or below the mount point keeps the hive loaded.
    for (const auto& [id, state] : handles_)
        if (IsPrefixOf(mountPath, state.place->location.path))
            return Fail(ERROR_ACCESS_DENIED);
    // A hive that cannot be written stays loaded, so its changes are not lost.
    if (unsigned rc = mount->store->Flush())
        return Fail(rc);
    mounts_.erase(mount);
    ++generation_;
    // A cached resolution into the hive goes stale through this rise before the hive's store is
    // gone.
    ++mountGeneration_;
    ++deletions_;
    return ERROR_SUCCESS;
}

// Splits NUL-terminated strings and stops at the first empty one or at the end. "a\0b\0\0" gives a
// and b, "a\0\0b" gives only a, and "a" without a NUL gives a.
std::vector<std::string> SplitMultiString(std::string_view data) {
    std::vector<std::string> strings;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\0', pos);
        if (end == std::string_view::npos)
            end = data.size();
        if (end == pos)
            break;
        strings.emplace_back(data.substr(pos, end - pos));
        pos = end + 1;
    }
    return strings;
}

}  // namespace qs
