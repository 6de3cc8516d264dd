// Whole console runs of registry edits against `hivexregedit --merge` of the
// same edits into an empty hive, in interleaved pairs:
//  - RegImport of a ".reg" file of 10,000 and of 40,000 values in one key,
//    and of 2,000 and of 8,000 keys of one value each;
//  - 2,000 and 8,000 RegWrite lines into one key, then a RegDelete line for
//    each value, against a ".reg" file that adds the values and deletes them.
// Goal: four times the values or keys, about four times the time ("growth";
// "peer_growth" for the peer), and the same ratio to the peer at both sizes
// ("ratio_small", "ratio_large").
#include "ConsoleRunTiming.h"

#include "platform/HiveRegistryBackend.h"
#include "platform/Registry.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qs::bench;

BenchHome& Home() {
    static BenchHome home;
    return home;
}

/// An empty hive file, made by the program's own hive writer.
std::string EmptyHive() {
    static const std::string file = [] {
        const std::string path = Home().File("Data/empty.hiv");
        qs::Registry registry;
        registry.SetHiveOpener(qs::OpenHiveRegistryBackend);
        if (registry.RegLoadKey(qs::HKEY_LOCAL_MACHINE, "Empty", path) != 0 ||
            registry.RegUnLoadKey(qs::HKEY_LOCAL_MACHINE, "Empty") != 0)
            return std::string();
        return path;
    }();
    return file;
}

/// A REGEDIT4 file below HKEY_LOCAL_MACHINE\SOFTWARE\Bench, its lines given
/// one by one.
std::string WriteRegFile(const std::string& name, int count, const std::function<std::string(int)>& lines) {
    const std::string path = Home().File("Data/" + name + ".reg");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "REGEDIT4\r\n\r\n";
    for (int i = 0; i < count; ++i) out << lines(i);
    return path;
}

std::string ValuesFile(int count) {
    return WriteRegFile("values" + std::to_string(count), count, [](int i) {
        const std::string head = i == 0 ? "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench]\r\n" : "";
        return head + "\"Value" + std::to_string(i) + "\"=\"data of value " + std::to_string(i) + "\"\r\n";
    });
}

std::string KeysFile(int count) {
    return WriteRegFile("keys" + std::to_string(count), count, [](int i) {
        // The peer makes no parent of a key by itself.
        const std::string head = i == 0 ? "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench]\r\n\r\n" : "";
        return head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench\\Key" + std::to_string(i) + "]\r\n\"Value\"=\"data of key " +
               std::to_string(i) + "\"\r\n\r\n";
    });
}

/// The same edits at one size: the lines of our script and the peer's file.
struct Edits {
    std::string scriptLines;
    std::string regFile;
};

/// Runs the edits, small then large, ours and the peer's in turn, each into
/// an empty registry, and reports the medians, the ratios to the peer and
/// the growth from the small size to the large.
void CompareEdits(benchmark::State& state, const std::vector<Edits>& sizes) {
    const std::string hive = EmptyHive();
    if (hive.empty()) {
        state.SkipWithError("the empty hive could not be made");
        return;
    }
    Home().Write("Projects/Bench/script.project", "[Main]\r\nTitle=Bench\r\n");
    const std::string registry = Home().File("Quillstack.registry");
    const std::string peerHive = Home().File("Data/peer.hiv");
    std::vector<std::vector<double>> ours(sizes.size()), peers(sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string script = Home().File("Projects/Bench/edits" + std::to_string(i) + ".script");
            Home().Write("Projects/Bench/edits" + std::to_string(i) + ".script",
                         "[Main]\r\nTitle=Edits\r\n[process]\r\n" + sizes[i].scriptLines);
            std::filesystem::remove(registry);
            std::filesystem::copy_file(hive, peerHive, std::filesystem::copy_options::overwrite_existing);
            const ProcessRun mine = RunProgram(Home(), script);
            const ProcessRun peer = RunPeer(
                {"hivexregedit", "--merge", "--prefix", "HKEY_LOCAL_MACHINE\\SOFTWARE", peerHive, sizes[i].regFile});
            if (mine.status != 0 || peer.status != 0) {
                state.SkipWithError(mine.status != 0 ? "the console run failed"
                                                     : "hivexregedit failed (is libwin-hivex-perl installed?)");
                return;
            }
            ours[i].push_back(mine.seconds);
            peers[i].push_back(peer.seconds);
        }
    }
    ReportSizes(state, "hivexregedit", ours, peers);
}

Edits Import(const std::string& regFile) { return {"RegImport," + regFile + "\r\n", regFile}; }

/// Values written into one key and deleted again one by one.
Edits WrittenAndDeleted(int count) {
    std::string lines, deletions;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Value" + std::to_string(i);
        lines += "RegWrite,HKLM,0x1,SOFTWARE\\Bench," + name + ",data of value " + std::to_string(i) + "\r\n";
        deletions += "RegDelete,HKLM,SOFTWARE\\Bench," + name + "\r\n";
    }
    const std::string regFile = WriteRegFile("deleted" + std::to_string(count), 2 * count, [count](int i) {
        const std::string head = i == 0 || i == count ? "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench]\r\n" : "";
        const std::string name = "\"Value" + std::to_string(i % count) + "\"=";
        return head + name + (i < count ? "\"data of value " + std::to_string(i) + "\"" : std::string("-")) + "\r\n";
    });
    return {lines + deletions, regFile};
}

void BM_RegImport_ValuesInOneKey_WholeRun(benchmark::State& state) {
    CompareEdits(state, {Import(ValuesFile(10000)), Import(ValuesFile(40000))});
}

void BM_RegImport_Keys_WholeRun(benchmark::State& state) {
    CompareEdits(state, {Import(KeysFile(2000)), Import(KeysFile(8000))});
}

void BM_RegDelete_ValuesOneByOne_WholeRun(benchmark::State& state) {
    CompareEdits(state, {WrittenAndDeleted(2000), WrittenAndDeleted(8000)});
}

// Real time: the work happens in child processes.
BENCHMARK(BM_RegImport_ValuesInOneKey_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegImport_Keys_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegDelete_ValuesOneByOne_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
