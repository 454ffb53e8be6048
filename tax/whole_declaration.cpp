#include "tax/whole_declaration.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/numbers.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "tax/carne_leao.h"
#include "tax/gain_records.h"
#include "model/list_scan.h"
#include "tax/summary_items.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;
namespace {

// The months with a positive total and the sum of those totals; a count of 0 while such
// records exist is -1.
void month_summary(const std::array<double, 12>& months, bool any, double& count, double& total) {
    count = 0;
    total = 0;
    for (double v : months) {
        if (v > 0) {
            ++count;
            total += v;
        }
    }
    total = ROUND(total, 2);
    if (count == 0 && any) count = -1;
}

std::array<Column, 12> month_columns(const store::Table& t, const std::string& stem) {
    std::array<Column, 12> out;
    for (int m = 1; m <= 12; ++m) out[std::size_t(m - 1)] = Column(t, stem + STRZERO(m, 2));
    return out;
}

}  // namespace

void BALANCO(Declaration& d) {
    NRODP(d);
    leao_everyone(d);
    d.tax.JA_CALC = false;
    FDE_TUDO(d, 2);  // the titular's grid has just taken the payments' monthly alimony
    FI7_T(d);
    FI8_T(d);
    FI10_1(d);
    recompute_gains(d);
    d.sum.I13_43 = d.reg.I9_2;
    full_computation(d, 0, false);
    d.tax.JA_CALC = true;
    share_summary(d);
    register_summaries(d);
}

void register_summaries(Declaration& d) {
    // Carnê-Leão: the late DARFs of every person's grid, month by month.
    std::array<double, 12> months{};
    if (d.list_open(12)) {
        const std::array<Column, 12> late = month_columns(d.list(12), "I2_7");
        for_each_record(d, 12, [&](store::Table& r) {
            for (std::size_t m = 0; m < 12; ++m) months[m] += std::max(0.0, late[m].num(r));
        });
    }
    double count = 0, total = 0;
    month_summary(months, false, count, total);
    d.reg.NRCLEAO = count;
    d.reg.DFCLEAO = total;

    // Capital gains still due per month; variable income from its monthly lines.
    std::array<double, 12> gains{}, variable{};
    bool any_gain = false, any_variable = false;
    if (d.list_open(7)) {
        const store::Table& t = d.list(7);
        const Column kind(t, "TIPO_BEM"), sale(t, "VAL_ALI"), cost(t, "CUS_ATUAL"), taxed(t, "VAL_TRIBU"),
            line(t, "RVAR_NRO"), day_trade(t, "DAY_TRADE");
        const std::array<Column, 12> due = month_columns(t, "IMP_DEV"), paid = month_columns(t, "IMP_PAG"),
                                     net = month_columns(t, "REC_MES");
        for_each_record(d, 7, [&](store::Table& r) {
            if (kind.num(r) != 4) {
                if (sale.num(r) > cost.num(r) && taxed.num(r) != 0) {
                    any_gain = true;
                    for (std::size_t m = 0; m < 12; ++m) gains[m] += due[m].num(r) - paid[m].num(r);
                }
            } else if (line.num(r) > 24 && day_trade.text(r).empty()) {
                any_variable = true;
                const double sign = line.num(r) == 25 ? 1 : -1;
                for (std::size_t m = 0; m < 12; ++m) variable[m] += sign * net[m].num(r);
            }
        });
    }
    month_summary(gains, any_gain, count, total);
    d.reg.NRGCAPIT = count;
    d.reg.DFGCAPIT = total;
    month_summary(variable, any_variable, count, total);
    d.reg.NRRVARIV = count;
    d.reg.DFRVARIV = total;

    d.reg.NRQUOTA = d.sum.QTD_QUOTA;
    d.reg.DFQUOTA = d.sum.I13_37;
}

}  // namespace tarvo::tax
