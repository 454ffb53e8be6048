#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "shell/update_check.h"
#include "tests/shell/stub_server.h"
#include "tests/support/loopback.h"

using namespace tarvo;
using namespace std::chrono_literals;

using tarvo::test::StubServer;
using tarvo::test::closed_port_url;
using tarvo::test::update_page;

namespace {

std::vector<std::pair<std::string, std::string>> twelve_2020() {
    const char* rates[] = {"0.38", "0.29", "0.34", "0.28", "0.24", "0.21",
                           "0.19", "0.16", "0.16", "0.16", "0.15", "0.16"};
    std::vector<std::pair<std::string, std::string>> v;
    for (int m = 1; m <= 12; ++m) v.push_back({"2020" + std::string(m < 10 ? "0" : "") + std::to_string(m), rates[m - 1]});
    return v;
}

}  // namespace

TEST(UpdateCheck, ParsesTwelveEntriesAndTheVersion) {
    const UpdateReply r = parse_update_reply(update_page(twelve_2020()));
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
        {"bad month", update_page(bad_month)},
        {"bad rate", update_page(bad_rate)},
        {"month 13", update_page(month_13)},
        {"truncated", update_page(twelve_2020()).substr(0, 80)},
    };
    for (const auto& c : cases) EXPECT_TRUE(parse_update_reply(c.reply).selic.empty()) << c.name;
    EXPECT_FALSE(parse_update_reply(update_page(bad_rate)).selic_problem.empty());
    EXPECT_FALSE(parse_update_reply("SELIC sem versao").has_version);
}

TEST(UpdateCheck, FetchesFromAStubWithTheProgramsUserAgent) {
    StubServer server(update_page(twelve_2020()));
    const FetchResult f = fetch_update_page(server.url(), 5000ms);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(parse_update_reply(f.body).selic.size(), 12u);
    EXPECT_NE(server.request().find("GET / HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(server.request().find("User-Agent: Programa TARVO2021\r\n"), std::string::npos);
}

TEST(UpdateCheck, ClosedPortFails) {
    const FetchResult f = fetch_update_page(closed_port_url() + "/", 2000ms);
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.error.empty());
    EXPECT_FALSE(fetch_update_page("ftp://127.0.0.1/", 500ms).ok);
}
