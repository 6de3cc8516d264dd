// Whole console runs of generated scripts and projects against bash and
// python3 doing the same work (bench/WholeRun.h):
//  - a Loop of many passes over a one-line section;
//  - scripts in which every fifth line is a Run or a Loop, at sizes that
//    double: the time should double with them (no pass or call re-reads the
//    script);
//  - the project scan of a whole-project build, at 1,000 and 2,000 scripts
//    in 20 folders, and at 2,000 and 8,000 scripts in one folder (4x the
//    scripts should take about 4x the time).
#include "WholeRun.h"

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace qs;
using qs::bench::CompareWholeRuns;
using qs::bench::Contender;

constexpr int kRounds = 7;

struct BenchFolder {
    std::string home;
    explicit BenchFolder(const std::string& name) : home(ProgramTempFolder() + "/" + name) {
        ForceDirectories(home + "/Projects/P");
        WriteFileAtomic(home + "/Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    }
    ~BenchFolder() { RemovePrivateTree(home); }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = home + "/" + name;
        ForceDirectories(path.substr(0, path.find_last_of('/')));
        WriteFileAtomic(path, text);
        return path;
    }
    Contender Ours(const std::string& target) const {
        return {"quillstack", {QS_BENCH_PROGRAM, "/run=" + target}, {"QUILLSTACK_HOME=" + home}};
    }
};

Contender Bash(const std::string& script) { return {"bash", {"bash", script}, {}}; }
Contender Python(const std::string& script) { return {"python3", {"python3", script}, {}}; }

// ---- Loop passes ----------------------------------------------------------------

// Each pass sets a variable and logs two lines (the pass's parameters and
// the Set); the peers print the same two lines.
void BM_LoopPasses(benchmark::State& state) {
    const std::string passes = std::to_string(state.range(0));
    BenchFolder folder("bench-loop");
    const std::string script = folder.Write("Projects/P/loop.script",
                                            "[Main]\r\nTitle=Loop\r\n[process]\r\n"
                                            "Loop,%ScriptFile%,Pass,1," + passes + "\r\n"
                                            "[Pass]\r\nSet,%n%,#c\r\n");
    const std::string bash = folder.Write("loop.sh",
                                          "pass() { n=$1; echo \"SetVar - Sucessfuly changed the value of [%n%] to: [$1]\"; }\n"
                                          "for ((i = 1; i <= " + passes + "; i++)); do\n"
                                          "  echo \"with parameters: [$i]\"\n  pass \"$i\"\ndone\n");
    const std::string python = folder.Write("loop.py",
                                            "import sys\nout = sys.stdout\nn = None\n"
                                            "def step(c):\n    global n\n    n = c\n"
                                            "    out.write('SetVar - Sucessfuly changed the value of [%n%] to: [' + c + ']\\n')\n"
                                            "for i in range(1, " + passes + " + 1):\n"
                                            "    out.write('with parameters: [' + str(i) + ']\\n')\n    step(str(i))\n");
    CompareWholeRuns(state, {folder.Ours(script), Bash(bash), Python(python)}, kRounds);
}
BENCHMARK(BM_LoopPasses)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Scripts that call their own sections ---------------------------------------------

// `lines` lines in [process]: four Set lines, then a Run or a two-pass Loop
// of a one-line section of its own (a fifth of the lines are calls, and the
// script has as many sections as calls).
void BM_CallEveryFifthLine(benchmark::State& state) {
    const long lines = state.range(0);
    BenchFolder folder("bench-calls");
    std::string text = "[Main]\r\nTitle=Calls\r\n[process]\r\n";
    std::string bash;
    std::string bashBody;
    long calls = 0;
    for (long i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        if (i % 5 != 4) {
            text += "Set,%r" + std::to_string(i % 4) + "%,value" + n + "\r\n";
            bashBody += "r" + std::to_string(i % 4) + "=value" + n + "; echo \"SetVar - [%r%] to: [value" + n + "]\"\n";
            continue;
        }
        const std::string section = "S" + std::to_string(calls++);
        if (calls % 2)
            text += "Run,%ScriptFile%," + section + ",p" + n + "\r\n";
        else
            text += "Loop,%ScriptFile%," + section + ",1,2\r\n";
        bash += section + "() { s=$1; echo \"SetVar - [%s%] to: [$1]\"; }\n";
        bashBody += calls % 2 ? section + " p" + n + "\n" : "for c in 1 2; do " + section + " $c; done\n";
    }
    for (long k = 0; k < calls; ++k)
        text += "[S" + std::to_string(k) + "]\r\nSet,%s%,#1#c\r\n";
    const std::string script = folder.Write("Projects/P/calls.script", text);
    const std::string bashScript = folder.Write("calls.sh", bash + bashBody);
    CompareWholeRuns(state, {folder.Ours(script), Bash(bashScript)}, kRounds);
}
BENCHMARK(BM_CallEveryFifthLine)
    ->ArgName("lines")
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Variables made and removed one by one ----------------------------------------

// `count` variables set, then removed in the order they were made (Set to
// NIL); bash sets and unsets as many and prints the same lines.
void BM_VariablesRemovedOneByOne(benchmark::State& state) {
    const long count = state.range(0);
    BenchFolder folder("bench-nil-" + std::to_string(count));
    std::string text = "[Main]\r\nTitle=Nil\r\n[process]\r\n";
    std::string bash;
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "Set,%v" + n + "%,x" + n + "\r\n";
        bash += "v" + n + "=x" + n + "; echo \"SetVar - [%v" + n + "%] to: [x" + n + "]\"\n";
    }
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "Set,%v" + n + "%,NIL\r\n";
        bash += "unset v" + n + "; echo \"SetVar - [%v" + n + "%] removed\"\n";
    }
    const std::string script = folder.Write("Projects/P/nil.script", text);
    CompareWholeRuns(state, {folder.Ours(script), Bash(folder.Write("nil.sh", bash))}, kRounds);
}
BENCHMARK(BM_VariablesRemovedOneByOne)
    ->ArgName("variables")
    ->Arg(4'000)
    ->Arg(16'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Project scan -----------------------------------------------------------------------

// A whole-project build of `scripts` scripts in `folders` folders, one of
// them ticked: the scan reads every script's header. python3 reads the same
// headers.
void BM_ProjectScan(benchmark::State& state) {
    const long scripts = state.range(0), folders = state.range(1);
    BenchFolder folder("bench-scan" + std::to_string(scripts) + "-" + std::to_string(folders));
    for (long i = 0; i < scripts; ++i) {
        const std::string n = std::to_string(i);
        folder.Write("Projects/P/Group" + std::to_string(i % folders) + "/s" + n + ".script",
                     "[Main]\r\nTitle=Script " + n + "\r\nDescription=Script number " + n +
                         "\r\nAuthor=Bench\r\nContact=bench@example.org\r\nDate=2026-01-01\r\nVersion=" + n +
                         "\r\nLevel=" + std::to_string(1 + i % 9) + "\r\nSelected=" + (i == 0 ? "True" : "False") +
                         "\r\nDownload_Level=2\r\n[Variables]\r\n%a%=1\r\n[process]\r\nSet,%x%,1\r\nSet,%y%,2\r\n");
    }
    const std::string python = folder.Write(
        "scan.py",
        "import os, sys\n"
        "keys = ['title', 'description', 'author', 'credits', 'contact', 'updates', 'depend', 'disable',\n"
        "        'date', 'version', 'level', 'selected', 'download_level', 'mandatory', 'nowarning']\n"
        "root = sys.argv[1]\nfound = []\n"
        "for folder, dirs, files in os.walk(root):\n"
        "    dirs[:] = sorted(d for d in dirs if not d.startswith('.'))\n"
        "    for name in sorted(files, key=str.lower):\n"
        "        if not name.lower().endswith('.script'):\n            continue\n"
        "        main = {}\n        section = None\n"
        "        with open(os.path.join(folder, name), 'rb') as f:\n"
        "            for line in f.read().decode('latin-1').splitlines():\n"
        "                if line.strip().startswith('['):\n"
        "                    section = line.strip()[1:].split(']')[0].strip().lower()\n"
        "                elif section == 'main' and '=' in line:\n"
        "                    k, v = line.split('=', 1)\n"
        "                    main.setdefault(k.lower(), v)\n"
        "        found.append((int(main.get('level', '0')), name, [main.get(k, '') for k in keys]))\n"
        "for level, name, values in sorted(found):\n    print(level, name, values[0])\n");
    CompareWholeRuns(state,
                     {folder.Ours(folder.home + "/Projects/P"),
                      {"python3", {"python3", python, folder.home + "/Projects/P"}, {}}},
                     kRounds);
}
BENCHMARK(BM_ProjectScan)
    ->ArgNames({"scripts", "folders"})
    ->Args({1'000, 20})
    ->Args({2'000, 20})
    ->Args({2'000, 1})
    ->Args({8'000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
