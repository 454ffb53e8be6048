// The patrimony variation and the cash-flow balance ("Balanço"): whether the declared income
// explains the declared spending and the growth of assets.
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

// The rows of the cash-flow balance: what the balance screen shows, what the printed balance
// and the cross-check page print, what RECEITA and DESPESA are the sums of.
enum class BalanceRow {
    // Income (RECEITA).
    Taxable,            // I13_08
    Exempt,             // I13_44
    TaxedAtSource,      // I13_45 - I4_03 (the variable income apart) + I13_34 (tax withheld on RRA)
    VariableGains,      // LUCRRVA
    PatrimonyDecrease,  // I10_2
    SpouseResult,       // I9_2
    SpouseOther,        // I9_3 - I9_2
    Loans,              // EMPREST
    RuralLoans,         // EMPRUR
    GainEntries,        // ENTRADGP
    GainAbatement,      // -ISENTNAO
    Suspended,          // EXGSUSP (suspended income net of judicial deposits)
    OtherIncome,        // OUTREC
    FutureGains,        // VALFUTUR, unless SOMAG is "N" (then 0)
    // Spending (DESPESA).
    DeclaredSpending,   // the simplified discount, or the payments and deductions (parts)
    EarlierTaxes,       // IMPOANTER
    TaxesPaid,          // the year's taxes: I13_35 + I13_46 + I13_47 + I13_48 (parts)
    CostBefore,         // CUSTOANT
    CostInYear,         // CUSTOANO
    PatrimonyIncrease,  // I10_1
    RuralAmortisation,  // AMORUR
    VariableLosses,     // PREJRVA
    SaleLosses,         // PREJVEN1
    RuralLoss,          // PREJRUR
    Upkeep,             // DESPNAO
    Personal,           // OUTRDES
};

// One line of the cross-check page: a row, a part of one (the declared spending and the taxes
// paid are printed as their parts, each a line, under a heading) or a heading.
struct BalanceLine {
    BalanceRow row;
    std::string label;       // the printed text (code page 850)
    double value = 0;
    double of_income = 0;    // percent of RECEITA
    double of_spending = 0;  // percent of DESPESA (spending lines)
    bool heading = false;    // a title without a value
    bool always = true;      // printed even when zero (otherwise only when not zero)
};

// The balance: its lines in the cross-check page's order, each counted once, and its totals.
struct CashBalance {
    std::vector<BalanceLine> income;    // their values add up to RECEITA
    std::vector<BalanceLine> spending;  // their values add up to DESPESA
    double RECEITA = 0, DESPESA = 0;
    double SALDO = 0;                   // RECEITA - DESPESA (before the register's clamp)
    bool future_counted = true;         // VALFUTUR counts as income (SOMAG is not "N")
    double VALFUTUR = 0;                // the gains still to be received (shown apart when not counted)
    // The value of a row: its line, or the sum of its parts.
    double row(BalanceRow r) const;
};
// The balance of the declaration's computed figures. Reads only; VE_SALDO keeps its totals.
CashBalance cash_balance(const Declaration& d);

// VE_SALDO: RECEITA, DESPESA (the balance's totals), SALDO and INDGAS (clamped); answers SALDO.
double VE_SALDO(Declaration& d);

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
