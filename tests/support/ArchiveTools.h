// Real archive makers for tests: cabinets from gcab and "_" files from
// mscompress, run at test time without a shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

/// Runs the program with its arguments in the folder; true when it exits with 0.
inline bool RunTool(const std::vector<std::string>& argv, const std::string& folder) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Makes a cabinet of the files (paths relative to the folder, kept as
/// stored names) with gcab.
inline bool MakeCabinet(const std::string& cabinet, const std::string& folder, const std::vector<std::string>& files) {
    std::vector<std::string> argv{"gcab", "-c", cabinet};
    argv.insert(argv.end(), files.begin(), files.end());
    return RunTool(argv, folder);
}

/// Compresses the file with mscompress into "<file>_" (its name with "_" added).
/// The tool mangles inputs shorter than 17 bytes: give it longer ones.
inline bool CompressFile(const std::string& file) {
    return RunTool({"mscompress", std::filesystem::path(file).filename().string()},
                   std::filesystem::path(file).parent_path().string());
}

}  // namespace qs::test
