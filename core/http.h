// HTTP GET through libcurl, bounded in time and size: a silent or slow server ends at the
// time-out, a reply larger than the cap is cut off there. The body is returned as the
// server sent it (decoding is the caller's, at its boundary).
#pragma once

#include <chrono>
#include <string>

namespace tarvo {

struct HttpLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(4)};  // to open the connection
    std::chrono::milliseconds total{std::chrono::seconds(10)};   // the whole exchange
    std::size_t max_body = 64 * 1024;                             // bytes kept of the body
};

struct HttpReply {
    bool ok = false;        // the whole body came, with status 200, within the cap
    long status = 0;        // the HTTP status (0: no reply)
    bool oversize = false;  // the body passed the cap: `body` holds its first max_body bytes
    std::string body;       // empty on any failure but an oversize one
    std::string error;      // libcurl's text of the failure, "HTTP nnn" or the size
};

// GET of `url` (http:// or https:// only) with the program's User-Agent.
HttpReply http_get(const std::string& url, const HttpLimits& limits);

// A request of any method ("GET", "POST", "DELETE" ...) to `url` (http:// or https:// only)
// with `body` sent as `content_type` when not empty, bounded as http_get. Unlike http_get
// the body of a reply of any status is kept (a service's error document says why); `ok`
// still means status 200 with the whole body. Loopback addresses never go through a proxy.
HttpReply http_request(const std::string& method, const std::string& url, const std::string& body,
                       const HttpLimits& limits, const std::string& content_type = "application/json; charset=utf-8");

}  // namespace tarvo
