// The monthly Carnê-Leão: one twelve-month grid per person (table 12's working copy) with the
// income from individuals and from abroad, the cash-book expenses, the deductions, the tax
// paid, the tax due by the monthly table and a late-payment amount with fine and interest.
// The grid is computed from the income lines (modes 1 and 3) or typed as monthly totals
// (mode 2; mode 4 derives the income from the tax paid). Its totals feed the summary.
#pragma once

#include <array>
#include <string>

#include "core/date.h"

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// Columns of the grid: the fields I2_1 ... I2_7.
enum LeaoColumn {
    LEAO_PF = 1,         // income from individuals ("Pes.Física")
    LEAO_EXTERIOR = 2,   // income from abroad
    LEAO_LIVRO = 3,      // cash-book expenses
    LEAO_DEDUCOES = 4,   // social security, alimony, dependants
    LEAO_PAGO = 5,       // Carnê-Leão paid
    LEAO_DEVIDO = 6,     // due by the monthly table
    LEAO_CORRIGIDO = 7,  // DARF of the unpaid part with fine and interest
};

// One person's grid: rows 1-12 the months, row 13 the totals; columns 1-7 as above.
struct LeaoGrid {
    std::array<std::array<double, 7>, 13> cell{};
    double& at(int row, int column) { return cell[std::size_t(row - 1)][std::size_t(column - 1)]; }
    double at(int row, int column) const { return cell[std::size_t(row - 1)][std::size_t(column - 1)]; }
    void sum_rows();  // row 13 := the sums of rows 1-12, every column
};

// The person's grid from table 12 (empty CPF the titular); all zero when it has none.
LeaoGrid read_grid(Declaration& d, const std::string& cpf_depen);
// Writes the grid into the person's record of table 12, appending the record when missing.
void write_grid(Declaration& d, const std::string& cpf_depen, const LeaoGrid& grid);

// The filling mode CAL_AUTO: 1 individual lines, 2 only totals, 3 cash book, 4 inverse
// (any other value counts as 1).
int leao_mode(const Declaration& d);

// FDE_LEAO: the computation of the grid of d.tax.LEAO_CPF's person ("" the titular), then
// the income aggregation (FI1_T) and the Carnê-Leão items of every person. Mode 1 or 2 is
// passed by callers that repaint the grid or its totals.
void FDE_LEAO(Declaration& d, int mode = 0);
// The titular's grid (CALC kind 1) and every dependant's grid (CALC kind 2).
void leao_titular(Declaration& d, int mode = 0);
void leao_dependants(Declaration& d, int mode = 0);
// Both at once: every person's grid, then the income aggregation and the Carnê-Leão items.
void leao_everyone(Declaration& d);

// VE_LEAO: the due tax of one row (in mode 4 first the inverse computation: the income from
// the tax paid and the deductions); with `totals` also the due column's total. Month 12 and
// `totals` recompute the late-payment column (CORR_DARF). The caller stores the grid.
void VE_LEAO(Declaration& d, LeaoGrid& grid, int month, bool totals = false);
// The tax due of a row by the monthly table.
double row_due(const LeaoGrid& grid, int month);
// The inverse computation of one row (mode 4).
void leao_inverse(LeaoGrid& grid, int month);
// CORR_DARF: the late-payment column: the unpaid part of each month with fine and interest
// up to the payment date DF_PAGTO, and its total.
void CORR_DARF(Declaration& d, LeaoGrid& grid);
// The payment date the late column assumes: d.tax.DF_PAGTO, else the last business day of
// the current month.
Date DF_PAGTO(Declaration& d);

// MUDA_LEAO: switches SO_REC (the summary takes only the tax paid, or the larger of paid and
// due of each month), tells the operator, and recomputes.
void MUDA_LEAO(Declaration& d);
// CONF_CARNE: a value typed in the deductions column (modes 2 and 4) split between the
// dependants' deduction and social security; answers the value the cell keeps.
double CONF_CARNE(Declaration& d, LeaoGrid& grid, int month, double value);
// APREVID: the same split for every month without questions (when the screen opens);
// CARNEINSS and NTOTDEP follow the grid.
void APREVID(Declaration& d, LeaoGrid& grid);
// CHECK_LETRA: the income type: mode 1 the screen's default type (T, O or A), mode 0 a
// line's type (blank too), with the warnings about the payer's and beneficiary's CPF.
bool CHECK_LETRA(Declaration& d, char letter, int mode, const std::string& payer_cpf = {},
                 const std::string& beneficiary_cpf = {});

}  // namespace tarvo::tax
