// Attaching a 100 MB file to a script and extracting it again, against the
// same work done by `gzip -6` and `base64` on the same data in the same run.
// Goals: our MB/s within 1.5x of gzip + base64 together, and a peak memory
// (maxrss of the process doing the work) below twice the attachment's size.
// Every row runs its work in a child process so that its peak is its own.
#include "platform/TempFolder.h"
#include "services/ScriptAttachments.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kAttachmentSize = 100u << 20;

struct Workspace {
    std::string folder = qs::ProgramTempFolder() + "bench/";
    std::string data = folder + "attachment.bin";
    std::string script = folder + "bench.script";
    std::string out = folder + "out";

    Workspace() {
        std::filesystem::create_directories(out);
        // Half text, half random bytes: neither the best nor the worst case for deflate.
        std::ofstream file(data, std::ios::binary);
        std::mt19937 rng(7);
        std::string block(1 << 20, '\0');
        for (std::size_t written = 0; written < kAttachmentSize; written += block.size()) {
            bool text = (written / block.size()) % 2 == 0;
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = text ? "the quick brown fox jumps over the lazy dog\r\n"[(i + rng() % 3) % 45]
                                : static_cast<char>(rng());
            file.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        std::ofstream(script) << "[Main]\r\nTitle=Bench\r\n";
    }
};

Workspace& Files() {
    static Workspace workspace;
    return workspace;
}

struct Run {
    double seconds;
    double peakMB;
};

Run Measure(pid_t child, std::chrono::steady_clock::time_point start) {
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return {seconds, usage.ru_maxrss / 1024.0};
}

Run InChild(const std::function<bool()>& work) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    return Measure(child, start);
}

/// Runs a program with its standard input and output redirected to files.
Run Program(std::vector<std::string> argv, const std::string& input, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    return Measure(child, start);
}

void Report(benchmark::State& state, const std::vector<Run>& steps) {
    double seconds = 0, peak = 0;
    for (const Run& r : steps) {
        seconds += r.seconds;
        peak = std::max(peak, r.peakMB);
    }
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = (kAttachmentSize / 1048576.0) / seconds;
    state.counters["peakMB"] = peak;
}

void BM_EncodeAttachment(benchmark::State& state) {
    Workspace& f = Files();
    for (auto _ : state)
        Report(state, {InChild([&] { return qs::EncodeFile(f.data, f.script, "Bench"); })});
}

void BM_ExtractAttachment(benchmark::State& state) {
    Workspace& f = Files();
    qs::EncodeFile(f.data, f.script, "Bench");
    for (auto _ : state)
        Report(state, {InChild([&] { return qs::ExtractFile(f.script, "Bench", "attachment.bin", f.out); })});
}

void BM_GzipThenBase64(benchmark::State& state) {
    Workspace& f = Files();
    for (auto _ : state)
        Report(state, {Program({"gzip", "-6", "-c"}, f.data, f.folder + "a.gz"),
                       Program({"base64", "-w", "4090"}, f.folder + "a.gz", f.folder + "a.b64")});
}

void BM_Base64ThenGunzip(benchmark::State& state) {
    Workspace& f = Files();
    Program({"gzip", "-6", "-c"}, f.data, f.folder + "a.gz");
    Program({"base64", "-w", "4090"}, f.folder + "a.gz", f.folder + "a.b64");
    for (auto _ : state)
        Report(state, {Program({"base64", "-d"}, f.folder + "a.b64", f.folder + "b.gz"),
                       Program({"gzip", "-d", "-c"}, f.folder + "b.gz", f.folder + "b.bin")});
}

}  // namespace

BENCHMARK(BM_EncodeAttachment)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipThenBase64)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractAttachment)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64ThenGunzip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
