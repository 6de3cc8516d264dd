// Whole runs for benchmarks that compare the program with a peer tool as a
// user meets both: each is started as a process and timed from its start to
// its exit. Our side is the console program of the same build folder
// (<build>/app/quillstack beside <build>/bench/, or QS_PROGRAM), building a
// generated project in a program folder of its own.
#pragma once

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qs::bench {

/// The console program built beside this benchmark program, or QS_PROGRAM.
inline std::string ProgramPath() {
    if (const char* set = std::getenv("QS_PROGRAM"))
        return set;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / "quillstack").string();
}

/// What one run of a program gave.
struct ProcessRun {
    double seconds = 0;
    double peakMegabytes = 0;
    int status = -1;  ///< exit status, 128 + signal when killed, -1 when it could not start
};

/// Runs argv[0] (looked up in PATH) in exactly `environment`, with standard
/// input from `input` and its output dropped, and waits for it.
inline ProcessRun RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                             const std::string& input = "/dev/null") {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

/// The seconds a run took, or a negative number when it could not start or
/// did not exit with 0.
inline double TimedRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       const std::string& input = "/dev/null") {
    const ProcessRun run = RunProcess(argv, environment, input);
    return run.status == 0 ? run.seconds : -1;
}

inline double Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

/// A program folder with a project "P" whose script runs the given lines,
/// errors not halting the build (a refused line shows in the exit status).
class ConsoleProject {
public:
    explicit ConsoleProject(std::string folder) : folder_(std::move(folder)) {
        ForceDirectories(folder_ + "/Projects/P");
        WriteFileAtomic(folder_ + "/quillstack.ini", "[Main]\r\nErrorStop=False\r\n");
        WriteFileAtomic(folder_ + "/Projects/P/script.project", "[Main]\r\nTitle=P\r\n");
    }

    /// Writes a script of the lines into the project and returns the
    /// command that builds it.
    std::vector<std::string> Command(const std::vector<std::string>& lines, const std::string& name = "bench") const {
        std::string text = "[Main]\r\nTitle=Bench\r\n[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        const std::string script = folder_ + "/Projects/P/" + name + ".script";
        WriteFileAtomic(script, text);
        return {ProgramPath(), "/run=" + script};
    }

    /// The console environment: no display, the program folder given.
    std::vector<std::string> Environment() const {
        return {"QUILLSTACK_HOME=" + folder_, "PATH=/usr/bin:/bin", "HOME=" + folder_};
    }

private:
    std::string folder_;
};

}  // namespace qs::bench
