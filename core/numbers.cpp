#include "core/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarvo {
namespace {

double pow10(int n) {
    static constexpr double kTable[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
    if (n >= 0 && n <= 16) return kTable[n];
    return std::pow(10.0, n);
}

// |x| rounded half up with a relative guard against binary representation noise.
double round_half_up_abs(double ax) {
    double whole = std::floor(ax);
    double frac = ax - whole;
    double eps = ax * 4 * DBL_EPSILON;
    if (frac >= 0.5 - eps) whole += 1.0;
    return whole;
}

std::string format_fixed(double value, int decimals) {
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, value);
    if (n < 0 || n >= int(sizeof buf)) return std::string(1, '*');
    std::string s(buf, std::size_t(n));
    // Never show a negative zero.
    if (!s.empty() && s[0] == '-') {
        bool all_zero = true;
        for (std::size_t i = 1; i < s.size(); ++i)
            if (s[i] != '0' && s[i] != '.') { all_zero = false; break; }
        if (all_zero) s.erase(0, 1);
    }
    return s;
}

}  // namespace

double ROUND(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const double p = pow10(decimals < 0 ? -decimals : decimals);
    const double scaled = decimals >= 0 ? value * p : value / p;
    if (std::fabs(scaled) >= 4.5e15) return value;  // beyond double's integer precision
    double r = round_half_up_abs(std::fabs(scaled));
    if (value < 0) r = -r;
    const double out = decimals >= 0 ? r / p : r * p;
    return out == 0.0 ? 0.0 : out;  // no negative zero
}

std::string STR(double value, int width, int decimals) {
    if (width <= 0) return {};
    if (decimals < 0) decimals = 0;
    std::string s = format_fixed(ROUND(value, decimals), decimals);
    if (!std::isfinite(value) || int(s.size()) > width) return std::string(std::size_t(width), '*');
    return std::string(std::size_t(width) - s.size(), ' ') + s;
}

std::string STRZERO(double value, int width, int decimals) {
    if (width <= 0) return {};
    if (decimals < 0) decimals = 0;
    const double r = ROUND(value, decimals);
    std::string digits = format_fixed(std::fabs(r), decimals);
    const bool negative = r < 0;
    const std::size_t need = digits.size() + (negative ? 1 : 0);
    if (!std::isfinite(value) || need > std::size_t(width)) return std::string(std::size_t(width), '*');
    return (negative ? "-" : "") + std::string(std::size_t(width) - need, '0') + digits;
}

double DESPREZA(double value, int /*width*/, int decimals, bool keep_extra) {
    if (!std::isfinite(value)) return value;
    const double rounded = ROUND(value, decimals + 2);
    if (keep_extra) return rounded;
    const double scaled = std::fabs(rounded) * pow10(decimals + 2);
    if (scaled < 9e15) {
        // Integer arithmetic on the rounded digits: drop the last two.
        long long n = std::llround(scaled);
        n /= 100;
        double out = double(n) / pow10(decimals);
        return value < 0 && out != 0 ? -out : out;
    }
    const double p = pow10(decimals);
    double out = std::trunc(rounded * p) / p;
    return out == 0.0 ? 0.0 : out;
}

double safe_div(double numerator, double denominator) {
    if (denominator == 0.0) return 0.0;
    return numerator / denominator;
}

double VAL(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string buf;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) buf.push_back(text[i++]);
    bool dot = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') buf.push_back(c);
        else if (c == '.' && !dot) { dot = true; buf.push_back(c); }
        else break;
    }
    if (buf.empty()) return 0.0;
    return std::strtod(buf.c_str(), nullptr);
}

long long to_cents(double value) { return std::llround(ROUND(value, 2) * 100.0); }

bool same_cents(double a, double b) { return to_cents(a) == to_cents(b); }

}  // namespace tarvo
