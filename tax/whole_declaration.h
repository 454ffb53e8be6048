// The whole declaration computed from its records and lists: the one routine that opening,
// saving, the batch, the export and the printed declaration rely on, so that they all
// carry the same figures.
#pragma once

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// BALANCO: every figure of the declaration from what was typed, silently (the warnings of the
// tax rules still go to the operator):
//   - the dependants and alimony recipients counted;
//   - every person's Carnê-Leão grid, the income lines and the Carnê-Leão items;
//   - the payment list (JA_CALC is ignored: the scan always runs);
//   - the assets and debts totals and the patrimony variation;
//   - every capital gain from its typed rows, and the gains' totals;
//   - the variable income and the rural activity, both models' summary items, the cash-flow
//     balance and the instalments (CALC 7);
//   - the register's summaries of the client list (register_summaries).
// The rural result abroad takes d.tax.NVALDOLAR, which the caller sets from the installation.
// Nothing is drawn; the summary screen's own hints come from CALC 7 on that screen.
void BALANCO(Declaration& d);

// The register's summaries of the client list, from the working copies: NRCLEAO/DFCLEAO
// (months of table 12 whose late Carnê-Leão DARF is positive, and their total), NRGCAPIT/
// DFGCAPIT (months whose capital-gain tax still due is positive; taxed gains of table 7) and
// NRRVARIV/DFRVARIV (months whose net variable income of lines 25 on is positive), a count of
// 0 while such records exist stored as -1; NRQUOTA/DFQUOTA the quotas.
void register_summaries(Declaration& d);

}  // namespace tarvo::tax
