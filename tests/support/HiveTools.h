// Hive files for tests: a minimal hive built byte by byte, a hive with a
// hand-made key tree for damaged-file cases, and the real peers that read
// and write hives (hivexsh, hivexregedit, regfexport), run without a shell.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/ToolRun.h"
#include "support/TestSupport.h"

extern char** environ;

namespace qs::test {

inline void PutLE(std::string& bytes, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline std::uint32_t GetLE32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

/// Recomputes the base block checksum (XOR of the words at 0..507).
inline void FixChecksum(std::string& hive) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 508; i += 4)
        sum ^= GetLE32(hive, i);
    PutLE(hive, 508, sum, 4);
}

// Cell offsets of the minimal hive.
inline constexpr std::uint32_t kFixtureRoot = 0x20;
inline constexpr std::uint32_t kFixtureSecurity = 0x80;
inline constexpr std::uint32_t kFixtureFree = 0xB0;

/// A hive of one 4096-byte bin: the root key "ROOT" (96-byte cell at 0x20),
/// one security record used once (48 bytes at 0x80) and one free cell of
/// 3920 bytes. Minor version 5, like the hives of current systems.
inline std::string MinimalHive() {
    std::string hive(8192, '\0');
    std::memcpy(hive.data(), "regf", 4);
    PutLE(hive, 4, 1, 4);
    PutLE(hive, 8, 1, 4);
    PutLE(hive, 20, 1, 4);
    PutLE(hive, 24, 5, 4);
    PutLE(hive, 32, 1, 4);
    PutLE(hive, 36, kFixtureRoot, 4);
    PutLE(hive, 40, 4096, 4);
    PutLE(hive, 44, 1, 4);
    FixChecksum(hive);

    const std::size_t bin = 4096;
    std::memcpy(hive.data() + bin, "hbin", 4);
    PutLE(hive, bin + 8, 4096, 4);

    const std::size_t root = bin + kFixtureRoot;
    PutLE(hive, root, static_cast<std::uint32_t>(-96), 4);
    std::memcpy(hive.data() + root + 4, "nk", 2);
    PutLE(hive, root + 6, 0x2C, 2);
    PutLE(hive, root + 4 + 16, 0xFFFFFFFF, 4);   // parent
    PutLE(hive, root + 4 + 28, 0xFFFFFFFF, 4);   // sub-key list
    PutLE(hive, root + 4 + 32, 0xFFFFFFFF, 4);   // volatile list
    PutLE(hive, root + 4 + 40, 0xFFFFFFFF, 4);   // value list
    PutLE(hive, root + 4 + 44, kFixtureSecurity, 4);
    PutLE(hive, root + 4 + 48, 0xFFFFFFFF, 4);   // class
    PutLE(hive, root + 4 + 72, 4, 2);
    std::memcpy(hive.data() + root + 4 + 76, "ROOT", 4);

    const std::size_t sk = bin + kFixtureSecurity;
    PutLE(hive, sk, static_cast<std::uint32_t>(-48), 4);
    std::memcpy(hive.data() + sk + 4, "sk", 2);
    PutLE(hive, sk + 4 + 4, kFixtureSecurity, 4);
    PutLE(hive, sk + 4 + 8, kFixtureSecurity, 4);
    PutLE(hive, sk + 4 + 12, 1, 4);
    PutLE(hive, sk + 4 + 16, 20, 4);
    hive[sk + 4 + 20] = 1;                        // revision
    PutLE(hive, sk + 4 + 22, 0x8004, 2);          // self-relative, DACL present (none given)

    PutLE(hive, bin + kFixtureFree, 4096 - kFixtureFree, 4);
    return hive;
}

/// The tools the hive checks need; a test skips with a message when one is missing.
inline std::string MissingHiveTool(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools)
        if (!ToolAvailable(tool))
            return tool + " is not installed";
    return {};
}

/// Runs hivexsh commands (one a line) against the hive; `write` commits.
inline ToolRun Hivexsh(const std::string& hive, const std::string& commands, bool write,
                       const std::string& scratchFolder) {
    const std::string script = scratchFolder + "/hivexsh-commands.txt";
    writeFile(script, commands);
    std::vector<std::string> argv{"hivexsh"};
    if (write)
        argv.push_back("-w");
    argv.insert(argv.end(), {"-f", script, hive});
    return RunCapture(argv, scratchFolder);
}

}  // namespace qs::test
