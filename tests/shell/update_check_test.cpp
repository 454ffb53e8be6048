#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "shell/update_check.h"

using namespace tarvo;
using namespace std::chrono_literals;

namespace {

// The page as the maker's server writes it: "SELIC" then, 16 characters on, twelve
// 12-character entries "YYYYMM" + blank + rate (4) + padding.
std::string page(const std::vector<std::pair<std::string, std::string>>& entries,
                 const std::string& version_line = "TARVO21 2.1.3 22/09/21 1234567") {
    std::string s = "<html>cabecalho\r\n";
    s += "SELIC mensal....";  // 16 characters from the marker
    s += "";
    for (const auto& [ym, rate] : entries) {
        std::string e = ym + " " + rate;
        e.resize(12, ' ');
        s += e;
    }
    s += "\r\n" + version_line + "\r\n</html>";
    return s;
}

std::vector<std::pair<std::string, std::string>> twelve_2020() {
    const char* rates[] = {"0.38", "0.29", "0.34", "0.28", "0.24", "0.21",
                           "0.19", "0.16", "0.16", "0.16", "0.15", "0.16"};
    std::vector<std::pair<std::string, std::string>> v;
    for (int m = 1; m <= 12; ++m) v.push_back({"2020" + std::string(m < 10 ? "0" : "") + std::to_string(m), rates[m - 1]});
    return v;
}

// A one-shot HTTP server on a loopback port, answering `reply` as the body.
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
        listen(fd_, 1);
        thread_ = std::thread([this] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            ssize_t n = read(c, buf, sizeof buf);
            if (n > 0) request_.assign(buf, std::size_t(n));
            std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                "\r\nConnection: close\r\n\r\n" + body_;
            (void)!write(c, reply.data(), reply.size());
            close(c);
        });
    }
    ~StubServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& request() const { return request_; }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};

}  // namespace

TEST(UpdateCheck, ParsesTwelveEntriesAndTheVersion) {
    const UpdateReply r = parse_update_reply(page(twelve_2020()));
    ASSERT_EQ(r.selic.size(), 12u);
    EXPECT_EQ(r.selic[0].anomes, "202001");
    EXPECT_DOUBLE_EQ(r.selic[0].rate, 0.38);
    EXPECT_EQ(r.selic[11].anomes, "202012");
    EXPECT_DOUBLE_EQ(r.selic[11].rate, 0.16);
    EXPECT_TRUE(r.has_version);
    EXPECT_EQ(r.version, "2.1.3");
    EXPECT_EQ(r.date, "22/09/21");
    EXPECT_EQ(r.size, "1234567");
}

TEST(UpdateCheck, MalformedRepliesGiveNoEntries) {
    auto bad_month = twelve_2020();
    bad_month[5].first = "2020x6";
    auto bad_rate = twelve_2020();
    bad_rate[11].second = "abcd";
    auto month_13 = twelve_2020();
    month_13[0].first = "202013";
    struct Case { const char* name; std::string reply; };
    const Case cases[] = {
        {"no marker", "nada aqui TARVO21 2.1.3 22/09/21 1234567"},
        {"bad month", page(bad_month)},
        {"bad rate", page(bad_rate)},
        {"month 13", page(month_13)},
        {"truncated", page(twelve_2020()).substr(0, 80)},
    };
    for (const auto& c : cases) EXPECT_TRUE(parse_update_reply(c.reply).selic.empty()) << c.name;
    EXPECT_FALSE(parse_update_reply(page(bad_rate)).selic_problem.empty());
    EXPECT_FALSE(parse_update_reply("SELIC sem versao").has_version);
}

TEST(UpdateCheck, FetchesFromAStubWithTheProgramsUserAgent) {
    StubServer server(page(twelve_2020()));
    const FetchResult f = fetch_update_page(server.url(), 5000ms);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(parse_update_reply(f.body).selic.size(), 12u);
    EXPECT_NE(server.request().find("GET / HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(server.request().find("User-Agent: Programa TARVO2021\r\n"), std::string::npos);
}

TEST(UpdateCheck, ClosedPortFails) {
    // Bind a port, then close it so that nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    close(fd);
    const FetchResult f = fetch_update_page("http://127.0.0.1:" + std::to_string(port) + "/", 2000ms);
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.error.empty());
    EXPECT_FALSE(fetch_update_page("ftp://127.0.0.1/", 500ms).ok);
}
