#include "utilities/webdriver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

extern char** environ;

namespace tarvo::utilities {

using json = nlohmann::json;

namespace {

constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// A free TCP port of 127.0.0.1 (the kernel's choice); 0 when none could be had.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first line of a driver's message (its stack traces follow).
std::string first_line(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

std::string find_program(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return executable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (executable(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

// ---------------------------------------------------------------- the driver process

DriverProcess::~DriverProcess() { stop(); }

bool DriverProcess::start(const std::string& program, std::chrono::milliseconds patience) {
    stop();
    error_.clear();
    const std::string path = find_program(program);
    if (path.empty()) {
        error_ = "o driver do navegador (" + program + ") não foi encontrado; instale o pacote chromium-driver";
        return false;
    }
    const int port = free_port();
    if (port == 0) {
        error_ = "nenhuma porta livre para o driver do navegador";
        return false;
    }
    const std::string port_arg = "--port=" + std::to_string(port);
    std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>(port_arg.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error_ = "o driver do navegador não pôde ser iniciado: " + std::string(std::strerror(rc));
        return false;
    }
    pid_ = pid;
    url_ = "http://127.0.0.1:" + std::to_string(port);
    HttpLimits quick;
    quick.connect = std::chrono::milliseconds(500);
    quick.total = std::chrono::seconds(2);
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "o driver do navegador terminou ao iniciar";
            return false;
        }
        const HttpReply r = http_request("GET", url_ + "/status", {}, quick);
        if (r.ok) {
            const json doc = json::parse(r.body, nullptr, false);
            if (!doc.is_discarded() && doc.contains("value") && doc["value"].is_object() &&
                doc["value"].value("ready", false))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop();
    error_ = "o driver do navegador não respondeu";
    return false;
}

void DriverProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    (void)::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// ---------------------------------------------------------------- the protocol

std::string name_selector(const std::string& name, const std::string& tag) {
    std::string quoted;
    for (char c : name) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return tag + "[name=\"" + quoted + "\"]";
}

WebDriver::WebDriver(std::string url, HttpLimits limits) : url_(std::move(url)), limits_(limits) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
}

HttpLimits WebDriver::default_limits() {
    HttpLimits l;
    l.connect = std::chrono::seconds(5);
    l.total = std::chrono::seconds(60);  // a new session starts a browser
    l.max_body = 4 * 1024 * 1024;
    return l;
}

std::string WebDriver::session_path(const std::string& rest) const { return "/session/" + session_ + rest; }

std::optional<std::string> WebDriver::call(const std::string& method, const std::string& path, const std::string& body) {
    error_.clear();
    const HttpReply r = http_request(method, url_ + path, body, limits_);
    if (r.status == 0) {
        error_ = "sem resposta do driver do navegador (" + r.error + ")";
        return std::nullopt;
    }
    const json doc = json::parse(r.body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("value")) {
        error_ = "resposta inválida do driver do navegador (" + r.error + ")";
        return std::nullopt;
    }
    const json& value = doc["value"];
    if (!r.ok) {
        if (value.is_object() && value.contains("error")) {
            error_ = value.value("error", std::string());
            const std::string message = first_line(value.value("message", std::string()));
            if (!message.empty()) error_ += ": " + message;
        } else {
            error_ = r.error;
        }
        return std::nullopt;
    }
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool WebDriver::new_session(const SessionOptions& options) {
    json chrome = json::object();
    json args = json::array();
    if (options.headless) args.push_back("--headless=new");
    // The browser's sandbox refuses to start as root.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    for (const std::string& a : options.args) args.push_back(a);
    chrome["args"] = args;
    if (options.detach && !options.headless) chrome["detach"] = true;
    if (!options.browser_binary.empty()) chrome["binary"] = options.browser_binary;
    json caps = {{"capabilities", {{"alwaysMatch", {{"browserName", "chrome"}, {"goog:chromeOptions", chrome}}}}}};
    const auto value = call("POST", "/session", caps.dump(-1, ' ', false, json::error_handler_t::replace));
    if (!value) return false;
    const json v = json::parse(*value, nullptr, false);
    if (v.is_discarded() || !v.is_object() || !v.contains("sessionId") || !v["sessionId"].is_string()) {
        error_ = "o driver do navegador não criou a sessão";
        return false;
    }
    session_ = v["sessionId"].get<std::string>();
    return true;
}

bool WebDriver::delete_session() {
    if (session_.empty()) return true;
    const bool ok = call("DELETE", session_path(""), {}).has_value();
    session_.clear();
    return ok;
}

bool WebDriver::navigate(const std::string& url) {
    return call("POST", session_path("/url"), json{{"url", url}}.dump(-1, ' ', false, json::error_handler_t::replace)).has_value();
}

std::optional<std::string> WebDriver::find(const std::string& css, const std::string& within) {
    const std::string path = within.empty() ? session_path("/element") : session_path("/element/" + within + "/element");
    const auto value = call("POST", path, json{{"using", "css selector"}, {"value", css}}.dump(-1, ' ', false, json::error_handler_t::replace));
    if (!value) return std::nullopt;
    const json v = json::parse(*value, nullptr, false);
    if (v.is_discarded() || !v.is_object() || !v.contains(kElementKey) || !v[kElementKey].is_string()) {
        error_ = "resposta inválida do driver do navegador";
        return std::nullopt;
    }
    return v[kElementKey].get<std::string>();
}

bool WebDriver::clear(const std::string& element) {
    return call("POST", session_path("/element/" + element + "/clear"), "{}").has_value();
}

bool WebDriver::send_keys(const std::string& element, const std::string& text) {
    return call("POST", session_path("/element/" + element + "/value"), json{{"text", text}}.dump(-1, ' ', false, json::error_handler_t::replace)).has_value();
}

bool WebDriver::click(const std::string& element) {
    return call("POST", session_path("/element/" + element + "/click"), "{}").has_value();
}

std::string WebDriver::element_arg(const std::string& element) { return json{{kElementKey, element}}.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string WebDriver::string_arg(const std::string& text) { return json(text).dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::string> WebDriver::execute(const std::string& script, const std::string& args_json) {
    const json args = json::parse(args_json, nullptr, false);
    if (args.is_discarded() || !args.is_array()) {
        error_ = "argumentos inválidos";
        return std::nullopt;
    }
    return call("POST", session_path("/execute/sync"), json{{"script", script}, {"args", args}}.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::optional<Rect> WebDriver::window_rect() {
    const auto value = call("GET", session_path("/window/rect"), {});
    if (!value) return std::nullopt;
    const json v = json::parse(*value, nullptr, false);
    if (v.is_discarded() || !v.is_object()) {
        error_ = "resposta inválida do driver do navegador";
        return std::nullopt;
    }
    Rect r;
    r.x = v.value("x", 0);
    r.y = v.value("y", 0);
    r.width = v.value("width", 0);
    r.height = v.value("height", 0);
    return r;
}

bool WebDriver::set_window_rect(const Rect& r) {
    const json body = {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
    return call("POST", session_path("/window/rect"), body.dump(-1, ' ', false, json::error_handler_t::replace)).has_value();
}

bool WebDriver::focus_window() {
    const auto handle = call("GET", session_path("/window"), {});
    if (!handle) return false;
    const json h = json::parse(*handle, nullptr, false);
    if (h.is_discarded() || !h.is_string()) {
        error_ = "resposta inválida do driver do navegador";
        return false;
    }
    return call("POST", session_path("/window"), json{{"handle", h.get<std::string>()}}.dump(-1, ' ', false, json::error_handler_t::replace)).has_value();
}

}  // namespace tarvo::utilities
