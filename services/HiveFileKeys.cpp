#include "services/HiveFileKeys.h"

#include "platform/Text.h"
#include "services/HiveFileLists.h"
#include "services/HiveFileValues.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace qs::rawreg {

namespace {

// Security record fields, after its cell size.
constexpr std::uint32_t kSecurityNext = 4;
constexpr std::uint32_t kSecurityPrevious = 8;
constexpr std::uint32_t kSecurityUsers = 12;
constexpr std::uint32_t kMaxSubKeyNameMask = 0xFFFF;

void CheckSecurity(const HiveImage& image, std::uint32_t security) {
    if (image.Signature(security) != "sk")
        throw HiveError("a key's security offset points to no security record");
    (void)image.U32(security, kSecurityUsers);
}

void UseSecurity(HiveImage& image, std::uint32_t security) {
    CheckSecurity(image, security);
    image.PutU32(security, kSecurityUsers, image.U32(security, kSecurityUsers) + 1);
}

/// The keys reachable from the root that use the security record.
std::uint32_t CountSecurityUsers(const HiveImage& image, std::uint32_t security) {
    std::uint32_t users = 0;
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint32_t> pending{image.RootOffset()};
    while (!pending.empty()) {
        const std::uint32_t key = pending.back();
        pending.pop_back();
        if (!seen.insert(key).second)
            throw HiveError("a key is reached twice (a cycle in the key tree)");
        if (image.U32(key, nk::Security) == security)
            ++users;
        for (std::uint32_t sub : SubKeys(image, key))
            pending.push_back(sub);
    }
    return users;
}

/// One key fewer uses the record; the last one unlinks and frees it. A count
/// that would drop to 0 is checked against the tree first: hives edited by
/// careless writers under-count, and freeing a record still in use would
/// break every key that points to it.
void ReleaseSecurity(HiveImage& image, std::uint32_t security) {
    CheckSecurity(image, security);
    const std::uint32_t users = image.U32(security, kSecurityUsers);
    if (users > 1) {
        image.PutU32(security, kSecurityUsers, users - 1);
        return;
    }
    if (const std::uint32_t stillUsing = CountSecurityUsers(image, security); stillUsing > 0) {
        image.PutU32(security, kSecurityUsers, stillUsing);
        return;
    }
    const std::uint32_t next = image.U32(security, kSecurityNext);
    const std::uint32_t previous = image.U32(security, kSecurityPrevious);
    if (next != security) {
        CheckSecurity(image, next);
        CheckSecurity(image, previous);
        image.PutU32(previous, kSecurityNext, next);
        image.PutU32(next, kSecurityPrevious, previous);
    }
    image.Free(security);
}

void CheckKey(const HiveImage& image, std::uint32_t key) {
    if (image.Signature(key) != "nk")
        throw HiveError("a sub-key entry points to no key record");
    if (KeyName(image, key).empty())
        throw HiveError("a key has an empty name");
    CheckSecurity(image, image.U32(key, nk::Security));
    CheckValues(image, key);
}

ListKind LeafKindOf(const HiveImage& image, std::uint32_t key) {
    if (image.U32(key, nk::SubKeyCount) == 0)
        return ListKind::None;
    const ListKind kind = KindOfList(image, image.U32(key, nk::SubKeyList));
    if (kind != ListKind::Lf && kind != ListKind::Lh)
        throw HiveError("keys under an index list (li, ri) are not changed by this writer");
    return kind;
}

/// A list of no entries that a delete left behind; true when it was freed.
void FreeEmptyLeftoverList(HiveImage& image, std::uint32_t key) {
    const std::uint32_t list = image.U32(key, nk::SubKeyList);
    const std::string signature = image.Signature(list);
    if ((signature == "lf" || signature == "lh") && image.U16(list, 2) == 0)
        image.Free(list);
}

/// Where a new name goes in a sorted leaf list: after every name that sorts
/// before it or alike, found by halving (Windows finds keys by binary search
/// over the upper-cased names, so the list must stay in that order).
std::uint32_t SortedPosition(const HiveImage& image, std::uint32_t list, std::uint32_t count, std::string_view name) {
    const std::u32string upper = UpcasedName(name);
    std::uint32_t low = 0, high = count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (UpcasedName(KeyName(image, LeafKey(image, list, middle))) > upper)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void FreeKeyTree(HiveImage& image, std::uint32_t key, int depth) {
    if (depth > kMaxKeyDepth)
        throw HiveError("the key tree is too deep");
    if (image.U32(key, nk::SubKeyCount) > 0) {
        for (std::uint32_t sub : SubKeys(image, key))
            FreeKeyTree(image, sub, depth + 1);
        FreeList(image, image.U32(key, nk::SubKeyList));
    } else {
        FreeEmptyLeftoverList(image, key);
    }
    RemoveAllValues(image, key);
    const std::uint32_t className = image.U32(key, nk::ClassName);
    if (image.U16(key, nk::ClassLength) > 0 && image.IsUsedCell(className))
        image.Free(className);
    ReleaseSecurity(image, image.U32(key, nk::Security));
    image.Free(key);
    image.Names().Forget(key);
}

}  // namespace

std::string KeyName(const HiveImage& image, std::uint32_t key) {
    const std::uint32_t length = image.U16(key, nk::NameLength);
    std::string raw = image.Bytes(key, nk::Name, length);
    if ((image.U16(key, nk::Flags) & nk::CompressedName) != 0)
        return raw;
    std::string name;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8;
        name.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    }
    return name;
}

std::vector<std::uint32_t> SubKeys(const HiveImage& image, std::uint32_t key) {
    const std::uint32_t count = image.U32(key, nk::SubKeyCount);
    if (count == 0)
        return {};
    std::vector<std::uint32_t> subKeys = ReadSubKeyOffsets(image, image.U32(key, nk::SubKeyList));
    if (subKeys.size() != count)
        throw HiveError("a key's sub-key count differs from its list");
    return subKeys;
}

std::optional<std::uint32_t> FindSubKey(const HiveImage& image, std::uint32_t key, std::string_view name) {
    NameIndex::Names* index = image.Names().SubKeysOf(key);
    if (!index) {
        // Read in list order: of two names that fold alike, the first is found.
        NameIndex::Names& fresh = image.Names().NewSubKeys(key);
        for (std::uint32_t sub : SubKeys(image, key))
            fresh.try_emplace(NameIndex::Folded(KeyName(image, sub)), sub);
        index = &fresh;
    }
    const auto found = index->find(NameIndex::Folded(name));
    if (found == index->end())
        return std::nullopt;
    return found->second;
}

void CheckKeyTree(const HiveImage& image) {
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::pair<std::uint32_t, int>> pending{{image.RootOffset(), 0}};
    while (!pending.empty()) {
        const auto [key, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxKeyDepth)
            throw HiveError("the key tree is too deep");
        if (!seen.insert(key).second)
            throw HiveError("a key is reached twice (a cycle in the key tree)");
        if (image.Signature(key) != "nk")
            throw HiveError("a sub-key entry points to no key record");
        if (key != image.RootOffset())
            CheckKey(image, key);
        else {
            CheckSecurity(image, image.U32(key, nk::Security));
            CheckValues(image, key);
        }
        for (std::uint32_t sub : SubKeys(image, key))
            pending.emplace_back(sub, depth + 1);
    }
}

std::uint32_t CreateSubKey(HiveImage& image, std::uint32_t parent, std::string_view name) {
    ListKind kind = LeafKindOf(image, parent);
    const std::uint32_t count = image.U32(parent, nk::SubKeyCount);
    std::uint32_t list = kind == ListKind::None ? kNoCell : image.U32(parent, nk::SubKeyList);
    if (kind == ListKind::None) {
        kind = ListKind::Lf;
        FreeEmptyLeftoverList(image, parent);
    } else if (LeafCount(image, list) != count) {
        throw HiveError("a key's sub-key count differs from its list");
    }

    const std::uint32_t security = image.U32(parent, nk::Security);
    UseSecurity(image, security);
    const std::uint32_t key = image.Allocate(nk::Name + static_cast<std::uint32_t>(name.size()));
    image.PutBytes(key, 0, "nk");
    image.PutU16(key, nk::Flags, nk::CompressedName);
    image.PutU64(key, nk::TimeStamp, image.Clock());
    image.PutU32(key, nk::Parent, parent);
    image.PutU32(key, nk::SubKeyList, kNoCell);
    image.PutU32(key, nk::VolatileSubKeyList, kNoCell);
    image.PutU32(key, nk::ValueList, kNoCell);
    image.PutU32(key, nk::Security, security);
    image.PutU32(key, nk::ClassName, kNoCell);
    image.PutU16(key, nk::NameLength, static_cast<std::uint16_t>(name.size()));
    image.PutBytes(key, nk::Name, name);

    list = InsertLeafEntry(image, list, kind, SortedPosition(image, list, count, name), LeafEntry{key, std::string(name)});
    image.PutU32(parent, nk::SubKeyCount, count + 1);
    image.PutU32(parent, nk::SubKeyList, list);
    const std::uint32_t largest = image.U32(parent, nk::MaxSubKeyName);
    const std::uint32_t nameBytes = std::max<std::uint32_t>(largest & kMaxSubKeyNameMask,
                                                           static_cast<std::uint32_t>(2 * name.size()));
    image.PutU32(parent, nk::MaxSubKeyName, (largest & ~kMaxSubKeyNameMask) | nameBytes);
    if (NameIndex::Names* index = image.Names().SubKeysOf(parent))
        index->try_emplace(NameIndex::Folded(name), key);
    return key;
}

void DeleteKeyTree(HiveImage& image, std::uint32_t parent, std::uint32_t key) {
    const std::string folded = NameIndex::Folded(KeyName(image, key));
    LeafKindOf(image, parent);  // refuses index lists
    // Unlinked first, so that what is freed below is no longer in the tree.
    // The list keeps its cell, with no entries when the last one went.
    const std::uint32_t left = RemoveLeafEntry(image, image.U32(parent, nk::SubKeyList), key);
    image.PutU32(parent, nk::SubKeyCount, left);
    // The names of the freed keys go with them (their cells take other
    // records from now on), and the parent's index loses the key.
    FreeKeyTree(image, key, 0);
    if (NameIndex::Names* index = image.Names().SubKeysOf(parent)) {
        const auto it = index->find(folded);
        if (it != index->end() && it->second == key)
            index->erase(it);
        else
            image.Names().Forget(parent);
    }
}

}  // namespace qs::rawreg
