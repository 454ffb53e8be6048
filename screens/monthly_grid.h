// The monthly values of an amount (Alt+U on an amount column): the grid CALC_MENS of
// twelve months and their total, in reais and in US dollars at the month's rate
// (TAB_DOLAR) — or, for the domestic employee's contribution, the employer's part — and
// the Alt+U actions of the list columns that write the months back. The conversions and the
// last month that counts (MESLIM) are tax/month_values.h.
#pragma once

#include <array>
#include <functional>

#include "core/value.h"
#include "entry/list_engine.h"

namespace tarvo {

struct Ui;
class Declaration;
class Operator;
class EntryServices;

struct MonthlyGridSetup {
    std::array<double, 12> months{};  // the reais of January ... December
    double amount = 0;                // the list cell's own value (Alt+B)
    bool employer = false;            // the second column is the employer's part (code 50)
    int limit = 12;                   // tax::MESLIM: months after it are loaded as 0 and not counted
    Operator* op = nullptr;           // messages (none: an error box)
    Value* clipboard = nullptr;
    std::function<bool(int key)> closes;  // screen hot keys that close the grid
    EntryServices* services = nullptr;    // Alt+K (none: the defaults)
};

struct MonthlyGridResult {
    std::array<double, 12> reais{};
    std::array<double, 12> second{};  // dollars or the employer's part
    double total = 0;                 // months 1 .. limit
    double second_total = 0;
    bool changed = false;  // some cell was changed
    int last_key = 0;      // the key that closed the grid
};

// CALC_MENS: shows the grid until Esc, Tab or a closing key and answers its values.
MonthlyGridResult CALC_MENS(Ui& ui, const MonthlyGridSetup& setup);

// Alt+U actions of list columns.
// Lists 1 and 2: the column of income ('4'), withheld tax ('5') or social security ('6');
// the months go to I1_4mm (I1_5mm, I1_6mm), a total above 0 into the cell, then the income
// totals are recomputed.
std::function<ListKey(ListEditor&)> income_months(char column);
// List 4: the months go to I6_4mm, I6_4 is their sum (passed through FDOAPAG) and the
// payments are aggregated again.
std::function<ListKey(ListEditor&)> payment_months();
// Asset values: the grid starts empty and helps to add up an amount; a total above 0 goes
// into the cell (with the column's rule after it).
std::function<ListKey(ListEditor&)> amount_months();

}  // namespace tarvo
