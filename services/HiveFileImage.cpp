/*
 * Keeps a hive file's bytes in memory, checks them on Load, and reads and writes its cells. Load
 * checks the base block, then walks every bin to build an index: one "used" flag per 8-byte slot,
 * plus the free cells kept both by offset and by size. Every read goes through FilePos, which
 * checks the range against the cell's content size. Every write goes through WriteRaw and Touch,
 * which work only between BeginChange and EndChange and save each 512-byte block's old bytes on
 * first touch. Rollback puts those bytes back, cuts off any growth and rebuilds the index from the
 * restored bytes.
 */
#include "services/HiveFileImage.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qs::rawreg {

namespace {

// Base block fields.
constexpr std::size_t kSignatureAt = 0;
// Byte offsets within the base block; the checksum covers the words before kChecksumAt.
constexpr std::size_t kTimeStampAt = 12;
constexpr std::size_t kMinorAt = 24;
constexpr std::size_t kRootAt = 36;
constexpr std::size_t kBinsSizeAt = 40;
constexpr std::size_t kFileNameAt = 48;
constexpr std::size_t kFileNameBytes = 64;
constexpr std::size_t kChecksumAt = 508;

// Bin header fields.
constexpr std::size_t kBinOffsetAt = 4;
constexpr std::size_t kBinSizeAt = 8;
constexpr std::size_t kBinTimeStampAt = 20;

// Cell starts and sizes are multiples of 8, so usedStarts_ needs one flag per 8 bytes of the bins
// area.
constexpr std::uint32_t kCellAlignment = 8;
/// What a change remembers of the bytes it overwrites, at least.
constexpr std::uint64_t kUndoBlock = 512;
// Allocate rounds each cell up to 16 bytes: 20 content bytes plus the 4-byte size field give 24,
// stored as a 32-byte cell.
constexpr std::uint32_t kAllocationGranule = 16;

// Little-endian; p must have 4 readable bytes.
std::uint32_t ReadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Writes the low count bytes of value, least significant first; higher bytes are dropped.
void StoreLE(std::uint8_t* p, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

/// The stored checksum is the exclusive-or of the words before it; the
/// system stores a sum of all ones as 0xFFFFFFFE and a sum of 0 as 1.
bool ChecksumMatches(const std::uint8_t* block) {
    // The words are XORed together in order: 508 / 4 = 127 words, stopping just before the stored
    // checksum.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kChecksumAt; i += 4)
        sum ^= ReadLE32(block + i);
    const std::uint32_t stored = ReadLE32(block + kChecksumAt);
    return stored == sum || (sum == 0xFFFFFFFFu && stored == 0xFFFFFFFEu) || (sum == 0 && stored == 1);
}

// RoundUp(24, 16) = 32; the sum is taken in 64 bits, then narrowed to 32.
std::uint32_t RoundUp(std::uint64_t value, std::uint32_t granule) {
    return static_cast<std::uint32_t>((value + granule - 1) / granule * granule);
}

}  // namespace

std::uint64_t FileTimeNow() {
    // 100-ns intervals between 1601-01-01 and 1970-01-01.
    constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
    // The nanosecond count is cut down to whole 100-ns units before the epoch offset is added.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochAsFileTime +
           static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

void HiveImage::Load(std::vector<std::uint8_t> bytes, std::string fileName) {
    // The members are replaced before any check, so a throw leaves the image holding the refused
    // bytes.
    bytes_ = std::move(bytes);
    fileName_ = std::move(fileName);
    CheckBaseBlock();
    IndexBins();
}

void HiveImage::CheckBaseBlock() {
    // A hive needs the base block and at least one page of bins.
    if (bytes_.size() < kBaseBlockSize + kPageSize)
        throw HiveError("the file is too short for a hive");
    if (std::memcmp(bytes_.data() + kSignatureAt, "regf", 4) != 0)
        throw HiveError("the base block has no \"regf\" signature");
    if (!ChecksumMatches(bytes_.data()))
        throw HiveError("the base block checksum is wrong");
    binsSize_ = ReadLE32(bytes_.data() + kBinsSizeAt);
    root_ = ReadLE32(bytes_.data() + kRootAt);
    minor_ = ReadLE32(bytes_.data() + kMinorAt);
    // The bins area must be a nonzero whole number of pages that fits after the base block; any
    // bytes beyond it are never indexed.
    if (binsSize_ == 0 || binsSize_ % kPageSize != 0 || binsSize_ > bytes_.size() - kBaseBlockSize)
        throw HiveError("the bins area size does not fit the file");
}

void HiveImage::IndexBins() {
    // Each index is rebuilt from scratch, which lets Rollback reuse this walk.
    usedStarts_.assign(binsSize_ / kCellAlignment, false);
    freeByOffset_.clear();
    freeBySize_.clear();
    names_.Clear();
    std::uint32_t offset = 0;
    // Each bin must give its own offset and fit in the rest of the area, so the bins cover it end
    // to end without gaps.
    while (offset < binsSize_) {
        const std::uint8_t* header = bytes_.data() + kBaseBlockSize + offset;
        if (std::memcmp(header, "hbin", 4) != 0)
            throw HiveError("a bin has no \"hbin\" signature");
        const std::uint32_t size = ReadLE32(header + kBinSizeAt);
        if (ReadLE32(header + kBinOffsetAt) != offset || size < kPageSize || size % kPageSize != 0 ||
            size > binsSize_ - offset)
            throw HiveError("a bin header gives a wrong offset or size");
        IndexCellsOfBin(offset, size);
        offset += size;
    }
    // Checked only after all bins are indexed, since the root may lie in any bin.
    if (!IsUsedCell(root_))
        throw HiveError("the root key offset points to no cell in use");
}

void HiveImage::IndexCellsOfBin(std::uint32_t binOffset, std::uint32_t binSize) {
    const std::uint32_t end = binOffset + binSize;
    std::uint32_t cell = binOffset + kBinHeaderSize;
    while (cell < end) {
        // At least 4 bytes must remain for the size field.
        if (end - cell < 4)
            throw HiveError("a cell runs past the end of its bin");
        // A negative size marks a used cell and a positive one a free cell. Widening to 64 bits
        // keeps the negation of INT32_MIN from overflowing; that value then fails the size check
        // below.
        const auto raw = static_cast<std::int32_t>(ReadLE32(bytes_.data() + kBaseBlockSize + cell));
        const std::int64_t signedSize = raw;
        const std::uint64_t size = signedSize < 0 ? static_cast<std::uint64_t>(-signedSize)
                                                  : static_cast<std::uint64_t>(signedSize);
        if (size < kCellAlignment || size % kCellAlignment != 0 || size > end - cell)
            throw HiveError("a cell has a size of 0, a misaligned size or runs past its bin");
        if (raw < 0)
            usedStarts_[cell / kCellAlignment] = true;
        else
            AddFree(cell, static_cast<std::uint32_t>(size));
        cell += static_cast<std::uint32_t>(size);
    }
}

bool HiveImage::IsUsedCell(std::uint32_t cell) const {
    return cell < binsSize_ && cell % kCellAlignment == 0 && usedStarts_[cell / kCellAlignment];
}

// A used cell stores its total size, size field included, negated: a raw -32 gives 28 content
// bytes.
std::uint32_t HiveImage::ContentSize(std::uint32_t cell) const {
    if (!IsUsedCell(cell))
        throw HiveError("an offset points to no cell in use");
    const auto raw = static_cast<std::int32_t>(ReadLE32(bytes_.data() + kBaseBlockSize + cell));
    return static_cast<std::uint32_t>(-static_cast<std::int64_t>(raw)) - 4;
}

// at and count are measured from the start of the content, just after the size field. The sum is
// taken in 64 bits so a huge count cannot wrap past the check.
std::uint64_t HiveImage::FilePos(std::uint32_t cell, std::uint32_t at, std::uint32_t count) const {
    const std::uint64_t content = ContentSize(cell);
    if (static_cast<std::uint64_t>(at) + count > content)
        throw HiveError("a record reaches past the end of its cell");
    return static_cast<std::uint64_t>(kBaseBlockSize) + cell + 4 + at;
}

std::uint16_t HiveImage::U16(std::uint32_t cell, std::uint32_t at) const {
    const std::uint8_t* p = bytes_.data() + FilePos(cell, at, 2);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t HiveImage::U32(std::uint32_t cell, std::uint32_t at) const {
    return ReadLE32(bytes_.data() + FilePos(cell, at, 4));
}

std::string HiveImage::Bytes(std::uint32_t cell, std::uint32_t at, std::uint32_t count) const {
    const std::uint8_t* p = bytes_.data() + FilePos(cell, at, count);
    return std::string(reinterpret_cast<const char*>(p), count);
}

// Returns an empty string instead of throwing, so callers can test a cell's kind without a try.
std::string HiveImage::Signature(std::uint32_t cell) const {
    if (!IsUsedCell(cell) || ContentSize(cell) < 2)
        return {};
    return Bytes(cell, 0, 2);
}

// Only a block's first touch within a change saves its bytes. Example: position 500, count 20
// touches blocks 0 and 1. Bytes at or past sizeAtBegin_ are not saved, because Rollback truncates
// them away.
void HiveImage::Touch(std::uint64_t position, std::uint64_t count) {
    if (!changing_)
        throw std::logic_error("hive image changed outside a change");
    for (std::uint64_t block = position / kUndoBlock; block * kUndoBlock < position + count; ++block) {
        if (block >= touchedMarks_.size())
            touchedMarks_.resize(std::max<std::size_t>(block + 1, 2 * touchedMarks_.size()));
        if (touchedMarks_[block])
            continue;
        touchedMarks_[block] = true;
        touchedBlocks_.push_back(block);
        const std::uint64_t start = block * kUndoBlock;
        if (start < sizeAtBegin_) {
            const std::uint64_t end = std::min<std::uint64_t>(start + kUndoBlock, sizeAtBegin_);
            savedBytes_.insert(savedBytes_.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(start),
                               bytes_.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
}

void HiveImage::WriteRaw(std::uint64_t position, const void* data, std::size_t count) {
    Touch(position, count);
    std::memcpy(bytes_.data() + position, data, count);
}

// Both ranges are checked before anything moves. memmove lets them overlap, and only the
// destination needs saving.
void HiveImage::MoveBytes(std::uint32_t fromCell, std::uint32_t fromAt, std::uint32_t toCell, std::uint32_t toAt,
                          std::uint32_t count) {
    const std::uint64_t from = FilePos(fromCell, fromAt, count);
    const std::uint64_t to = FilePos(toCell, toAt, count);
    Touch(to, count);
    std::memmove(bytes_.data() + to, bytes_.data() + from, count);
}

void HiveImage::PutU16(std::uint32_t cell, std::uint32_t at, std::uint16_t value) {
    std::uint8_t raw[2];
    StoreLE(raw, value, 2);
    WriteRaw(FilePos(cell, at, 2), raw, 2);
}

void HiveImage::PutU32(std::uint32_t cell, std::uint32_t at, std::uint32_t value) {
    std::uint8_t raw[4];
    StoreLE(raw, value, 4);
    WriteRaw(FilePos(cell, at, 4), raw, 4);
}

void HiveImage::PutU64(std::uint32_t cell, std::uint32_t at, std::uint64_t value) {
    std::uint8_t raw[8];
    StoreLE(raw, value, 8);
    WriteRaw(FilePos(cell, at, 8), raw, 8);
}

void HiveImage::PutBytes(std::uint32_t cell, std::uint32_t at, std::string_view bytes) {
    if (bytes.empty())
        return;
    WriteRaw(FilePos(cell, at, static_cast<std::uint32_t>(bytes.size())), bytes.data(), bytes.size());
}

// Changes only the index, which is not undone by Touch; Rollback rebuilds it from the bytes.
void HiveImage::SetUsed(std::uint32_t cell, bool used) { usedStarts_[cell / kCellAlignment] = used; }

std::vector<std::pair<std::uint32_t, std::uint32_t>> HiveImage::FreeCells() const {
    return {freeByOffset_.begin(), freeByOffset_.end()};
}

// The two free maps must always hold the same cells; only AddFree and RemoveFree change them.
void HiveImage::AddFree(std::uint32_t cell, std::uint32_t size) {
    freeByOffset_.emplace(cell, size);
    freeBySize_.emplace(size, cell);
}

// The cell must be in the free index; the find result is used unchecked.
void HiveImage::RemoveFree(std::uint32_t cell) {
    const auto at = freeByOffset_.find(cell);
    freeBySize_.erase({at->second, cell});
    freeByOffset_.erase(at);
}

// A free cell stores its size as a positive number.
void HiveImage::WriteFreeSize(std::uint32_t cell, std::uint32_t size) {
    std::uint8_t raw[4];
    StoreLE(raw, size, 4);
    WriteRaw(kBaseBlockSize + static_cast<std::uint64_t>(cell), raw, 4);
}

// Picks the smallest free cell large enough, adding a bin when none is. Example: content 20 needs
// a 32-byte cell; from a free cell of 4064 bytes, 4032 stay free at cell + 32.
std::uint32_t HiveImage::Allocate(std::uint32_t content) {
    if (content > kMaxCellSize)
        throw HiveError("a record is too large for this writer");
    const std::uint32_t size = RoundUp(static_cast<std::uint64_t>(content) + 4, kAllocationGranule);
    auto fit = freeBySize_.lower_bound({size, 0});
    if (fit == freeBySize_.end()) {
        AddBin(size);
        fit = freeBySize_.lower_bound({size, 0});
        if (fit == freeBySize_.end())
            throw std::logic_error("a new bin is too small");
    }
    const auto [freeSize, cell] = *fit;
    RemoveFree(cell);
    if (const std::uint32_t rest = freeSize - size; rest > 0) {
        AddFree(cell + size, rest);
        WriteFreeSize(cell + size, rest);
    }
    // The whole new cell is zeroed, and its size is stored negated to mark it used.
    std::vector<std::uint8_t> fresh(size, 0);
    StoreLE(fresh.data(), static_cast<std::uint32_t>(-static_cast<std::int32_t>(size)), 4);
    WriteRaw(kBaseBlockSize + static_cast<std::uint64_t>(cell), fresh.data(), fresh.size());
    SetUsed(cell, true);
    return cell;
}

// Merges the freed cell with a free cell right after it and one right before it. A cell that
// merges into the one before it loses its own start. The content bytes are left as they were; only
// the size field changes.
void HiveImage::Free(std::uint32_t cell) {
    std::uint32_t start = cell;
    std::uint32_t size = ContentSize(cell) + 4;
    SetUsed(cell, false);
    if (const auto next = freeByOffset_.find(cell + size); next != freeByOffset_.end()) {
        size += next->second;
        RemoveFree(next->first);
    }
    if (auto previous = freeByOffset_.lower_bound(cell); previous != freeByOffset_.begin()) {
        --previous;
        if (previous->first + previous->second == cell) {
            start = previous->first;
            size += previous->second;
            RemoveFree(start);
        }
    }
    AddFree(start, size);
    WriteFreeSize(start, size);
}

void HiveImage::AddBin(std::uint32_t cellSize) {
    // The bin holds its header and the requested cell, rounded up to whole pages.
    const std::uint32_t binSize = RoundUp(static_cast<std::uint64_t>(cellSize) + kBinHeaderSize, kPageSize);
    const std::uint32_t offset = binsSize_;
    if (static_cast<std::uint64_t>(offset) + binSize > 0x7FFFFFFFu)
        throw HiveError("the hive would grow past its largest size");
    const std::uint64_t position = kBaseBlockSize + static_cast<std::uint64_t>(offset);
    // Whatever followed the bins area in the file is not part of the hive.
    if (bytes_.size() < position + binSize)
        bytes_.resize(position + binSize);
    std::vector<std::uint8_t> bin(binSize, 0);
    std::memcpy(bin.data(), "hbin", 4);
    StoreLE(bin.data() + kBinOffsetAt, offset, 4);
    StoreLE(bin.data() + kBinSizeAt, binSize, 4);
    StoreLE(bin.data() + kBinTimeStampAt, Clock(), 8);
    // The rest of the new bin after its header becomes a single free cell.
    StoreLE(bin.data() + kBinHeaderSize, binSize - kBinHeaderSize, 4);
    WriteRaw(position, bin.data(), bin.size());
    binsSize_ += binSize;
    usedStarts_.resize(binsSize_ / kCellAlignment, false);
    AddFree(offset + kBinHeaderSize, binSize - kBinHeaderSize);
    // The base block must show the new bins size and a fresh checksum.
    RewriteBaseBlock();
}

// Only the first 512 bytes are rebuilt: the time stamp, the bins size, the name tail and an XOR
// checksum over the words before it.
void HiveImage::RewriteBaseBlock() {
    std::uint8_t block[kChecksumAt + 4];
    std::memcpy(block, bytes_.data(), sizeof block);
    StoreLE(block + kTimeStampAt, Clock(), 8);
    StoreLE(block + kBinsSizeAt, binsSize_, 4);
    // The file-name field holds the end of the file's name, UTF-16LE, zero-terminated.
    constexpr std::size_t kNameChars = kFileNameBytes / 2 - 1;
    std::memset(block + kFileNameAt, 0, kFileNameBytes);
    const std::string_view name = fileName_;
    const std::string_view tail = name.size() > kNameChars ? name.substr(name.size() - kNameChars) : name;
    for (std::size_t i = 0; i < tail.size(); ++i)
        block[kFileNameAt + 2 * i] = static_cast<std::uint8_t>(tail[i]);
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < kChecksumAt; i += 4)
        checksum ^= ReadLE32(block + i);
    StoreLE(block + kChecksumAt, checksum, 4);
    WriteRaw(0, block, sizeof block);
}

void HiveImage::BeginChange() {
    // Drops the undo record of the previous change and notes the size that Rollback returns to.
    ForgetChange();
    changing_ = true;
    sizeAtBegin_ = bytes_.size();
}

void HiveImage::ForgetChange() {
    for (std::uint64_t block : touchedBlocks_) touchedMarks_[block] = false;
    touchedBlocks_.clear();
    savedBytes_.clear();
}

void HiveImage::EndChange() {
    changing_ = false;
    ForgetChange();
}

void HiveImage::Rollback() {
    // The vector only grows during a change, so this never cuts before the saved blocks are copied
    // back.
    bytes_.resize(std::max(bytes_.size(), sizeAtBegin_));
    std::size_t saved = 0;
    // savedBytes_ is read back in the same order Touch filled it. Blocks that start past the old
    // size saved nothing and are skipped, so the offsets stay in step.
    for (std::uint64_t block : touchedBlocks_) {
        const std::uint64_t start = block * kUndoBlock;
        if (start >= sizeAtBegin_)
            continue;
        const std::uint64_t length = std::min<std::uint64_t>(kUndoBlock, sizeAtBegin_ - start);
        std::copy_n(savedBytes_.begin() + static_cast<std::ptrdiff_t>(saved), length,
                    bytes_.begin() + static_cast<std::ptrdiff_t>(start));
        saved += length;
    }
    bytes_.resize(sizeAtBegin_);
    EndChange();
    // The image is as it was when it was last checked, so its index rebuilds.
    CheckBaseBlock();
    IndexBins();
}

}  // namespace qs::rawreg
