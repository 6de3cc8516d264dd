// In-process micro benchmarks of reading the last key of a large script:
// the script reader every runner line uses, and the IniRead command's reader.
// Each rescans the file, so the time must grow linearly with the file. How a
// whole run of IniRead compares with grep is measured by
// TextIniWholeRunBench.cpp, process against process.
#include "engine/IniCommands.h"
#include "services/ScriptIniFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

constexpr const char* kSection = "Variables";
constexpr const char* kLastKey = "%LastKey%";
constexpr const char* kLastValue = "found";
constexpr size_t kMegabyte = 1024 * 1024;

// One private folder for the generated scripts, removed when the program ends.
class ScriptFolder {
public:
    ScriptFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qsbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        folder_ = pattern;
    }
    ~ScriptFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A script of about the given size: a long command section, then a
    // variables section whose last line holds the key the benchmarks look for.
    const std::string& scriptOfSize(long megabytes) {
        auto it = scripts_.find(megabytes);
        if (it != scripts_.end())
            return it->second;
        std::string path = (folder_ / ("bench-" + std::to_string(megabytes) + "mb.script")).string();
        std::ofstream out(path, std::ios::binary);
        const size_t total = static_cast<size_t>(megabytes) * kMegabyte;
        size_t written = 0;
        auto put = [&](const std::string& line) {
            out << line << "\r\n";
            written += line.size() + 2;
        };
        put("[Main]");
        put("Title=Generated benchmark script");
        put("Description=Many lines#$Xand one key at the end");
        put("[Process]");
        for (long i = 0; written < total * 4 / 5; ++i)
            put("Echo,Line " + std::to_string(i) + " of the generated script with some text in it");
        put(std::string("[").append(kSection).append("]"));
        for (long i = 0; written < total; ++i) put("%Var" + std::to_string(i) + "%=value number " + std::to_string(i));
        put(std::string(kLastKey) + "=" + kLastValue);
        return scripts_[megabytes] = path;
    }

private:
    std::filesystem::path folder_;
    std::map<long, std::string> scripts_;
};

ScriptFolder& Scripts() {
    static ScriptFolder folder;
    return folder;
}

void BM_IniRead(benchmark::State& state) {
    const std::string& path = Scripts().scriptOfSize(state.range(0));
    for (auto _ : state) {
        std::string value = qs::IniRead(path, kSection, kLastKey);
        if (value != kLastValue) {
            state.SkipWithError("IniRead did not find the last key");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_IniReadCommandValue(benchmark::State& state) {
    const std::string& path = Scripts().scriptOfSize(state.range(0));
    for (auto _ : state) {
        std::optional<std::string> value = qs::IniReadValue(path, kSection, kLastKey, "");
        if (value != kLastValue) {
            state.SkipWithError("IniReadValue did not find the last key");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

BENCHMARK(BM_IniRead)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IniReadCommandValue)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
