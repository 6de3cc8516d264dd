// A small HTTP server on 127.0.0.1 for the network tests. It serves fixed
// bodies by path, answers 404 for the rest, and has four paths that misbehave
// on purpose: "/drip" sends a byte now and then and never finishes, "/stall"
// sends a few bytes and then nothing until the client hangs up, "/cut"
// closes in the middle of its announced body, "/garbage" answers no HTTP at
// all. It handles one connection at a time, stops by itself after a number of
// requests or a time, and stops when destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::map<std::string, std::string> bodies, int maxRequests = 40,
                                std::chrono::seconds lifetime = std::chrono::seconds(60))
        : bodies_(std::move(bodies)), maxRequests_(maxRequests), deadline_(std::chrono::steady_clock::now() + lifetime) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    /// Every request's head (request line and headers) in the order received.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    bool TimeLeft() const { return !stop_ && std::chrono::steady_clock::now() < deadline_; }

    void Serve() {
        for (int served = 0; served < maxRequests_ && TimeLeft();) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++served;
            Answer(client);
            ::close(client);
        }
    }

    std::string ReadHead(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && TimeLeft()) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            head.append(buffer, static_cast<size_t>(got));
        }
        return head;
    }

    static void Send(int client, const std::string& bytes) { ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    /// The path of the request line; a proxy request's absolute address loses scheme and host.
    static std::string PathOf(const std::string& head) {
        const size_t start = head.find(' ');
        const size_t end = head.find(' ', start + 1);
        if (start == std::string::npos || end == std::string::npos)
            return {};
        std::string target = head.substr(start + 1, end - start - 1);
        if (const size_t scheme = target.find("://"); scheme != std::string::npos) {
            const size_t path = target.find('/', scheme + 3);
            target = path == std::string::npos ? "/" : target.substr(path);
        }
        return target;
    }

    void Answer(int client) {
        const std::string head = ReadHead(client);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(head);
        }
        const std::string path = PathOf(head);
        if (path == "/drip") {
            Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            // Bounded: a byte every 20 ms for at most ten seconds.
            for (int i = 0; i < 500 && TimeLeft(); ++i) {
                if (::send(client, "x", 1, MSG_NOSIGNAL) <= 0)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return;
        }
        if (path == "/stall") {
            // A few bytes, then silence until the client gives up (or the server's time ends).
            Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
            char byte = 0;
            while (TimeLeft()) {
                pollfd p{client, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && ::recv(client, &byte, 1, 0) <= 0)
                    return;
            }
            return;
        }
        if (path == "/cut") {
            Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
            return;
        }
        if (path == "/garbage") {
            Send(client, std::string("\x01\x02garbage\xff\r\n\r\n", 15));
            return;
        }
        const auto found = bodies_.find(path);
        if (found == bodies_.end()) {
            Send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
            return;
        }
        Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(found->second.size()) +
                         "\r\nConnection: close\r\n\r\n" + found->second);
    }

    std::map<std::string, std::string> bodies_;
    int maxRequests_;
    std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

/// A port on 127.0.0.1 that nothing listens on (bound, then released).
inline int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace qs::test
