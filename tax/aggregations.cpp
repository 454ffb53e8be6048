// The aggregations the summary items are built from: the income lines (FI1_T) and their
// monthly values, the payment list (FDE_TUDO), the exempt and exclusive totals, the
// Carnê-Leão items of every person's monthly grid, and the count of dependants.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "model/declaration.h"
#include "model/income_items.h"
#include "tax/annual.h"
#include "tax/carne_leao.h"
#include "model/list_scan.h"
#include "tax/summary_items.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;
namespace {

using Sum = store::Imp01Record;

using model::IncomeItem;
using model::IncomeSection;

// The items of the income catalogue that the aggregation rebuilds from the income lines
// (`summed`: those it adds a column of each legal-entity line into), in catalogue order.
std::vector<const IncomeItem*> items_from_lines(bool summed) {
    std::vector<const IncomeItem*> out;
    for (const IncomeItem& i : model::income_items())
        if (i.value && i.source == model::IncomeSource::Lines && (!summed || (i.summed && i.field))) out.push_back(&i);
    return out;
}

// The items of a section in the order of their summary fields (the order they are added in).
std::vector<double Sum::*> section_items(IncomeSection section) {
    std::vector<const IncomeItem*> items;
    for (const IncomeItem& i : model::income_items())
        if (i.section == section && i.value) items.push_back(&i);
    std::stable_sort(items.begin(), items.end(),
                     [](const IncomeItem* a, const IncomeItem* b) { return std::string_view(a->summary) < b->summary; });
    std::vector<double Sum::*> out;
    for (const IncomeItem* i : items) out.push_back(i->value);
    return out;
}

// The computation's own items the income aggregation rebuilds from nothing.
constexpr double Sum::*kIncomeItems[] = {&Sum::I13_01, &Sum::I13_02, &Sum::I13_27, &Sum::I13_28,
                                          &Sum::I13_05, &Sum::I13_06, &Sum::I13_17};

bool carne_from_lines(const Declaration& d) {
    const int mode = leao_mode(d);
    return mode == 1 || mode == 3;
}

// Private pension and Funpresp from one payment: Funpresp up to the sponsor's contribution
// (kept in I6_5) is official social security, only what was actually paid; the rest of it and
// codes 36 and 38 are private pension.
void add_pension(TaxValues& x, int code, double paid, double sponsor) {
    if (code == 37) {
        x.NFUNPRESP += std::min(paid, sponsor);
        if (paid > sponsor) x.I13_11T += paid - sponsor;
    } else if (code == 36 || code == 38) {
        x.I13_11T += paid;
    }
}

void pension_from_payments(Declaration& d) {
    d.tax.NFUNPRESP = 0;
    d.tax.I13_11T = 0;
    if (!d.list_open(6)) return;
    store::Table& t = d.list(6);
    const Column code(t, "I6_3"), paid(t, "I6_4"), sponsor(t, "I6_5");
    for_each_record(d, 6, [&](store::Table& r) { add_pension(d.tax, int(code.num(r)), paid.num(r), sponsor.num(r)); });
}

}  // namespace

void FI1_T(Declaration& d, int /*mode*/) {
    auto& s = d.sum;
    auto& x = d.tax;
    pension_from_payments(d);
    static const std::vector<const IncomeItem*> rebuilt = items_from_lines(false);
    static const std::vector<const IncomeItem*> summed = items_from_lines(true);
    for (auto item : kIncomeItems) s.*item = 0;
    for (const IncomeItem* item : rebuilt) s.*item->value = 0;
    d.reg.EXGSUSP = 0;
    x.I13_25A = x.I13_25B = x.I13_34A = x.I13_34B = x.I13_10A = x.I13_10B = 0;
    x.NPREVTIT = x.NPREVDEP = x.NISENTIT = x.NISENDEP = x.NTRIFTIT = x.NTRIFDEP = x.NIMPFTIT = x.NIMPFDEP = 0;
    const bool from_lines = carne_from_lines(d);
    if (from_lines) s.CARNEINSS = s.CARNEDEPEN = 0;

    if (d.list_open(2)) {
        store::Table& t = d.list(2);
        const Column kind(t, "I1_1"), payer(t, "I1_3"), income(t, "I1_4"), withheld(t, "I1_5"), social(t, "I1_6"),
            salary13(t, "I1_7"), whose(t, "I1_11"), illness(t, "I1_18"), tax13(t, "I1_39"), suspended(t, "I1_19"),
            deposit(t, "I1_20"), option(t, "TIPOCR"), taxable(t, "I1_25"), alimony(t, "I1_12"), exempt65(t, "I1_17"),
            rra_tax(t, "I1_20");
        std::vector<Column> columns;
        for (const IncomeItem* item : summed) columns.emplace_back(t, item->field);
        double largest = -1;
        std::string largest_payer;
        for_each_record(d, 2, [&](store::Table& r) {
            const char k = kind.letter(r);
            if (k == 'J' || k == 'D') {
                const bool titular = k == 'J';
                const double amount = income.num(r);
                (titular ? s.I13_01 : s.I13_02) += amount;
                (titular ? s.I13_27 : s.I13_28) += withheld.num(r);
                (titular ? x.NPREVTIT : x.NPREVDEP) += social.num(r);
                if (titular && amount > largest) {
                    largest = amount;
                    largest_payer = payer.text(r);
                }
                const double thirteenth = salary13.num(r);
                if (illness.num(r) > 0) {
                    // With a serious-illness pension the 13th salary is exempt too (the pension
                    // itself is counted with the exempt columns below) and its tax joins the
                    // person's withheld tax.
                    s.I3_07 += thirteenth;
                    if (!titular) x.NISENDEP += thirteenth;
                    (titular ? s.I13_27 : s.I13_28) += tax13.num(r);
                } else {
                    (titular ? s.I4_01 : s.I4_06) += thirteenth;
                }
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    const double v = columns[i].num(r);
                    if (v == 0) continue;
                    s.*summed[i]->value += v;
                    if (!titular) (summed[i]->section == IncomeSection::Exempt ? x.NISENDEP : x.NTRIFDEP) += v;
                }
                d.reg.EXGSUSP += suspended.num(r) - deposit.num(r);
            } else if (k == 'P') {
                if (from_lines) (whose.letter(r) == 'N' ? s.CARNEDEPEN : s.CARNEINSS) += income.num(r);
            } else if (k == 'A') {
                const bool dependant = whose.letter(r) == 'N';
                if (option.letter(r) == 'N') {
                    const double net = std::max(taxable.num(r) - withheld.num(r) - social.num(r) - alimony.num(r), 0.0);
                    (dependant ? s.I4_07 : s.I4_05) += net;
                    (dependant ? x.I13_25B : x.I13_25A) += rra_tax.num(r);
                    (dependant ? x.I13_34B : x.I13_34A) += withheld.num(r);
                } else {
                    (dependant ? s.I13_06 : s.I13_05) += income.num(r);
                    (dependant ? s.I13_28 : s.I13_27) += withheld.num(r);
                    (dependant ? x.I13_10B : x.I13_10A) += social.num(r);
                    s.I13_17 += alimony.num(r);
                    s.I3_06 += exempt65.num(r);
                }
            }
        });
        if (largest >= 0) d.reg.CGCPAGADOR = largest_payer;
    }

    s.I13_09 = item09(d);
    s.I13_34 = x.I13_34A + x.I13_34B;
    s.I13_10 = x.I13_10A + x.I13_10B;
    s.I13_25 = x.I13_25A + x.I13_25B;
    SOMA_TRIBENAO(d);
    x.NTRIFDEP += s.I4_06 + s.I4_07;
    titular_subtotals(d);
    FI13_35(d);
    FI13_08(d);
    share_summary(d);
}

void titular_subtotals(Declaration& d) {
    auto& x = d.tax;
    const auto& s = d.sum;
    x.NISENTIT = std::max(s.I13_44 - x.NISENDEP, 0.0);
    x.NTRIFTIT = std::max(s.I13_45 - x.NTRIFDEP - s.I4_01, 0.0);
}

void FI1_T_MENSAL(Declaration& d, char column, const std::array<double, 12>& months) {
    if (!d.list_open(2)) return;
    store::Table& t = d.list(2);
    if (t.eof() || (column != '4' && column != '5' && column != '6')) return;
    const std::string stem = std::string("I1_") + column;
    double total = 0;
    for (int m = 1; m <= 12; ++m) {
        const Column c(t, stem + (m < 10 ? "0" : "") + std::to_string(m));
        c.put(t, months[std::size_t(m - 1)]);
        total += months[std::size_t(m - 1)];
    }
    Column(t, stem).put(t, ROUND(total, 2));
    if (Column(t, "I1_1").letter(t) == 'P') {
        // The person's carnê social security: every "P" record of titular or dependants.
        const bool dependant = Column(t, "I1_11").letter(t) == 'N';
        const Column kind(t, "I1_1"), whose(t, "I1_11"), amount(t, "I1_4");
        double carne = 0;
        for_each_record(d, 2, [&](store::Table& r) {
            if (kind.letter(r) == 'P' && (whose.letter(r) == 'N') == dependant) carne += amount.num(r);
        });
        (dependant ? d.sum.CARNEDEPEN : d.sum.CARNEINSS) = ROUND(carne, 2);
    }
}

void FDE_TUDO(Declaration& d, int mode) {
    auto& s = d.sum;
    auto& x = d.tax;
    if (x.JA_CALC) return;
    x.I13_11T = x.I13_13T = x.I13_14D = x.I13_22C = x.I13_22T = x.I13_22P = x.I13_24T = 0;
    s.I13_14 = s.I13_15 = s.I13_16 = 0;
    s.DESPDECLA = 0;
    x.DESPSIMP = 0;
    x.NFUNPRESP = 0;
    x.CATEGORIA.fill(0);
    std::array<double, 12> alimony{};
    bool education = false;
    if (d.list_open(6)) {
        store::Table& t = d.list(6);
        const Column code_col(t, "I6_3"), paid_col(t, "I6_4"), nd_col(t, "I6_5");
        std::array<Column, 12> month_cols;
        for (int m = 1; m <= 12; ++m) month_cols[std::size_t(m - 1)] = Column(t, std::string("I6_4") + (m < 10 ? "0" : "") + std::to_string(m));
        for_each_record(d, 6, [&](store::Table& r) {
            const int code = int(code_col.num(r));
            const double paid = paid_col.num(r);
            const double nd = nd_col.num(r);
            auto category = [&](int c) {
                x.CATEGORIA[std::size_t(c)] += paid;
                x.DESPSIMP += paid;
            };
            if (code == 1 || code == 2) {
                x.I13_13T += paid;
                if (paid > 0) education = true;
            } else if (code >= 8 && code <= 26) {
                s.I13_14 += paid - nd;
                if (paid > 0) x.I13_14D += nd;
            } else if (code == 30 || code == 31) {
                s.I13_15 += paid;
            } else if (code == 33 || code == 34) {
                s.I13_16 += paid;
            } else if (code >= 36 && code <= 38) {
                add_pension(x, code, paid, nd);
            } else if (code == 39) {
                x.I13_22C += paid;
            } else if (code >= 40 && code <= 44) {
                x.I13_22T += paid;
            } else if (code == 45 || code == 46) {
                x.I13_22P += paid;
            } else if (code >= 51 && code <= 69) {
                category(0);
            } else if (code == 70 || code == 76) {
                category(1);
            } else if (code == 71) {
                category(2);
            } else if (code == 72) {
                // Brokerage already counted elsewhere: taken out of the spending.
                x.CATEGORIA[3] -= paid;
                x.DESPSIMP -= paid;
                s.DESPDECLA -= paid;
            } else if (code == 80 || code == 81) {
                category(4);
            } else if (code == 90) {
                category(5);
            } else if (code == 98) {
                category(6);
            } else if (code == 99) {
                category(7);
            }
            if (code >= 30 && code <= 34)
                for (std::size_t m = 0; m < 12; ++m) alimony[m] += month_cols[m].num(r);
            if (code != 72 && !(code >= 91 && code <= 97)) s.DESPDECLA += paid;
        });
    }
    s.DESPINST = education ? "X" : "";
    x.JA_CALC = true;
    // Monthly alimony is a monthly deduction of the titular's Carnê-Leão.
    bool alimony_changed = false;
    for (std::size_t m = 0; m < 12; ++m) alimony_changed = alimony_changed || to_cents(alimony[m]) != to_cents(x.PENSAO_MES[m]);
    if (alimony_changed && carne_from_lines(d) && mode != 2) leao_titular(d, 0);
    share_summary(d);
}

void SOMA_TRIBENAO(Declaration& d, int /*mode*/) {
    auto& s = d.sum;
    static const std::vector<double Sum::*> exempt_items = section_items(IncomeSection::Exempt);
    static const std::vector<double Sum::*> exclusive_items = section_items(IncomeSection::Exclusive);
    double exempt = 0, exclusive = 0;
    for (auto item : exempt_items) exempt += s.*item;
    for (auto item : exclusive_items) exclusive += s.*item;
    s.I13_44 = ROUND(exempt, 2);
    s.I13_45 = ROUND(exclusive, 2);
}

namespace {

void leao_scan(Declaration& d, bool all_items) {
    auto& s = d.sum;
    const bool paid_only = d.sum.SO_REC;
    s.I13_29 = s.I13_30 = 0;
    if (all_items) s.I13_03 = s.I13_04 = s.I13_49 = s.I13_50 = s.I13_18 = 0;
    if (d.list_open(12)) {
        store::Table& t = d.list(12);
        const Column depen(t, "CPFdepen");
        std::array<std::array<Column, 7>, 12> cols;
        for (int m = 1; m <= 12; ++m)
            for (int c = 1; c <= 7; ++c)
                cols[std::size_t(m - 1)][std::size_t(c - 1)] =
                    Column(t, "I2_" + std::to_string(c) + (m < 10 ? "0" : "") + std::to_string(m));
        for_each_record(d, 12, [&](store::Table& r) {
            const bool titular = depen.text(r).empty();
            double pf = 0, ext = 0, book = 0, paid = 0;
            for (std::size_t m = 0; m < 12; ++m) {
                const double month_paid = cols[m][LEAO_PAGO - 1].num(r);
                const double month_due = cols[m][LEAO_DEVIDO - 1].num(r);
                paid += paid_only ? month_paid : std::max(month_paid, month_due);
                if (!all_items) continue;
                pf += cols[m][LEAO_PF - 1].num(r);
                ext += cols[m][LEAO_EXTERIOR - 1].num(r);
                book += cols[m][LEAO_LIVRO - 1].num(r);
            }
            (titular ? s.I13_29 : s.I13_30) += paid;
            if (!all_items) return;
            (titular ? s.I13_03 : s.I13_04) += pf;
            (titular ? s.I13_49 : s.I13_50) += ext;
            s.I13_18 += book;
        });
    }
    s.I13_29 = ROUND(s.I13_29, 2);
    s.I13_30 = ROUND(s.I13_30, 2);
}

}  // namespace

void leao_items(Declaration& d) { leao_scan(d, true); }

void CALC_LEAOTOTAL(Declaration& d) { leao_scan(d, false); }

int NRODP(Declaration& d) {
    int dependants = 0, alimony = 0;
    if (d.list_open(3)) {
        const Column code(d.list(3), "CODIDEPEN");
        for_each_record(d, 3, [&](store::Table& r) {
            const int c = int(code.num(r));
            if (c >= 1 && c < 98) ++dependants;
            else if (c == 98 || c == 99) ++alimony;
        });
    }
    d.tax.N_DEPEN = dependants;
    d.tax.N_ALIM = alimony;
    d.sum.DESPALIM = std::min(alimony, 9);
    return dependants;
}

}  // namespace tarvo::tax
