// Whole runs, timed as a user meets them: the program built from this tree
// started as a console build ("/run=") on a generated project, and the tool a
// user would otherwise use started as a process for the same work, in the
// same benchmark, one after the other, so both see the same machine. Each
// pair's times and the program's peak memory are kept, and the medians are
// reported as counters. A peak ("peak_MB") is the program's own only when it
// lies above the benchmark's ("floor_MB"): see OwnPeakMegabytes.
#pragma once

#include "ProcessRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qs::bench {

/// A private folder that is the program folder of the runs (projects,
/// settings, generated files), removed at the end.
class BenchHome {
public:
    BenchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qsrun-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~BenchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    std::string File(const std::string& name) const {
        const std::filesystem::path path = path_ / name;
        std::filesystem::create_directories(path.parent_path());
        return path.string();
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    /// A script of one project that runs the lines; its file.
    std::string Script(const std::vector<std::string>& lines, const std::string& name = "run") const {
        Write("Projects/Bench/script.project", "[Main]\r\nTitle=Bench\r\n");
        std::string text = "[Main]\r\nTitle=Run\r\n[process]\r\n";
        for (const std::string& line : lines) text += line + "\r\n";
        Write("Projects/Bench/" + name + ".script", text);
        return File("Projects/Bench/" + name + ".script");
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

/// A console build of the script in the home.
inline ProcessRun RunProgram(const BenchHome& home, const std::string& script) {
    return RunProcess({ProgramPath(), "/run=" + script},
                      {"QUILLSTACK_HOME=" + home.path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
}

/// A peer tool run with the benchmark's own environment.
inline ProcessRun RunPeer(const std::vector<std::string>& argv) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    return RunProcess(argv, environment);
}

/// The benchmark's own peak memory. A child started from it reports at least
/// this much as its peak (the system counts the parent's high-water mark at
/// the start), so a program's peak below it cannot be seen: run the
/// whole-run benchmarks without the in-process ones for memory figures.
inline double OwnPeakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

/// The medians of two sizes, small then large, each against the peer, and
/// how both sides grow from the small size to the large.
inline void ReportSizes(benchmark::State& state, const std::string& peerName,
                        const std::vector<std::vector<double>>& ours, const std::vector<std::vector<double>>& peers) {
    const char* names[] = {"small", "large"};
    for (size_t i = 0; i < 2; ++i) {
        state.counters[std::string("ours_") + names[i] + "_ms"] = Median(ours[i]) * 1000;
        state.counters[peerName + "_" + names[i] + "_ms"] = Median(peers[i]) * 1000;
        state.counters[std::string("ratio_") + names[i]] = Median(ours[i]) / Median(peers[i]);
    }
    state.counters["growth"] = Median(ours[1]) / Median(ours[0]);
    state.counters["peer_growth"] = Median(peers[1]) / Median(peers[0]);
}

/// One size of a comparison: the script our program runs, the peer's
/// command line, and what puts both targets back before each run.
struct SizeCase {
    std::string script;
    std::vector<std::string> peer;
    std::function<void()> reset;
};

/// Runs both sizes, ours and the peer's in turn, and reports the medians,
/// the ratios to the peer and the growth from the small size to the large.
inline void CompareSizes(benchmark::State& state, const BenchHome& home, const std::string& peerName,
                         const std::vector<SizeCase>& sizes) {
    std::vector<std::vector<double>> ours(sizes.size()), peers(sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            state.PauseTiming();
            sizes[i].reset();
            state.ResumeTiming();
            const ProcessRun mine = RunProgram(home, sizes[i].script);
            const ProcessRun peer = RunPeer(sizes[i].peer);
            if (mine.status != 0 || peer.status != 0) {
                state.SkipWithError("a run failed");
                return;
            }
            ours[i].push_back(mine.seconds);
            peers[i].push_back(peer.seconds);
        }
    }
    ReportSizes(state, peerName, ours, peers);
}

/// The timings of interleaved pairs of runs, reported as counters.
class PairedRuns {
public:
    void Add(const ProcessRun& ours, const ProcessRun& peer) {
        ours_.push_back(ours.seconds);
        peer_.push_back(peer.seconds);
        peakMegabytes_ = std::max(peakMegabytes_, ours.peakMegabytes);
    }
    void Report(benchmark::State& state, const std::string& peerName, double fileMegabytes = 0) const {
        const double ours = Median(ours_);
        const double peer = Median(peer_);
        state.counters["ours_ms"] = ours * 1000;
        state.counters[peerName + "_ms"] = peer * 1000;
        state.counters["ratio"] = peer > 0 ? ours / peer : 0;
        state.counters["peak_MB"] = peakMegabytes_;
        state.counters["floor_MB"] = OwnPeakMegabytes();
        if (fileMegabytes > 0)
            state.counters["file_MB"] = fileMegabytes;
    }

private:
    std::vector<double> ours_;
    std::vector<double> peer_;
    double peakMegabytes_ = 0;
};

}  // namespace qs::bench
