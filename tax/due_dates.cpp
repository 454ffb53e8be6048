#include "tax/due_dates.h"

namespace tarvo::tax {
namespace {

// Back over a weekend: Sunday two days, Saturday one.
Date back_over_weekend(Date d) {
    if (d.day_of_week() == 1) return d - 2;
    if (d.day_of_week() == 7) return d - 1;
    return d;
}

// Banks close on weekends, 31 December, 1 January and 1 May.
bool business_day(Date d) {
    if (d.day_of_week() == 1 || d.day_of_week() == 7) return false;
    if (d.day() == 31 && d.month() == 12) return false;
    return d.day() != 1 || (d.month() != 1 && d.month() != 5);
}

}  // namespace

Date ULT_DIA(int month, int year, int offset) {
    // First day of the month after the target month, minus one day.
    int m = month + offset;  // the month after month + offset - 1
    int y = year;
    while (m > 12) {
        m -= 12;
        ++y;
    }
    while (m < 1) {
        m += 12;
        --y;
    }
    Date d = back_over_weekend(Date::from_dmy(1, m, y) - 1);
    // 31 December is no banking day.
    if (d.month() == 12 && d.day() == 31) d = back_over_weekend(d - 1);
    return d;
}

Date PROX_DIA(Date date) {
    if (date.empty()) return date;
    Date d = date + 1;
    while (!business_day(d)) d = d + 1;
    return d;
}

}  // namespace tarvo::tax
