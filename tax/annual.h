// The annual adjustment of an open declaration: the summary items I13_01 ... I13_51 of both
// models (complete: legal deductions; simplified: 20 % discount with a cap), their model
// comparison, and the aggregations of the income, exempt/exclusive and payment lists they
// are built from.
//
// Every routine works on the Declaration: it reads its records and working copies and
// writes the summary record (d.sum), the register's shared results (d.reg) and the unstored
// values (d.tax); the incentive limits also write the non-deductible column of payment
// records. Messages and questions go through the operator (d.access.op()). A `mode` of 1
// means "the caller repaints the results afterwards"; nothing here draws.
#pragma once

#include <array>
#include <string>

#include "tax/income_tax.h"

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// What the caller tells CALC of the screen it computes for (the computation never reads
// the screens' state).
struct CalcScreen {
    bool summary = false;    // the summary screen is current: a tax credit from abroad cut to its limit is told
    bool redrawing = false;  // the summary is being drawn again after a model switch: nothing is computed
};

// What CALC produces for the screens besides the declaration's values.
struct CalcResult {
    // The full computation's model comparison: the hint of the summary's bottom line
    // (AVISO_MODELO; "" none). Empty for the other kinds.
    std::string AVISO_MODELO;
};

// CALC(kind, mode): the single entry point after any change. kind 1 the titular's monthly
// Carnê-Leão, 2 the dependants', 3 the exempt and exclusive totals, 4 the payment list,
// 5 the exempt capital-gain parts (I3_04), 6 item 09, 7 the full annual computation.
CalcResult CALC(Declaration& d, int kind, int mode = 0, const CalcScreen& screen = {});

// Aggregation of the income-source list (modes other than 2).
void FI1_T(Declaration& d, int mode = 0);
// FI1_T mode 2: the monthly values typed in the grid of the current income record (table 2)
// written back into it: column '4' income, '5' tax withheld, '6' social security; the
// record's column total becomes their sum. For a social security record (kind "P") the
// person's carnê total (CARNEINSS or CARNEDEPEN) is recomputed.
void FI1_T_MENSAL(Declaration& d, char column, const std::array<double, 12>& months);

// The titular's exempt and exclusive income (NISENTIT, NTRIFTIT): the totals I13_44 and I13_45
// less the dependants' parts that the income aggregation found.
void titular_subtotals(Declaration& d);

// Aggregation of the payment list (skipped while d.tax.JA_CALC says it is up to date).
void FDE_TUDO(Declaration& d, int mode = 0);
// I13_44 (exempt) and I13_45 (exclusive) from the items I3_01..I3_24 and I4_01..I4_12.
void SOMA_TRIBENAO(Declaration& d, int mode = 0);
// The Carnê-Leão items from every person's monthly grid (table 12): income from individuals
// and abroad, cash book and the tax paid (items 03, 04, 18, 29, 30, 49, 50).
void leao_items(Declaration& d);
// Only items 29 and 30.
void CALC_LEAOTOTAL(Declaration& d);
// Counts dependants (d.tax.N_DEPEN) and alimony recipients (DESPALIM); answers dependants.
int NRODP(Declaration& d);

// Summary items; each answers the item it computes.
double FI13_08(Declaration& d);
double FI13_11(Declaration& d);
double FI13_12(Declaration& d);
double FI13_13(Declaration& d);
double FI13_19(Declaration& d);
double FI13_22(Declaration& d, double previous);
double FI13_23(Declaration& d);
double FI13_24(Declaration& d);
double FI13_26(Declaration& d);
double FI13_32(Declaration& d, int mode = 0);
double FI13_35(Declaration& d, int mode = 0);
double FI13_3526(Declaration& d, int mode = 0);  // answers IMPPGRE

// The simplified summary's quick pass (discount, base, tax, paid, balance, instalments).
// Answers the model comparison's hint (AVISO_MODELO).
std::string CSIMPLES(Declaration& d, int step = 1, int mode = 0);

// The simplified model is the declaration's model (USAPADRAO "S"; a final estate or a
// departure declaration is always complete).
bool simplified(const Declaration& d);

// The register's copies of the summary items the computations change (QTD_QUOTA, I13_20,
// I13_24, I13_27, I13_28, I13_35, I13_44, I13_45) brought to the summary's values, so that
// reading them by name gives the result. The save applies the register's own convention.
void share_summary(Declaration& d);

// What the summary screen shows beside the balance: the label and the effective rate
// (cut to cents); `zero` when the rate is shown as the word "Zero".
struct BalanceLabel {
    std::string label;  // code page 850
    double rate = 0;
    bool zero = false;
};
BalanceLabel balance_label(const Declaration& d, bool simplified_screen);
// One model's own figures, as the summary shows them in that model.
struct ModelFigures {
    double income = 0;     // total taxable income (item 08)
    double base = 0;       // tax base (item 20)
    double to_pay = 0;     // balance to pay (item 36)
    double to_refund = 0;  // balance to refund (item 38)
};
struct ModelComparison {
    ModelFigures complete, simplified;
};
// Both models side by side: the declaration's own model as its summary items hold it, the
// other as the full computation would leave it after a switch of model. Changes nothing.
ModelComparison compare_models(Declaration& d);

// The cash balance is a problem: SALDO not positive or INDGAS below INDALERTA.
bool cash_problem(const Declaration& d);

}  // namespace tarvo::tax
