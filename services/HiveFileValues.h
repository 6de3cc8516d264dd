// Value records ("vk"), their data (inline, in a data cell, or split over a
// big-data record "db") and a key's value list.
#pragma once

#include "services/HiveFileImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::rawreg {

/// Records of a size at most this are read from one data cell; larger data
/// of newer hives is split over a big-data record.
inline constexpr std::uint32_t kBigDataSegment = 16344;

/// The value record offsets of a key, in list order.
std::vector<std::uint32_t> ValueOffsets(const HiveImage& image, std::uint32_t key);
/// The name of a value record (8-bit or UTF-16 as its flags say).
std::string ValueName(const HiveImage& image, std::uint32_t value);
std::uint32_t ValueType(const HiveImage& image, std::uint32_t value);
/// The data bytes of a value record.
std::string ValueData(const HiveImage& image, std::uint32_t value);

/// The record of the named value (names compared ignoring ASCII case; an
/// empty name is the key's default value).
std::optional<std::uint32_t> FindValue(const HiveImage& image, std::uint32_t key, std::string_view name);

/// Checks that the value list, the records and their data lie in sound cells.
void CheckValues(const HiveImage& image, std::uint32_t key);

/// Writes the value (replacing one of the same name, which moves to the end
/// of the list) and keeps the key's largest-name and largest-data fields.
void SetValue(HiveImage& image, std::uint32_t key, std::string_view name, std::uint32_t type, std::string_view data);
/// Removes the named value; false when the key has none of that name.
bool RemoveValue(HiveImage& image, std::uint32_t key, std::string_view name);
/// Frees every value of the key and its list, leaving the key without values.
void RemoveAllValues(HiveImage& image, std::uint32_t key);

}  // namespace qs::rawreg
