// The monthly values of an amount: a month's reais in US dollars at the month's rate
// (TAB_DOLAR) and back, the employer's part of the domestic employee's contribution, and the
// last month that counts in the declaration (MESLIM).
#pragma once

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// The two derived cells of a month.
double dollars_of(double reais, int month);  // reais / rate, cut to cents
double reais_of(double dollars, int month);  // dollars x rate, cut to cents
double employer_part(double reais);          // reais x PATRONAL, cut to cents

// MESLIM: the last month that counts: 12, or in a final estate declaration the month of
// the partition date (judicial inventory) or of the deed date, of the first or of the
// later partition as the estate form says.
int MESLIM(const Declaration& d);

}  // namespace tarvo::tax
