// A fake WebDriver server on a loopback port (cpp-httplib): it records every request and
// answers as a browser would over a table of pages, each the set of CSS selectors that match
// an element there. Elements are named by their selector; typed keys, focus and submits are
// recorded per element.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarvo::test {

using Pages = std::map<std::string, std::set<std::string>>;

class WebDriverStub {
public:
    struct Request {
        std::string method, path, body;
    };

    // `pages`: full URL -> the selectors found on it.
    explicit WebDriverStub(Pages pages) : pages_(std::move(pages)) {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Delete(".*", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Stopped before it listens, the server would never end.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~WebDriverStub() {
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void refuse_sessions() { refuse_ = true; }

    std::vector<Request> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // The bodies of every script run.
    std::vector<std::string> script_bodies() {
        std::vector<std::string> out;
        for (const Request& r : requests())
            if (r.path.find("/execute/") != std::string::npos) out.push_back(r.body);
        return out;
    }
    std::string navigated() {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }
    // Keys typed into the element of `selector` (after its last clear).
    std::map<std::string, std::string> typed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return typed_;
    }
    std::string focused() {
        std::lock_guard<std::mutex> lock(mutex_);
        return focused_;
    }
    std::string submitted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return submitted_;
    }
    bool has(const std::string& method, const std::string& path_end) {
        for (const Request& r : requests())
            if (r.method == method && r.path.size() >= path_end.size() &&
                r.path.compare(r.path.size() - path_end.size(), path_end.size(), path_end) == 0)
                return true;
        return false;
    }

private:
    using json = nlohmann::json;
    static constexpr const char* kElement = "element-6066-11e4-a52e-4f735466cecf";

    static void reply(httplib::Response& res, int status, const json& value) {
        res.status = status;
        res.set_content(json{{"value", value}}.dump(), "application/json; charset=utf-8");
    }
    static void fault(httplib::Response& res, int status, const std::string& error, const std::string& message) {
        reply(res, status, json{{"error", error}, {"message", message + "\n  (stack)"}, {"stacktrace", ""}});
    }

    void answer(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({req.method, req.path, req.body});
        const json body = req.body.empty() ? json::object() : json::parse(req.body, nullptr, false);
        const std::string& p = req.path;
        if (req.method == "GET" && p == "/status") return reply(res, 200, json{{"ready", true}, {"message", "ok"}});
        if (req.method == "POST" && p == "/session") {
            if (refuse_) return fault(res, 500, "session not created", "session not created: Chrome failed to start");
            return reply(res, 200, json{{"sessionId", "S1"}, {"capabilities", json::object()}});
        }
        const std::string prefix = "/session/S1";
        if (p.rfind(prefix, 0) != 0) return fault(res, 404, "invalid session id", "invalid session id");
        const std::string rest = p.substr(prefix.size());
        if (req.method == "DELETE" && rest.empty()) return reply(res, 200, nullptr);
        if (rest == "/url") {
            current_ = body.value("url", std::string());
            return reply(res, 200, nullptr);
        }
        if (rest == "/element" || (rest.rfind("/element/", 0) == 0 && rest.size() > 8 &&
                                   rest.compare(rest.size() - 8, 8, "/element") == 0)) {
            const std::string css = body.value("value", std::string());
            const auto page = pages_.find(current_);
            if (body.value("using", std::string()) != "css selector" || page == pages_.end() || !page->second.count(css))
                return fault(res, 404, "no such element", "no such element: Unable to locate element: " + css);
            return reply(res, 200, json{{kElement, id_of(css)}});
        }
        if (rest.rfind("/element/", 0) == 0) {
            const std::size_t slash = rest.rfind('/');
            const std::string element = selector_of(rest.substr(9, slash - 9));
            const std::string action = rest.substr(slash + 1);
            if (action == "clear") typed_[element].clear();
            else if (action == "value") typed_[element] += body.value("text", std::string());
            return reply(res, 200, nullptr);
        }
        if (rest == "/execute/sync") {
            const std::string script = body.value("script", std::string());
            const json args = body.value("args", json::array());
            const auto element = [&] {
                return args.empty() || !args[0].is_object() ? std::string() : selector_of(args[0].value(kElement, std::string()));
            };
            if (script.find("readyState") != std::string::npos) return reply(res, 200, "complete");
            if (script.find("availWidth") != std::string::npos) return reply(res, 200, json::array({1280, 800}));
            if (script.find("focus()") != std::string::npos) {
                focused_ = element();
                return reply(res, 200, true);
            }
            if (script.find("submit") != std::string::npos) {
                submitted_ = element();
                return reply(res, 200, true);
            }
            return reply(res, 200, nullptr);
        }
        if (rest == "/window/rect") {
            if (req.method == "POST") rect_ = body;
            return reply(res, 200, rect_.is_null() ? json{{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}} : rect_);
        }
        if (rest == "/window") return reply(res, 200, req.method == "GET" ? json("W1") : json(nullptr));
        return fault(res, 404, "unknown command", "unknown command: " + p);
    }

    // Element ids safe in a path: "e" + the selector's number.
    std::string id_of(const std::string& css) {
        for (std::size_t i = 0; i < elements_.size(); ++i)
            if (elements_[i] == css) return "e" + std::to_string(i);
        elements_.push_back(css);
        return "e" + std::to_string(elements_.size() - 1);
    }
    std::string selector_of(const std::string& id) {
        const std::size_t i = id.size() > 1 ? std::size_t(std::stoul(id.substr(1))) : elements_.size();
        return i < elements_.size() ? elements_[i] : id;
    }

    std::vector<std::string> elements_;
    std::map<std::string, std::set<std::string>> pages_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    bool refuse_ = false;
    std::vector<Request> requests_;
    std::string current_;
    std::map<std::string, std::string> typed_;
    std::string focused_, submitted_;
    json rect_;
};

}  // namespace tarvo::test
