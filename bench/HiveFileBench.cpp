// The Hive command's own writer.
//
// Whole runs (the figures that count): the console program building a
// project of Hive lines, started as a process, against a libhivex tool
// making the same hive from the same empty hive, interleaved in the same
// run (`hivexregedit --merge` of a ".reg" file for values, since hivexsh
// sets at most 1,000 values at once; `hivexsh -w` for keys):
// - values into one key, 10,000 and 20,000: the time of each against
//   the peer's, how our time grows from the one to the other (goal: 2x for 2x
//   the values) and the size of both hives (goal: ours within 2x of hivex's);
// - sibling keys under one parent, 2,000 and 4,000: the same figures (libhivex
//   grows its hive with the square of the keys here, so each round is slow);
// - the same sibling keys made and then deleted one by one (goal: 2x the
//   time for 2x the keys; hivexsh `del` for the peer);
// - sibling keys at 16,000 and 64,000, ours alone (libhivex would take
//   minutes): how the time grows. One key's sub-keys are one sorted list in
//   the format, so each new name moves the names after it; the rest of the
//   work stays in line with the keys.
//
// In process: 10,000 values of mixed types written into an open hive of
// about 20 MB, as a build writes them into a target's SOFTWARE hive.
#include "ProcessRun.h"
#include "platform/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/HiveRegistryBackend.h"
#include "platform/TempFolder.h"
#include "services/HiveFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qs::bench::Median;
using qs::bench::TimedRun;

/// The same hive contents as Hive lines of a script and as the input of a
/// libhivex tool: a ".reg" file merged by hivexregedit, or hivexsh commands.
struct TwinEdit {
    std::vector<std::string> lines;
    std::string peerInput;
    bool merge = false;
};

std::string Utf16Hex(const std::string& text) {
    std::string hex;
    char digits[8];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x,00,", c);
        hex += digits;
    }
    return hex + "00,00";
}

TwinEdit ValuesInOneKey(int count) {
    TwinEdit edit;
    edit.merge = true;
    edit.peerInput = "Windows Registry Editor Version 5.00\n\n[\\K]\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i % 2 == 0) {
            edit.lines.push_back("Hive,Write,1,K,Value" + n + ",text " + n);
            edit.peerInput += "\"Value" + n + "\"=hex(1):" + Utf16Hex("text " + n) + "\n";
        } else {
            char dword[16];
            std::snprintf(dword, sizeof dword, "%08x", i);
            edit.lines.push_back("Hive,Write,4,K,Value" + n + "," + n);
            edit.peerInput += "\"Value" + n + "\"=dword:" + dword + "\n";
        }
    }
    edit.peerInput += "\n";
    return edit;
}

/// Sibling keys made; with `deleted`, then deleted one by one in the order
/// they were made.
TwinEdit SiblingKeys(int count, bool deleted = false) {
    TwinEdit edit;
    edit.peerInput = "add Parent\ncd Parent\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = "Key" + std::to_string(i);
        edit.lines.push_back("Hive,Write,1,Parent\\" + name);
        edit.peerInput += "add " + name + "\n";
    }
    for (int i = 0; deleted && i < count; ++i) {
        const std::string name = "Key" + std::to_string(i);
        edit.lines.push_back("Hive,Delete,Parent\\" + name);
        edit.peerInput += "cd " + name + "\ndel\n";
    }
    edit.peerInput += "commit\n";
    return edit;
}

/// One size of a row: the two sides' times of every round and their hives' sizes.
struct Side {
    std::vector<double> ours, theirs;
    double ourBytes = 0, theirBytes = 0;
};

class WholeRuns {
public:
    explicit WholeRuns(const std::string& name)
        : folder_(qs::ProgramTempFolder() + name), project_((qs::ForceDirectories(folder_), folder_ + "/home")) {}

    /// Adds a size: the script and the peer's input written once.
    void Add(const TwinEdit& edit) {
        const std::string tag = std::to_string(sizes_.size());
        Size size{folder_ + "/ours" + tag + ".hiv", folder_ + "/theirs" + tag + ".hiv",
                  folder_ + "/peer" + tag + ".txt", {}, {}};
        std::vector<std::string> lines{"Hive,Load," + size.ourHive};
        lines.insert(lines.end(), edit.lines.begin(), edit.lines.end());
        lines.push_back("Hive,Unload");
        qs::WriteFileAtomic(size.peerInput, edit.peerInput);
        size.command = project_.Command(lines, "bench" + tag);
        size.peer = edit.merge ? std::vector<std::string>{"hivexregedit", "--merge", size.theirHive, size.peerInput}
                               : std::vector<std::string>{"hivexsh", "-w", size.theirHive};
        sizes_.push_back(size);
        sides_.emplace_back();
    }

    /// One round: every size, ours and the peer's, in alternating order.
    bool Round() {
        for (std::size_t i = 0; i < sizes_.size(); ++i) {
            const Size& size = sizes_[i];
            qs::WriteFileAtomic(size.ourHive, qs::EmptyHiveBytes());
            qs::WriteFileAtomic(size.theirHive, qs::EmptyHiveBytes());
            double mine = 0, theirs = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == oursFirst_)
                    mine = TimedRun(size.command, project_.Environment());
                else
                    theirs = TimedRun(size.peer, project_.Environment(), PeerStandardInput(size));
            }
            if (mine < 0 || theirs < 0)
                return false;
            sides_[i].ours.push_back(mine);
            sides_[i].theirs.push_back(theirs);
            sides_[i].ourBytes = static_cast<double>(std::filesystem::file_size(size.ourHive));
            sides_[i].theirBytes = static_cast<double>(std::filesystem::file_size(size.theirHive));
        }
        oursFirst_ = !oursFirst_;
        return true;
    }

    /// Counters per size ("_a" the smaller, "_b" the larger) and the growth
    /// of each side's median time from the one to the other.
    void Report(benchmark::State& state) const {
        const char* suffix[] = {"_a", "_b"};
        for (std::size_t i = 0; i < sides_.size() && i < 2; ++i) {
            const Side& side = sides_[i];
            state.counters[std::string("ours_ms") + suffix[i]] = 1000 * Median(side.ours);
            state.counters[std::string("libhivex_ms") + suffix[i]] = 1000 * Median(side.theirs);
            state.counters[std::string("ratio") + suffix[i]] = Median(side.ours) / Median(side.theirs);
            state.counters[std::string("ours_KB") + suffix[i]] = side.ourBytes / 1024;
            state.counters[std::string("hivex_KB") + suffix[i]] = side.theirBytes / 1024;
        }
        if (sides_.size() >= 2) {
            state.counters["growth_ours"] = Median(sides_[1].ours) / Median(sides_[0].ours);
            state.counters["growth_libhivex"] = Median(sides_[1].theirs) / Median(sides_[0].theirs);
        }
    }

private:
    struct Size {
        std::string ourHive, theirHive, peerInput;
        std::vector<std::string> command, peer;
    };

    /// hivexsh reads its commands from standard input; hivexregedit takes its file as an argument.
    static std::string PeerStandardInput(const Size& size) { return size.peer[0] == "hivexsh" ? size.peerInput : "/dev/null"; }

    std::string folder_;
    qs::bench::ConsoleProject project_;
    std::vector<Size> sizes_;
    std::vector<Side> sides_;
    bool oursFirst_ = true;
};

void RunWholeRuns(benchmark::State& state, const std::string& name, const TwinEdit& smaller, const TwinEdit& larger) {
    WholeRuns runs(name);
    runs.Add(smaller);
    runs.Add(larger);
    for (auto _ : state) {
        if (!runs.Round()) {
            state.SkipWithError("a run failed (is libhivex-bin installed, is the console program built?)");
            return;
        }
    }
    runs.Report(state);
}

void BM_HiveWrite_ValuesInOneKey_WholeRun(benchmark::State& state) {
    RunWholeRuns(state, "hive-values", ValuesInOneKey(10000), ValuesInOneKey(20000));
}
BENCHMARK(BM_HiveWrite_ValuesInOneKey_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_HiveWrite_SiblingKeys_WholeRun(benchmark::State& state) {
    RunWholeRuns(state, "hive-keys", SiblingKeys(2000), SiblingKeys(4000));
}
BENCHMARK(BM_HiveWrite_SiblingKeys_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HiveWrite_ManySiblingKeys_OursAlone(benchmark::State& state) {
    const std::string folder = qs::ProgramTempFolder() + "hive-many-keys";
    qs::ForceDirectories(folder);
    const qs::bench::ConsoleProject project(folder + "/home");
    const std::vector<int> sizes{16000, 64000};
    std::vector<std::vector<std::string>> commands;
    for (int count : sizes) {
        std::vector<std::string> lines{"Hive,Load," + folder + "/keys" + std::to_string(count) + ".hiv"};
        const TwinEdit edit = SiblingKeys(count);
        lines.insert(lines.end(), edit.lines.begin(), edit.lines.end());
        lines.push_back("Hive,Unload");
        commands.push_back(project.Command(lines, "keys" + std::to_string(count)));
    }
    std::vector<std::vector<double>> times(sizes.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            qs::WriteFileAtomic(folder + "/keys" + std::to_string(sizes[i]) + ".hiv", qs::EmptyHiveBytes());
            const double seconds = TimedRun(commands[i], project.Environment());
            if (seconds < 0) {
                state.SkipWithError("a run failed");
                return;
            }
            times[i].push_back(seconds);
        }
    }
    state.counters["ours_ms_a"] = 1000 * Median(times[0]);
    state.counters["ours_ms_b"] = 1000 * Median(times[1]);
    state.counters["growth_ours"] = Median(times[1]) / Median(times[0]);
}
BENCHMARK(BM_HiveWrite_ManySiblingKeys_OursAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HiveDelete_SiblingKeysOneByOne_WholeRun(benchmark::State& state) {
    RunWholeRuns(state, "hive-deletes", SiblingKeys(2000, true), SiblingKeys(4000, true));
}
BENCHMARK(BM_HiveDelete_SiblingKeysOneByOne_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A hive of about 20 MB: many keys with string values, written once and
/// copied for every run.
const std::string& LargeHive(const std::string& folder) {
    static const std::string path = [&] {
        const std::string file = folder + "/large.hiv";
        qs::WriteFileAtomic(file, qs::EmptyHiveBytes());
        qs::TRegistryHive hive;
        if (!qs::OpenHiveFile(hive, file, qs::HiveReadWriteParse))
            std::abort();
        const std::string text(200, 'x');
        for (int key = 0; key < 1000; ++key)
            for (int value = 0; value < 50; ++value)
                qs::HiveWriteValue(hive, "Software\\Vendor" + std::to_string(key % 40) + "\\Product" +
                                              std::to_string(key), 1, text, "Value" + std::to_string(value));
        qs::CloseHiveFile(hive);
        return file;
    }();
    return path;
}

void BM_HiveCommandWrites10000Values(benchmark::State& state) {
    const std::string folder = qs::ProgramTempFolder() + "rawreg";
    qs::ForceDirectories(folder);
    const std::string source = LargeHive(folder);
    const std::string work = folder + "/work.hiv";
    for (auto _ : state) {
        state.PauseTiming();
        qs::CopyFile(source, work, false);
        state.ResumeTiming();
        qs::TRegistryHive hive;
        qs::OpenHiveFile(hive, work, qs::HiveReadWriteParse);
        for (int i = 0; i < 10000; ++i) {
            std::string key = "Software\\Bench\\Group";
            key += std::to_string(i % 100);
            std::string name = "V";
            name += std::to_string(i);
            switch (i % 4) {
                case 0: qs::HiveWriteValue(hive, key, 1, std::string("some text ").append(std::to_string(i)), name); break;
                case 1: qs::HiveWriteValue(hive, key, 4, std::to_string(i), name); break;
                case 2: qs::HiveWriteValue(hive, key, 3, "01,02,03,04,05,06,07,08", name); break;
                default: qs::HiveWriteValue(hive, key, 11, std::to_string(-i), name); break;
            }
        }
        qs::CloseHiveFile(hive);
    }
    state.counters["hive MB"] = static_cast<double>(std::filesystem::file_size(source)) / (1024 * 1024);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_HiveCommandWrites10000Values)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
