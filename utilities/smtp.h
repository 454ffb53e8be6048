// Sending one message through the office's SMTP server with libcurl. The server setting
// says how: "host" or "host:587" (or any port but 465) is SMTP with STARTTLS required,
// "host:465" or "smtps://host[:port]" is SMTP over TLS from the start, "smtp://host[:port]"
// STARTTLS. The password is only ever sent over TLS, with the server's certificate
// verified; the one exception is a server on this machine (localhost, 127.0.0.1, ::1),
// reached in plain text.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::utilities {

struct SmtpServer {
    std::string url;            // smtp://host:port or smtps://host:port
    std::string host;
    int port = 587;
    bool implicit_tls = false;  // smtps
    bool local = false;         // this machine: plain text allowed
    // The password and the message travel encrypted.
    bool encrypted() const { return implicit_tls || !local; }
};

bool is_local_host(std::string_view host);
// The server setting read; nothing (with `why`) when it is not a host name, an address,
// "host:port" or an smtp:// / smtps:// URL.
std::optional<SmtpServer> parse_smtp_server(std::string_view setting, std::string* why = nullptr);

struct SmtpLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(15)};
    std::chrono::milliseconds total{std::chrono::minutes(3)};
};

struct SmtpResult {
    bool ok = false;
    std::string error;         // libcurl's text of the failure (its error buffer)
    std::string server_reply;  // the server's last refusal line ("535 5.7.8 ..."), if any
    // What to show: the error followed by the server's reply.
    std::string reason() const;
};

// Sends `message` (CR LF lines, headers included) from `from` to `to`, logging in with
// `user` and `password` (UTF-8) when the user is not empty.
SmtpResult smtp_send(const SmtpServer& server, const std::string& user, const std::string& password,
                     const std::string& from, const std::string& to, const std::string& message,
                     const SmtpLimits& limits = {});

}  // namespace tarvo::utilities
