#include "core/date.h"

#include <cstdio>

namespace tarvo {
namespace {

// Julian day number of a Gregorian date (Fliegel & Van Flandern).
std::int32_t jdn(int d, int m, int y) {
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

struct Dmy { int d, m, y; };

Dmy from_jdn(std::int32_t j) {
    const int a = j + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - 146097 * b / 4;
    const int d = (4 * c + 3) / 1461;
    const int e = c - 1461 * d / 4;
    const int m = (5 * e + 2) / 153;
    return {e - (153 * m + 2) / 5 + 1, m + 3 - 12 * (m / 10), 100 * b + d - 4800 + m / 10};
}

int parse_int(std::string_view s, bool& ok) {
    int v = 0;
    bool any = false;
    for (char c : s) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') { ok = false; return 0; }
        v = v * 10 + (c - '0');
        any = true;
    }
    if (!any) ok = false;
    return v;
}

}  // namespace

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int m, int y) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

Date Date::from_dmy(int day, int month, int year) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(month, year))
        return Date();
    return from_day_number(jdn(day, month, year));
}

int Date::day() const { return empty() ? 0 : from_jdn(n_).d; }
int Date::month() const { return empty() ? 0 : from_jdn(n_).m; }
int Date::year() const { return empty() ? 0 : from_jdn(n_).y; }
int Date::day_of_week() const { return empty() ? 0 : (n_ + 1) % 7 + 1; }

std::string DTOS(Date d) {
    if (d.empty()) return std::string(8, ' ');
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
    return buf;
}

std::string DTOC(Date d) {
    if (d.empty()) return "  /  /    ";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day(), d.month(), d.year());
    return buf;
}

Date STOD(std::string_view s) {
    if (s.size() < 8) return Date();
    bool ok = true;
    const int y = parse_int(s.substr(0, 4), ok);
    const int m = parse_int(s.substr(4, 2), ok);
    const int d = parse_int(s.substr(6, 2), ok);
    return ok ? Date::from_dmy(d, m, y) : Date();
}

Date CTOD(std::string_view s) {
    const auto p1 = s.find('/');
    if (p1 == std::string_view::npos) return Date();
    const auto p2 = s.find('/', p1 + 1);
    if (p2 == std::string_view::npos) return Date();
    bool ok = true;
    const int d = parse_int(s.substr(0, p1), ok);
    const int m = parse_int(s.substr(p1 + 1, p2 - p1 - 1), ok);
    std::string_view ys = s.substr(p2 + 1);
    while (!ys.empty() && ys.back() == ' ') ys.remove_suffix(1);
    while (!ys.empty() && ys.front() == ' ') ys.remove_prefix(1);
    int y = parse_int(ys, ok);
    if (!ok) return Date();
    if (ys.size() <= 2) y += y >= 50 ? 1900 : 2000;
    return Date::from_dmy(d, m, y);
}

}  // namespace tarvo
