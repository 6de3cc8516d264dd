// A minimal PE image with one ".rsrc" section that holds a version resource,
// with the offsets of its parts, so tests can damage exactly one of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

/// One version resource of an image: its name id, its language and the file
/// version a.b.c.d it holds.
struct VersionResource {
    std::uint32_t nameId = 1;
    std::uint32_t language = 0x409;
    std::uint16_t a = 0, b = 0, c = 0, d = 0;
};

/// An image whose version resources are the given ones: one name directory
/// per distinct name id. Entries are sorted by id, as linkers write them and
/// as Windows expects when it searches them.
inline std::string BuildPeImageWithVersions(std::vector<VersionResource> resources) {
    std::sort(resources.begin(), resources.end(), [](const VersionResource& x, const VersionResource& y) {
        return x.nameId != y.nameId ? x.nameId < y.nameId : x.language < y.language;
    });
    std::vector<std::uint32_t> names;
    for (const VersionResource& r : resources)
        if (std::find(names.begin(), names.end(), r.nameId) == names.end())
            names.push_back(r.nameId);
    constexpr std::uint32_t kSectionRva = 0x1000;
    constexpr std::size_t kSectionOffset = 0x200;
    constexpr std::size_t kBlockSize = 92;  // header, key, padding and fixed info
    const std::size_t typeDir = 0x18;
    std::size_t at = typeDir + 16 + 8 * names.size();
    std::vector<std::size_t> languageDirs;
    for (std::uint32_t name : names) {
        languageDirs.push_back(at);
        at += 16 + 8 * static_cast<std::size_t>(std::count_if(resources.begin(), resources.end(),
                                                           [&](const VersionResource& r) { return r.nameId == name; }));
    }
    const std::size_t dataEntries = at;
    const std::size_t blocks = dataEntries + 16 * resources.size();
    const std::size_t sectionSize = (blocks + kBlockSize * resources.size() + 0x1FF) & ~std::size_t{0x1FF};

    // The headers and the single version resource of BuildPeImage, then a
    // section of the size this tree needs, cleared for it.
    PeImage image = BuildPeImage(0, 0, 0, 0);
    const std::string versionBlock = image.bytes.substr(image.versionBlock, kBlockSize);
    image.bytes.assign(image.bytes.substr(0, kSectionOffset));
    image.bytes.resize(kSectionOffset + sectionSize, '\0');
    image.Put32(image.optionalHeader + 92 + 4 + 2 * 8 + 4, static_cast<std::uint32_t>(sectionSize));
    image.Put32(image.sectionTable + 8, static_cast<std::uint32_t>(sectionSize));
    image.Put32(image.sectionTable + 16, static_cast<std::uint32_t>(sectionSize));

    const std::size_t root = kSectionOffset;
    image.Put16(root + 14, 1);
    image.Put32(root + 16, 16);
    image.Put32(root + 20, 0x80000000u | static_cast<std::uint32_t>(typeDir));
    image.Put16(root + typeDir + 14, static_cast<std::uint16_t>(names.size()));
    std::size_t entry = 0;
    for (std::size_t n = 0; n < names.size(); ++n) {
        image.Put32(root + typeDir + 16 + 8 * n, names[n]);
        image.Put32(root + typeDir + 20 + 8 * n, 0x80000000u | static_cast<std::uint32_t>(languageDirs[n]));
        std::uint16_t languages = 0;
        for (const VersionResource& r : resources) {
            if (r.nameId != names[n])
                continue;
            const std::size_t slot = root + languageDirs[n] + 16 + 8 * languages++;
            const std::size_t data = dataEntries + 16 * entry;
            const std::size_t block = blocks + kBlockSize * entry++;
            image.Put32(slot, r.language);
            image.Put32(slot + 4, static_cast<std::uint32_t>(data));
            image.Put32(root + data, kSectionRva + static_cast<std::uint32_t>(block));
            image.Put32(root + data + 4, static_cast<std::uint32_t>(kBlockSize));
            image.bytes.replace(root + block, kBlockSize, versionBlock);
            const std::size_t fixed = root + block + (image.fixedInfo - image.versionBlock);
            image.Put32(fixed + 8, (static_cast<std::uint32_t>(r.a) << 16) | r.b);
            image.Put32(fixed + 12, (static_cast<std::uint32_t>(r.c) << 16) | r.d);
        }
        image.Put16(root + languageDirs[n] + 14, languages);
    }
    return image.bytes;
}

}  // namespace qs::test
