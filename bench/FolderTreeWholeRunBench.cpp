// Whole console runs that put many files into one folder, against the tool a
// user would otherwise run for the same work, in interleaved pairs, each at
// two sizes four times apart:
//  - DirCopy of a folder of 5,000 and of 20,000 small files against `cp -r`;
//  - Expand of a cabinet of 5,000 and of 20,000 small files against
//    `gcab -x`.
// Goal: four times the files, about four times the time ("growth", the
// program's median at the large size over the small; "peer_growth" the
// same for the peer), and the same ratio to the peer at both sizes
// ("ratio_small", "ratio_large").
#include "ConsoleRunTiming.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qs::bench;

constexpr int kSmall = 5000;
constexpr int kLarge = 20000;

BenchHome& Home() {
    static BenchHome home;
    return home;
}

std::vector<std::string> FileNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("file" + std::to_string(i) + ".txt");
    return names;
}

/// A folder of `count` small files.
std::string WriteFolder(const std::string& name, int count) {
    for (const std::string& file : FileNames(count))
        std::ofstream(Home().File(name + "/" + file), std::ios::binary) << "contents of " << file << "\r\n";
    return Home().File(name);
}

/// One size of a comparison: the script our program runs, the peer's
/// command line and the folder both write into, emptied before each run.
struct Size {
    int files;
    std::string script;
    std::vector<std::string> peer;
    std::string ourTarget, peerTarget;
    bool targetsExist;
};

void ClearTargets(const Size& size) {
    for (const std::string& target : {size.ourTarget, size.peerTarget}) {
        std::filesystem::remove_all(target);
        if (size.targetsExist)
            std::filesystem::create_directories(target);
    }
}

/// Runs both sizes, ours and the peer's in turn, and reports the medians,
/// the ratios to the peer and the growth from the small size to the large.
void CompareSizes(benchmark::State& state, const std::string& peerName, const std::vector<Size>& sizes) {
    std::vector<std::vector<double>> ours(sizes.size()), peers(sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            state.PauseTiming();
            ClearTargets(sizes[i]);
            state.ResumeTiming();
            const ProcessRun mine = RunProgram(Home(), sizes[i].script);
            const ProcessRun peer = RunPeer(sizes[i].peer);
            if (mine.status != 0 || peer.status != 0) {
                state.SkipWithError("a run failed");
                return;
            }
            ours[i].push_back(mine.seconds);
            peers[i].push_back(peer.seconds);
        }
    }
    const char* names[] = {"small", "large"};
    for (size_t i = 0; i < sizes.size(); ++i) {
        state.counters[std::string("ours_") + names[i] + "_ms"] = Median(ours[i]) * 1000;
        state.counters[peerName + "_" + names[i] + "_ms"] = Median(peers[i]) * 1000;
        state.counters[std::string("ratio_") + names[i]] = Median(ours[i]) / Median(peers[i]);
    }
    state.counters["growth"] = Median(ours[1]) / Median(ours[0]);
    state.counters["peer_growth"] = Median(peers[1]) / Median(peers[0]);
}

void BM_DirCopy_ManyFiles_WholeRun(benchmark::State& state) {
    std::vector<Size> sizes;
    for (const int files : {kSmall, kLarge}) {
        const std::string tag = std::to_string(files);
        const std::string source = WriteFolder("Data/tree" + tag, files);
        Size size{files, {}, {}, Home().File("Data/ours" + tag), Home().File("Data/cp" + tag), false};
        size.script = Home().File("Projects/Bench/dircopy" + tag + ".script");
        Home().Write("Projects/Bench/dircopy" + tag + ".script",
                     "[Main]\r\nTitle=DirCopy\r\n[process]\r\nDirCopy," + source + "," + size.ourTarget + "\r\n");
        size.peer = {"cp", "-r", source, size.peerTarget};
        sizes.push_back(size);
    }
    Home().Write("Projects/Bench/script.project", "[Main]\r\nTitle=Bench\r\n");
    CompareSizes(state, "cp", sizes);
}

void BM_ExpandCabinet_ManyFiles_WholeRun(benchmark::State& state) {
    std::vector<Size> sizes;
    for (const int files : {kSmall, kLarge}) {
        const std::string tag = std::to_string(files);
        const std::string source = WriteFolder("Data/members" + tag, files);
        const std::string cabinet = Home().File("Data/pack" + tag + ".cab");
        std::vector<std::string> make = {"gcab", "-c", "--nopath", cabinet};
        for (const std::string& name : FileNames(files)) make.push_back(source + "/" + name);
        if (RunPeer(make).status != 0) {
            state.SkipWithError("gcab could not make the cabinet");
            return;
        }
        Size size{files, {}, {}, Home().File("Data/out" + tag), Home().File("Data/gcab" + tag), true};
        size.script = Home().File("Projects/Bench/expand" + tag + ".script");
        Home().Write("Projects/Bench/expand" + tag + ".script",
                     "[Main]\r\nTitle=Expand\r\n[process]\r\nExpand," + cabinet + "," + size.ourTarget + "\r\n");
        size.peer = {"gcab", "-x", "-C", size.peerTarget, cabinet};
        sizes.push_back(size);
    }
    Home().Write("Projects/Bench/script.project", "[Main]\r\nTitle=Bench\r\n");
    CompareSizes(state, "gcab", sizes);
}

// Real time: the work happens in child processes.
BENCHMARK(BM_DirCopy_ManyFiles_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandCabinet_ManyFiles_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
