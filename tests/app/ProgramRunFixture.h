// The end-to-end tests: the real program in a temporary program folder,
// started with exactly the environment a test gives it.
#pragma once

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

struct ProgramRun {
    int status = -1;
    bool timedOut = false;
    std::string out;
    std::string err;

    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool Printed(const std::string& line) const {
        const std::vector<std::string> lines = OutLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

class ProgramRunFixture : public ::testing::Test {
protected:
    std::string Home() const { return temp.path().string(); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = temp.file(name);
        writeFile(path, text);
        return path;
    }
    /// A script with a [Main] of the given keys and a [process] of the lines.
    std::string Script(const std::string& name, const std::string& main, const std::vector<std::string>& lines) {
        std::string text = "[Main]\r\n" + main + "\r\n[process]\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        return Write(name, text);
    }

    /// Starts the program with the arguments and the environment (the program
    /// folder and PATH unless the environment names them); `whileRunning` is
    /// called with its process id once it runs. A program still running after
    /// `limit` is killed and reported as timed out. Its output goes to
    /// "stdout<tag>.txt" and "stderr<tag>.txt", so two runs at once keep theirs.
    ProgramRun Start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                     std::chrono::milliseconds limit, const std::function<void(pid_t)>& whileRunning = {},
                     const std::string& tag = "") {
        const std::string outFile = temp.file("stdout" + tag + ".txt");
        const std::string errFile = temp.file("stderr" + tag + ".txt");
        std::vector<std::string> envText = environment;
        for (const std::string& fallback : {"QUILLSTACK_HOME=" + Home(), std::string("PATH=/usr/bin:/bin")}) {
            const std::string name = fallback.substr(0, fallback.find('=') + 1);
            if (std::none_of(envText.begin(), envText.end(), [&](const std::string& e) { return e.starts_with(name); }))
                envText.insert(envText.begin(), fallback);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int in = open("/dev/null", O_RDONLY);
            dup2(out, 1);
            dup2(err, 2);
            dup2(in, 0);
            if (addressSpaceLimit > 0) {
                const rlimit space{addressSpaceLimit, addressSpaceLimit};
                setrlimit(RLIMIT_AS, &space);
            }
            std::vector<char*> argv{program.data()};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> env;
            for (std::string& entry : envText)
                env.push_back(entry.data());
            env.push_back(nullptr);
            execve(program.c_str(), argv.data(), env.data());
            _exit(127);
        }
        if (whileRunning)
            whileRunning(pid);
        ProgramRun run;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                run.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = readFile(outFile);
        run.err = readFile(errFile);
        return run;
    }

    ScopedTempDir temp;
    /// The program's address-space limit in bytes (0: none), for runs that
    /// must meet a failing allocation.
    rlim_t addressSpaceLimit = 0;
    /// The executable Start runs: the one of this build unless a test copied it elsewhere.
    std::string program = QS_TEST_PROGRAM;
};

}  // namespace qs::test
