/*
 * Reads and writes a key's values in a hive image. The key record holds a count and a list cell of
 * value-record offsets. Each value record's data sits either inline in the record (at most 4
 * bytes), in one data cell, or in segments listed by a big-data record. Lookups go through a
 * per-key map of folded names kept in the image's NameIndex, which is built from the list on first
 * use. SetValue, RemoveValue and RemoveAllValues change list, index and cells together, and
 * SetValue also raises the key's largest-name and largest-data fields, which nothing here lowers.
 */
#include "services/HiveFileValues.h"

#include "platform/Text.h"
#include "services/HiveFileKeys.h"

#include <algorithm>

namespace qs::rawreg {

namespace {

// Field offsets of a value record, after its cell size.
constexpr std::uint32_t kNameLengthAt = 2;
constexpr std::uint32_t kDataSizeAt = 4;
constexpr std::uint32_t kDataAt = 8;
constexpr std::uint32_t kTypeAt = 12;
constexpr std::uint32_t kFlagsAt = 16;
constexpr std::uint32_t kNameAt = 20;
// Records written here always carry this flag, with the name stored one byte per character.
constexpr std::uint16_t kNameIsAscii = 0x0001;
// The high bit of the size field marks data held in the record's data field itself; the low bits
// are then its size.
constexpr std::uint32_t kDataInline = 0x80000000u;

// Big-data record: count of segments at 2, segment list at 4.
constexpr std::uint32_t kSegmentCountAt = 2;
constexpr std::uint32_t kSegmentListAt = 4;
// Big-data records are looked for only in hives of this minor version or later; in older ones a
// large size is read as one data cell.
constexpr std::uint32_t kFirstBigDataMinor = 4;

// Reads little-endian 16-bit units: a unit below 0x100 becomes that byte and any other becomes
// '?', so bytes 41 00 3A 04 give "A?". A trailing odd byte is dropped.
std::string Utf16ToBytes(const std::string& raw) {
    std::string text;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8;
        text.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    }
    return text;
}

// Reads the name and the whole data only to raise the errors their reading meets, such as an
// inline size over 4 or a short big-data record; the results are thrown away.
void CheckValueRecord(const HiveImage& image, std::uint32_t value) {
    if (image.Signature(value) != "vk")
        throw HiveError("a value list entry is no value record");
    (void)ValueName(image, value);
    (void)ValueData(image, value);
}

// All three must hold, so 20000 bytes in a minor-3 hive, or a cell without the "db" signature, are
// read as one plain data cell.
bool IsBigData(const HiveImage& image, std::uint32_t cell, std::uint32_t size) {
    return size > kBigDataSegment && image.MinorVersion() >= kFirstBigDataMinor && image.Signature(cell) == "db";
}

// Segment i's offset sits at 4*i in the segment list. Each segment gives at most kBigDataSegment
// bytes and the last only the rest: size 40000 reads 16344 + 16344 + 7312. Segments past the size
// are not read; too few throw.
std::string BigData(const HiveImage& image, std::uint32_t record, std::uint32_t size) {
    const std::uint32_t count = image.U16(record, kSegmentCountAt);
    const std::uint32_t list = image.U32(record, kSegmentListAt);
    std::string data;
    for (std::uint32_t i = 0; i < count && data.size() < size; ++i) {
        const std::uint32_t segment = image.U32(list, 4 * i);
        const std::uint32_t take = std::min<std::uint32_t>(kBigDataSegment, size - static_cast<std::uint32_t>(data.size()));
        data += image.Bytes(segment, 0, take);
    }
    if (data.size() != size)
        throw HiveError("a big-data record holds less than its value's size");
    return data;
}

// A size of 0 without the inline bit is empty data with no cell, as ValueData also treats it.
bool HasDataCell(const HiveImage& image, std::uint32_t value) {
    const std::uint32_t size = image.U32(value, kDataSizeAt);
    return (size & kDataInline) == 0 && size != 0;
}

// Frees segments, then the segment list, then the big-data record, then the value record, reading
// each offset before the cell holding it is freed.
void FreeValueRecord(HiveImage& image, std::uint32_t value) {
    if (HasDataCell(image, value)) {
        const std::uint32_t size = image.U32(value, kDataSizeAt);
        const std::uint32_t cell = image.U32(value, kDataAt);
        if (IsBigData(image, cell, size)) {
            const std::uint32_t count = image.U16(cell, kSegmentCountAt);
            const std::uint32_t list = image.U32(cell, kSegmentListAt);
            for (std::uint32_t i = 0; i < count; ++i)
                image.Free(image.U32(list, 4 * i));
            image.Free(list);
        }
        image.Free(cell);
    }
    image.Free(value);
}

/// Appends a value record to the key's list. A full list moves to a cell of
/// twice its room (the old cell is freed), so n values added one by one
/// copy about 2n entries in all, not n*n/2.
void AppendToValueList(HiveImage& image, std::uint32_t key, std::uint32_t value) {
    const std::uint32_t count = image.U32(key, nk::ValueCount);
    // A key without values has no list cell to reuse, whatever its list field holds.
    std::uint32_t list = count > 0 ? image.U32(key, nk::ValueList) : kNoCell;
    const std::uint32_t needed = 4 * (count + 1);
    if (list == kNoCell || image.ContentSize(list) < needed) {
        // The new cell gets twice the current entries' bytes (8*count), capped at kMaxCellSize but
        // never below what is needed. With count 10 a 40-byte list is full, needed is 44, and room
        // becomes 80; a first value gets 4 bytes.
        const std::uint32_t room = std::max(needed, std::min(8 * count, kMaxCellSize));
        const std::uint32_t fresh = image.Allocate(room);
        if (list != kNoCell) {
            image.PutBytes(fresh, 0, image.Bytes(list, 0, 4 * count));
            image.Free(list);
        }
        list = fresh;
    }
    // The entry is written before the count and list fields, so the key points at the new cell
    // only once it holds every entry.
    image.PutU32(list, 4 * count, value);
    image.PutU32(key, nk::ValueCount, count + 1);
    image.PutU32(key, nk::ValueList, list);
}

/// Takes the entry of the record out of the key's list, keeping the order of
/// the others; the list is freed with its last entry.
void RemoveFromValueList(HiveImage& image, std::uint32_t key, std::uint32_t value) {
    const std::vector<std::uint32_t> values = ValueOffsets(image, key);
    const auto at = static_cast<std::uint32_t>(std::find(values.begin(), values.end(), value) - values.begin());
    const auto count = static_cast<std::uint32_t>(values.size());
    const std::uint32_t list = image.U32(key, nk::ValueList);
    // The last entry takes the list cell with it, and the list field is reset to kNoCell.
    if (count == 1) {
        image.Free(list);
        image.PutU32(key, nk::ValueList, kNoCell);
    } else {
        // Entries after `at` move up one 4-byte slot and the freed last slot is zeroed; the cell
        // keeps its size. With A B C D and B removed, C and D copy to slots 1 and 2, slot 3
        // becomes 0, and the count becomes 3.
        image.PutBytes(list, 4 * at, image.Bytes(list, 4 * (at + 1), 4 * (count - at - 1)));
        image.PutU32(list, 4 * (count - 1), 0);
    }
    image.PutU32(key, nk::ValueCount, count - 1);
}

// Returns the key's cached map of folded names, building it on first call. Cells without the "vk"
// signature are skipped here rather than thrown on, so such entries cannot be found by name.
NameIndex::Names& ValueIndex(const HiveImage& image, std::uint32_t key) {
    if (NameIndex::Names* index = image.Names().ValuesOf(key))
        return *index;
    // Read in list order: of two names that fold alike, the first is found.
    NameIndex::Names& fresh = image.Names().NewValues(key);
    for (std::uint32_t value : ValueOffsets(image, key))
        if (image.Signature(value) == "vk")
            fresh.try_emplace(NameIndex::Folded(ValueName(image, value)), value);
    return fresh;
}

/// Takes an existing record out of the key: list, index and cells.
void DropValue(HiveImage& image, std::uint32_t key, std::uint32_t value, std::string_view name) {
    // The list and index entries go before the cells are freed; `name` must fold like the stored
    // name for the index entry to be erased.
    RemoveFromValueList(image, key, value);
    ValueIndex(image, key).erase(NameIndex::Folded(name));
    FreeValueRecord(image, value);
}

std::uint32_t WriteValueRecord(HiveImage& image, std::string_view name, std::uint32_t type, std::string_view data) {
    std::uint32_t dataCell = kNoCell;
    std::uint32_t sizeField = static_cast<std::uint32_t>(data.size());
    std::uint32_t inlineData = 0;
    // Only numbers and empty data stand in the record itself, as Windows and
    // every reader expect.
    if (data.empty() || (type == 4 && data.size() == 4)) {
        // Inline bytes are packed little-endian into the data field: type 4 with bytes 01 02 00 00
        // gives 0x00000201 and size field 0x80000004, and empty data gives 0x80000000 with a zero
        // data field.
        sizeField |= kDataInline;
        for (std::size_t i = 0; i < data.size(); ++i)
            inlineData |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    } else {
        dataCell = image.Allocate(static_cast<std::uint32_t>(data.size()));
        image.PutBytes(dataCell, 0, data);
    }
    // The record cell holds the 20 fixed bytes after the cell size plus the name's bytes.
    const std::uint32_t value = image.Allocate(kNameAt + static_cast<std::uint32_t>(name.size()));
    image.PutBytes(value, 0, "vk");
    image.PutU16(value, kNameLengthAt, static_cast<std::uint16_t>(name.size()));
    image.PutU32(value, kDataSizeAt, sizeField);
    image.PutU32(value, kDataAt, dataCell == kNoCell ? inlineData : dataCell);
    image.PutU32(value, kTypeAt, type);
    image.PutU16(value, kFlagsAt, kNameIsAscii);
    image.PutBytes(value, kNameAt, name);
    return value;
}

// The largest name is counted in UTF-16 bytes, twice the characters, although the name is stored
// in 8 bits, so a 5-character name gives 10. Both fields only grow.
void RaiseLargestFields(HiveImage& image, std::uint32_t key, std::string_view name, std::size_t dataSize) {
    const auto nameBytes = static_cast<std::uint32_t>(2 * name.size());
    image.PutU32(key, nk::MaxValueName, std::max(image.U32(key, nk::MaxValueName), nameBytes));
    image.PutU32(key, nk::MaxValueData, std::max(image.U32(key, nk::MaxValueData), static_cast<std::uint32_t>(dataSize)));
}

}  // namespace

std::vector<std::uint32_t> ValueOffsets(const HiveImage& image, std::uint32_t key) {
    const std::uint32_t count = image.U32(key, nk::ValueCount);
    std::vector<std::uint32_t> values;
    if (count == 0)
        return values;
    const std::uint32_t list = image.U32(key, nk::ValueList);
    // The product is taken in 64 bits, so a count near 2^32 cannot wrap to a small number and pass
    // the check.
    if (static_cast<std::uint64_t>(count) * 4 > image.ContentSize(list))
        throw HiveError("a value list holds more entries than its cell");
    values.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        values.push_back(image.U32(list, 4 * i));
    return values;
}

std::string ValueName(const HiveImage& image, std::uint32_t value) {
    const std::uint32_t length = image.U16(value, kNameLengthAt);
    const std::string raw = image.Bytes(value, kNameAt, length);
    // The length field counts stored bytes in both cases, so a UTF-16 name of 3 characters has
    // length 6.
    if (length == 0 || (image.U16(value, kFlagsAt) & kNameIsAscii) != 0)
        return raw;
    return Utf16ToBytes(raw);
}

std::uint32_t ValueType(const HiveImage& image, std::uint32_t value) { return image.U32(value, kTypeAt); }

std::string ValueData(const HiveImage& image, std::uint32_t value) {
    const std::uint32_t sizeField = image.U32(value, kDataSizeAt);
    // Inline data is the first `size` bytes of the data field itself.
    if ((sizeField & kDataInline) != 0) {
        const std::uint32_t size = sizeField & ~kDataInline;
        if (size > 4)
            throw HiveError("inline value data is larger than 4 bytes");
        return image.Bytes(value, kDataAt, size);
    }
    if (sizeField == 0)
        return {};
    const std::uint32_t cell = image.U32(value, kDataAt);
    if (IsBigData(image, cell, sizeField))
        return BigData(image, cell, sizeField);
    return image.Bytes(cell, 0, sizeField);
}

// Of two stored names that fold alike, only the first in list order can be found, as the index
// keeps the first one it read.
std::optional<std::uint32_t> FindValue(const HiveImage& image, std::uint32_t key, std::string_view name) {
    const NameIndex::Names& index = ValueIndex(image, key);
    const auto found = index.find(NameIndex::Folded(name));
    if (found == index.end())
        return std::nullopt;
    return found->second;
}

void CheckValues(const HiveImage& image, std::uint32_t key) {
    for (std::uint32_t value : ValueOffsets(image, key))
        CheckValueRecord(image, value);
}

// An existing value of the name is dropped first, so the new record goes to the end of the list
// and the index entry is overwritten with its cell.
void SetValue(HiveImage& image, std::uint32_t key, std::string_view name, std::uint32_t type, std::string_view data) {
    if (const auto old = FindValue(image, key, name))
        DropValue(image, key, *old, name);
    const std::uint32_t value = WriteValueRecord(image, name, type, data);
    AppendToValueList(image, key, value);
    ValueIndex(image, key)[NameIndex::Folded(name)] = value;
    RaiseLargestFields(image, key, name, data.size());
}

bool RemoveValue(HiveImage& image, std::uint32_t key, std::string_view name) {
    const auto old = FindValue(image, key, name);
    if (!old)
        return false;
    DropValue(image, key, *old, name);
    return true;
}

// Records are freed before the list that names them. The largest-name and largest-data fields are
// left as they are.
void RemoveAllValues(HiveImage& image, std::uint32_t key) {
    const std::vector<std::uint32_t> values = ValueOffsets(image, key);
    for (std::uint32_t value : values)
        FreeValueRecord(image, value);
    if (!values.empty())
        image.Free(image.U32(key, nk::ValueList));
    image.PutU32(key, nk::ValueCount, 0);
    image.PutU32(key, nk::ValueList, kNoCell);
    // The index is emptied, not forgotten, so later lookups find no names without rereading the
    // list.
    if (NameIndex::Names* index = image.Names().ValuesOf(key))
        index->clear();
}

}  // namespace qs::rawreg
