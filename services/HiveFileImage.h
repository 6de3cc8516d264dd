// A hive file held in memory: its base block, its bins and its cells. Every
// read is checked against the cell it belongs to, so a damaged file can only
// make an operation fail, never make it read or write outside the hive.
//
// Changes are made inside a transaction: the image remembers the original of
// every small block it touches (a few hundred bytes, so that a change of a
// few fields copies little), and a failed operation is rolled back whole.
//
// Space is kept as the system keeps it: a freed cell joins the free cells
// next to it, and a new record takes the smallest free cell it fits in, so a
// hive that is edited over and over does not grow beyond what it holds.
#pragma once

#include "services/HiveFileNameIndex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::rawreg {

/// A hive that breaks the format, or a change it cannot take.
class HiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBaseBlockSize = 4096;
inline constexpr std::uint32_t kBinHeaderSize = 32;
inline constexpr std::uint32_t kPageSize = 4096;
/// No cell this writer makes is larger; a request beyond it is refused.
inline constexpr std::uint32_t kMaxCellSize = 1024 * 1024;

/// FILETIME of now (UTC), replaceable so tests can fix the time.
using HiveClock = std::function<std::uint64_t()>;
std::uint64_t FileTimeNow();

class HiveImage {
public:
    /// Takes the file's bytes and checks the base block and every bin and
    /// cell; throws HiveError when the file is no sound hive.
    void Load(std::vector<std::uint8_t> bytes, std::string fileName);

    std::uint32_t RootOffset() const { return root_; }
    std::uint32_t MinorVersion() const { return minor_; }
    std::uint32_t BinsSize() const { return binsSize_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    /// The free cells as (offset, size), in file order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> FreeCells() const;
    /// Names of sub-keys and values by key, found once and kept while the
    /// image changes only through this writer; dropped at a rollback.
    NameIndex& Names() const { return names_; }

    HiveClock Clock = FileTimeNow;

    // Reading: `cell` is a cell offset (relative to the first bin), `at` an
    // offset inside the cell's content (after its size field).
    bool IsUsedCell(std::uint32_t cell) const;
    /// The content size of a used cell (its size less the size field).
    std::uint32_t ContentSize(std::uint32_t cell) const;
    std::uint16_t U16(std::uint32_t cell, std::uint32_t at) const;
    std::uint32_t U32(std::uint32_t cell, std::uint32_t at) const;
    std::string Bytes(std::uint32_t cell, std::uint32_t at, std::uint32_t count) const;
    /// The two signature letters at the start of a used cell, or "" for no such cell.
    std::string Signature(std::uint32_t cell) const;

    // Writing; only inside a transaction.
    void PutU16(std::uint32_t cell, std::uint32_t at, std::uint16_t value);
    void PutU32(std::uint32_t cell, std::uint32_t at, std::uint32_t value);
    void PutU64(std::uint32_t cell, std::uint32_t at, std::uint64_t value);
    void PutBytes(std::uint32_t cell, std::uint32_t at, std::string_view bytes);
    /// Copies `count` bytes of one cell's content into a cell's content (the
    /// same cell or another); the two ranges may overlap.
    void MoveBytes(std::uint32_t fromCell, std::uint32_t fromAt, std::uint32_t toCell, std::uint32_t toAt,
                   std::uint32_t count);

    /// A used cell with room for `content` bytes: the smallest free cell
    /// that fits (split when larger), or a new bin when none does. The
    /// content is zeroed.
    std::uint32_t Allocate(std::uint32_t content);
    /// Marks a used cell free and joins it with free cells right before and
    /// after it (which are always in the same bin: a bin header separates bins).
    void Free(std::uint32_t cell);

    void BeginChange();
    /// Whether a byte was written since BeginChange.
    bool HasChanged() const { return !touchedBlocks_.empty(); }
    void EndChange();
    /// Restores every block changed since BeginChange.
    void Rollback();

private:
    void CheckBaseBlock();
    void IndexBins();
    void IndexCellsOfBin(std::uint32_t binOffset, std::uint32_t binSize);
    std::uint64_t FilePos(std::uint32_t cell, std::uint32_t at, std::uint32_t count) const;
    void Touch(std::uint64_t position, std::uint64_t count);
    void WriteRaw(std::uint64_t position, const void* data, std::size_t count);
    void SetUsed(std::uint32_t cell, bool used);
    void AddFree(std::uint32_t cell, std::uint32_t size);
    void RemoveFree(std::uint32_t cell);
    void WriteFreeSize(std::uint32_t cell, std::uint32_t size);
    void AddBin(std::uint32_t minimumContent);
    void RewriteBaseBlock();

    std::vector<std::uint8_t> bytes_;
    std::string fileName_;
    std::uint32_t root_ = kNoCell;
    std::uint32_t binsSize_ = 0;
    std::uint32_t minor_ = 0;
    /// One bit per 8 bytes of the bins area: a used cell starts there.
    std::vector<bool> usedStarts_;
    /// Free cells by offset (offset -> size) and by size (size, offset).
    std::map<std::uint32_t, std::uint32_t> freeByOffset_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> freeBySize_;
    mutable NameIndex names_;

    void ForgetChange();

    bool changing_ = false;
    /// The blocks changed since BeginChange, in the order of their first
    /// change, with a mark for each block of the image. The bytes they held
    /// then (those that lay inside the image) follow one another in
    /// `savedBytes_`, in the same order. Flat lists: one change may touch
    /// thousands of blocks (a long sub-key list moving up by one entry).
    std::vector<std::uint64_t> touchedBlocks_;
    std::vector<bool> touchedMarks_;
    std::vector<std::uint8_t> savedBytes_;
    std::size_t sizeAtBegin_ = 0;
};

}  // namespace qs::rawreg
