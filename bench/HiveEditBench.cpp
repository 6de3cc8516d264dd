// Editing a mounted hive of about 20 MB: 10,000 RegWrite lines of mixed types
// (strings, numbers, binary data, multi-strings, expandable strings) in 100
// new keys, then the unload that writes the file, against `hivexsh -w`
// applying the same values with setval to a copy of the same hive in the same
// run, the two interleaved. The figure that counts is the whole run: the
// console program building a project of those lines, started as a process,
// against hivexsh as a process (BM_HiveEdit_WholeRun; goal: within 1.5x). The
// in-process benchmark splits our side into its load, edit and unload phases.
#include "BenchEngine.h"
#include "ProcessRun.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/HiveRegistryBackend.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

/// The base hive made in the folder; empty, and the benchmark skipped, when it cannot be.
std::string BaseHiveIn(const std::string& folder, benchmark::State& state) {
    ForceDirectories(folder);
    const std::string base = MakeBaseHive(folder);
    if (base.empty())
        state.SkipWithError("the base hive could not be made");
    return base;
}

/// The script line that writes one value into the mounted hive "Work".
std::string RegWriteLine(const Write& w) {
    return "RegWrite,HKLM," + w.type + ",Work\\" + KeyName(w.key) + "," + w.name + "," + w.scriptData;
}

/// Fresh copies of the base hive for both sides, already on the disk: the
/// copies are the benchmark's own writes, and left in flight they would make
/// whichever run waits on the disk (a discard, a replaced file) pay for them.
void FreshCopies(const std::string& base, const std::vector<std::string>& copies) {
    for (const std::string& copy : copies) {
        CopyFile(base, copy, false);
        const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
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
    const std::string base = BaseHiveIn(folder, state);
    if (base.empty())
        return;
    const std::vector<Write> writes = MixedWrites();
    std::vector<std::string> lines;
    for (const Write& w : writes)
        lines.push_back(RegWriteLine(w));
    const std::string scriptFile = folder + "/setval.txt";
    WriteFileAtomic(scriptFile, HivexshScript(writes));
    const std::string oursFile = folder + "/ours.hiv", theirsFile = folder + "/theirs.hiv";

    // The machine is shared: a mean drifts with whatever else runs, so each
    // phase reports its median over the iterations.
    std::vector<double> ours, load, edit, unload, hivex, ratio;
    for (auto _ : state) {
        FreshCopies(base, {oursFile, theirsFile});
        Engine engine(folder);
        const auto start = Clock::now();
        engine.runner->ExecuteLine("RegHiveLoad,Work," + oursFile);
        const auto loaded = Clock::now();
        for (const std::string& line : lines) engine.runner->ExecuteLine(line);
        const auto edited = Clock::now();
        engine.runner->ExecuteLine("RegHiveUnload,Work");
        const auto middle = Clock::now();
        if (qs::bench::TimedRun({"hivexsh", "-w", theirsFile}, {"PATH=/usr/bin:/bin"}, scriptFile) < 0) {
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
    state.counters["ours_ms"] = 1000 * qs::bench::Median(ours);
    state.counters["load_ms"] = 1000 * qs::bench::Median(load);
    state.counters["edit_ms"] = 1000 * qs::bench::Median(edit);
    state.counters["unload_ms"] = 1000 * qs::bench::Median(unload);
    state.counters["hivexsh_ms"] = 1000 * qs::bench::Median(hivex);
    state.counters["ratio"] = qs::bench::Median(ratio);
}
BENCHMARK(BM_HiveEdit_RegWriteAgainstHivexsh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_HiveEdit_WholeRun(benchmark::State& state) {
    const std::string folder = ProgramTempFolder() + "hivewhole";
    const std::string base = BaseHiveIn(folder, state);
    if (base.empty())
        return;
    const std::vector<Write> writes = MixedWrites();
    const std::string oursFile = folder + "/ours.hiv", theirsFile = folder + "/theirs.hiv";
    std::vector<std::string> lines{"RegHiveLoad,Work," + oursFile};
    for (const Write& w : writes)
        lines.push_back(RegWriteLine(w));
    lines.push_back("RegHiveUnload,Work");
    const qs::bench::ConsoleProject project(folder + "/home");
    const std::vector<std::string> ours = project.Command(lines);
    const std::string scriptFile = folder + "/setval.txt";
    WriteFileAtomic(scriptFile, HivexshScript(writes));

    std::vector<double> ourTimes, theirTimes, ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        FreshCopies(base, {oursFile, theirsFile});
        double mine = 0, theirs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // Each run starts on an idle disk: what the other run wrote is
            // on the disk first, so that neither waits behind the other's
            // writing (both end by sending some 20 MB to it).
            ::sync();
            if ((turn == 0) == oursFirst)
                mine = qs::bench::TimedRun(ours, project.Environment());
            else
                theirs = qs::bench::TimedRun({"hivexsh", "-w", theirsFile}, project.Environment(), scriptFile);
        }
        oursFirst = !oursFirst;
        if (mine < 0 || theirs < 0) {
            state.SkipWithError(mine < 0 ? "the console build failed" : "hivexsh -w failed (is libhivex-bin installed?)");
            return;
        }
        ourTimes.push_back(mine);
        theirTimes.push_back(theirs);
        ratios.push_back(mine / theirs);
        state.SetIterationTime(mine);
    }
    state.counters["hive_MB"] = static_cast<double>(std::filesystem::file_size(base)) / 1e6;
    state.counters["ours_ms"] = 1000 * qs::bench::Median(ourTimes);
    state.counters["hivexsh_ms"] = 1000 * qs::bench::Median(theirTimes);
    state.counters["ratio"] = qs::bench::Median(ratios);
}
BENCHMARK(BM_HiveEdit_WholeRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
