// Whole runs for benchmarks: our console program, built from this tree,
// started as a process on a generated project, against the program a user
// would otherwise use (bash, python3) doing the same work. Runs of the two
// are interleaved, so a busy machine slows both alike, and the medians are
// compared.
#pragma once

#include "ProcessRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qs::bench {

/// The seconds a console run took (the benchmark's environment without its
/// display, plus `extraEnvironment`), negative when it failed.
inline double TimedConsoleRun(const std::vector<std::string>& argv,
                              const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The console build: no display, so nothing waits for a window.
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY="))
            environment.push_back(entry);
    }
    return TimedRun(argv, environment);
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
                const double seconds = TimedConsoleRun(contenders[i].argv, contenders[i].environment);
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
