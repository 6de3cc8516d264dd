/*
 * Gives the registry interface a store in a hive file through libhivex, and builds the bytes of an
 * empty hive. A key is found by walking from the root through per-key indexes of child names
 * folded as the registry folds them; each index is read once and kept, and the last path found is
 * remembered. A key's values are read once into a RegValueList and edited in memory. Flush writes
 * the changed lists into the hive, then commits the whole hive to a new file that replaces the
 * locked one. Names and string data are converted between Windows-1252 and the file's UTF-8 and
 * UTF-16LE forms.
 */
#include "platform/HiveRegistryBackend.h"

#include "platform/EarlyWriteOut.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/RegValueList.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"

#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace qs {

namespace {

// ---- text between the registry's single-byte form and the file's ----------

bool IsWideStringType(unsigned type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

/// Windows-1252 text as UTF-8, byte for byte (libhivex takes names as UTF-8).
std::string AnsiNameToUtf8(std::string_view ansi) {
    // An all-ASCII name reads the same in both forms and is returned as it is.
    if (std::all_of(ansi.begin(), ansi.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(ansi);
    // Converted through UTF-16LE: each pair of bytes is one little-endian unit, written as one to
    // three UTF-8 bytes, e.g. 0xE9 gives U+00E9, which becomes 0xC3 0xA9.
    const std::string wide = AnsiToUtf16Le(ansi);
    std::string out;
    out.reserve(ansi.size());
    // The i + 1 bound skips a lone trailing byte.
    for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        const unsigned cp = static_cast<unsigned char>(wide[i]) | (static_cast<unsigned char>(wide[i + 1]) << 8);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

/// Takes a string libhivex allocated.
std::string TakeString(char* text, size_t length) {
    // A null pointer gives an empty string, and free of null does nothing, so either way the
    // caller owns nothing afterwards.
    std::string result = text ? std::string(text, length) : std::string();
    std::free(text);
    return result;
}

// File-system errors keep their meaning through ErrorFromErrno; any other errno from libhivex is
// reported as a damaged database.
unsigned ErrorFromHivexErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ENOMEM:
    case EROFS:
    case ENOSPC:
    case EIO:
        return ErrorFromErrno(err);
    default:
        return ERROR_BADDB;  // libhivex's answer to a file that is not a hive
    }
}

// ---- an empty hive ----------------------------------------------------------

void Put16(std::string& bytes, size_t at, std::uint16_t value) {
    // Little-endian, low byte first.
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    // Reads from the highest byte down, so the four bytes are taken as little-endian, matching
    // Put32.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

/// A self-relative security descriptor: owner Administrators, group SYSTEM,
/// full access for everyone, inherited by sub-keys.
std::string DefaultSecurityDescriptor() {
    const std::string administrators("\x01\x02\x00\x00\x00\x00\x00\x05\x20\x00\x00\x00\x20\x02\x00\x00", 16);
    const std::string system("\x01\x01\x00\x00\x00\x00\x00\x05\x12\x00\x00\x00", 12);
    const std::string everyone("\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00", 12);
    // The entry is an 8-byte header followed by the SID, and its size field counts both: 8 + 12 =
    // 20.
    std::string ace(8, '\0');
    ace[0] = 0;     // access allowed
    ace[1] = 0x03;  // object and container inherit
    Put16(ace, 2, static_cast<std::uint16_t>(8 + everyone.size()));
    Put32(ace, 4, 0xF003F);  // KEY_ALL_ACCESS
    ace += everyone;
    // The ACL header is 8 bytes with a size of 8 + 20 = 28 and a count of one entry.
    std::string acl(8, '\0');
    acl[0] = 2;  // revision
    Put16(acl, 2, static_cast<std::uint16_t>(8 + ace.size()));
    Put16(acl, 4, 1);
    acl += ace;
    // The 20-byte header holds offsets in the order the pieces are appended: owner at 20, group at
    // 20 + 16 = 36, DACL at 36 + 12 = 48. Offset 12 stays zero, so there is no SACL, and the whole
    // descriptor is 76 bytes.
    std::string sd(20, '\0');
    sd[0] = 1;
    Put16(sd, 2, 0x8004);  // self-relative, DACL present
    const auto owner = static_cast<std::uint32_t>(sd.size());
    const auto group = owner + static_cast<std::uint32_t>(administrators.size());
    const auto dacl = group + static_cast<std::uint32_t>(system.size());
    Put32(sd, 4, owner);
    Put32(sd, 8, group);
    Put32(sd, 16, dacl);
    return sd + administrators + system + acl;
}

}  // namespace

// The result is 0x2000 bytes: a base block, then one bin holding the root key, its security record
// and one free cell.
std::string EmptyHiveBytes() {
    constexpr size_t kBaseBlock = 0x1000, kBin = 0x1000, kBinHeader = 0x20;
    std::string bytes(kBaseBlock + kBin, '\0');
    // Base block.
    bytes.replace(0, 4, "regf");
    Put32(bytes, 0x04, 1);
    Put32(bytes, 0x08, 1);
    Put32(bytes, 0x14, 1);  // version 1.3
    Put32(bytes, 0x18, 3);
    Put32(bytes, 0x20, 1);
    // Cell offsets in the base block and in the records count from the first bin, so 0x20 is the
    // first cell after the bin header.
    Put32(bytes, 0x24, kBinHeader);  // the root key's cell
    Put32(bytes, 0x28, kBin);
    Put32(bytes, 0x2C, 1);
    // The bin.
    bytes.replace(kBaseBlock, 4, "hbin");
    Put32(bytes, kBaseBlock + 8, kBin);
    // The root key.
    const std::string name = "ROOT";
    const size_t nk = kBaseBlock + kBinHeader;
    // The size field, the record and the name, rounded up to a multiple of 8: 4 + 0x4C + 4 = 84,
    // which rounds to 88.
    const size_t nkSize = (4 + 0x4C + name.size() + 7) & ~size_t{7};
    const size_t sk = nk + nkSize;
    // A negative cell size marks a cell in use; the free cell at the end is stored positive.
    Put32(bytes, nk, static_cast<std::uint32_t>(-static_cast<std::int32_t>(nkSize)));
    bytes.replace(nk + 4, 2, "nk");
    Put16(bytes, nk + 4 + 0x02, 0x2C);  // hive entry, no delete, compressed name
    Put32(bytes, nk + 4 + 0x10, 0xFFFFFFFF);
    Put32(bytes, nk + 4 + 0x1C, 0xFFFFFFFF);
    Put32(bytes, nk + 4 + 0x20, 0xFFFFFFFF);
    Put32(bytes, nk + 4 + 0x28, 0xFFFFFFFF);
    // sk is at 0x1000 + 0x20 + 88 = 0x1078, so the stored offset is 0x78.
    Put32(bytes, nk + 4 + 0x2C, static_cast<std::uint32_t>(sk - kBaseBlock));
    Put32(bytes, nk + 4 + 0x30, 0xFFFFFFFF);
    Put16(bytes, nk + 4 + 0x48, static_cast<std::uint16_t>(name.size()));
    bytes.replace(nk + 4 + 0x4C, name.size(), name);
    // Its security record, the only one, linked to itself.
    const std::string descriptor = DefaultSecurityDescriptor();
    // 4 + 0x14 + 76 = 100 bytes, rounded to 104.
    const size_t skSize = (4 + 0x14 + descriptor.size() + 7) & ~size_t{7};
    Put32(bytes, sk, static_cast<std::uint32_t>(-static_cast<std::int32_t>(skSize)));
    bytes.replace(sk + 4, 2, "sk");
    // Both links point to the record itself, since it is the only security record in the hive.
    Put32(bytes, sk + 4 + 0x04, static_cast<std::uint32_t>(sk - kBaseBlock));
    Put32(bytes, sk + 4 + 0x08, static_cast<std::uint32_t>(sk - kBaseBlock));
    Put32(bytes, sk + 4 + 0x0C, 1);
    Put32(bytes, sk + 4 + 0x10, static_cast<std::uint32_t>(descriptor.size()));
    bytes.replace(sk + 4 + 0x14, descriptor.size(), descriptor);
    // The rest of the bin is one free cell.
    const size_t freeCell = sk + skSize;
    // The free cell starts at 0x1078 + 104 = 0x10E0 and fills the 0xF20 bytes to the end of the
    // bin.
    Put32(bytes, freeCell, static_cast<std::uint32_t>(kBaseBlock + kBin - freeCell));
    // Checksum of the base block's first 508 bytes.
    std::uint32_t sum = 0;
    // An XOR of the first 127 little-endian words; the results 0 and 0xFFFFFFFF are replaced by 1
    // and 0xFFFFFFFE.
    for (size_t at = 0; at < 0x1FC; at += 4) sum ^= Get32(bytes, at);
    if (sum == 0xFFFFFFFF)
        sum = 0xFFFFFFFE;
    if (sum == 0)
        sum = 1;
    Put32(bytes, 0x1FC, sum);
    return bytes;
}

namespace {

// Holds one open hive for the life of the object, with caches keyed by node handle that must be
// dropped whenever those nodes may go away.
class HiveRegistryBackend final : public RegistryBackend {
public:
    // A hive for a file that does not exist starts out modified, so the first Flush creates the
    // file even if nothing was changed.
    HiveRegistryBackend(hive_h* hive, FileLock lock, bool modified)
        : hive_(hive), lock_(std::move(lock)), modified_(modified) {}
    // Closing writes nothing; changes reach the file only through Flush.
    ~HiveRegistryBackend() override { hivex_close(hive_); }
    HiveRegistryBackend(const HiveRegistryBackend&) = delete;
    HiveRegistryBackend& operator=(const HiveRegistryBackend&) = delete;

    unsigned OpenKey(const RegKeyPath& path) override {
        hive_node_h node = 0;
        return FindNode(path, node);
    }

    unsigned CreateKey(const RegKeyPath& path, bool& created) override {
        created = false;
        hive_node_h node = 0;
        // The remembered path was found by FindNode, so the key already exists and created stays
        // false.
        if (lastNode_ != 0 && path == lastPath_)
            return ERROR_SUCCESS;
        node = hivex_root(hive_);
        // Each level goes through its child index. A missing level is added and entered into the
        // index, and created is overwritten at each level, so it tells whether the last key was
        // new.
        for (const std::string& name : path) {
            ChildIndex* index = nullptr;
            if (unsigned rc = ChildrenOf(node, index))
                return rc;
            const std::string folded = AnsiUpperCase(name);
            auto found = index->find(folded);
            created = found == index->end();
            if (created) {
                // The new key keeps the case written, while its index entry is keyed by the
                // upper-cased name.
                const hive_node_h child = hivex_node_add_child(hive_, node, AnsiNameToUtf8(name).c_str());
                if (child == 0)
                    return ErrorFromHivexErrno(errno);
                modified_ = true;
                found = index->emplace(folded, child).first;
            }
            node = found->second;
        }
        return ERROR_SUCCESS;
    }

    unsigned GetValue(const RegKeyPath& path, std::string_view name, RegValue& value) override {
        ValueList* list = nullptr;
        if (unsigned rc = ValuesAt(path, list))
            return rc;
        const RegValue* found = list->values.Find(name);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        value = *found;
        return ERROR_SUCCESS;
    }

    unsigned SetValue(const RegKeyPath& path, RegValue value) override {
        ValueList* list = nullptr;
        if (unsigned rc = ValuesAt(path, list))
            return rc;
        // The change stays in memory until Flush writes the dirty list into the hive.
        list->values.Set(std::move(value));
        list->dirty = true;
        modified_ = true;
        return ERROR_SUCCESS;
    }

    unsigned DeleteValue(const RegKeyPath& path, std::string_view name) override {
        ValueList* list = nullptr;
        if (unsigned rc = ValuesAt(path, list))
            return rc;
        if (!list->values.Erase(name))
            return ERROR_FILE_NOT_FOUND;
        list->dirty = true;
        modified_ = true;
        return ERROR_SUCCESS;
    }

    unsigned ListSubKeys(const RegKeyPath& path, std::vector<std::string>& names) override {
        names.clear();
        hive_node_h node = 0;
        if (unsigned rc = FindNode(path, node))
            return rc;
        hive_node_h* children = hivex_node_children(hive_, node);
        if (!children)
            return ErrorFromHivexErrno(errno);
        // libhivex returns a zero-terminated array that the caller frees.
        for (size_t i = 0; children[i]; ++i) names.push_back(NodeName(children[i]));
        std::free(children);
        // Sorted by folded name, with ties broken by bytes, so the order does not depend on the
        // hive: "b", "A", "a" becomes "A", "a", "b".
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
            return ua != ub ? ua < ub : a < b;
        });
        return ERROR_SUCCESS;
    }

    unsigned ListValues(const RegKeyPath& path, std::vector<RegValue>& values) override {
        values.clear();
        ValueList* list = nullptr;
        if (unsigned rc = ValuesAt(path, list))
            return rc;
        values = list->values.Values();
        return ERROR_SUCCESS;
    }

    unsigned DeleteKeyTree(const RegKeyPath& path) override {
        // The root has no parent to delete it from.
        if (path.empty())
            return ERROR_ACCESS_DENIED;
        hive_node_h parent = 0, node = 0;
        // The parent is looked up first, so that its child index can be corrected after the
        // delete.
        if (unsigned rc = FindNode(RegKeyPath(path.begin(), path.end() - 1), parent))
            return rc;
        if (unsigned rc = FindChild(parent, path.back(), node))
            return rc;
        if (node == 0)
            return ERROR_FILE_NOT_FOUND;
        // What is kept of the keys in the tree must not outlive them: libhivex
        // may give their places to keys made later.
        if (!values_.empty() || !children_.empty()) {
            // visited and the depth bound stop the walk on a hive whose keys loop or nest too
            // deep.
            std::set<hive_node_h> visited;
            ForgetKeysBelow(node, visited, 0);
        }
        // The remembered node may lie inside the deleted tree.
        lastNode_ = 0;
        if (hivex_node_delete_child(hive_, node) != 0) {
            // After a failed delete, the parent's index is dropped so it is read again from the
            // hive.
            children_.erase(parent);
            return ErrorFromHivexErrno(errno);
        }
        // The parent's index loses the key; read again should it name another.
        if (auto index = children_.find(parent); index != children_.end()) {
            const auto entry = index->second.find(AnsiUpperCase(path.back()));
            // The entry is erased only if it names the deleted node; otherwise the whole index is
            // dropped and read again.
            if (entry != index->second.end() && entry->second == node)
                index->second.erase(entry);
            else
                children_.erase(index);
        }
        modified_ = true;
        return ERROR_SUCCESS;
    }

    unsigned Flush() override {
        // Values go into the hive before the commit. A failure returns with later lists still
        // dirty and modified_ still set, so a later Flush tries again.
        for (auto& [node, list] : values_) {
            if (!list.dirty)
                continue;
            if (unsigned rc = WriteValues(node, list))
                return rc;
            list.dirty = false;
        }
        if (!modified_)
            return ERROR_SUCCESS;
        if (unsigned rc = CommitToFile())
            return rc;
        modified_ = false;
        return ERROR_SUCCESS;
    }

private:
    using ChildIndex = std::unordered_map<std::string, hive_node_h>;

    struct ValueList {
        RegValueList values;
        bool dirty = false;
    };

    std::string NodeName(hive_node_h node) {
        char* name = hivex_node_name(hive_, node);
        // libhivex gives names in UTF-8, and they are turned back into Windows-1252.
        return Utf8ToAnsi(TakeString(name, name ? std::strlen(name) : 0));
    }

    /// The child of that name, or 0 when there is none.
    unsigned FindChild(hive_node_h parent, const std::string& name, hive_node_h& child) {
        ChildIndex* index = nullptr;
        if (unsigned rc = ChildrenOf(parent, index))
            return rc;
        auto found = index->find(AnsiUpperCase(name));
        // 0 means no such child and is not an error; WalkToNode turns it into
        // ERROR_FILE_NOT_FOUND.
        child = found == index->end() ? 0 : found->second;
        return ERROR_SUCCESS;
    }

    /// The key's sub-keys by their upper-cased names, read once: libhivex
    /// finds a child by reading every name before it, and folds ASCII
    /// letters only where the registry folds Windows-1252.
    unsigned ChildrenOf(hive_node_h parent, ChildIndex*& index) {
        auto it = children_.find(parent);
        if (it == children_.end()) {
            hive_node_h* children = hivex_node_children(hive_, parent);
            if (!children)
                return ErrorFromHivexErrno(errno);
            ChildIndex names;
            // emplace keeps the first node read when two names fold to the same key.
            for (size_t i = 0; children[i]; ++i) names.emplace(AnsiUpperCase(NodeName(children[i])), children[i]);
            std::free(children);
            it = children_.emplace(parent, std::move(names)).first;
        }
        index = &it->second;
        return ERROR_SUCCESS;
    }

    unsigned FindNode(const RegKeyPath& path, hive_node_h& node) {
        // Calls come in runs on one key: the last key found needs no lookup.
        if (lastNode_ != 0 && path == lastPath_) {
            node = lastNode_;
            return ERROR_SUCCESS;
        }
        if (unsigned rc = WalkToNode(path, node))
            return rc;
        lastPath_ = path;
        lastNode_ = node;
        return ERROR_SUCCESS;
    }

    unsigned WalkToNode(const RegKeyPath& path, hive_node_h& node) {
        node = hivex_root(hive_);
        // A hive without a root is treated as damaged.
        if (node == 0)
            return ERROR_BADDB;
        for (const std::string& name : path) {
            hive_node_h child = 0;
            if (unsigned rc = FindChild(node, name, child))
                return rc;
            if (child == 0)
                return ERROR_FILE_NOT_FOUND;
            node = child;
        }
        return ERROR_SUCCESS;
    }

    unsigned ValuesAt(const RegKeyPath& path, ValueList*& list) {
        hive_node_h node = 0;
        if (unsigned rc = FindNode(path, node))
            return rc;
        // Each key's values are read once; later calls use and edit the kept list.
        auto it = values_.find(node);
        if (it == values_.end()) {
            ValueList read;
            if (unsigned rc = ReadValues(node, read))
                return rc;
            it = values_.emplace(node, std::move(read)).first;
        }
        list = &it->second;
        return ERROR_SUCCESS;
    }

    unsigned ReadValues(hive_node_h node, ValueList& list) {
        hive_value_h* values = hivex_node_values(hive_, node);
        if (!values)
            return ErrorFromHivexErrno(errno);
        unsigned rc = ERROR_SUCCESS;
        // On a failure the partly filled list is discarded, because ValuesAt keeps only a complete
        // read.
        for (size_t i = 0; values[i] && rc == ERROR_SUCCESS; ++i) {
            RegValue value;
            char* key = hivex_value_key(hive_, values[i]);
            value.name = Utf8ToAnsi(TakeString(key, key ? std::strlen(key) : 0));
            hive_type type = hive_t_REG_NONE;
            size_t length = 0;
            char* data = hivex_value_value(hive_, values[i], &type, &length);
            if (!data) {
                rc = ErrorFromHivexErrno(errno);
                break;
            }
            value.type = static_cast<unsigned>(type);
            value.data = TakeString(data, length);
            // String types are stored as UTF-16LE in the file and kept here as Windows-1252 bytes.
            if (IsWideStringType(value.type))
                value.data = Utf16LeToAnsiBytes(value.data);
            list.values.Append(std::move(value));
        }
        std::free(values);
        return rc;
    }

    unsigned WriteValues(hive_node_h node, ValueList& list) {
        const std::vector<RegValue>& values = list.values.Values();
        // Converted copies only where the file's form differs from ours: a
        // name outside ASCII, the text of a string type.
        std::vector<std::string> converted;
        // At most two copies per value, so reserving this much keeps emplace_back from
        // reallocating and leaves the c_str pointers stored in set valid.
        converted.reserve(2 * values.size());
        std::vector<hive_set_value> set(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const RegValue& value = values[i];
            const bool asciiName = std::all_of(value.name.begin(), value.name.end(),
                                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            set[i].key = const_cast<char*>(asciiName ? value.name.c_str()
                                                     : converted.emplace_back(AnsiNameToUtf8(value.name)).c_str());
            const std::string& data =
                IsWideStringType(value.type) ? converted.emplace_back(AnsiToUtf16Le(value.data)) : value.data;
            set[i].t = static_cast<hive_type>(value.type);
            set[i].len = data.size();
            set[i].value = const_cast<char*>(data.data());
        }
        // The key's whole value list is replaced by set.
        if (hivex_node_set_values(hive_, node, set.size(), set.data(), 0) != 0)
            return ErrorFromHivexErrno(errno);
        return ERROR_SUCCESS;
    }

    void ForgetKeysBelow(hive_node_h node, std::set<hive_node_h>& visited, size_t depth) {
        if (depth > kMaxRegKeyDepth || !visited.insert(node).second)
            return;
        // The node's caches go before its children are visited, so every cached key in the tree is
        // dropped.
        values_.erase(node);
        children_.erase(node);
        hive_node_h* children = hivex_node_children(hive_, node);
        for (size_t i = 0; children && children[i]; ++i) ForgetKeysBelow(children[i], visited, depth + 1);
        std::free(children);
    }

    /// The whole hive to a file beside the original, then over it, the lock
    /// passing to the new file.
    unsigned CommitToFile() {
        // The scratch file is created beside the locked file so that it can replace it.
        const TemporaryFileBeside temp(lock_.path());
        if (temp.path().empty())
            return GetLastError() ? GetLastError() : ERROR_CANNOT_MAKE;
        {
            // The new hive is about as large as the file it replaces.
            struct stat loaded {};
            // The current file's size is only a size hint and is 0 for a file not yet created.
            const std::int64_t expected = ::stat(lock_.path().c_str(), &loaded) == 0 ? loaded.st_size : 0;
            // The inner block ends sendOn before the replace.
            const EarlyWriteOut sendOn(temp.path(), expected);
            if (hivex_commit(hive_, temp.path().c_str(), 0) != 0)
                return ErrorFromHivexErrno(errno);
        }
        // Like every whole-file write of the program: a complete new file
        // replaces the old one at once; no flush to disk is forced.
        if (!lock_.ReplaceWith(temp.path()))
            return GetLastError();
        return ERROR_SUCCESS;
    }

    // Owned by this object and closed in the destructor.
    hive_h* hive_;
    /// Held while the hive is loaded: one writer per hive file.
    FileLock lock_;
    bool modified_;
    // Child indexes by parent node, each keyed by upper-cased name.
    std::unordered_map<hive_node_h, ChildIndex> children_;
    RegKeyPath lastPath_;                                 ///< as FindNode was last given it
    hive_node_h lastNode_ = 0;
    // Value lists by node, each written back only while dirty.
    std::unordered_map<hive_node_h, ValueList> values_;
};

/// An empty hive opened from a scratch copy, for a file that does not exist yet.
hive_h* OpenEmptyHive() {
    const std::string folder = ProgramTempFolder();
    if (folder.empty())
        return nullptr;
    std::string scratch = folder + "hive.XXXXXX";
    // mkstemp fills in the XXXXXX in place and creates the file.
    const int fd = mkstemp(scratch.data());
    if (fd < 0)
        return nullptr;
    const std::string bytes = EmptyHiveBytes();
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    // A short write leaves no hive to open.
    hive_h* hive = written ? hivex_open(scratch.c_str(), HIVEX_OPEN_WRITE) : nullptr;
    // errno is saved before unlink so the caller maps the open's failure, not the unlink's; the
    // scratch file is removed whether or not the open worked.
    const int saved = errno;
    unlink(scratch.c_str());
    errno = saved;
    return hive;
}

}  // namespace

unsigned OpenHiveRegistryBackend(const std::string& file, std::unique_ptr<RegistryBackend>& store) {
    store.reset();
    const std::string host = ResolvePath(file);
    if (host.empty())
        return GetLastError() ? GetLastError() : ERROR_INVALID_NAME;
    // A folder at the path is refused.
    if (DirectoryExists(host))
        return ERROR_ACCESS_DENIED;
    const bool exists = FileExists(host);
    if (!exists) {
        const std::string folder = ExtractFilePath(host);
        // A new file needs its folder to exist; an empty folder means the current one.
        if (!folder.empty() && !DirectoryExists(folder))
            return ERROR_PATH_NOT_FOUND;
    }
    // The system loads a hive for writing: a read-only file is refused, and
    // so is one another writer holds.
    if (exists && (GetFileAttributes(host) & FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    FileLock lock;
    // The lock is taken before the hive is opened, so no other writer can change the file between
    // the read and the later commit.
    if (!lock.Acquire(host))
        return GetLastError();
    // Cleared so that a failure which sets no errno is reported as a damaged database.
    errno = 0;
    // The hive is opened through the lock's path, the file the lock later replaces.
    hive_h* hive = exists ? hivex_open(lock.path().c_str(), HIVEX_OPEN_WRITE) : OpenEmptyHive();
    if (!hive)
        return errno ? ErrorFromHivexErrno(errno) : ERROR_BADDB;
    // The backend takes the lock, and with it the only writer's hold on the file.
    store = std::make_unique<HiveRegistryBackend>(hive, std::move(lock), !exists);
    return ERROR_SUCCESS;
}

}  // namespace qs
