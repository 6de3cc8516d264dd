// A minimal PE image with one ".rsrc" section that holds a version resource,
// with the offsets of its parts, so tests can damage exactly one of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace qs::test {

struct PeImage {
    std::string bytes;
    // File offsets of the parts a test may damage.
    std::size_t peHeader = 0;
    std::size_t optionalHeader = 0;
    std::size_t sectionTable = 0;
    std::size_t resourceRoot = 0;
    std::size_t dataEntry = 0;
    std::size_t versionBlock = 0;
    std::size_t fixedInfo = 0;

    void Put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

/// An image whose file version is a.b.c.d; 64-bit images use the PE32+ header.
inline PeImage BuildPeImage(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, bool is64 = false) {
    constexpr std::uint32_t kSectionRva = 0x1000;
    constexpr std::size_t kSectionOffset = 0x200;
    constexpr std::size_t kSectionSize = 0x200;
    PeImage image;
    image.bytes.assign(kSectionOffset + kSectionSize, '\0');
    image.bytes[0] = 'M';
    image.bytes[1] = 'Z';
    image.peHeader = 0x80;
    image.Put32(0x3C, static_cast<std::uint32_t>(image.peHeader));
    std::memcpy(&image.bytes[image.peHeader], "PE\0\0", 4);
    image.Put16(image.peHeader + 4, is64 ? 0x8664 : 0x14C);
    image.Put16(image.peHeader + 6, 1);  // one section
    const std::uint16_t optionalSize = is64 ? 240 : 224;
    image.Put16(image.peHeader + 20, optionalSize);
    image.optionalHeader = image.peHeader + 24;
    image.Put16(image.optionalHeader, is64 ? 0x20B : 0x10B);
    const std::size_t countAt = image.optionalHeader + (is64 ? 108 : 92);
    image.Put32(countAt, 16);
    image.Put32(countAt + 4 + 2 * 8, kSectionRva);  // the resource directory
    image.Put32(countAt + 4 + 2 * 8 + 4, static_cast<std::uint32_t>(kSectionSize));

    image.sectionTable = image.optionalHeader + optionalSize;
    std::memcpy(&image.bytes[image.sectionTable], ".rsrc", 5);
    image.Put32(image.sectionTable + 8, static_cast<std::uint32_t>(kSectionSize));
    image.Put32(image.sectionTable + 12, kSectionRva);
    image.Put32(image.sectionTable + 16, static_cast<std::uint32_t>(kSectionSize));
    image.Put32(image.sectionTable + 20, static_cast<std::uint32_t>(kSectionOffset));

    // Resource tree: type 16 -> name 1 -> language 0x409 -> data entry.
    const std::size_t root = kSectionOffset;
    image.resourceRoot = root;
    image.Put16(root + 14, 1);
    image.Put32(root + 16, 16);
    image.Put32(root + 20, 0x80000000u | 0x18);
    image.Put16(root + 0x18 + 14, 1);
    image.Put32(root + 0x18 + 16, 1);
    image.Put32(root + 0x18 + 20, 0x80000000u | 0x30);
    image.Put16(root + 0x30 + 14, 1);
    image.Put32(root + 0x30 + 16, 0x409);
    image.Put32(root + 0x30 + 20, 0x48);
    image.dataEntry = root + 0x48;

    // The version block: header, key "VS_VERSION_INFO" in UTF-16, padding, fixed info.
    const std::uint32_t blockOffset = 0x58;
    image.versionBlock = root + blockOffset;
    const std::string key = "VS_VERSION_INFO";
    const std::size_t fixedAt = (6 + 2 * (key.size() + 1) + 3) & ~std::size_t{3};
    const std::uint16_t blockLength = static_cast<std::uint16_t>(fixedAt + 52);
    image.Put32(image.dataEntry, kSectionRva + blockOffset);
    image.Put32(image.dataEntry + 4, blockLength);
    image.Put16(image.versionBlock, blockLength);
    image.Put16(image.versionBlock + 2, 52);
    for (std::size_t i = 0; i < key.size(); ++i)
        image.bytes[image.versionBlock + 6 + 2 * i] = key[i];
    image.fixedInfo = image.versionBlock + fixedAt;
    image.Put32(image.fixedInfo, 0xFEEF04BD);
    image.Put32(image.fixedInfo + 4, 0x10000);
    image.Put32(image.fixedInfo + 8, (static_cast<std::uint32_t>(a) << 16) | b);
    image.Put32(image.fixedInfo + 12, (static_cast<std::uint32_t>(c) << 16) | d);
    image.Put32(image.fixedInfo + 16, 0x00090008);
    image.Put32(image.fixedInfo + 20, 0x00070006);
    return image;
}

}  // namespace qs::test
