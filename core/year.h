// The filing year and the dates that depend on it, in one place.
#pragma once

#include "core/date.h"

namespace tarvo::year {

inline constexpr const char* CANOATUAL = "21";  // two-digit filing year (table name suffix)
inline constexpr const char* CANOANTER = "20";  // previous year
inline constexpr const char* CANOANTES = "19";  // the year before
inline constexpr int NANOATUAL = 2021;
inline constexpr int NANOANTER = 2020;
inline constexpr int NANOANTES = 2019;
inline constexpr const char* CULTIMAVER = "22/09/21";  // date of this build
inline constexpr const char* PROGRAM_NAME = "TARVO2021";

inline Date DDIAENTRA() { return Date::from_dmy(31, 5, 2021); }  // delivery deadline
inline Date DDIADEBA() { return Date::from_dmy(10, 5, 2021); }   // last day to choose automatic debit

}  // namespace tarvo::year
