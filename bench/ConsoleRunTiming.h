// Whole runs, timed as a user meets them: the program built from this tree
// started as a console build ("/run=") on a generated project, and the tool a
// user would otherwise use started as a process for the same work, in the
// same benchmark, one after the other, so both see the same machine. Each
// pair's times and the program's peak memory are kept, and the medians are
// reported as counters. A peak ("peak_MB") is the program's own only when it
// lies above the benchmark's ("floor_MB"): see OwnPeakMegabytes.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

/// The console program of this build: beside the benchmark program's folder,
/// or QS_PROGRAM.
inline std::string ConsoleProgram() {
    if (const char* set = std::getenv("QS_PROGRAM"))
        return set;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / "quillstack").string();
}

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
    /// A script of one project that runs the lines.
    std::string Script(const std::vector<std::string>& lines) const {
        Write("Projects/Bench/script.project", "[Main]\r\nTitle=Bench\r\n");
        std::string text = "[Main]\r\nTitle=Run\r\n[process]\r\n";
        for (const std::string& line : lines) text += line + "\r\n";
        Write("Projects/Bench/run.script", text);
        return File("Projects/Bench/run.script");
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

struct ProcessRun {
    double seconds = 0;
    double peakMegabytes = 0;
    int status = -1;
};

/// Starts the program with its output thrown away and waits for it.
inline ProcessRun RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

/// A console build of the script in the home.
inline ProcessRun RunProgram(const BenchHome& home, const std::string& script) {
    return RunProcess({ConsoleProgram(), "/run=" + script},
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

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
