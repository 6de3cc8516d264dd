// Whole runs for benchmarks: our console program, built from this tree,
// started as a process on a generated project, against the program a user
// would otherwise use (bash, python3) doing the same work. Runs of the two
// are interleaved, so a busy machine slows both alike, and the medians are
// compared.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qs::bench {

/// Runs the program to its end with its output thrown away; the seconds it
/// took, or a negative number when it could not start or did not exit with 0.
inline double TimedRun(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The console build: no display, so nothing waits for a window.
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY="))
            environment.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& entry : environment)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// One contender of a comparison: a name and how to start it.
struct Contender {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

/// Runs the contenders in turn, `rounds` times, and reports each median (in
/// milliseconds) and each one's ratio to the first as counters. The
/// benchmark's own time is the first contender's median.
inline void CompareWholeRuns(benchmark::State& state, const std::vector<Contender>& contenders, int rounds) {
    // Files written a moment ago are read again on every look until their
    // stamp can be trusted (platform/FileStamp.h); a user's project is older.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::vector<double>> times(contenders.size());
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < contenders.size(); ++i) {
                const double seconds = TimedRun(contenders[i].argv, contenders[i].environment);
                if (seconds < 0) {
                    state.SkipWithError((contenders[i].name + " did not run to a clean end").c_str());
                    return;
                }
                times[i].push_back(seconds);
            }
        }
        state.SetIterationTime(Median(times[0]));
    }
    const double first = Median(times[0]);
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        const double median = Median(times[i]);
        state.counters[contenders[i].name + "_ms"] = median * 1000;
        if (i > 0)
            state.counters["ratio_to_" + contenders[i].name] = first / median;
    }
}

}  // namespace qs::bench
