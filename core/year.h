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

// The dollar rate the Banco Central do Brasil fixed for buying on the last day of the base
// year, which converts the result of a rural activity abroad (Lei 9.250/1995, art. 21): the
// PTAX of 31/12/2020, buying R$ 5,1961 (selling R$ 5,1967). The installation keeps it as a
// setting (VAL_DOLAR), editable; this is its default.
inline constexpr double DOLAR_FIM_ANO_BASE = 5.1961;
// The same rate of the year before (31/12/2019), the default of earlier installations.
inline constexpr double DOLAR_FIM_ANO_ANTERIOR = 4.0301;

inline Date DDIAENTRA() { return Date::from_dmy(31, 5, 2021); }  // delivery deadline
inline Date DDIADEBA() { return Date::from_dmy(10, 5, 2021); }   // last day to choose automatic debit

}  // namespace tarvo::year
