// The interpreter as scripts and variable stores grow: a generated script of
// Set lines and If comparisons run through the section runner, with few and
// with many script variables. Lines per second should stay flat as the
// script grows (no per-line cost that depends on the script's length) and
// fall by at most half with 5,000 variables (no per-line scan of the store).
#include "engine/CommandTable.h"
#include "BenchEngine.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qs;

// Used only while the program has no Set or If of its own, so the benchmark
// measures a comparable amount of work per line either way.
void StandInSet(CommandCall& call) {
    const std::string& name = call.parts.writtenItems.size() > 1 ? call.parts.writtenItems[1] : call.U[0];
    const std::string value = call.U.size() > 2 ? call.U[2] : std::string();
    call.run.Vars.SetResult(name, value);
    call.run.Log("Set - [" + name + "] [" + value + "]", LogKind::Success);
}

void StandInIf(CommandCall& call) {
    if (call.U.size() < 5)
        return;
    const bool same = SameTextAnsi(call.U[1], call.U[3]);
    call.run.Log("IF - [" + call.U[1] + "] [" + std::string(call.line) + "]",
                 same ? LogKind::Success : LogKind::Ignored);
    if (!same)
        return;
    std::string embedded = call.U[4];
    for (std::size_t i = 5; i < call.parts.ExpandedItems().size(); ++i)
        embedded += "," + call.parts.ExpandedItems()[i];
    call.run.ExecuteLine(embedded);
}

const CommandTable& BenchCommands() {
    static const CommandTable table = [] {
        CommandTable t = CommandTable::Instance();
        if (!t.Find(Cmd::Set))
            t.Add(Cmd::Set, StandInSet);
        if (!t.Find(Cmd::If))
            t.Add(Cmd::If, StandInIf);
        return t;
    }();
    return table;
}

std::string GenerateScript(long lines, long variables) {
    std::string text = "[Main]\r\nTitle=Bench\r\n\r\n[Variables]\r\n";
    for (long v = 0; v < variables; ++v)
        text += "%v" + std::to_string(v) + "%=value" + std::to_string(v) + "\r\n";
    text += "\r\n[process]\r\n";
    for (long i = 0; i < lines; ++i) {
        const std::string k = std::to_string((i * 7919) % variables);
        switch (i % 4) {
            case 0: text += "Set,%r1%,%v" + k + "%\r\n"; break;
            case 1: text += "If,%v" + k + "%,Equal,value" + k + ",Set,%r2%,yes\r\n"; break;
            case 2: text += "If,%r1%,Equal,%v" + k + "%,Set,%r3%,%r1%\r\n"; break;
            default: text += "Set,%r4%,%r2%-%v" + k + "%-%r3%\r\n"; break;
        }
    }
    return text;
}

using qs::bench::BenchEngine;

void BM_Interpreter(benchmark::State& bench) {
    const long lines = bench.range(0);
    const long variables = bench.range(1);
    const std::string folder = ProgramTempFolder() + "/bench-interpreter";
    ForceDirectories(folder);
    const std::string file = folder + "/bench.script";
    WriteFileAtomic(file, GenerateScript(lines, variables));

    BenchEngine engine(folder);
    for (auto _ : bench) {
        bench.PauseTiming();
        engine.log.Clear();
        auto runner = engine.NewRunner();
        runner->Commands = &BenchCommands();
        bench.ResumeTiming();
        if (!runner->RunSection(file, "process"))
            bench.SkipWithError("the section did not run");
        bench.PauseTiming();
        runner.reset();
        bench.ResumeTiming();
    }
    bench.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    bench.counters["log_lines"] = static_cast<double>(engine.log.Count());
    DeleteFile(file);
}
BENCHMARK(BM_Interpreter)
    ->ArgNames({"lines", "vars"})
    ->Args({10'000, 10})
    ->Args({10'000, 5'000})
    ->Args({100'000, 10})
    ->Args({100'000, 5'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
