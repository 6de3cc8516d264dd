// Key records ("nk"): reading names and sub-keys, the check of the whole key
// tree when a hive is opened, creating a sub-key and deleting a key tree.
// Security records ("sk") are shared by keys and counted: a new key takes
// its parent's and counts it, a deleted key releases it.
#pragma once

#include "services/HiveFileImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::rawreg {

// Field offsets of a key record, after its cell size.
namespace nk {
inline constexpr std::uint32_t Flags = 2;
inline constexpr std::uint32_t TimeStamp = 4;
inline constexpr std::uint32_t Parent = 16;
inline constexpr std::uint32_t SubKeyCount = 20;
inline constexpr std::uint32_t VolatileSubKeyCount = 24;
inline constexpr std::uint32_t SubKeyList = 28;
inline constexpr std::uint32_t VolatileSubKeyList = 32;
inline constexpr std::uint32_t ValueCount = 36;
inline constexpr std::uint32_t ValueList = 40;
inline constexpr std::uint32_t Security = 44;
inline constexpr std::uint32_t ClassName = 48;
inline constexpr std::uint32_t MaxSubKeyName = 52;
inline constexpr std::uint32_t MaxSubKeyClass = 56;
inline constexpr std::uint32_t MaxValueName = 60;
inline constexpr std::uint32_t MaxValueData = 64;
inline constexpr std::uint32_t NameLength = 72;
inline constexpr std::uint32_t ClassLength = 74;
inline constexpr std::uint32_t Name = 76;
inline constexpr std::uint16_t CompressedName = 0x0020;
}  // namespace nk

/// Longest key name this writer accepts.
inline constexpr std::size_t kMaxKeyNameLength = 255;
/// Deepest key tree walked; deeper trees are treated as damaged.
inline constexpr int kMaxKeyDepth = 512;

/// The key's name (UTF-16 names become 8-bit, "?" for what has no 8-bit form).
std::string KeyName(const HiveImage& image, std::uint32_t key);
/// The sub-key offsets of a key, in list order.
std::vector<std::uint32_t> SubKeys(const HiveImage& image, std::uint32_t key);
/// The sub-key of that name (ignoring ASCII case).
std::optional<std::uint32_t> FindSubKey(const HiveImage& image, std::uint32_t key, std::string_view name);

/// Checks every key, list and value reachable from the root: signatures,
/// offsets, sizes and counts; a key met twice (a cycle) or a tree deeper than
/// kMaxKeyDepth is damage. Throws HiveError.
void CheckKeyTree(const HiveImage& image);

/// Creates a sub-key under `parent`; the name must not exist yet.
std::uint32_t CreateSubKey(HiveImage& image, std::uint32_t parent, std::string_view name);
/// Deletes `key`, a sub-key of `parent`, with every key and value below it.
void DeleteKeyTree(HiveImage& image, std::uint32_t parent, std::uint32_t key);

}  // namespace qs::rawreg
