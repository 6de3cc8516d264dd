// In-process micro benchmark of IniMerge as the keys grow: twice the
// sections of twice the keys each is 4x the keys, and should take about 4x
// the time. Whole runs of the command are in TextIniWholeRunBench.cpp.
#include "MergeIniText.h"
#include "engine/IniCommands.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_IniMerge_InProcess(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const std::string folder = qs::ProgramTempFolder();
    const std::string source = folder + "merge-source.ini";
    const std::string target = folder + "merge-target.ini";
    const std::string targetBytes = qs::bench::MergeIni(sections, sections, true, "old");
    qs::WriteFileAtomic(source, qs::bench::MergeIni(sections, sections, false, "new"));
    for (auto _ : state) {
        state.PauseTiming();
        qs::WriteFileAtomic(target, targetBytes);
        state.ResumeTiming();
        if (!qs::IniMerge(source, target)) {
            state.SkipWithError("IniMerge failed");
            break;
        }
    }
    state.counters["keys"] = sections * sections;
}

BENCHMARK(BM_IniMerge_InProcess)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
