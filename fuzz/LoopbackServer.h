// A one-thread HTTP server on 127.0.0.1 for the fuzz targets that read what a
// server sends: every request gets the current body, whatever its path. It
// lives as long as the fuzz run.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qs::fuzz {

// Each accepted connection gets one answer and is then closed, so every fetch opens a fresh
// connection. The destructor needs the serving thread it started in the constructor.
class LoopbackServer {
public:
    // The port is left zero, so bind picks a free loopback port; getsockname then reads that port
    // back into address. A failed socket, bind, listen or getsockname aborts the run.
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        // The thread starts last, after listener_ and port_ are set, because Serve reads listener_
        // at once.
        thread_ = std::thread([this] { Serve(); });
    }
    // Serve sees stop_ within one 20 ms poll. The join comes before close so the thread never
    // polls a closed descriptor.
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// "127.0.0.1:<port>", as a server list holds it.
    std::string Entry() const { return "127.0.0.1:" + std::to_string(port_); }
    // The lock is needed because Answer copies body_ on the serving thread while the fuzz target
    // may call this between requests.
    void SetBody(std::string_view body) {
        std::lock_guard<std::mutex> lock(mutex_);
        body_.assign(body);
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The short timeout is what lets Serve notice stop_; a timeout or poll error just
            // loops.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // Clients are served one at a time: the next accept waits until this answer is sent or
            // dropped.
            Answer(client);
            ::close(client);
        }
    }

    void Answer(int client) {
        std::string head;
        char buffer[4096];
        // Reads only up to the blank line that ends the headers, capped near 64 KiB; any request
        // body is ignored. A second without data, or a closed peer, drops the client unanswered.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, static_cast<size_t>(got));
        }
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The answer is built under the lock but sent outside it, so SetBody never waits on a
            // slow client.
            answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                     "\r\nConnection: close\r\n\r\n" + body_;
        }
        for (size_t sent = 0; sent < answer.size();) {
            // MSG_NOSIGNAL turns a peer that has gone into an error return instead of SIGPIPE
            // ending the process.
            const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor writes it while Serve reads it on the other thread.
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string body_;
    std::thread thread_;
};

}  // namespace qs::fuzz
