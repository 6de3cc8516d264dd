// Reading the last key of a large script, against grep finding the same line:
// every IniRead rescans the file, so the scan must stay close to what a plain
// line search costs and grow linearly with the file.
#include "services/qsIni.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Runs grep -n for the key line and returns its output.
std::string GrepKeyLine(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string pattern = std::string("^").append(kLastKey).append("=");
    char* argv[] = {const_cast<char*>("grep"), const_cast<char*>("-n"), pattern.data(),
                    const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (rc == 0)
        waitpid(pid, nullptr, 0);
    return output;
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

void BM_Grep(benchmark::State& state) {
    const std::string& path = Scripts().scriptOfSize(state.range(0));
    for (auto _ : state) {
        std::string output = GrepKeyLine(path);
        if (output.find(kLastValue) == std::string::npos) {
            state.SkipWithError("grep did not find the last key");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

// Real time for both: grep's work happens in a child process, outside this
// process's CPU time.
BENCHMARK(BM_IniRead)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grep)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
