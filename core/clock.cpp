#include "core/clock.h"

#include <cstdio>
#include <ctime>
#include <thread>

namespace tarvo {
namespace {

Clock* g_clock = nullptr;

}  // namespace

DateTime SystemClock::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {Date::from_dmy(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900),
            tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

std::int64_t Clock::monotonic_ms() {
    const DateTime t = now();
    return std::int64_t(t.date.day_number()) * 86400000 + std::int64_t(t.seconds) * 1000;
}

std::int64_t SystemClock::monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

DateTime FakeClock::now() { return {date_, int(millis_ / 1000)}; }

std::int64_t FakeClock::monotonic_ms() { return std::int64_t(date_.day_number()) * 86400000 + millis_; }

void FakeClock::set(Date date, int seconds) {
    date_ = date;
    millis_ = std::int64_t(seconds) * 1000;
}

void FakeClock::advance(std::chrono::milliseconds duration) {
    millis_ += duration.count();
    constexpr std::int64_t kDay = 86400 * 1000LL;
    while (millis_ >= kDay) { millis_ -= kDay; date_ = date_ + 1; }
    while (millis_ < 0) { millis_ += kDay; date_ = date_ - 1; }
}

Clock& clock() {
    static SystemClock system_clock;
    return g_clock ? *g_clock : system_clock;
}

void set_clock(Clock* c) { g_clock = c; }

Date today() { return clock().now().date; }

int seconds_since_midnight() { return clock().now().seconds; }

std::string TIME() {
    const int s = clock().now().seconds;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

}  // namespace tarvo
