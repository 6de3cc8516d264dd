// Real hive readers for tests (hivexsh, hivexregedit, regfexport), run at
// test time without a shell, their output captured.
#pragma once

#include "support/ArchiveTools.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace qs::test {

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

/// Runs the program with the text as its standard input; standard output and
/// standard error go to the captured text.
inline ToolRun RunToolCapture(const std::vector<std::string>& argv, const std::string& folder,
                              const std::string& input = {}) {
    const std::string inFile = folder + "/.tool-in", outFile = folder + "/.tool-out";
    writeFile(inFile, input);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    ToolRun run;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return run;
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = readFile(outFile);
    std::filesystem::remove(inFile);
    std::filesystem::remove(outFile);
    return run;
}

/// The tools the hive checks need; a test skips with a message when one is missing.
inline std::string MissingHiveTool(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools)
        if (!ToolAvailable(tool))
            return tool + " is not installed";
    return {};
}

}  // namespace qs::test
