// Accumulated income received in the year (RRA, income-line kind "A"): taxed in the annual
// adjustment (option "S") or exclusively at source (option "N") by the accumulated table,
// and the exempt part of taxpayers aged 65 or more. Each works on the current record of the
// income list (table 2).
#pragma once

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// CALC_RAA: the tax due (I1_20) and the total taxable (I1_25) of the current RRA record.
// False (with the message) when an exclusive record lacks its number of months or month.
bool CALC_RAA(Declaration& d);
// The tax of accumulated income `taxable` referring to `months` months (one decimal).
double rra_tax(double taxable, double months);
// VER_APOSRAA: the option typed ("S" or "N"), written to TIPOCR; then the tax.
bool VER_APOSRAA(Declaration& d, char option);
// VERAA: the exempt part of a taxpayer aged 65 or more typed (I1_17), against the exempt
// amounts of the legal-entity income and the monthly exempt value; then the tax.
bool VERAA(Declaration& d, double amount);

}  // namespace tarvo::tax
