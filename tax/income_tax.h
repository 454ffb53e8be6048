// The progressive tables: the annual table, the monthly table and the proportional table of
// final estate and departure declarations (CALC_IMPOS, CALC_PARCIAL). Every result is cut to
// cents (DESPREZA); a base within the exempt bracket, or negative, pays nothing.
#pragma once

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

double annual_tax(double base);
double monthly_tax(double base);
// The tax of `base` with every bracket limit and subtracted amount equal to `months` times
// the monthly one; the product base x rate is cut to cents before the subtraction.
double CALC_PARCIAL(double base, int months);

// The annual table a declaration uses: the ordinary one, or the proportional one of a final
// estate or departure declaration with its number of months.
struct TaxTable {
    bool partial = false;
    int months = 12;
    double tax(double base) const { return partial ? CALC_PARCIAL(base, months) : annual_tax(base); }
};

// The declaration's table. With `warn`, a missing partition, deed or departure date is told
// to the operator (the computation goes on with 12 months).
TaxTable table_of(Declaration& d, bool warn = true);

// CALC_IMPOS: kind 1 the declaration's annual table (warning about missing dates), any other
// kind the monthly table.
double CALC_IMPOS(Declaration& d, int kind, double base);

}  // namespace tarvo::tax
