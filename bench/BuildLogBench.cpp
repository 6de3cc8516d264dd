// The build log of a long build: a whole console run of a build that logs a
// million lines (peak memory of the program, goal below 300 MB, and its wall
// time), and the HTML page of a million-row log written to its file (bytes
// per second, to compare with the disk's speed).
#include "BenchEngine.h"
#include "engine/HtmlBuildLog.h"
#include "engine/ScriptLogger.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr long kPasses = 500000;  // two log lines a pass

std::uintmax_t FileBytes(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

/// A program folder with a project whose one script loops over a one-line
/// section; each pass logs its parameters and the Set line.
std::string MakeLoopProject() {
    const std::string home = ProgramTempFolder() + "bench-buildlog";
    ForceDirectories(home + "/Projects/Long");
    WriteFileAtomic(home + "/Projects/Long/script.project", "[Main]\r\nTitle=Long\r\n");
    WriteFileAtomic(home + "/Projects/Long/long.script",
                    "[Main]\r\nTitle=Long\r\nLevel=1\r\nSelected=True\r\n[process]\r\nLoop,%ScriptFile%,Pass,1," +
                        std::to_string(kPasses) + "\r\n[Pass]\r\nSet,%b%,1\r\n");
    return home;
}

#ifdef QS_BENCH_PROGRAM
void BM_ConsoleBuildOfAMillionLines(benchmark::State& state) {
    const std::string home = MakeLoopProject();
    const std::string page = home + "/log.html";
    long peakKb = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            const std::string homeVar = "QUILLSTACK_HOME=" + home;
            const std::string run = "/run=" + home + "/Projects/Long";
            const std::string log = "/log=" + page;
            char* const argv[] = {const_cast<char*>(QS_BENCH_PROGRAM), const_cast<char*>(run.c_str()),
                                  const_cast<char*>(log.c_str()), nullptr};
            char* const env[] = {const_cast<char*>(homeVar.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                                 nullptr};
            execve(QS_BENCH_PROGRAM, argv, env);
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the build did not end cleanly");
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["log_lines"] = static_cast<double>(2 * kPasses);
    state.counters["page_MB"] = static_cast<double>(FileBytes(page)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ConsoleBuildOfAMillionLines)->Unit(benchmark::kSecond)->Iterations(1);
#endif

/// A million rows of the kinds a long build logs, in sections and scripts.
void FillLog(TLogList& log) {
    for (int script = 0; script < 10; ++script) {
        log.Add("Script " + std::to_string(script) + " Version 1", LogKind::ScriptHeader);
        for (int pass = 0; pass < 33333; ++pass) {
            log.Add("Loop - Processing section: [Pass]   From file: [%BaseDir%/Projects/Long/long.script]",
                    LogKind::Section);
            log.Add("SetVar - Sucessfuly changed the value of [%b%] to: [1]", LogKind::Success);
            log.Add("Loop - Processed section [Pass] in file: [%BaseDir%/Projects/Long/long.script]",
                    LogKind::CallDone);
        }
        log.Add("Script time: 1 second and 5 miliseconds", LogKind::Time);
    }
}

void BM_WriteHtmlLogOfAMillionRows(benchmark::State& state) {
    bench::BenchEngine engine(ProgramTempFolder() + "bench-page");
    ForceDirectories(engine.state.BaseDir);
    FillLog(engine.log);
    const std::string page = engine.state.BaseDir + "log.html";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        WriteHtmlLog(engine.log, {}, page, engine.ui, "[078]", engine.state, engine.lang);
        bytes += static_cast<std::int64_t>(FileBytes(page));
    }
    state.SetBytesProcessed(bytes);
    state.counters["rows"] = static_cast<double>(engine.log.Count());
}
BENCHMARK(BM_WriteHtmlLogOfAMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
