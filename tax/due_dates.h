// Business days of the monthly taxes' due dates: the last business day of a month and the
// first business day after a date. Weekends count; the only holidays are 31 December (no
// banking), 1 January and 1 May.
#pragma once

#include "core/date.h"

namespace tarvo::tax {

// ULT_DIA: the last business day of month `month + offset - 1` of `year` (the month may run
// into the next year). The due date of a month's Carnê-Leão is ULT_DIA(month, year, 2).
Date ULT_DIA(int month, int year, int offset);

// PROX_DIA: the first business day after `date`.
Date PROX_DIA(Date date);

}  // namespace tarvo::tax
