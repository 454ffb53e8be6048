// The declaration's totals fed by the capital gains: every gain record of the declarant and of
// the dependants folded into the exempt income of line 04 (I3_04GCPVC, I3_04UNICC, I3_04REDUC,
// I3_04EXTRC), the exclusively-taxed income of lines 02, 11 and 12, the tax paid on gains
// (I13_46), the tax withheld or paid abroad (I13_48) and the informative totals of the cash
// balance (ENTRADGP, VALFUTUR, CUSTOANO, CUSTOANT, ISENTNAO, the brokerage TOTCORRET).
#pragma once

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

struct Gain;

// SOMA_NTRIB: the totals rebuilt from nothing out of the working copies of tables 7 and 8, so
// that any number of runs gives the same totals; then the patrimony variation, line 04 and the
// exempt and exclusive totals. Nothing changes when the gains' working copy is not open.
// `edited`: the gain just left, whose sale moves the five-year history of the reinvestment
// relief (ULTRESI) and of the single-property exemption (ULTIMOV) forward.
void SOMA_NTRIB(Declaration& d, int show = 0, const Gain* edited = nullptr);

// The tax due on the sales of foreign cash (paid with the declaration, not with the gains'
// monthly DARFs): the sum of their tax VAL_IMPOSV.
double foreign_cash_tax(Declaration& d);

// The five-year history moved forward by a sale of real property that used the reinvestment
// relief (ULTRESI) or the single-property exemption (ULTIMOV).
void record_relief_history(Declaration& d, const Gain& g);

}  // namespace tarvo::tax
