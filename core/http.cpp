#include "core/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "core/year.h"

namespace tarvo {
namespace {

struct Sink {
    std::string* body;
    std::size_t cap;
    bool oversize = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    const std::size_t room = sink->cap - std::min(sink->cap, sink->body->size());
    sink->body->append(data, std::min(n, room));
    if (n > room) {
        // Stop reading: a reply this large is not the one expected.
        sink->oversize = true;
        return 0;
    }
    return n;
}

// One exchange; `method` empty is a plain GET. `keep_error_body`: the body of a reply
// other than 200 is kept.
HttpReply perform(const std::string& method, const std::string& url, const std::string* body,
                  const std::string& content_type, const HttpLimits& limits, bool keep_error_body) {
    HttpReply reply;
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        reply.error = "curl_global_init";
        return reply;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        reply.error = "curl_easy_init";
        return reply;
    }
    const std::string agent = std::string("Programa TARVO20") + year::CANOATUAL;
    Sink sink{&reply.body, limits.max_body};
    // A total time-out shorter than the connect one bounds the connection too.
    const long total = std::max<long>(1, long(limits.total.count()));
    const long connect = std::clamp<long>(long(limits.connect.count()), 1, total);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connect);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    if (!method.empty()) {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        // A local service (the browser's driver) is never reached through the office's proxy.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    }
    if (body) {
        const std::string type = "Content-Type: " + content_type;
        headers.reset(curl_slist_append(nullptr, type.c_str()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    }
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    if (sink.oversize) {
        reply.oversize = true;
        reply.error = "resposta maior que " + std::to_string(limits.max_body) + " bytes";
        return reply;
    }
    if (rc != CURLE_OK) {
        reply.error = curl_easy_strerror(rc);
        reply.body.clear();
        return reply;
    }
    if (reply.status != 200) {
        reply.error = "HTTP " + std::to_string(reply.status);
        if (!keep_error_body) reply.body.clear();
        return reply;
    }
    reply.ok = true;
    return reply;
}

}  // namespace

HttpReply http_get(const std::string& url, const HttpLimits& limits) {
    return perform({}, url, nullptr, {}, limits, false);
}

HttpReply http_request(const std::string& method, const std::string& url, const std::string& body,
                       const HttpLimits& limits, const std::string& content_type) {
    // A POST goes with a body even when empty ("{}" is the caller's); other methods only with one.
    const bool with_body = !body.empty() || method == "POST";
    return perform(method, url, with_body ? &body : nullptr, content_type, limits, true);
}

}  // namespace tarvo
