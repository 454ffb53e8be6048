// A small client of the W3C WebDriver protocol over HTTP (libcurl), enough to open a page
// in a browser, fill named fields of its forms and hand the window to the operator; and
// the browser's driver (chromedriver) started as a child process on a free loopback port.
//
// Values typed into a page always travel as typed keys or as arguments of a fixed script,
// never inside a script's text. Texts given and returned are UTF-8 (the caller converts at
// its boundary). Every failure leaves its reason in error().
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/http.h"

namespace tarvo::utilities {

// The browser's driver as a child process. The driver is found on PATH ("chromedriver") or
// at the path given; it listens on a free port of 127.0.0.1.
class DriverProcess {
public:
    DriverProcess() = default;
    ~DriverProcess();  // stops the driver (a session created with `detach` keeps its browser)
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Starts the driver and waits until it answers /status (at most `patience`). False with
    // the reason in error().
    [[nodiscard]] bool start(const std::string& program, std::chrono::milliseconds patience = std::chrono::seconds(15));
    void stop();
    const std::string& url() const { return url_; }  // "http://127.0.0.1:port"
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string url_;
    std::string error_;
};

// The executable's path: `program` when it holds a '/', else the first match on PATH; empty
// when absent or not executable.
std::string find_program(const std::string& program);

struct SessionOptions {
    bool headless = false;         // tests only: the operator sees the browser
    bool detach = true;            // the browser outlives the driver (the operator goes on with it)
    std::string browser_binary;    // empty: the driver's own choice
    std::vector<std::string> args; // further browser arguments
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class WebDriver {
public:
    // `url`: the driver's address ("http://127.0.0.1:9515").
    explicit WebDriver(std::string url, HttpLimits limits = default_limits());
    static HttpLimits default_limits();

    [[nodiscard]] bool new_session(const SessionOptions& options);
    [[nodiscard]] bool delete_session();
    bool has_session() const { return !session_.empty(); }
    const std::string& session() const { return session_; }

    [[nodiscard]] bool navigate(const std::string& url);
    // The first element matching a CSS selector, in the page or inside element `within`;
    // none (with the reason in error()) when there is none.
    std::optional<std::string> find(const std::string& css, const std::string& within = {});
    [[nodiscard]] bool clear(const std::string& element);
    [[nodiscard]] bool send_keys(const std::string& element, const std::string& text);
    [[nodiscard]] bool click(const std::string& element);
    // Runs a fixed script with arguments: `args_json` is a JSON array (strings, numbers, and
    // element references made by element_arg). The script's return value as JSON text.
    std::optional<std::string> execute(const std::string& script, const std::string& args_json = "[]");
    static std::string element_arg(const std::string& element);  // the JSON of an element reference
    static std::string string_arg(const std::string& text);      // the JSON of a string
    std::optional<Rect> window_rect();
    [[nodiscard]] bool set_window_rect(const Rect& r);
    // Brings the current window to the front.
    [[nodiscard]] bool focus_window();

    const std::string& error() const { return error_; }

private:
    // The reply's "value" as JSON text; none on failure (error() says why).
    std::optional<std::string> call(const std::string& method, const std::string& path, const std::string& body);
    std::string session_path(const std::string& rest) const;

    std::string url_;
    HttpLimits limits_;
    std::string session_;
    std::string error_;
};

// A CSS selector of the elements named `name` (optionally of one tag): [name="..."] with the
// name quoted.
std::string name_selector(const std::string& name, const std::string& tag = {});

}  // namespace tarvo::utilities
