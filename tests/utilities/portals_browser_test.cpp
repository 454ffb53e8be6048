// The e-CAC pages opened in a real headless chromium through chromedriver, over local pages
// served by the test with the service's form and field names: the fields are filled and
// read back from the browser. Skipped where chromium or chromedriver is not installed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/cp850.h"
#include "core/operator.h"
#include "utilities/portals.h"
#include "utilities/webdriver.h"

namespace tarvo::utilities {
namespace {

constexpr const char* kLoginPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<form action="/x" method="post"><input name="NI"><input name="CodigoAcesso"><input type="password" name="Senha"></form>
</body></html>)";
constexpr const char* kNewCodePage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<form name="outro"><input name="txtCPF"></form>
<form name="frmPrincipal"><input name="txtCPF"><input name="txtDtNascimento"><input name="txtCaptcha"></form>
</body></html>)";

constexpr const char* kStatementPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<form action="/enviado" method="get"><input name="inputNumeroBeneficio"><input name="inputDataNascimento">
<input name="inputNomeBeneficiario"><input name="inputCpf"><input name="reCaptcha"></form>
</body></html>)";

class LocalSite {
public:
    LocalSite() {
        server_.Get(portal::kStatementPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kStatementPage, "text/html; charset=utf-8");
        });
        server_.Get("/enviado", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_ = req.params;
            res.set_content("<html><body>ok</body></html>", "text/html");
        });
        server_.Get(portal::kLoginPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kLoginPage, "text/html; charset=utf-8");
        });
        server_.Get(portal::kNewCodePath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kNewCodePage, "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalSite() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The statement's form as the browser submitted it (waits a little for it).
    std::multimap<std::string, std::string> sent() {
        for (int i = 0; i < 100; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!sent_.empty()) return sent_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

private:
    std::mutex mutex_;
    std::multimap<std::string, std::string> sent_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// The value of each named field inside the form `form` (CSS), read from the page.
std::map<std::string, std::string> values(WebDriver& wd, const std::string& form, const std::vector<std::string>& names) {
    std::map<std::string, std::string> out;
    const auto f = wd.find(form);
    if (!f) return out;
    for (const std::string& n : names) {
        const auto e = wd.find(name_selector(n), *f);
        if (!e) continue;
        const auto v = wd.execute("return arguments[0].value;", "[" + WebDriver::element_arg(*e) + "]");
        if (v) out[n] = nlohmann::json::parse(*v).get<std::string>();
    }
    return out;
}

std::string active_name(WebDriver& wd) {
    const auto v = wd.execute("return document.activeElement ? document.activeElement.name : null;");
    return v && *v != "null" ? nlohmann::json::parse(*v).get<std::string>() : std::string();
}

TEST(PortalsInBrowser, HeadlessChromiumFillsTheServicesFields) {
    const std::string driver = find_program("chromedriver");
    std::string browser = find_program("chromium");
    if (browser.empty()) browser = find_program("chromium-browser");
    if (driver.empty() || browser.empty())
        GTEST_SKIP() << "chromium and chromedriver (packages chromium, chromium-driver) are not installed: "
                        "the browser test is skipped";
    LocalSite site;
    ScriptedOperator op;
    PortalEnv env(op);
    env.settings.ecac_host = site.url();
    env.settings.driver_program = driver;
    env.settings.browser_binary = browser;
    env.settings.headless = true;
    env.command = 9;
    env.today = Date::from_dmy(10, 4, 2021);
    env.birth = Date::from_dmy(5, 3, 1970);
    env.expiry = Date::from_dmy(31, 12, 2021);
    std::map<std::string, std::string> read;
    env.on_filled = [&](WebDriver& wd) { read = values(wd, "form", {"NI", "CodigoAcesso", "Senha"}); };
    const std::string password = cp("Sé\"nha'`${x}");
    ASSERT_TRUE(WEB_ECAC(env, "12345678909", "123456789012", password)) << ::testing::PrintToString(op.texts(ScriptedOperator::Kind::Error));
    EXPECT_EQ(read["NI"], "12345678909");
    EXPECT_EQ(read["CodigoAcesso"], "123456789012");
    EXPECT_EQ(read["Senha"], cp850_to_utf8(password));

    // The new-code page: the named form among others, the captcha focused.
    op.answer("S");
    std::string focused;
    env.on_filled = [&](WebDriver& wd) {
        read = values(wd, "form[name=\"frmPrincipal\"]", {"txtCPF", "txtDtNascimento"});
        focused = active_name(wd);
    };
    ASSERT_TRUE(WEB_ECAC(env, "12345678909", "", "")) << ::testing::PrintToString(op.texts(ScriptedOperator::Kind::Error));
    EXPECT_EQ(read["txtCPF"], "12345678909");
    EXPECT_EQ(read["txtDtNascimento"], "05/03/1970");
    EXPECT_EQ(focused, "txtCaptcha");

    // The social-security statement: filled, then submitted by the browser itself.
    env.settings.prev_host = site.url();
    env.on_filled = [&](WebDriver& wd) { focused = active_name(wd); };
    ASSERT_TRUE(WEB_PREV(env, "12345678909", "12345678901", Date::from_dmy(2, 1, 1950), cp("JOSÉ DA SILVA")))
        << ::testing::PrintToString(op.texts(ScriptedOperator::Kind::Error));
    EXPECT_EQ(focused, "reCaptcha");
    const auto sent = site.sent();
    const auto one = [&](const char* name) {
        const auto it = sent.find(name);
        return it == sent.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(one("inputNumeroBeneficio"), "12345678901");
    EXPECT_EQ(one("inputDataNascimento"), "02/01/1950");
    EXPECT_EQ(one("inputNomeBeneficiario"), "JOSÉ DA SILVA");
    EXPECT_EQ(one("inputCpf"), "12345678909");
}

}  // namespace
}  // namespace tarvo::utilities
