// Sub-key lists: the leaf lists "lf" and "lh" (offset and hint per entry),
// the index leaf "li" (offsets only) and the root index "ri" (a list of leaf
// lists). Every kind is read; only "lf" and "lh" lists are ever rewritten.
#pragma once

#include "services/HiveFileImage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::rawreg {

enum class ListKind { None, Lf, Lh, Li, Ri };

/// The kind of the list cell at `list`; HiveError for a cell of any other kind.
ListKind KindOfList(const HiveImage& image, std::uint32_t list);

/// The key offsets of a list of any kind, in list order.
std::vector<std::uint32_t> ReadSubKeyOffsets(const HiveImage& image, std::uint32_t list);

/// Windows' sort key of a name: each character upper-cased.
std::u32string UpcasedName(std::string_view name);
/// The hash an "lh" entry carries: h = 37 h + upper-case character.
std::uint32_t NameHash(std::string_view name);

struct LeafEntry {
    std::uint32_t key = kNoCell;
    std::string name;
};

/// The 4-byte hint of an entry of a list of the kind (Lf or Lh).
std::uint32_t EntryHint(ListKind kind, std::string_view name);
/// Removes the key's entry from a leaf list, which keeps its cell: the
/// entries after it move up, as they stand, and no name is read. Returns the
/// entries left.
std::uint32_t RemoveLeafEntry(HiveImage& image, std::uint32_t list, std::uint32_t key);
/// The number of entries of a leaf list.
std::uint32_t LeafCount(const HiveImage& image, std::uint32_t list);
/// The key of entry `index` of a leaf list.
std::uint32_t LeafKey(const HiveImage& image, std::uint32_t list, std::uint32_t index);
/// Inserts an entry before entry `at` of a leaf list of the kind (kNoCell
/// for a key that has none yet) and returns the list's cell. A full list
/// moves to a cell of twice its room, and the old cell is freed, so adding
/// n keys one by one writes about 2n entries in all, not n*n/2.
std::uint32_t InsertLeafEntry(HiveImage& image, std::uint32_t list, ListKind kind, std::uint32_t at,
                              const LeafEntry& entry);

/// Frees a list cell and, for a root index, the leaf lists it holds.
void FreeList(HiveImage& image, std::uint32_t list);

}  // namespace qs::rawreg
