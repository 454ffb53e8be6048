// The injectable clock: "today" and "now" come from here, never from the system directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/date.h"

namespace tarvo {

struct DateTime {
    Date date;
    int seconds = 0;  // seconds since midnight, 0..86399
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() = 0;
    // A steadily increasing count of milliseconds, for timers and timeouts.
    virtual std::int64_t monotonic_ms();
    // Waits; a fake clock advances its time instead of sleeping.
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() override;
    std::int64_t monotonic_ms() override;
    void sleep(std::chrono::milliseconds duration) override;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(Date date = Date::from_dmy(1, 3, 2021), int seconds = 9 * 3600)
        : date_(date), millis_(std::int64_t(seconds) * 1000) {}
    DateTime now() override;
    std::int64_t monotonic_ms() override;
    void sleep(std::chrono::milliseconds duration) override { advance(duration); }
    void set(Date date, int seconds = 0);
    void advance(std::chrono::milliseconds duration);

private:
    Date date_;
    std::int64_t millis_;  // since midnight of date_
};

// The clock in use; the system clock unless a test or the batch mode installs another.
Clock& clock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void set_clock(Clock* clock);

Date today();                 // DATE()
int seconds_since_midnight(); // SECONDS(), whole seconds
std::string TIME();           // "hh:mm:ss"

}  // namespace tarvo
