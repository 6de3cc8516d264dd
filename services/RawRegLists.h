// Sub-key lists: the leaf lists "lf" and "lh" (offset and hint per entry),
// the index leaf "li" (offsets only) and the root index "ri" (a list of leaf
// lists). Every kind is read; only "lf" and "lh" lists are ever rewritten.
#pragma once

#include "services/RawRegImage.h"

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
/// Writes a leaf list of the kind into a new cell and returns the cell.
std::uint32_t WriteLeafList(HiveImage& image, ListKind kind, const std::vector<LeafEntry>& entries);
/// Rewrites a leaf list in its own cell (the entries must fit).
void RewriteLeafList(HiveImage& image, std::uint32_t list, ListKind kind, const std::vector<LeafEntry>& entries);

/// Frees a list cell and, for a root index, the leaf lists it holds.
void FreeList(HiveImage& image, std::uint32_t list);

}  // namespace qs::rawreg
