/*
 * Starts programs, documents and web addresses as child processes, waits for them and stops them.
 * StartProcess asks ProgramFor what to run: an executable regular file runs itself, an address or
 * any other existing file goes to the desktop opener, and a bare name that is not a file is looked
 * up in PATH. It then spawns the child with a reset signal state and an optional working folder
 * and reports the pid through ProgramStarted. TryReap reaps the child without blocking and reports
 * the end through ProgramEnded; WaitForProcess and TerminateProcess loop over it, sleeping between
 * checks through a ProcessWatch.
 */
#include "platform/Process.h"

#include "platform/FileSystem.h"
#include "platform/FolderNameCache.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Passed to each spawn, so the child inherits this program's environment.
extern "C" char** environ;

namespace qs {

namespace {

constexpr const char* kOpener = "xdg-open";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAddress(std::string_view file) {
    const size_t colon = file.find("://");
    if (colon == std::string_view::npos || colon < 2)
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(file[i])) && file[i] != '+' && file[i] != '-' && file[i] != '.')
            return false;
    return true;
}

// Text with a separator or a drive letter is taken as a path; only a bare name may become a PATH
// lookup.
bool HasSeparator(std::string_view file) {
    return file.find_first_of("\\/") != std::string_view::npos || HasDriveLetter(file);
}

// What to start for `file`: the argument vector and whether its first entry
// is looked up in PATH. False (last error set) when there is nothing to start.
bool ProgramFor(std::string_view file, std::string_view parameters, std::vector<std::string>& argv, bool& searchPath) {
    searchPath = false;
    if (IsAddress(file)) {
        argv = {kOpener, std::string(file)};
        searchPath = true;
        return true;
    }
    const std::string ext = AsciiLowerCase(ExtractFileExt(file));
    // Batch files are refused with ERROR_NOT_SUPPORTED rather than started.
    if (ext == ".bat" || ext == ".cmd") {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    const std::vector<std::string> args = SplitWindowsCommandLine(parameters);
    const std::string host = file.empty() ? std::string() : ResolvePath(file);
    struct stat st {};
    const bool exists = !host.empty() && ::stat(host.c_str(), &st) == 0;
    // A bare name such as "tar" that is not a file in the current folder is handed to posix_spawnp
    // with its arguments.
    if (!exists && !HasSeparator(file) && !file.empty()) {
        argv = {std::string(file)};  // a program of the system, found through PATH
        argv.insert(argv.end(), args.begin(), args.end());
        searchPath = true;
        return true;
    }
    if (!exists) {
        if (host.empty())
            SetLastError(ERROR_FILE_NOT_FOUND);
        else
            SetLastErrorForPath(ENOENT, host);
        return false;
    }
    // Only an executable regular file runs itself. A folder, a document or a non-executable file
    // goes to the opener, and the parameters are not passed on.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0111)) {
        argv = {host};
        argv.insert(argv.end(), args.begin(), args.end());
        return true;
    }
    argv = {kOpener, host};
    searchPath = true;
    return true;
}

// A signal death maps to 128 plus the signal number, so SIGKILL (9) gives 137.
unsigned ExitCodeOf(int status) {
    if (WIFEXITED(status))
        return static_cast<unsigned>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<unsigned>(WTERMSIG(status));
    return 0;
}

// Reaps the process when it has ended: its exit code, else nothing.
bool TryReap(pid_t pid, unsigned& exitCode) {
    int status = 0;
    pid_t r;
    do {
        // With WNOHANG, the call returns 0 while the child still runs, and this function then
        // returns false.
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid) {
        exitCode = ExitCodeOf(status);
        ProgramEnded(pid);
        return true;
    }
    if (r < 0) {  // not our child, or reaped already: nothing left to wait for
        SetLastErrorFromErrno(errno);
        exitCode = 0;
        ProgramEnded(pid);
        return true;
    }
    return false;
}

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none, in which case waits fall back to short sleeps.
class ProcessWatch {
public:
    // pidfd_open returns -1 when the kernel lacks it or the process is gone; WaitFor then uses its
    // sleep fallback.
    explicit ProcessWatch(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~ProcessWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    /// Waits until the process ends or the time is up.
    void WaitFor(std::chrono::milliseconds time) const {
        if (fd_ >= 0) {
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(time.count()));
            return;
        }
        // Without a descriptor, each wait lasts at most 10 ms, so WaitUpTo re-checks about every
        // 10 ms until its deadline.
        std::this_thread::sleep_for(std::min(time, std::chrono::milliseconds(10)));
    }

private:
    int fd_;
};

// Waits up to `time` for the process to end; true (and its code) when it did.
bool WaitUpTo(pid_t pid, const ProcessWatch& watch, std::chrono::milliseconds time, unsigned& exitCode) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        // The reap comes before the deadline check, so an ended process is reported even when the
        // time given is zero.
        if (TryReap(pid, exitCode))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        watch.WaitFor(left);
    }
}

// The pointers point into argv's strings, so argv must outlive them and stay unchanged; the
// trailing null ends the vector as spawn requires.
std::vector<char*> ArgvPointers(std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// Splits the text by the usual Windows rules. Backslashes are literal unless they come before a
// quote: 2n of them then give n and the quote toggles quoting, while 2n+1 give n and a literal
// quote. For example, a\\"b c" yields a\b c.
std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (!quoted && IsBlank(c)) {
            if (inArgument)
                args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        // The argument starts even at a quote, so "" yields an empty argument.
        inArgument = true;
        if (c == '\\') {
            size_t count = 0;
            while (i + count < line.size() && line[i + count] == '\\') ++count;
            i += count;
            if (i < line.size() && line[i] == '"') {
                current.append(count / 2, '\\');
                if (count % 2) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(count, '\\');
            }
        } else if (c == '"') {
            // Inside quotes, a doubled quote gives one literal quote and keeps quoting on.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            current += c;
            ++i;
        }
    }
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

bool StartProcess(std::string_view file, std::string_view parameters, std::string_view folder,
                  StartedProcess& process, bool reapWhenDone) {
    process.pid = -1;
    std::vector<std::string> argv;
    bool searchPath = false;
    if (!ProgramFor(file, parameters, argv, searchPath))
        return false;

    // Each return after this point destroys the actions.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string workFolder;
    if (!folder.empty()) {
        workFolder = ResolvePath(folder);
        if (workFolder.empty() || !DirectoryExists(workFolder)) {
            posix_spawn_file_actions_destroy(&actions);
            SetLastError(ERROR_DIRECTORY);
            return false;
        }
        // The change of folder happens only in the child.
        posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    }
    // The child starts with no blocked signals and default handlers, whatever
    // the program itself has set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and the default set take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> pointers = ArgvPointers(argv);
    // The program shares our standard output: what we wrote before it starts
    // must come before what it writes.
    std::fflush(stdout);
    pid_t pid = -1;
    // posix_spawnp searches PATH for the opener and bare names, while posix_spawn runs the
    // resolved host path as is. Both return the error code instead of setting errno.
    const int err = searchPath ? ::posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ)
                               : ::posix_spawn(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        if (err == ENOENT)
            SetLastError(searchPath ? ERROR_FILE_NOT_FOUND : SetLastErrorForPath(err, argv[0]));
        else
            SetLastErrorFromErrno(err);
        return false;
    }
    // The pid is stored only on success; otherwise it stays -1, which TerminateProcess ignores.
    process.pid = pid;
    // What the program writes is not told to the kept folder names.
    ProgramStarted(pid);
    if (reapWhenDone) {
        try {
            std::thread([pid] {
                int status = 0;
                // This blocking wait reaps the child, so the process must not be waited for
                // elsewhere as well.
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                ProgramEnded(pid);
            }).detach();
        } catch (const std::system_error&) {
            // Without a thread the ended program stays a zombie until the program exits.
        }
    }
    return true;
}

// The wait runs in rounds of `interval`, asking keepWaiting after each round; without keepWaiting
// it waits until the end. When asked to stop, one last reap still returns the real code of a
// process that just ended; otherwise the process is terminated and kStoppedExitCode returned.
unsigned WaitForProcess(const StartedProcess& process, std::chrono::milliseconds interval,
                        const std::function<bool()>& keepWaiting) {
    ProcessWatch watch(process.pid);
    unsigned exitCode = 0;
    for (;;) {
        const bool ended = WaitUpTo(process.pid, watch, interval, exitCode);
        const bool goOn = !keepWaiting || keepWaiting();
        if (ended || (!goOn && TryReap(process.pid, exitCode)))
            return exitCode;
        if (!goOn) {
            TerminateProcess(process);
            return kStoppedExitCode;
        }
    }
}

void TerminateProcess(const StartedProcess& process, std::chrono::milliseconds grace) {
    // kill with a pid of 0 or below would signal a whole group, so such values do nothing.
    if (process.pid <= 0)
        return;
    ProcessWatch watch(process.pid);
    unsigned exitCode = 0;
    // A process that already ended is reaped here and gets no signal.
    if (TryReap(process.pid, exitCode))
        return;
    ::kill(process.pid, SIGTERM);
    if (WaitUpTo(process.pid, watch, grace, exitCode))
        return;
    ::kill(process.pid, SIGKILL);
    int status = 0;
    // After SIGKILL, the blocking wait reaps the child so it leaves no zombie.
    while (::waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramEnded(process.pid);
}

}  // namespace qs
