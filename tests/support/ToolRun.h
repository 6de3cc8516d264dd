// Running outside programs from tests (the real peers: gcab, mscompress,
// hivexsh, hivexregedit, regfexport), without a shell.
#pragma once

#include "support/TestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qs::test {

/// True when the program is found on PATH.
inline bool ToolAvailable(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

/// Starts the program found on PATH with standard input and output from and
/// to the files (standard error goes nowhere), in the working folder when one
/// is given, and waits for it. Its exit status, or -1 when it could not run or
/// did not exit normally.
inline int SpawnAndWait(const std::vector<std::string>& argv, const std::string& input, const std::string& output,
                        const std::string& workingFolder = {}) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Runs the program with its arguments in the folder; true when it exits with 0.
inline bool RunTool(const std::vector<std::string>& argv, const std::string& folder) {
    return SpawnAndWait(argv, "/dev/null", "/dev/null", folder) == 0;
}

/// What a program printed and how it ended.
struct ToolRun {
    int status = -1;
    std::string out;
};

/// Runs a program with the text as its standard input, keeping its standard
/// output; its files live in the scratch folder.
inline ToolRun RunCapture(const std::vector<std::string>& argv, const std::string& scratchFolder,
                          const std::string& input = {}) {
    const std::string inFile = scratchFolder + "/tool-input.txt";
    const std::string outFile = scratchFolder + "/tool-output.txt";
    writeFile(inFile, input);
    ToolRun run;
    run.status = SpawnAndWait(argv, inFile, outFile);
    run.out = readFile(outFile);
    return run;
}

}  // namespace qs::test
