// The version number that a Windows program or library carries in its
// version resource, read straight from the file.
//
// The file comes from anywhere (a source folder, a download), so every
// offset it states is checked against the file's real size before it is
// followed: a truncated file, one whose headers point outside it or one whose
// resource tree runs in circles simply has no version.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// The numbers of the fixed part of a version resource: the most and least
/// significant 32 bits of the file version and of the product version.
struct FixedFileVersion {
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;

    bool operator==(const FixedFileVersion&) const = default;
};

/// Reads `size` bytes at `offset` into `out`; false when they are not all there.
using ByteReader = std::function<bool(std::uint64_t offset, std::size_t size, void* out)>;

/// The fixed version of a PE image (32- or 64-bit) whose bytes the reader
/// gives, from its version resource of id 1 (in US English, else a neutral
/// language, else the first); nothing when the image has no such resource or
/// is not sound.
std::optional<FixedFileVersion> ReadFixedFileVersion(const ByteReader& read);
/// The same for an image held in memory.
std::optional<FixedFileVersion> ReadFixedFileVersion(std::string_view image);

/// "a.b.c.d": the high and low halves of the most significant word, then of
/// the least significant word, in decimal.
std::string FileVersionText(const FixedFileVersion& version);
/// The file version of the file as "a.b.c.d"; empty when the file cannot be
/// read or has no version resource. Only the headers and the resource are
/// read, never the whole file.
std::string GetFileVersionText(std::string_view file);

}  // namespace qs
