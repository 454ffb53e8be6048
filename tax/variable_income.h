// Variable income: the monthly results on the stock, commodities and futures markets and on
// real-estate investment funds, taxed month by month apart from the annual table. Each person
// (the declarant, each dependant) has three grids of twelve months: common operations (kind
// "1"), day trade ("2") and real-estate funds ("3"). Losses are carried month to month and
// into the next year, the withholdings are offset, and each month yields the tax to pay.
//
// Stored form: records of table 7's working copy with TIPO_BEM 4, BEM_NRO 0, RVAR_NRO = the
// grid row, DAY_TRADE = the kind, CPF_DEPE = the person ("" the declarant) and REC_MES01 ...
// REC_MES12 = the row's months; only rows with some month not zero are stored.
//
// Common operations and day trade make one month: the month's tax lines (rows 18-28: the tax
// of each kind, their total, the withholdings and their carries, the tax to pay and the tax
// paid) are computed from both kinds' results. Each stored row belongs to one kind only:
// rows 1-17 to their own kind, rows 19 and 21-23 (day-trade tax and withholding) to day trade,
// rows 18, 20 and 24-28 to common operations. Storing either grid stores both kinds' rows, so
// that no record keeps a copy of another kind's row that could go stale.
//
// How a screen uses this: PRENCHE_MAT when the grid is shown; VE_CELULA_RV before a cell is
// edited; after each accepted cell put the value in the grid and call SOMA_RENVAR (every
// computed row follows); GRAVA_RV after the editing pass; CALC_GRV when the screen is left
// (CALC(7) also recomputes every stored grid and the year's figures). Nothing here draws.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

using RvMonths = std::array<double, 12>;

// Rows of the grids (1-based, as the labels number them).
inline constexpr int RV_ROWS = 28;       // common operations and day trade
inline constexpr int RV_FUND_ROWS = 10;  // real-estate funds

// One person's grid of one kind. For kinds "1" and "2" `rows` holds the kind's rows 1-17 and the
// month's tax lines 18-28 (shared by both kinds), and `partner` the other kind's rows 1-17 of
// the same person, from which the month's tax lines are computed too. For kind "3" rows 1-10.
struct RvGrid {
    char kind = '1';     // DAY_TRADE: '1', '2' or '3'
    std::string person;  // CPF_DEPE: "" the declarant, else the dependant's CPF
    std::array<RvMonths, RV_ROWS> rows{};
    std::array<RvMonths, 17> partner{};

    double& at(int row, int month) { return rows[std::size_t(row - 1)][std::size_t(month - 1)]; }
    double at(int row, int month) const { return rows[std::size_t(row - 1)][std::size_t(month - 1)]; }
    int row_count() const { return kind == '3' ? RV_FUND_ROWS : RV_ROWS; }
    bool fund() const { return kind == '3'; }
};

// The grid's heading over the labels, its row labels and the month headings (code page 850).
const std::string& rv_heading(char kind);
const std::vector<std::string>& rv_labels(char kind);
const std::vector<std::string>& rv_month_headings();

// ZER_RENVAR: the cleared grid of a kind (kind '1' when the kind is not '2' or '3').
RvGrid ZER_RENVAR(char kind, const std::string& person = {});

// PRENCHE_MAT: the person's grid of the kind from the stored records, recomputed. A grid
// takes only the rows its kinds own (see above); records of the other kinds, of other
// persons, and rows no kind owns are not read into it. Fund records numbered 11-20 (an older
// numbering) are read as row 2, above 20 as row 6.
RvGrid PRENCHE_MAT(Declaration& d, char kind, const std::string& person);

// SOMA_RENVAR: every computed row of the grid from its typed rows. Typed: rows 1-13, row 15
// of January (the loss carried from the previous year; a positive value is made negative),
// row 21 and row 22 of January (day-trade withholding), rows 24 and 28 (withholding under Lei
// 11.033 and tax paid) and row 25 of January; funds: rows 1, 7 and 10, rows 2 and 6 of January.
void SOMA_RENVAR(RvGrid& grid);

// GRAVA_RV: stores the grid (kinds '1' and '2': both kinds of the person). Each row with some
// month not zero updates its record or gets a new one; the records of rows that are all zero,
// of rows the kind does not own and repeated records of one row are deleted. A record is
// rewritten only when a month changed.
void GRAVA_RV(Declaration& d, const RvGrid& grid);

// CALC_GRV: the year's figures over every stored grid: I4_03 (net gains, exclusive item 05),
// I3_20 (the loss carried from the previous year that the year's gains absorbed, exempt item
// 22), I13_47 (variable-income tax paid), LUCRRVA and PREJRVA (the balance's gain and loss).
void CALC_GRV(Declaration& d);

// Every stored grid of every person recomputed and stored, as leaving its screen does, then
// CALC_GRV. Part of the full computation (CALC 7).
void RECALC_RENVAR(Declaration& d);

// The persons ("" the declarant) with stored grids of the kind ('1' and '2' count as one).
std::vector<std::string> rv_persons(Declaration& d, char kind);

// Typing in the grid: whether the cell may be edited, and the text to show first (an
// explanation, shown even when the cell is then edited; "" none).
struct RvCellRule {
    bool editable = false;
    std::string note;  // code page 850
};
RvCellRule VE_CELULA_RV(char kind, int row, int month);

// A month's figures for the DARF of variable income: the base, the tax to pay and the tax
// paid. Stocks (kind '1' or '2'): row 16 of common operations, the month's tax to pay (row 27)
// and the tax paid (row 28). Funds: row 3, the fund's own tax less what was retained (row 9,
// never the retained balance of row 6 alone) and the tax paid (row 10).
struct RvMonthTax {
    double base = 0;
    double due = 0;
    double paid = 0;
};
RvMonthTax rv_month_tax(const RvGrid& grid, int month);

// One person's year, summed over the months of the grid of the kind. Stocks (kind '1' or
// '2', both kinds of operation together): the bases of both kinds (rows 16), the day-trade
// withholding of the months (row 21), the tax to pay (row 27), the tax paid (row 28) and the
// withholding under Lei 11.033 (row 24). Funds (kind '3'): the base (row 3), the tax due (row
// 5), the tax to pay (row 9), the tax paid (row 10) and the tax retained in the months (row 7).
struct RvYearTotals {
    double base = 0;
    double day_trade_withheld = 0;
    double due = 0;
    double to_pay = 0;
    double paid = 0;
    double withheld = 0;
};
RvYearTotals rv_year_totals(const RvGrid& grid);
// The same over the grids of the kind of several persons ("" the declarant).
RvYearTotals rv_year_totals(Declaration& d, char kind, const std::vector<std::string>& persons);

}  // namespace tarvo::tax
