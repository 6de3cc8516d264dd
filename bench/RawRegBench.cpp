// The Hive command's writer against a hive of about 20 MB: 10,000 values of
// mixed types written into an open hive, as a build writes them into a
// target's SOFTWARE hive.
#include "services/raw_reg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes the low `count` bytes of `value`, least significant first, so the caller must keep at +
// count within the string; for example, value 0x8004 with count 2 gives the bytes 0x04 then 0x80.
void PutLE(std::string& bytes, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

/// A hive of one bin holding a root key and its security record.
std::string EmptyHive() {
    // Two 4096-byte blocks: a header block, then one bin whose cells are laid out below.
    std::string hive(8192, '\0');
    std::memcpy(hive.data(), "regf", 4);
    PutLE(hive, 4, 1, 4);
    PutLE(hive, 8, 1, 4);
    PutLE(hive, 20, 1, 4);
    PutLE(hive, 24, 5, 4);
    PutLE(hive, 32, 1, 4);
    PutLE(hive, 36, 0x20, 4);
    PutLE(hive, 40, 4096, 4);
    // The header checksum XORs the 127 four-byte words of the first 508 bytes, read in host order,
    // and is stored right after them, so it must be computed after every other header field is
    // set.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 508; i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, hive.data() + i, 4);
        sum ^= word;
    }
    PutLE(hive, 508, sum, 4);
    std::memcpy(hive.data() + 4096, "hbin", 4);
    PutLE(hive, 4096 + 8, 4096, 4);
    const std::size_t root = 4096 + 0x20;
    // The root cell runs from 0x20 to the sk cell at 0x80, which is the 96 bytes its size field
    // gives.
    PutLE(hive, root, static_cast<std::uint32_t>(-96), 4);
    std::memcpy(hive.data() + root + 4, "nk", 2);
    PutLE(hive, root + 6, 0x2C, 2);
    for (std::size_t field : {16, 28, 32, 40, 48})
        PutLE(hive, root + 4 + field, 0xFFFFFFFF, 4);
    PutLE(hive, root + 4 + 44, 0x80, 4);
    PutLE(hive, root + 4 + 72, 4, 2);
    std::memcpy(hive.data() + root + 4 + 76, "ROOT", 4);
    const std::size_t sk = 4096 + 0x80;
    // This cell spans 0x80 to 0xB0, its 48 bytes; the field written at 0xB0 covers the remaining
    // 4096 - 0xB0 = 3920 bytes of the bin.
    PutLE(hive, sk, static_cast<std::uint32_t>(-48), 4);
    std::memcpy(hive.data() + sk + 4, "sk", 2);
    PutLE(hive, sk + 8, 0x80, 4);
    PutLE(hive, sk + 12, 0x80, 4);
    PutLE(hive, sk + 16, 1, 4);
    PutLE(hive, sk + 20, 20, 4);
    hive[sk + 24] = 1;
    PutLE(hive, sk + 26, 0x8004, 2);
    PutLE(hive, 4096 + 0xB0, 4096 - 0xB0, 4);
    return hive;
}

/// A hive of about 20 MB: many keys with string values, written once and
/// copied for every run.
const std::string& LargeHive(const std::filesystem::path& folder) {
    // The static initializer builds the file once per process, so only the first call's `folder`
    // is used and later calls return the same path.
    static const std::string path = [&] {
        const std::string file = (folder / "large.hiv").string();
        std::ofstream(file, std::ios::binary) << EmptyHive();
        qs::TRegistryHive hive;
        if (!qs::OpenHiveFile(hive, file, qs::HiveReadWriteParse))
            std::abort();
        const std::string text(200, 'x');
        // Each outer pass adds 50 values of 200 characters under one Product key, spread over 40
        // Vendor keys, and stops once the file on disk reaches 20 MiB.
        for (int key = 0; std::filesystem::file_size(file) < 20u * 1024 * 1024; ++key)
            for (int value = 0; value < 50; ++value)
                qs::HiveWriteValue(hive, "Software\\Vendor" + std::to_string(key % 40) + "\\Product" +
                                              std::to_string(key), 1, text, "Value" + std::to_string(value));
        return file;
    }();
    return path;
}

void BM_HiveCommandWrites10000Values(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qs-rawreg-bench";
    std::filesystem::create_directories(folder);
    const std::string source = LargeHive(folder);
    const std::string work = (folder / "work.hiv").string();
    for (auto _ : state) {
        // The copy restores the same large hive for every iteration and is kept out of the timing;
        // opening, writing and closing are timed.
        state.PauseTiming();
        std::filesystem::copy_file(source, work, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        qs::TRegistryHive hive;
        qs::OpenHiveFile(hive, work, qs::HiveReadWriteParse);
        // 100 Group keys get 100 values each, with the four type codes taking turns by i % 4.
        for (int i = 0; i < 10000; ++i) {
            std::string key = "Software\\Bench\\Group";
            key += std::to_string(i % 100);
            std::string name = "V";
            name += std::to_string(i);
            switch (i % 4) {
                case 0: qs::HiveWriteValue(hive, key, 1, std::string("some text ").append(std::to_string(i)), name); break;
                case 1: qs::HiveWriteValue(hive, key, 4, std::to_string(i), name); break;
                case 2: qs::HiveWriteValue(hive, key, 3, "01,02,03,04,05,06,07,08", name); break;
                default: qs::HiveWriteValue(hive, key, 11, std::to_string(-i), name); break;
            }
        }
        qs::CloseHiveFile(hive);
    }
    state.counters["hive MB"] = static_cast<double>(std::filesystem::file_size(source)) / (1024 * 1024);
    // Counting 10,000 items per iteration gives a per-value rate.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_HiveCommandWrites10000Values)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
