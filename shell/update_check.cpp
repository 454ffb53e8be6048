#include "shell/update_check.h"

#include <cctype>
#include <cstdlib>

#include "core/http.h"
#include "core/text.h"
#include "core/year.h"

namespace tarvo {
namespace {

constexpr std::size_t kMaxReply = 8000;

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A rate as published: digits with one decimal point (or comma), e.g. "0.16", "1.2 ".
bool parse_rate(std::string_view raw, double& out) {
    std::string s = trim(raw);
    if (s.empty()) return false;
    int points = 0, digits = 0;
    for (char& c : s) {
        if (c == ',') c = '.';
        if (c == '.') ++points;
        else if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
        else return false;
    }
    if (points > 1 || digits == 0) return false;
    out = std::strtod(s.c_str(), nullptr);
    return out >= 0 && out < 100;
}

}  // namespace

UpdateReply parse_update_reply(std::string_view reply) {
    UpdateReply r;
    const std::size_t marker = reply.find("SELIC");
    if (marker != std::string_view::npos) {
        const std::size_t p = marker + 16;
        std::vector<SelicEntry> entries;
        for (int k = 0; k < 12; ++k) {
            const std::size_t at = p + 12 * std::size_t(k);
            if (at + 11 > reply.size()) {
                r.selic_problem = "entrada " + std::to_string(k + 1) + " incompleta";
                break;
            }
            const std::string_view ym = reply.substr(at, 6);
            const int month = all_digits(ym) ? std::atoi(std::string(ym.substr(4, 2)).c_str()) : 0;
            const int yr = all_digits(ym) ? std::atoi(std::string(ym.substr(0, 4)).c_str()) : 0;
            double rate = 0;
            if (month < 1 || month > 12 || yr < 1995 || yr > 2100) {
                r.selic_problem = "mes invalido na entrada " + std::to_string(k + 1);
                break;
            }
            if (!parse_rate(reply.substr(at + 7, 4), rate)) {
                r.selic_problem = "taxa invalida na entrada " + std::to_string(k + 1);
                break;
            }
            entries.push_back({std::string(ym), rate});
        }
        if (r.selic_problem.empty()) r.selic = std::move(entries);
    }
    const std::string product = std::string("TARVO") + year::CANOATUAL;
    const std::size_t v = reply.find(product);
    if (v != std::string_view::npos) {
        const std::size_t at = v + product.size() + 1;  // one separator
        if (at + 5 + 1 + 8 <= reply.size()) {
            r.has_version = true;
            r.version = trim(reply.substr(at, 5));
            r.date = std::string(reply.substr(at + 6, 8));
            if (at + 15 < reply.size()) r.size = trim(reply.substr(at + 15, std::min<std::size_t>(7, reply.size() - at - 15)));
        }
    }
    return r;
}

FetchResult fetch_update_page(const std::string& url, std::chrono::milliseconds timeout) {
    // The page's layout sits in its first bytes: a longer page is read up to the cap.
    const HttpReply reply = http_get(url, HttpLimits{timeout, timeout, kMaxReply});
    FetchResult result;
    result.ok = reply.ok || (reply.oversize && reply.status == 200);
    result.body = reply.body;
    if (!result.ok) result.error = reply.error;
    return result;
}

}  // namespace tarvo
