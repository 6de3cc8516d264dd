// Variable stores as they grow: setting and finding a name, expanding a
// script line against the store, and the merge of the global stores before
// a script runs. Each should grow linearly with the store (per store) or not
// at all (per line); a row-by-row search shows up as a quadratic curve here.
#include "engine/RunVariables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string VariableName(long i) { return "%Var" + std::to_string(i) + "%"; }

void FillStore(qs::TVariablesManager& store, long rows) {
    for (long i = 0; i < rows; ++i) store.SetVar(VariableName(i), "value " + std::to_string(i));
}

void BM_SetAndGet(benchmark::State& state) {
    for (auto _ : state) {
        qs::TVariablesManager store("Bench");
        FillStore(store, state.range(0));
        for (long i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(store.GetVar(VariableName(i)));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetAndGet)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_ExpandLine(benchmark::State& state) {
    qs::TVariablesManager store("Bench");
    FillStore(store, state.range(0));
    const std::string line = "FileCopy,%Var1%\\%Var100%\\file.txt,%Var200%\\%Unknown%\\";
    for (auto _ : state) benchmark::DoNotOptimize(store.Expand(line, "%"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandLine)->RangeMultiplier(4)->Range(16, 16384)->Complexity();

// The settings file holds thousands of variables, each using an earlier one.
void BM_GlobalMerge(benchmark::State& state) {
    qs::GlobalVariableStores globals;
    qs::ProgramState programState;
    qs::RunVariables run(globals, programState);
    for (long i = 0; i < state.range(0); ++i)
        globals.ProgramVars.SetVar(VariableName(i), i < 10 ? "root" : VariableName(i % 10) + "/sub" + std::to_string(i));
    for (auto _ : state) {
        run.GlobalMerge();
        benchmark::DoNotOptimize(run.GlobalVars.Count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GlobalMerge)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace
