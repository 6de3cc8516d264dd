// Whole console runs of the ini and text commands on large files against the
// tools a user would otherwise run for the same work, in interleaved pairs:
//  - IniRead of the last key of a 10 MB script against `grep` for its line
//    (goal: within 2x);
//  - TXTAddLine and TXTReplace on a 50 MB file against `sed -i` (goal: within
//    2x, peak memory below twice the file);
//  - TXTDelLine, TXTDelEmptyLines and TXTDelSpaces on a 50 MB file with
//    empty and indented lines, each run on a fresh copy, against `sed -i`
//    (same goal);
//  - IniMerge of 10,000 and of 40,000 keys (goal: 4x the keys, about 4x the
//    time);
//  - TXTReplace of one file a line, on each of 500 and of 2,000 files in
//    one folder, against python3 doing the same replacement file by file
//    (a line that names one file must not read the whole folder: 4x the
//    files, about 4x the time);
//  - IniWrite of 1,000 and of 2,000 keys into one new file, a line each,
//    against python3's configparser reading and replacing the file for each
//    key, as the profile functions do (each line leaves the whole file on the
//    disk, so the work grows with the file; the figure is how far apart).
// Counters: the medians of both sides ("ours_ms", "<peer>_ms"), their ratio,
// the program's peak memory, and "start_ms", the median run of an empty
// script (what a run costs before any work). For memory figures run these
// alone (--benchmark_filter=WholeRun): see ConsoleRunTiming.h.
#include "ConsoleRunTiming.h"
#include "MergeIniText.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace qs::bench;

constexpr size_t kMegabyte = 1024 * 1024;

BenchHome& Home() {
    static BenchHome home;
    return home;
}

std::string EmptyScript() {
    static const std::string script = [] {
        Home().Write("Projects/Empty/run.script", "[Main]\r\nTitle=Empty\r\n[process]\r\n");
        return Home().File("Projects/Empty/run.script");
    }();
    return script;
}

// The large files are written line by line and never held: a child's peak
// memory as the system reports it is at least what its parent held when it
// was started, so the benchmark itself must stay small.

/// A script of about the size: a long command section, then a variables
/// section whose last line holds the key read.
void WriteLargeIni(const std::string& path, size_t megabytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    size_t written = 0;
    const auto put = [&](const std::string& line) {
        out << line << "\r\n";
        written += line.size() + 2;
    };
    put("[Main]");
    put("Title=Generated");
    put("[Process]");
    for (long i = 0; written < megabytes * kMegabyte * 4 / 5; ++i)
        put("Echo,Line " + std::to_string(i) + " of the generated script with some text in it");
    put("[Variables]");
    for (long i = 0; written < megabytes * kMegabyte; ++i)
        put("%Var" + std::to_string(i) + "%=value number " + std::to_string(i));
    put("LastKey=found");
}

/// Plain text lines, every tenth of which holds the word replaced; with
/// `untidy`, every fifth line is empty and every third has blanks around it.
void WriteLargeText(const std::string& path, size_t megabytes, bool untidy = false) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    size_t written = 0;
    for (long i = 0; written < megabytes * kMegabyte; ++i) {
        std::string line = "line " + std::to_string(i) + (i % 10 == 0 ? " alpha" : " beta") + " of a large text file";
        if (untidy && i % 5 == 4)
            line.clear();
        else if (untidy && i % 3 == 0)
            line = "  " + line + " \t";
        line += "\r\n";
        out << line;
        written += line.size();
    }
}

void BM_IniRead_LastKey_WholeRun(benchmark::State& state) {
    const size_t megabytes = static_cast<size_t>(state.range(0));
    BenchHome& home = Home();
    const std::string file = home.File("Data/large.ini");
    WriteLargeIni(file, megabytes);
    const std::string script = home.Script({"IniRead," + file + ",Variables,LastKey,%v%", "Echo,%v%"});
    PairedRuns runs;
    std::vector<double> starts;
    for (auto _ : state) {
        const ProcessRun ours = RunProgram(home, script);
        const ProcessRun grep = RunPeer({"grep", "-n", "^LastKey=", file});
        starts.push_back(RunProgram(home, EmptyScript()).seconds);
        if (ours.status != 0 || grep.status != 0) {
            state.SkipWithError("a run failed");
            break;
        }
        runs.Add(ours, grep);
    }
    runs.Report(state, "grep", static_cast<double>(megabytes));
    state.counters["start_ms"] = Median(starts) * 1000;
}

/// Runs the command and its sed twin, each on a copy of its own of the file.
/// Edits that cannot be undone by the next command (`fresh`) get new copies
/// of the file before each pair, on the disk before either run starts.
void TextEditAgainstSed(benchmark::State& state, const std::vector<std::string>& commands,
                        const std::vector<std::vector<std::string>>& seds, bool fresh = false) {
    const size_t megabytes = static_cast<size_t>(state.range(0));
    BenchHome& home = Home();
    const std::string ours = home.File("Data/ours.txt");
    const std::string sed = home.File("Data/sed.txt");
    const std::string master = home.File("Data/master.txt");
    WriteLargeText(ours, megabytes, fresh);
    WriteLargeText(sed, megabytes, fresh);
    if (fresh)
        WriteLargeText(master, megabytes, fresh);
    // Commands that alternate, so each run has the same work to do.
    std::vector<std::string> scripts;
    for (const std::string& command : commands) {
        std::string line = command;
        line.replace(line.find("{f}"), 3, ours);
        home.Write("Projects/Bench/run" + std::to_string(scripts.size()) + ".script",
                   "[Main]\r\nTitle=Run\r\n[process]\r\n" + line + "\r\n");
        scripts.push_back(home.File("Projects/Bench/run" + std::to_string(scripts.size()) + ".script"));
    }
    PairedRuns runs;
    std::vector<double> starts;
    size_t turn = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            for (const std::string& copy : {ours, sed})
                std::filesystem::copy_file(master, copy, std::filesystem::copy_options::overwrite_existing);
            ::sync();
            state.ResumeTiming();
        }
        std::vector<std::string> argv = seds[turn % seds.size()];
        argv.push_back(sed);
        const ProcessRun mine = RunProgram(home, scripts[turn % scripts.size()]);
        const ProcessRun peer = RunPeer(argv);
        starts.push_back(RunProgram(home, EmptyScript()).seconds);
        ++turn;
        if (mine.status != 0 || peer.status != 0) {
            state.SkipWithError("a run failed");
            break;
        }
        runs.Add(mine, peer);
    }
    runs.Report(state, "sed", static_cast<double>(megabytes));
    state.counters["start_ms"] = Median(starts) * 1000;
}

void BM_TxtAddLine_Append_WholeRun(benchmark::State& state) {
    TextEditAgainstSed(state, {"TXTAddLine,{f},added line,append"}, {{"sed", "-i", "$a added line"}});
}

void BM_TxtReplace_WholeRun(benchmark::State& state) {
    TextEditAgainstSed(state, {"TXTReplace,{f},alpha,omega", "TXTReplace,{f},omega,alpha"},
                       {{"sed", "-i", "s/alpha/omega/gI"}, {"sed", "-i", "s/omega/alpha/gI"}});
}

void BM_TxtDelLine_WholeRun(benchmark::State& state) {
    TextEditAgainstSed(state, {"TXTDelLine,{f},line 1"}, {{"sed", "-i", "/^line 1/d"}}, true);
}

void BM_TxtDelEmptyLines_WholeRun(benchmark::State& state) {
    TextEditAgainstSed(state, {"TXTDelEmptyLines,{f}"}, {{"sed", "-i", "/^\r$/d"}}, true);
}

void BM_TxtDelSpaces_WholeRun(benchmark::State& state) {
    TextEditAgainstSed(state, {"TXTDelSpaces,{f}"}, {{"sed", "-i", "s/^[ \t]*//;s/[ \t]*\r$/\r/"}}, true);
}

/// IniMerge at two sizes, 4x the keys apart (twice the sections of twice the
/// keys), interleaved: "growth" is the time of the large one over the small,
/// "work_growth" the same less the time of an empty run.
void BM_IniMerge_FourTimesTheKeys_WholeRun(benchmark::State& state) {
    BenchHome& home = Home();
    struct Size {
        int sections;
        std::string source, target, targetBytes, script;
    };
    std::vector<Size> sizes;
    for (const int sections : {100, 200}) {
        Size size{sections, {}, {}, {}, {}};
        const std::string tag = std::to_string(sections * sections);
        home.Write("Data/merge-source-" + tag + ".ini", MergeIni(sections, sections, false, "new"));
        size.source = home.File("Data/merge-source-" + tag + ".ini");
        size.target = home.File("Data/merge-target-" + tag + ".ini");
        size.targetBytes = MergeIni(sections, sections, true, "old");
        home.Write("Projects/Bench/merge" + tag + ".script",
                   "[Main]\r\nTitle=Merge\r\n[process]\r\nIniMerge," + size.source + "," + size.target + "\r\n");
        size.script = home.File("Projects/Bench/merge" + tag + ".script");
        sizes.push_back(size);
    }
    std::vector<double> small, large, starts;
    double peak = 0;
    for (auto _ : state) {
        starts.push_back(RunProgram(home, EmptyScript()).seconds);
        for (Size& size : sizes) {
            state.PauseTiming();
            home.Write("Data/merge-target-" + std::to_string(size.sections * size.sections) + ".ini", size.targetBytes);
            state.ResumeTiming();
            const ProcessRun run = RunProgram(home, size.script);
            if (run.status != 0) {
                state.SkipWithError("a run failed");
                return;
            }
            (size.sections == 100 ? small : large).push_back(run.seconds);
            peak = std::max(peak, run.peakMegabytes);
        }
    }
    state.counters["keys10k_ms"] = Median(small) * 1000;
    state.counters["keys40k_ms"] = Median(large) * 1000;
    state.counters["growth"] = Median(large) / Median(small);
    // The same without what every run costs before its work.
    const double start = Median(starts);
    state.counters["start_ms"] = start * 1000;
    state.counters["work_growth"] = (Median(large) - start) / (Median(small) - start);
    state.counters["peak_MB"] = peak;
    state.counters["floor_MB"] = OwnPeakMegabytes();
}

/// Replaces the text in each file named, through a temporary file.
constexpr const char* kPeerReplacer = R"(import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    path = os.path.join(folder, 'f%d.txt' % i)
    with open(path, 'rb') as f:
        text = f.read()
    with open(path + '.tmp', 'wb') as out:
        out.write(text.replace(b'alpha', b'omega'))
    os.replace(path + '.tmp', path)
)";

void BM_TxtReplace_OneFileEach_WholeRun(benchmark::State& state) {
    BenchHome& home = Home();
    home.Write("Data/replace.py", kPeerReplacer);
    std::vector<SizeCase> sizes;
    for (const int files : {500, 2000}) {
        const std::string tag = std::to_string(files);
        const std::string ours = home.File("Data/replace-ours" + tag), peer = home.File("Data/replace-python" + tag);
        std::vector<std::string> lines;
        for (int i = 0; i < files; ++i)
            lines.push_back("TXTReplace," + ours + "/f" + std::to_string(i) + ".txt,alpha,omega");
        sizes.push_back({home.Script(lines, "replace" + tag),
                         {"python3", home.File("Data/replace.py"), peer, tag},
                         [ours, peer, files] {
                             for (const std::string& folder : {ours, peer}) {
                                 std::filesystem::remove_all(folder);
                                 std::filesystem::create_directories(folder);
                                 for (int i = 0; i < files; ++i)
                                     std::ofstream(folder + "/f" + std::to_string(i) + ".txt", std::ios::binary)
                                         << "line one alpha\r\nline two\r\n";
                             }
                             ::sync();
                         }});
    }
    CompareSizes(state, home, "python3", sizes);
}

/// Sets each key as a profile writer does: the file read, the key set and
/// the file replaced through a temporary file, once a key.
constexpr const char* kPeerIniWriter = R"(import configparser, os, sys
target, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    ini.read(target)
    section = 'Section%d' % (i % 50)
    if not ini.has_section(section):
        ini.add_section(section)
    ini.set(section, 'Key%d' % i, 'value %d' % i)
    with open(target + '.tmp', 'w') as out:
        ini.write(out)
    os.replace(target + '.tmp', target)
)";

void BM_IniWrite_KeysOneByOne_WholeRun(benchmark::State& state) {
    BenchHome& home = Home();
    home.Write("Data/iniwrite.py", kPeerIniWriter);
    std::vector<SizeCase> sizes;
    for (const int keys : {1000, 2000}) {
        const std::string tag = std::to_string(keys);
        const std::string ours = home.File("Data/iniwrite-ours" + tag + ".ini");
        const std::string peer = home.File("Data/iniwrite-python" + tag + ".ini");
        std::vector<std::string> lines;
        for (int i = 0; i < keys; ++i)
            lines.push_back("IniWrite," + ours + ",Section" + std::to_string(i % 50) + ",Key" + std::to_string(i) +
                            ",value " + std::to_string(i));
        sizes.push_back({home.Script(lines, "iniwrite" + tag),
                         {"python3", home.File("Data/iniwrite.py"), peer, tag},
                         [ours, peer] {
                             std::filesystem::remove(ours);
                             std::filesystem::remove(peer);
                         }});
    }
    CompareSizes(state, home, "python3", sizes);
}

// Real time: the work happens in child processes.
BENCHMARK(BM_IniRead_LastKey_WholeRun)->Arg(10)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TxtAddLine_Append_WholeRun)->Arg(50)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TxtReplace_WholeRun)->Arg(50)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TxtDelLine_WholeRun)->Arg(50)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TxtDelEmptyLines_WholeRun)->Arg(50)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TxtDelSpaces_WholeRun)->Arg(50)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TxtReplace_OneFileEach_WholeRun)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IniWrite_KeysOneByOne_WholeRun)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IniMerge_FourTimesTheKeys_WholeRun)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
