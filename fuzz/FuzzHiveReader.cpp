// Feeds arbitrary bytes as a hive file to the hive reader and, when it opens,
// walks every key and value and makes a few changes. What must hold for any
// file: no crash, a refused change leaves the file byte for byte as it was,
// and what is written at close opens again.
#include "services/HiveFile.h"
#include "platform/FileSystem.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using qs::fuzz::Check;
using qs::fuzz::Workspace;
using qs::fuzz::WriteBytes;

void Walk(const qs::TRegistryHive& hive, const std::string& path, int depth) {
    if (depth > 8)
        return;
    (void)qs::HiveValues(hive, path);
    const auto names = qs::HiveSubKeyNames(hive, path);
    if (!names)
        return;
    for (const std::string& name : *names)
        if (!name.empty() && name.find('\\') == std::string::npos)
            Walk(hive, path.empty() ? name : path + "\\" + name, depth + 1);
}

/// A change that fails must leave the file untouched.
template <typename Change>
void ChangeOrKeep(const std::string& file, Change change) {
    const auto before = qs::ReadFileBytes(file);
    if (!change())
        Check(qs::ReadFileBytes(file) == before);
}

/// The base block's checksum made right, so that inputs get past it to the
/// rest of the reader: the XOR of its first 127 double words, at 0x1FC.
std::string WithBaseBlockChecksum(std::string_view input) {
    std::string bytes(input);
    if (bytes.size() < 0x200)
        return bytes;
    std::uint32_t sum = 0;
    for (size_t offset = 0; offset < 0x1FC; offset += 4) {
        std::uint32_t word = 0;
        for (int i = 3; i >= 0; --i)
            word = word << 8 | static_cast<unsigned char>(bytes[offset + i]);
        sum ^= word;
    }
    for (int i = 0; i < 4; ++i)
        bytes[0x1FC + i] = static_cast<char>(sum >> (8 * i) & 0xFF);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace workspace;
    static const std::string file = workspace.file("hive");
    WriteBytes(file, WithBaseBlockChecksum(std::string_view(reinterpret_cast<const char*>(data), size)));
    qs::TRegistryHive hive;
    if (!qs::OpenHiveFile(hive, file, qs::HiveReadWriteParse))
        return 0;
    Walk(hive, "", 0);
    ChangeOrKeep(file, [&] { return qs::HiveWriteValue(hive, "Fuzz\\Key", 1, "value", "Name"); });
    ChangeOrKeep(file, [&] { return qs::HiveWriteValue(hive, "", 3, "01,02,03", "Bytes"); });
    ChangeOrKeep(file, [&] { return qs::HiveDeleteValue(hive, "", "Bytes"); });
    if (const auto names = qs::HiveSubKeyNames(hive, ""); names && !names->empty())
        ChangeOrKeep(file, [&] { return qs::HiveDeleteKey(hive, names->front()); });
    qs::CloseHiveFile(hive);
    // What was written is a sound hive again.
    Check(qs::OpenHiveFile(hive, file, qs::HiveReadParse));
    return 0;
}
