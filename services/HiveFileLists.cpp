/*
 * Reads and edits sub-key lists. The lf and lh leaves hold 8-byte entries, each a key offset and a
 * hint; li and ri hold 4-byte offsets, and an ri points to leaves one level down.
 * ReadSubKeyOffsets flattens any kind of list into key offsets. InsertLeafEntry and
 * RemoveLeafEntry edit only lf and lh lists, through the image's checked writes, so they must run
 * inside a transaction. The hints come from EntryHint: the hash of the upper-cased name for lh,
 * the first name bytes for lf.
 */
#include "services/HiveFileLists.h"

#include <algorithm>

namespace qs::rawreg {

namespace {

// After the two signature letters comes a 16-bit entry count, and the entries start right after
// it.
constexpr std::uint32_t kCountAt = 2;
constexpr std::uint32_t kEntriesAt = 4;
constexpr std::uint32_t kLeafEntrySize = 8;
// The count field is 16 bits wide, so no leaf can record more entries than this.
constexpr std::uint32_t kMostLeafEntries = 0xFFFF;

std::uint32_t EntrySize(ListKind kind) { return kind == ListKind::Lf || kind == ListKind::Lh ? 8 : 4; }

// Maps a Latin-1 byte to its upper-case code point, for example 0xE9 to 0xC9, leaving 0xF7 as it
// is. 0xFF and 0xB5 map outside Latin-1, which is why the result is a char32_t.
char32_t Upcase(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    // Latin-1 letters: names with the compressed flag are Latin-1 code points.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c == 0xB5)
        return 0x39C;
    return c;
}

void ReadEntries(const HiveImage& image, std::uint32_t list, ListKind kind, std::vector<std::uint32_t>& out) {
    const std::uint32_t count = image.U16(list, kCountAt);
    const std::uint32_t step = EntrySize(kind);
    // The size is computed in 64 bits so a large count cannot wrap past the check. For example, an
    // lf with 3 entries needs 4 + 3 * 8 = 28 content bytes.
    if (static_cast<std::uint64_t>(count) * step + kEntriesAt > image.ContentSize(list))
        throw HiveError("a sub-key list holds more entries than its cell");
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(image.U32(list, kEntriesAt + i * step));
}

}  // namespace

ListKind KindOfList(const HiveImage& image, std::uint32_t list) {
    const std::string signature = image.Signature(list);
    if (signature == "lf")
        return ListKind::Lf;
    if (signature == "lh")
        return ListKind::Lh;
    if (signature == "li")
        return ListKind::Li;
    if (signature == "ri")
        return ListKind::Ri;
    throw HiveError("a sub-key list has an unknown signature");
}

std::vector<std::uint32_t> ReadSubKeyOffsets(const HiveImage& image, std::uint32_t list) {
    std::vector<std::uint32_t> keys;
    const ListKind kind = KindOfList(image, list);
    // Only an ri adds a level; its leaves are read one level down, and an ri found there is
    // treated as damage.
    if (kind != ListKind::Ri) {
        ReadEntries(image, list, kind, keys);
        return keys;
    }
    std::vector<std::uint32_t> leaves;
    ReadEntries(image, list, kind, leaves);
    for (std::uint32_t leaf : leaves) {
        const ListKind leafKind = KindOfList(image, leaf);
        if (leafKind == ListKind::Ri)
            throw HiveError("a root index holds another root index");
        ReadEntries(image, leaf, leafKind, keys);
    }
    return keys;
}

std::u32string UpcasedName(std::string_view name) {
    std::u32string upper;
    upper.reserve(name.size());
    for (char c : name)
        upper.push_back(Upcase(static_cast<unsigned char>(c)));
    return upper;
}

// Folds the upper-cased name with factor 37, wrapping modulo 2^32. For example, "ab" gives 65 * 37
// + 66 = 2471.
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 0;
    for (char32_t c : UpcasedName(name))
        hash = hash * 37 + static_cast<std::uint32_t>(c);
    return hash;
}

std::uint32_t EntryHint(ListKind kind, std::string_view name) {
    if (kind == ListKind::Lh)
        return NameHash(name);
    std::uint32_t hint = 0;
    // The lf hint is the first four bytes or fewer, packed low byte first and not upper-cased, so
    // "ab" gives 0x6261.
    for (std::size_t i = 0; i < 4 && i < name.size(); ++i)
        hint |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return hint;
}

std::uint32_t RemoveLeafEntry(HiveImage& image, std::uint32_t list, std::uint32_t key) {
    const std::uint32_t count = LeafCount(image, list);
    if (static_cast<std::uint64_t>(count) * kLeafEntrySize + kEntriesAt > image.ContentSize(list))
        throw HiveError("a sub-key list holds more entries than its cell");
    std::uint32_t at = 0;
    while (at < count && LeafKey(image, list, at) != key) ++at;
    // A key that is not in the list changes nothing and returns the same count.
    if (at == count)
        return count;
    const std::uint32_t from = kEntriesAt + kLeafEntrySize * at;
    // The entries after the removed one shift down by one slot, and the stale last slot now lies
    // past the new count. With count 3 and at 0, 16 bytes move from content offset 12 to offset 4.
    image.MoveBytes(list, from + kLeafEntrySize, list, from, kLeafEntrySize * (count - at - 1));
    image.PutU16(list, kCountAt, static_cast<std::uint16_t>(count - 1));
    return count - 1;
}

std::uint32_t LeafCount(const HiveImage& image, std::uint32_t list) { return image.U16(list, kCountAt); }

std::uint32_t LeafKey(const HiveImage& image, std::uint32_t list, std::uint32_t index) {
    return image.U32(list, kEntriesAt + kLeafEntrySize * index);
}

// The entries after the new one move up in place; they are copied to a new
// cell only when the list's cell is full, and the new cell has room for
// twice as many, so a key's n sub-keys cost n moves of the entries after
// each, not n copies of the whole list.
std::uint32_t InsertLeafEntry(HiveImage& image, std::uint32_t list, ListKind kind, std::uint32_t at,
                              const LeafEntry& entry) {
    const std::uint32_t count = list == kNoCell ? 0 : LeafCount(image, list);
    if (count >= kMostLeafEntries)
        throw HiveError("a sub-key list cannot hold more entries");
    const std::uint32_t before = kLeafEntrySize * at;
    // `at` must lie within 0..count; SortedPosition only returns values in that range.
    const std::uint32_t after = kLeafEntrySize * (count - at);
    const std::uint32_t gap = kEntriesAt + before;
    std::uint32_t target = list;
    if (list == kNoCell || image.ContentSize(list) < kEntriesAt + kLeafEntrySize * (count + 1)) {
        // The new cell has room for twice the count and at least one more entry, so count 5 gives
        // room 10 and count 0 gives room 1.
        const std::uint32_t room = std::clamp<std::uint32_t>(2 * count, count + 1, kMostLeafEntries);
        target = image.Allocate(kEntriesAt + kLeafEntrySize * room);
        image.PutBytes(target, 0, kind == ListKind::Lh ? "lh" : "lf");
        if (list != kNoCell) {
            // The entries before `at` keep their place, and those after move one slot up, leaving
            // the gap for the new entry. The old cell is freed only after both copies.
            image.MoveBytes(list, kEntriesAt, target, kEntriesAt, before);
            image.MoveBytes(list, gap, target, gap + kLeafEntrySize, after);
            image.Free(list);
        }
    } else {
        image.MoveBytes(list, gap, list, gap + kLeafEntrySize, after);
    }
    image.PutU32(target, gap, entry.key);
    image.PutU32(target, gap + 4, EntryHint(kind, entry.name));
    image.PutU16(target, kCountAt, static_cast<std::uint16_t>(count + 1));
    return target;
}

// Frees the list cells only, an ri's leaves first; the keys they point to are left alone.
void FreeList(HiveImage& image, std::uint32_t list) {
    if (KindOfList(image, list) == ListKind::Ri) {
        std::vector<std::uint32_t> leaves;
        ReadEntries(image, list, ListKind::Ri, leaves);
        for (std::uint32_t leaf : leaves)
            image.Free(leaf);
    }
    image.Free(list);
}

}  // namespace qs::rawreg
