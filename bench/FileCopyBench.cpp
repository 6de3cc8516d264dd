// Copy throughput of the FileCopy command against `cp -r` of the same tree in
// the same run: a mask copy of 10,000 small files in 100 folders, and of a few
// large files. Goals: within 1.5x of cp on the small files and 1.2x on the
// large ones (compare the two rows of each pair).
#include "BenchEngine.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

// Times the FileCopy command against `cp -r` on the same source trees. Each source tree is built
// once and reused. Each iteration copies into a fresh empty target, and making that target is kept
// out of the timed part. The command runs in-process through one script runner held for the whole
// benchmark function. cp runs as a child process started with posix_spawnp and this process's
// environment. Bytes processed are iterations times the tree's size, so each pair of rows compares
// as throughput.
extern char** environ;

namespace {

using namespace qs;

// The runner is made after the base engine and kept for every iteration, so no copy pays for a new
// run context.
struct CopyEngine : qs::bench::BenchEngine {
    std::unique_ptr<TScriptRunner> runner;
    explicit CopyEngine(const std::string& folder) : BenchEngine(folder), runner(NewRunner()) {}
};

/// The tree of the small-file case (made once): 100 folders of 100 files of 1 KiB.
std::string SmallTree() {
    static const std::string root = [] {
        const std::string folder = ProgramTempFolder() + "bench-small";
        const std::string block(1024, 'x');
        for (int d = 0; d < 100; ++d) {
            ForceDirectories(folder + "/d" + std::to_string(d));
            for (int f = 0; f < 100; ++f)
                WriteFileAtomic(folder + "/d" + std::to_string(d) + "/f" + std::to_string(f) + ".dat", block);
        }
        return folder;
    }();
    return root;
}

/// The large-file case (made once): four files of 128 MiB.
std::string LargeTree() {
    static const std::string root = [] {
        const std::string folder = ProgramTempFolder() + "bench-large";
        std::string block(128u << 20, '\0');
        for (std::size_t i = 0; i < block.size(); i += 4096)
            block[i] = static_cast<char>(i >> 12);
        ForceDirectories(folder);
        for (int f = 0; f < 4; ++f)
            WriteFileAtomic(folder + "/big" + std::to_string(f) + ".bin", block);
        return folder;
    }();
    return root;
}

bool RunCp(const std::string& source, const std::string& target) {
    // "source/." makes cp put the folder's contents into the target rather than a subfolder named
    // after the source.
    std::vector<std::string> argv{"cp", "-r", source + "/.", target};
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    // Success needs the child reaped, a normal exit and status zero; a failed spawn returns false
    // before any wait.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FreshTarget() {
    const std::string target = ProgramTempFolder() + "bench-target";
    // Deleting and then recreating the folder leaves it empty, so each copy writes new files
    // instead of replacing the previous iteration's.
    DeletePath(target, false);
    ForceDirectories(target);
    return target;
}

void CopyWithCommand(benchmark::State& bench, const std::string& source, std::uint64_t bytes) {
    CopyEngine engine(ProgramTempFolder() + "bench-program");
    for (auto _ : bench) {
        bench.PauseTiming();
        const std::string target = FreshTarget();
        // Clearing each time leaves only the last copy's entries for the check after the loop,
        // which takes exactly one Success entry as a clean copy.
        engine.log.Clear();
        bench.ResumeTiming();
        engine.runner->ExecuteLine("FileCopy," + source + "/*.*," + target);
    }
    if (engine.log.Count() != 1 || engine.log[0].kind != LogKind::Success)
        bench.SkipWithError(("the copy failed: " + (engine.log.Empty() ? "" : engine.log[0].text)).c_str());
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * bytes));
}

void CopyWithCp(benchmark::State& bench, const std::string& source, std::uint64_t bytes) {
    for (auto _ : bench) {
        bench.PauseTiming();
        const std::string target = FreshTarget();
        bench.ResumeTiming();
        if (!RunCp(source, target)) {
            bench.SkipWithError("cp failed");
            // The loop stops at the first failure instead of retrying cp on every remaining
            // iteration.
            break;
        }
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * bytes));
}

void BM_SmallFiles_FileCopy(benchmark::State& bench) { CopyWithCommand(bench, SmallTree(), 10'000ull * 1024); }
void BM_SmallFiles_cp(benchmark::State& bench) { CopyWithCp(bench, SmallTree(), 10'000ull * 1024); }
void BM_LargeFiles_FileCopy(benchmark::State& bench) { CopyWithCommand(bench, LargeTree(), 4ull << 27); }
void BM_LargeFiles_cp(benchmark::State& bench) { CopyWithCp(bench, LargeTree(), 4ull << 27); }

BENCHMARK(BM_SmallFiles_FileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SmallFiles_cp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LargeFiles_FileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LargeFiles_cp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
