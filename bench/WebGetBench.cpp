// WebGet of a large file from a server on 127.0.0.1 against `curl -o` of the
// same address, whole run against whole run: the program is started as a
// console build of a one-line script, curl as itself, in interleaved pairs.
// The server (in this process) sends the file with sendfile, so neither side
// waits for it. Goal: WebGet within 1.2x of curl (the "ratio" counter: the
// median WebGet run over the median curl run).
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

#include "ProcessRun.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace qs;
using Clock = std::chrono::steady_clock;

// That is 524,288,000 bytes; it is also the per-download figure behind SetBytesProcessed.
constexpr std::uint64_t kFileBytes = 500ull << 20;

/// The served file (made once): 500 MiB of varied bytes.
std::string ServedFile() {
    // A function-local static: the first call writes the file, and later benchmark runs in this
    // process reuse it.
    static const std::string file = [] {
        const std::string path = ProgramTempFolder() + "webget-served.bin";
        FileReplacement out(path);
        // An 8 MiB block with every eighth byte set from its index by a multiply and shift; whole
        // blocks are written until the running count reaches kFileBytes.
        std::string block(8u << 20, '\0');
        for (std::size_t i = 0; i < block.size(); i += 8)
            block[i] = static_cast<char>(i * 2654435761u >> 24);
        for (std::uint64_t written = 0; written < kFileBytes; written += block.size())
            out.Write(block);
        out.Commit();
        return path;
    }();
    return file;
}

/// Answers every GET with the served file until destroyed.
class FileServer {
public:
    // Port zero lets the system pick a free loopback port, which getsockname reads back. On any
    // failure the constructor returns early, so port_ stays 0 and no thread starts.
    explicit FileServer(const std::string& file) : file_(file) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Setting stop_ ends Serve's loop within one 50 ms poll and cuts short any sendfile loop, so
    // the join need not wait for a whole file to be sent.
    ~FileServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big.bin"; }

private:
    // Clients are served one at a time on this thread; the poll timeout is what lets the loop see
    // stop_ again while no one connects.
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Answer(client);
            ::close(client);
        }
    }
    // Reads up to the blank line that ends the request head and ignores its content, so any path
    // gets the file; a client that closes first gets nothing.
    void Answer(int client) const {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        // MSG_NOSIGNAL on the send below keeps a client that already hung up from raising SIGPIPE
        // in the benchmark.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(st.st_size) +
                                   "\r\nConnection: close\r\n\r\n";
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        // sendfile advances offset itself and may send less than asked, hence the loop; zero or an
        // error ends the transfer.
        off_t offset = 0;
        while (offset < st.st_size && !stop_)
            if (::sendfile(client, fd, &offset, static_cast<std::size_t>(st.st_size - offset)) <= 0)
                break;
        ::close(fd);
    }

    std::string file_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

using qs::bench::Median;
using qs::bench::TimedRun;

void BM_WebGetAgainstCurl(benchmark::State& state) {
    const FileServer server(ServedFile());
    const std::string home = ProgramTempFolder() + "webget-home";
    const std::string target = ProgramTempFolder() + "webget-target.bin";
    const std::string curlTarget = ProgramTempFolder() + "curl-target.bin";
    ForceDirectories(home + "/Projects/P");
    WriteFileAtomic(home + "/Projects/P/p.project", "[Main]\r\nTitle=P\r\n");
    const std::string script = home + "/Projects/P/get.script";
    WriteFileAtomic(script, "[Main]\r\nTitle=Get\r\n[process]\r\nWebGet," + server.Address() + "," + target + "\r\n");
    // No DISPLAY is passed, so the program runs as its console build; curl gets the same
    // environment.
    const std::vector<std::string> environment = {"QUILLSTACK_HOME=" + home, "PATH=" + std::string(::getenv("PATH"))};
    std::vector<double> webget, curl;
    bool webgetFirst = true;
    for (auto _ : state) {
        for (int pair = 0; pair < 2; ++pair) {
            // Each iteration runs one of each, and the one that goes first flips every iteration,
            // so over 7 iterations WebGet leads 4 times and curl 3.
            if (webgetFirst == (pair == 0))
                webget.push_back(TimedRun({QS_BENCH_PROGRAM, "/run=" + script}, environment));
            else
                curl.push_back(TimedRun({"curl", "-s", "-o", curlTarget, server.Address()}, environment));
        }
        webgetFirst = !webgetFirst;
        // A negative time marks a failed run; the benchmark then stops without setting any
        // counters.
        if (webget.back() < 0 || curl.back() < 0) {
            state.SkipWithError("a run failed");
            return;
        }
    }
    const double ours = Median(webget);
    const double theirs = Median(curl);
    state.counters["webget_s"] = ours;
    state.counters["curl_s"] = theirs;
    // Above 1 means WebGet was slower than curl; the goal is 1.2 or below.
    state.counters["ratio"] = ours / theirs;
    // Both downloads of each iteration count: 7 iterations report 14 times kFileBytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kFileBytes));
    DeleteFile(target);
    DeleteFile(curlTarget);
}
// Real time is used because the work happens in child processes, not on this thread.
BENCHMARK(BM_WebGetAgainstCurl)->Iterations(7)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
