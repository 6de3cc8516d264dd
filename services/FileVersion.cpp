/*
 * Reads the fixed version numbers of a PE image by following its headers down to the version
 * resource: DOS header, PE and optional headers, the resource entry of the data directory, the
 * section table, then three fixed levels of the resource tree (type 16, id 1, one language), a
 * data entry and the VS_FIXEDFILEINFO block. ImageReader gets every byte through a ByteReader
 * callback, so the same walk serves an image in memory and a file read piece by piece with pread.
 * ResourceDirectoryRva fills sections_ and Read sets resourceBase_ before the tree lookups run,
 * since FileOffsetOf and every directory read depend on them. Because the walk has fixed depth and
 * never recurses, a resource tree that points back at itself cannot make it loop.
 */
#include "services/FileVersion.h"

#include "platform/FileSystem.h"

#include <array>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace qs {

namespace {

constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kOptionalHeader32 = 0x10B;
constexpr std::uint16_t kOptionalHeader64 = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kVersionResourceId = 1;
constexpr std::uint32_t kUsEnglish = 0x409;
// The primary language is the low ten bits of a language id; 0 is neutral
// (0x000 itself, and the user's and the system's default, 0x400 and 0x800).
constexpr std::uint32_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint32_t kLanguageNeutral = 0;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::size_t kSectionHeaderSize = 40;
// No real image has more sections; the cap bounds the work a lying header can ask for.
constexpr std::uint32_t kMaxSections = 96;
constexpr std::uint32_t kHighBit = 0x80000000u;
// A version resource is a few kilobytes; a size beyond this is a lie.
constexpr std::uint32_t kMaxVersionResourceSize = 1u << 20;

// Assembled from single bytes, so the result is little-endian whatever the host's byte order.
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One section-table entry, kept only for mapping addresses to file offsets.
struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

class ImageReader {
public:
    explicit ImageReader(const ByteReader& read) : read_(read) {}

    std::optional<FixedFileVersion> Read() {
        std::optional<std::uint64_t> resourceRva = ResourceDirectoryRva();
        if (!resourceRva)
            return std::nullopt;
        // The 16-byte directory header itself must lie inside one section's raw data, or nothing
        // in the tree can be read.
        std::optional<std::uint64_t> base = FileOffsetOf(*resourceRva, 16);
        if (!base)
            return std::nullopt;
        resourceBase_ = *base;
        std::optional<std::uint32_t> typeDir = FindEntry(0, kVersionResourceType);
        // The high bit in an entry's data field marks a subdirectory; below the type level there
        // must be one, not a data entry.
        if (!typeDir || !(*typeDir & kHighBit))
            return std::nullopt;
        // Windows reads the version from the resource of id 1 only; a file
        // whose version resources all have other ids has no version.
        std::optional<std::uint32_t> nameDir = FindEntry(*typeDir & ~kHighBit, kVersionResourceId);
        if (!nameDir || !(*nameDir & kHighBit))
            return std::nullopt;
        std::optional<std::uint32_t> dataEntry = PreferredLanguage(*nameDir & ~kHighBit);
        // At the language level the entry must be a data entry, so the high bit must be clear.
        if (!dataEntry || (*dataEntry & kHighBit))
            return std::nullopt;
        return VersionFromDataEntry(*dataEntry);
    }

private:
    bool Bytes(std::uint64_t offset, std::size_t size, unsigned char* out) const { return read_(offset, size, out); }

    std::optional<std::uint64_t> ResourceDirectoryRva() {
        std::array<unsigned char, 64> dos{};
        if (!Bytes(0, dos.size(), dos.data()) || dos[0] != 'M' || dos[1] != 'Z')
            return std::nullopt;
        // The PE header's offset is the 32-bit field at 0x3C of the DOS header.
        const std::uint64_t peOffset = Le32(&dos[0x3C]);
        std::array<unsigned char, 24> pe{};
        // 24 bytes are the signature plus the COFF file header, whose section count is at 6 and
        // optional-header size at 20 of this array.
        if (!Bytes(peOffset, pe.size(), pe.data()) || Le32(pe.data()) != kPeSignature)
            return std::nullopt;
        const std::uint32_t sectionCount = Le16(&pe[6]);
        const std::uint32_t optionalSize = Le16(&pe[20]);
        const std::uint64_t optionalOffset = peOffset + pe.size();
        // Fewer than two bytes cannot even hold the magic read below.
        if (sectionCount > kMaxSections || optionalSize < 2)
            return std::nullopt;

        std::vector<unsigned char> optional(optionalSize);
        if (!Bytes(optionalOffset, optional.size(), optional.data()))
            return std::nullopt;
        const std::uint16_t magic = Le16(optional.data());
        std::size_t countAt = 0;
        if (magic == kOptionalHeader32)
            countAt = 92;
        else if (magic == kOptionalHeader64)
            countAt = 108;
        else
            return std::nullopt;
        // The data directory starts right after its entry count, with 8 bytes per entry; for PE32
        // the resource entry is at 92 + 4 + 16 = 112.
        const std::size_t entryAt = countAt + 4 + 8 * kResourceDirectoryIndex;
        // The count must exceed the resource index, or the image's directory stops before the
        // resource entry.
        if (entryAt + 8 > optional.size() || Le32(&optional[countAt]) <= kResourceDirectoryIndex)
            return std::nullopt;
        const std::uint32_t rva = Le32(&optional[entryAt]);
        // An address of 0 means the image has no resources; the section table follows the optional
        // header, at its stated size.
        if (rva == 0 || !ReadSections(optionalOffset + optionalSize, sectionCount))
            return std::nullopt;
        return rva;
    }

    bool ReadSections(std::uint64_t offset, std::uint32_t count) {
        // The count is at most 96 here, so the table is at most 3840 bytes.
        std::vector<unsigned char> table(static_cast<std::size_t>(count) * kSectionHeaderSize);
        if (!Bytes(offset, table.size(), table.data()))
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* h = &table[i * kSectionHeaderSize];
            sections_.push_back({Le32(h + 12), Le32(h + 8), Le32(h + 16), Le32(h + 20)});
        }
        return true;
    }

    /// The file offset of `size` bytes at the address, when one section holds them all.
    std::optional<std::uint64_t> FileOffsetOf(std::uint64_t rva, std::uint64_t size) const {
        for (const Section& s : sections_) {
            // An address counts as in the section up to the larger of its virtual and raw sizes,
            // but the bytes must then come from the raw part. Example: address 0x1000, raw offset
            // 0x400, raw size 0x200; asking 16 bytes at 0x1010 gives file offset 0x410, while
            // asking them at 0x11F8 gives nothing. The first section holding the address decides.
            const std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva < s.virtualAddress || rva - s.virtualAddress >= extent)
                continue;
            const std::uint64_t inSection = rva - s.virtualAddress;
            if (inSection + size > s.rawSize)
                return std::nullopt;
            return static_cast<std::uint64_t>(s.rawOffset) + inSection;
        }
        return std::nullopt;
    }

    struct DirectoryHeader {
        std::uint32_t named;
        std::uint32_t total;
    };

    std::optional<DirectoryHeader> Directory(std::uint32_t offset) const {
        unsigned char header[16];
        if (!Bytes(resourceBase_ + offset, sizeof header, header))
            return std::nullopt;
        // Named entries come first in the entry array, then id entries; total counts both.
        return DirectoryHeader{Le16(header + 12), static_cast<std::uint32_t>(Le16(header + 12)) + Le16(header + 14)};
    }

    /// The data field of the directory's entry with the numeric id.
    std::optional<std::uint32_t> FindEntry(std::uint32_t directory, std::uint32_t id) const {
        std::optional<DirectoryHeader> header = Directory(directory);
        if (!header)
            return std::nullopt;
        // Starting at the named count skips named entries, whose first field is a name offset and
        // could otherwise equal a numeric id.
        for (std::uint32_t i = header->named; i < header->total; ++i) {
            unsigned char entry[8];
            if (!Bytes(resourceBase_ + directory + 16 + 8ull * i, sizeof entry, entry))
                return std::nullopt;
            if (Le32(entry) == id)
                return Le32(entry + 4);
        }
        return std::nullopt;
    }

    /// The data field of the language a resource in several languages is
    /// read in: US English, else a language-neutral one, else the first.
    std::optional<std::uint32_t> PreferredLanguage(std::uint32_t directory) const {
        std::optional<DirectoryHeader> header = Directory(directory);
        if (!header || header->total == 0)
            return std::nullopt;
        std::optional<std::uint32_t> neutral, first;
        for (std::uint32_t i = 0; i < header->total; ++i) {
            unsigned char entry[8];
            if (!Bytes(resourceBase_ + directory + 16 + 8ull * i, sizeof entry, entry))
                return std::nullopt;
            const std::uint32_t id = Le32(entry);
            const std::uint32_t data = Le32(entry + 4);
            if (i < header->named) {
                // A language is a number; a named entry is none, but still the first.
                if (!first)
                    first = data;
                continue;
            }
            // US English wins at once, even after a neutral entry has been seen.
            if (id == kUsEnglish)
                return data;
            if (!neutral && (id & kPrimaryLanguageMask) == kLanguageNeutral)
                neutral = data;
            if (!first)
                first = data;
        }
        return neutral ? neutral : first;
    }

    std::optional<FixedFileVersion> VersionFromDataEntry(std::uint32_t offset) const {
        unsigned char entry[16];
        if (!Bytes(resourceBase_ + offset, sizeof entry, entry))
            return std::nullopt;
        // The data entry holds the resource's address at 0 and its size at 4; the size is capped
        // before anything is allocated from it.
        const std::uint32_t size = Le32(entry + 4);
        if (size > kMaxVersionResourceSize)
            return std::nullopt;
        std::optional<std::uint64_t> at = FileOffsetOf(Le32(entry), size);
        if (!at)
            return std::nullopt;
        std::vector<unsigned char> data(size);
        if (!Bytes(*at, data.size(), data.data()))
            return std::nullopt;
        return FixedInfoOf(data);
    }

    /// The block's header (length, value length, type) is followed by its key
    /// in UTF-16 with a terminating zero, padded to 32 bits, then the value.
    static std::optional<FixedFileVersion> FixedInfoOf(const std::vector<unsigned char>& block) {
        if (block.size() < 6)
            return std::nullopt;
        const std::size_t valueLength = Le16(&block[2]);
        // The key begins after the 6-byte header and is scanned one UTF-16 unit at a time up to
        // its zero. Example: "VS_VERSION_INFO" runs 6 + 30 = 36, the zero brings 38, padding 40,
        // so the block must hold at least 92 bytes. Without a zero the position passes the end and
        // the size check below fails.
        std::size_t pos = 6;
        while (pos + 2 <= block.size() && Le16(&block[pos]) != 0)
            pos += 2;
        pos += 2;
        pos = (pos + 3) & ~static_cast<std::size_t>(3);
        if (valueLength < kFixedInfoSize || pos + kFixedInfoSize > block.size())
            return std::nullopt;
        const unsigned char* info = &block[pos];
        if (Le32(info) != kFixedInfoSignature)
            return std::nullopt;
        // File version at 8 and 12, product version at 16 and 20 of the fixed block, after its
        // signature and structure version.
        return FixedFileVersion{Le32(info + 8), Le32(info + 12), Le32(info + 16), Le32(info + 20)};
    }

    const ByteReader& read_;
    std::vector<Section> sections_;
    std::uint64_t resourceBase_ = 0;
};

}  // namespace

// The reader lives only for this call and holds the callback by reference, which stays valid
// throughout.
std::optional<FixedFileVersion> ReadFixedFileVersion(const ByteReader& read) { return ImageReader(read).Read(); }

std::optional<FixedFileVersion> ReadFixedFileVersion(std::string_view image) {
    return ReadFixedFileVersion([image](std::uint64_t offset, std::size_t size, void* out) {
        // Comparing size with the bytes left after offset cannot overflow, as offset + size could.
        if (offset > image.size() || size > image.size() - offset)
            return false;
        // An empty table (no sections, a resource of no bytes) asks for no
        // bytes into no buffer, perhaps from an empty image without one:
        // memcpy must never see those null pointers.
        if (size > 0)
            std::memcpy(out, image.data() + offset, size);
        return true;
    });
}

std::string FileVersionText(const FixedFileVersion& v) {
    // Example: MS 0x00060001 and LS 0x23F00000 give "6.1.9200.0".
    return std::to_string(v.fileVersionMS >> 16) + "." + std::to_string(v.fileVersionMS & 0xFFFF) + "." +
           std::to_string(v.fileVersionLS >> 16) + "." + std::to_string(v.fileVersionLS & 0xFFFF);
}

std::string GetFileVersionText(std::string_view file) {
    const int fd = OpenFileForReading(file);
    if (fd < 0)
        return {};
    std::optional<FixedFileVersion> version =
        ReadFixedFileVersion([fd](std::uint64_t offset, std::size_t size, void* out) {
            auto* bytes = static_cast<unsigned char*>(out);
            std::size_t done = 0;
            while (done < size) {
                // pread may return fewer bytes than asked, so the loop continues from where it
                // stopped; 0 at end of file or -1 on error ends the read as a failure.
                const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
                if (got <= 0)
                    return false;
                done += static_cast<std::size_t>(got);
            }
            return true;
        });
    ::close(fd);
    return version ? FileVersionText(*version) : std::string();
}

}  // namespace qs
