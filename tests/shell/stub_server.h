// An HTTP server on a loopback port for the update check: answers every request with the
// same body and counts the connections.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvo::test {

class StubServer {
public:
    explicit StubServer(std::string body) : body_(std::move(body)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 4);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                ++connections_;
                char buf[4096];
                const ssize_t n = read(c, buf, sizeof buf);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (n > 0) request_.assign(buf, std::size_t(n));
                }
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                          "\r\nConnection: close\r\n\r\n" + body_;
                (void)!write(c, reply.data(), reply.size());
                close(c);
            }
        });
    }
    ~StubServer() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string request() {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_;
    }
    int connections() const { return connections_; }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::mutex mutex_;
    std::string request_;
};

// The update page as the maker's server writes it: "SELIC", then 16 characters on, one
// 12-character entry per month ("YYYYMM" + blank + rate), then the version line.
inline std::string update_page(const std::vector<std::pair<std::string, std::string>>& entries,
                               const std::string& version_line = "TARVO21 2.1.3 22/09/21 1234567") {
    std::string s = "<html>cabecalho\r\n";
    s += "SELIC mensal....";
    for (const auto& [ym, rate] : entries) {
        std::string e = ym + " " + rate;
        e.resize(12, ' ');
        s += e;
    }
    s += "\r\n" + version_line + "\r\n</html>";
    return s;
}

}  // namespace tarvo::test
