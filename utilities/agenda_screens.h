// The month calendar window (FOLHINHA): the arrows move the day, PgUp/PgDn the month,
// Home goes to today, End makes the selected date the reference date, F2 adds the
// shown month's birthdays to the agenda, Enter picks the date.
#pragma once

#include <functional>

#include "core/date.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::utilities {

// `selected` (DATCALEN) starts the calendar and takes the date the operator left on;
// `reference` (HOJE) is the date the difference is counted from. True when left with Enter.
bool FOLHINHA(Ui& ui, Date& selected, Date& reference, Date today,
              const std::function<void(int month, int year)>& birthdays);

}  // namespace tarvo::utilities
