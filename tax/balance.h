// The patrimony variation and the cash-flow balance ("Balanço"): whether the declared income
// explains the declared spending and the growth of assets; and the full silent recomputation
// run when a declaration is opened and saved.
#pragma once

#include <string>
#include <vector>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// FI7_T: assets totals (I13_39, I13_40, NTOTBANT1). FI8_T: debts (I13_41, I13_42, NTOTDANT1,
// I13_51, AMORT). FI10_1: patrimony variation (VARPATR, I10_1, I10_2, EMPREST).
void FI7_T(Declaration& d, int screen = 0);
void FI8_T(Declaration& d, int screen = 0);
void FI10_1(Declaration& d);

// VE_SALDO: RECEITA, DESPESA, SALDO and INDGAS (clamped); answers SALDO.
double VE_SALDO(Declaration& d);
// BALANCO: recomputes everything (Carnê-Leão grids, lists, patrimony, both models' items of
// the declaration's model, the balance) without messages about the model; sets JA_CALC.
void BALANCO(Declaration& d);

// One line of a balance detail list (DETALH): a description and its value with its share of
// the spending and of the income.
struct DetailLine {
    std::string description;  // code page 850
    double value = 0;
    double of_spending = 0;   // percent of DESPESA
    double of_income = 0;     // percent of RECEITA
};
// POERESTO: the declared spending's categories (education, medical, alimony, incentives and
// the payment categories), each when positive.
std::vector<DetailLine> POERESTO(const Declaration& d);
// The payment categories' labels in display order (d.tax.CATEGORIA).
const std::vector<std::string>& payment_categories();
// The yearly living costs of the coded lines of table 10 (VALODESP x 12), for DESPNAO.
double TOTALDESP(Declaration& d);

}  // namespace tarvo::tax
