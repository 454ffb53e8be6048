#include "utilities/smtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text.h"

namespace tarvo::utilities {

namespace {

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

struct Upload {
    const std::string* data;
    std::size_t at = 0;
};

std::size_t read_message(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* u = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, u->data->size() - u->at);
    std::memcpy(buffer, u->data->data() + u->at, n);
    u->at += n;
    return n;
}

// The server's lines come as incoming headers: the last refusal (4xx, 5xx) is kept.
int watch_replies(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN) return 0;
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() >= 3 && (line[0] == '4' || line[0] == '5') && line[1] >= '0' && line[1] <= '9')
        *static_cast<std::string*>(user) = line;
    return 0;
}

}  // namespace

bool is_local_host(std::string_view host) {
    const std::string h = LOWER(host);
    return h == "localhost" || h == "127.0.0.1" || h == "::1" || h == "[::1]";
}

std::optional<SmtpServer> parse_smtp_server(std::string_view setting, std::string* why) {
    const auto fail = [why](const char* reason) -> std::optional<SmtpServer> {
        if (why) *why = reason;
        return std::nullopt;
    };
    std::string s = trim(setting);
    SmtpServer out;
    bool scheme = false;
    const std::string lower = LOWER(s);
    if (lower.rfind("smtps://", 0) == 0) {
        out.implicit_tls = true;
        scheme = true;
        s = s.substr(8);
    } else if (lower.rfind("smtp://", 0) == 0) {
        scheme = true;
        s = s.substr(7);
    }
    while (!s.empty() && s.back() == '/') s.pop_back();
    if (s.empty()) return fail("servidor em branco");
    std::string host, port;
    if (s.front() == '[') {
        const std::size_t close = s.find(']');
        if (close == std::string::npos) return fail("endereco IPv6 sem ]");
        host = s.substr(1, close - 1);
        const std::string rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return fail("depois do ] so pode vir :porta");
            port = rest.substr(1);
        }
        for (char c : host)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':'))
                return fail("endereco IPv6 invalido");
        if (host.empty()) return fail("endereco IPv6 invalido");
    } else {
        const std::size_t colon = s.find(':');
        host = s.substr(0, colon);
        if (colon != std::string::npos) port = s.substr(colon + 1);
        if (host.empty()) return fail("falta o nome do servidor");
        for (char c : host)
            if (!host_char(c)) return fail("o nome do servidor tem caractere invalido");
    }
    if (!port.empty()) {
        if (port.size() > 5) return fail("porta invalida");
        for (char c : port)
            if (c < '0' || c > '9') return fail("porta invalida");
        out.port = std::stoi(port);
        if (out.port < 1 || out.port > 65535) return fail("porta invalida");
        if (!scheme && out.port == 465) out.implicit_tls = true;
    } else {
        out.port = out.implicit_tls ? 465 : 587;
    }
    out.host = host;
    out.local = is_local_host(host);
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    out.url = std::string(out.implicit_tls ? "smtps://" : "smtp://") + shown + ":" + std::to_string(out.port);
    return out;
}

std::string SmtpResult::reason() const {
    if (server_reply.empty()) return error;
    if (error.empty()) return server_reply;
    return error + " - " + server_reply;
}

SmtpResult smtp_send(const SmtpServer& server, const std::string& user, const std::string& password,
                     const std::string& from, const std::string& to, const std::string& message,
                     const SmtpLimits& limits) {
    SmtpResult result;
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        result.error = "curl_global_init";
        return result;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.error = "curl_easy_init";
        return result;
    }
    CURL* c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    const std::string mail_from = "<" + from + ">";
    const std::string rcpt = "<" + to + ">";
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(curl_slist_append(nullptr, rcpt.c_str()),
                                                                             curl_slist_free_all);
    Upload upload{&message};
    const long total = std::max<long>(1, long(limits.total.count()));
    const long connect = std::clamp<long>(long(limits.connect.count()), 1, total);
    curl_easy_setopt(c, CURLOPT_URL, server.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connect);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Encrypted all the way, the certificate checked; plain text only on this machine.
    curl_easy_setopt(c, CURLOPT_USE_SSL, server.local && !server.implicit_tls ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mail_from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, read_message);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watch_replies);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &result.server_reply);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) {
        result.ok = true;
        result.server_reply.clear();
        return result;
    }
    result.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    while (!result.error.empty() && (result.error.back() == '\n' || result.error.back() == '\r')) result.error.pop_back();
    return result;
}

}  // namespace tarvo::utilities
