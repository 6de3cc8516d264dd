// The windows at scale, as a user meets them: the program built from this
// tree, started on an X server of its own (Xvfb).
// - BM_ProjectWindowOpen: the main window fills its project tree. The figure
//   is the processor time the program spends until it settles (nothing more
//   to do until the user acts), for 2,000 and 8,000 scripts in 20 folders;
//   the goal is growth in line with the scripts. There is no peer: the
//   window is ours alone.
// - BM_UnattendedWindowBuild: a build of 2,000 and 8,000 lines in the build
//   window ("/run=" with a display), start to exit, against the console
//   build of the same script; the goal is growth in line with the lines.
// - BM_UnattendedWindowProjectBuild: the same for a project of 500 and 2,000
//   scripts of one line each: the window shows each script as it runs.
#include "ConsoleRunTiming.h"
#include "ProcessRun.h"
#include "platform/TempFolder.h"
#include "tests/support/XServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

/// A program folder with one project of `scripts` scripts in 20 folders.
std::string WindowHome(const std::string& folder, int scripts) {
    const std::string project = folder + "/Projects/Big";
    qs::ForceDirectories(project);
    qs::WriteFileAtomic(project + "/script.project", "[Main]\r\nTitle=Big\r\n");
    for (int i = 0; i < scripts; ++i) {
        const std::string sub = project + "/F" + std::to_string(i % 20);
        qs::ForceDirectories(sub);
        const std::string n = std::to_string(i);
        qs::WriteFileAtomic(sub + "/s" + n + ".script", "[Main]\r\nTitle=Script " + n + "\r\nDescription=Does " + n +
                                                             "\r\nSelected=True\r\nLevel=5\r\n[process]\r\nEcho,hi\r\n");
    }
    return folder;
}

/// The processor time of a running process, in seconds.
double ProcessorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string skipped;
    // The name may hold blanks: fields are counted from its closing bracket.
    // Fields 3 to 13 come first, then the user and the system time.
    std::getline(stat, skipped, ')');
    for (int field = 3; field <= 13; ++field) stat >> skipped;
    unsigned long long user = 0, system = 0;
    stat >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

/// Starts the program in the window on `display` and returns its processor
/// time once it has settled (unchanged for half a second), or a negative
/// number when it ended first.
double SettledWindowSeconds(const std::string& home, const std::string& display) {
    const std::string program = qs::bench::ProgramPath();
    std::vector<std::string> environment{"DISPLAY=" + display, "QUILLSTACK_HOME=" + home, "HOME=" + home,
                                         "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + home,
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-bus"};
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    double seconds = 0;
    auto unchangedSince = Clock::now();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        const double now = ProcessorSeconds(pid);
        if (now != seconds) {
            seconds = now;
            unchangedSince = Clock::now();
        } else if (seconds > 0 && Clock::now() - unchangedSince > std::chrono::milliseconds(500)) {
            break;
        }
        if (Clock::now() > deadline)
            break;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return seconds;
}

void BM_ProjectWindowOpen(benchmark::State& state) {
    qs::test::XServer server;
    const std::string display = server.Start("1280x1024x24");
    if (display.empty()) {
        state.SkipWithError("no X server (Xvfb) could be started");
        return;
    }
    const std::string folder = qs::ProgramTempFolder() + "windowbench";
    const std::vector<int> sizes{2000, 8000};
    std::vector<std::string> homes;
    for (int scripts : sizes) homes.push_back(WindowHome(folder + "/" + std::to_string(scripts), scripts));
    std::vector<std::vector<double>> times(sizes.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const double seconds = SettledWindowSeconds(homes[i], display);
            if (seconds < 0) {
                state.SkipWithError("the window did not stay open");
                return;
            }
            times[i].push_back(seconds);
        }
        state.SetIterationTime(times[1].back());
    }
    state.counters["small_cpu_ms"] = 1000 * qs::bench::Median(times[0]);
    state.counters["large_cpu_ms"] = 1000 * qs::bench::Median(times[1]);
    state.counters["growth"] = qs::bench::Median(times[1]) / qs::bench::Median(times[0]);
}
BENCHMARK(BM_ProjectWindowOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

/// One size of a build-window row: the command and its console environment.
struct BuildRun {
    std::vector<std::string> command;
    std::vector<std::string> environment;
};

/// Each size built in the console and in the build window on a server of
/// its own, in turn; reports both sides' medians and growth.
void CompareWindowWithConsole(benchmark::State& state, const std::vector<BuildRun>& sizes) {
    qs::test::XServer server;
    const std::string display = server.Start("1280x1024x24");
    if (display.empty()) {
        state.SkipWithError("no X server (Xvfb) could be started");
        return;
    }
    std::vector<std::vector<double>> windowed(sizes.size()), console(sizes.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::vector<std::string> environment = sizes[i].environment;
            const double plain = qs::bench::TimedRun(sizes[i].command, environment);
            environment.push_back("DISPLAY=" + display);
            environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
            const double shown = qs::bench::TimedRun(sizes[i].command, environment);
            if (plain < 0 || shown < 0) {
                state.SkipWithError("a build did not end cleanly");
                return;
            }
            windowed[i].push_back(shown);
            console[i].push_back(plain);
        }
        state.SetIterationTime(windowed.back().back());
    }
    qs::bench::ReportSizes(state, "console", windowed, console);
}

void BM_UnattendedWindowBuild(benchmark::State& state) {
    std::vector<BuildRun> sizes;
    for (int lines : {2000, 8000}) {
        const qs::bench::ConsoleProject project(qs::ProgramTempFolder() + "windowbuild/" + std::to_string(lines));
        std::vector<std::string> script;
        for (int i = 0; i < lines; ++i)
            script.push_back("Set,%v" + std::to_string(i % 50) + "%,value " + std::to_string(i));
        sizes.push_back({project.Command(script), project.Environment()});
    }
    CompareWindowWithConsole(state, sizes);
}
BENCHMARK(BM_UnattendedWindowBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UnattendedWindowProjectBuild(benchmark::State& state) {
    std::vector<BuildRun> sizes;
    for (int scripts : {500, 2000}) {
        const std::string home = WindowHome(qs::ProgramTempFolder() + "windowproject/" + std::to_string(scripts), scripts);
        sizes.push_back({{qs::bench::ProgramPath(), "/run=" + home + "/Projects/Big"},
                         {"QUILLSTACK_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin"}});
    }
    CompareWindowWithConsole(state, sizes);
}
BENCHMARK(BM_UnattendedWindowProjectBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
