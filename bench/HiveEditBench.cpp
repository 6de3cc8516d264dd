// Editing a mounted hive of about 20 MB: 10,000 RegWrite lines of mixed types
// (strings, numbers, binary data, multi-strings, expandable strings) in 100
// new keys, then the unload that writes the file, against `hivexsh -w`
// applying the same values with setval to a copy of the same hive in the same
// run. The counters show the medians of both times, of our load, edit and
// unload phases, and of the per-iteration ratio; goal: within 1.5x.
#include "BenchEngine.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/HiveRegistryBackend.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace qs;
using Clock = std::chrono::steady_clock;

constexpr int kKeys = 100;
constexpr int kValuesPerKey = 100;

struct Engine : qs::bench::BenchEngine {
    std::unique_ptr<TScriptRunner> runner;
    explicit Engine(const std::string& folder) : BenchEngine(folder) {
        registry.SetHiveOpener(OpenHiveRegistryBackend);
        runner = NewRunner();
    }
};

struct Write {
    int key;
    std::string name, type, scriptData, hivexData;
};

std::vector<Write> MixedWrites() {
    std::vector<Write> writes;
    for (int k = 0; k < kKeys; ++k) {
        for (int v = 0; v < kValuesPerKey; ++v) {
            const std::string name = "value" + std::to_string(v);
            const std::string n = std::to_string(k * 1000 + v);
            switch (v % 5) {
            case 0: writes.push_back({k, name, "0x1", "text " + n, "string:text " + n}); break;
            case 1: writes.push_back({k, name, "0x4", n, "dword:" + n}); break;
            case 2: writes.push_back({k, name, "0x3", "0a,0b,0c,0d,0e,0f", "hex:3:0a,0b,0c,0d,0e,0f"}); break;
            case 3: writes.push_back({k, name, "0x7", "a,b", "hex:7:61,00,00,00,62,00,00,00,00,00"}); break;
            default: writes.push_back({k, name, "0x2", "%x%" + n, "expandstring:%x%" + n}); break;
            }
        }
    }
    return writes;
}

std::string KeyName(int key) {
    char name[16];
    std::snprintf(name, sizeof name, "K%03d", key);
    return name;
}

/// A hive of about 20 MB: 700 keys of 40 values of 500 bytes.
std::string MakeBaseHive(const std::string& folder) {
    const std::string file = folder + "/base.hiv";
    Registry registry;
    registry.SetHiveOpener(OpenHiveRegistryBackend);
    if (registry.RegLoadKey(HKEY_LOCAL_MACHINE, "Base", file) != 0)
        return {};
    const std::string data(500, '\x5A');
    for (int k = 0; k < 700; ++k) {
        HKEY key = HKEY_NULL;
        registry.RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Base\\Existing\\" + std::to_string(k), 0, KEY_ALL_ACCESS, &key);
        for (int v = 0; v < 40; ++v) registry.RegSetValueEx(key, "v" + std::to_string(v), REG_BINARY, data);
        registry.RegCloseKey(key);
    }
    return registry.RegUnLoadKey(HKEY_LOCAL_MACHINE, "Base") == 0 ? file : std::string();
}

bool RunHivexsh(const std::string& hive, const std::string& scriptFile) {
    std::vector<std::string> argv{"hivexsh", "-w", hive};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, scriptFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "hivexsh", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

std::string HivexshScript(const std::vector<Write>& writes) {
    std::string script = "cd \\\n";
    for (int k = 0; k < kKeys; ++k) {
        script += "add " + KeyName(k) + "\ncd " + KeyName(k) + "\nsetval " + std::to_string(kValuesPerKey) + "\n";
        for (const Write& w : writes)
            if (w.key == k)
                script += w.name + "\n" + w.hivexData + "\n";
        script += "cd ..\n";
    }
    return script + "commit\n";
}

void BM_HiveEdit_RegWriteAgainstHivexsh(benchmark::State& state) {
    const std::string folder = ProgramTempFolder() + "hivebench";
    ForceDirectories(folder);
    const std::string base = MakeBaseHive(folder);
    if (base.empty()) {
        state.SkipWithError("the base hive could not be made");
        return;
    }
    const std::vector<Write> writes = MixedWrites();
    std::vector<std::string> lines;
    for (const Write& w : writes)
        lines.push_back("RegWrite,HKLM," + w.type + ",Work\\" + KeyName(w.key) + "," + w.name + "," + w.scriptData);
    const std::string scriptFile = folder + "/setval.txt";
    WriteFileAtomic(scriptFile, HivexshScript(writes));
    const std::string oursFile = folder + "/ours.hiv", theirsFile = folder + "/theirs.hiv";

    // The machine is shared: a mean drifts with whatever else runs, so each
    // phase reports its median over the iterations.
    std::vector<double> ours, load, edit, unload, hivex, ratio;
    for (auto _ : state) {
        CopyFile(base, oursFile, false);
        CopyFile(base, theirsFile, false);
        Engine engine(folder);
        const auto start = Clock::now();
        engine.runner->ExecuteLine("RegHiveLoad,Work," + oursFile);
        const auto loaded = Clock::now();
        for (const std::string& line : lines) engine.runner->ExecuteLine(line);
        const auto edited = Clock::now();
        engine.runner->ExecuteLine("RegHiveUnload,Work");
        const auto middle = Clock::now();
        if (!RunHivexsh(theirsFile, scriptFile)) {
            state.SkipWithError("hivexsh -w failed (is libhivex-bin installed?)");
            return;
        }
        const auto end = Clock::now();
        ours.push_back(Seconds(start, middle));
        load.push_back(Seconds(start, loaded));
        edit.push_back(Seconds(loaded, edited));
        unload.push_back(Seconds(edited, middle));
        hivex.push_back(Seconds(middle, end));
        ratio.push_back(ours.back() / hivex.back());
        state.SetIterationTime(ours.back());
        if (engine.state.LoadedHiveCount != 0 || engine.log.Count() != lines.size() + 2)
            state.SkipWithError("the edit did not run cleanly");
    }
    state.counters["hive_MB"] = static_cast<double>(std::filesystem::file_size(base)) / 1e6;
    state.counters["ours_ms"] = 1000 * Median(ours);
    state.counters["load_ms"] = 1000 * Median(load);
    state.counters["edit_ms"] = 1000 * Median(edit);
    state.counters["unload_ms"] = 1000 * Median(unload);
    state.counters["hivexsh_ms"] = 1000 * Median(hivex);
    state.counters["ratio"] = Median(ratio);
}
BENCHMARK(BM_HiveEdit_RegWriteAgainstHivexsh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
