// Numbers as xBase numerics: binary doubles, rounded half away from zero, formatted
// with the classic widths.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// ROUND: half away from zero, with a relative epsilon guard so that values such as
// 1.005 (stored as 1.00499999...) round as written.
double ROUND(double value, int decimals);

// STR: right-aligned in `width` cells with `decimals` places; a value that does not
// fit gives `width` asterisks (display only: stores refuse such values instead).
std::string STR(double value, int width = 10, int decimals = 0);

// STRZERO: as STR with leading zeros ("-05" for -5 in 3 cells).
std::string STRZERO(double value, int width = 10, int decimals = 0);

// DESPREZA(value, width, decimals, keep_extra): rounds at decimals + 2 places, then cuts
// toward zero at `decimals` (1234.5678 -> 1234.56, 0.009999 -> 0.01, 50.005 -> 50.00).
// With keep_extra set the value is only rounded at decimals + 2 places. The width is that
// of the classic call (14 or 15); the value is computed numerically and never overflows it.
double DESPREZA(double value, int width = 14, int decimals = 2, bool keep_extra = false);
// The earlier argument order (value, decimals, keep) is refused at compile time.
double DESPREZA(double value, int decimals, bool keep_extra) = delete;

// Division that yields 0 when the divisor is 0: the computations count on it.
double safe_div(double numerator, double denominator);

// VAL: the number at the start of a text (blanks skipped, '.' decimal point); 0 if none.
double VAL(std::string_view text);

// Money comparison at cent precision.
bool same_cents(double a, double b);
long long to_cents(double value);

}  // namespace tarvo
