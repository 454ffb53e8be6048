#include "tax/annual.h"

#include <algorithm>
#include <utility>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "store/declaration.h"
#include "tax/balance.h"
#include "tax/carne_leao.h"
#include "tax/gain_totals.h"
#include "tax/instalments.h"
#include "tax/list_scan.h"
#include "tax/payments.h"
#include "tax/rural.h"
#include "tax/variable_income.h"
#include "tax/year_tables.h"

namespace tarvo::tax {
namespace {

using Sum = store::Imp01Record;

// Income-line columns that go to an exempt (I3_) or exclusive (I4_) item.
struct ColumnItem {
    const char* column;
    double Sum::*item;
    bool exempt;
};
constexpr ColumnItem kIncomeColumns[] = {
    {"I1_29", &Sum::I3_01, true}, {"I1_24", &Sum::I3_15, true}, {"I1_30", &Sum::I3_03, true},
    {"I1_15", &Sum::I3_05, true}, {"I1_17", &Sum::I3_06, true}, {"I1_18", &Sum::I3_07, true},
    {"I1_37", &Sum::I3_08, true}, {"I1_16", &Sum::I3_09, true}, {"I1_23", &Sum::I3_10, true},
    {"I1_31", &Sum::I3_12, true}, {"I1_13", &Sum::I3_13, true}, {"I1_14", &Sum::I3_14, true},
    {"I1_26", &Sum::I3_17, true}, {"I1_27", &Sum::I3_18, true}, {"I1_28", &Sum::I3_19, true},
    {"I1_9", &Sum::I3_24, true},  {"I1_38", &Sum::I4_04, false}, {"I1_32", &Sum::I4_08, false},
    {"I1_33", &Sum::I4_09, false}, {"I1_34", &Sum::I4_10, false},
};

// Items the income aggregation rebuilds from nothing.
constexpr double Sum::*kIncomeItems[] = {
    &Sum::I13_01, &Sum::I13_02, &Sum::I13_27, &Sum::I13_28, &Sum::I3_01, &Sum::I3_03, &Sum::I3_05,
    &Sum::I3_06,  &Sum::I3_07,  &Sum::I3_08,  &Sum::I3_09,  &Sum::I3_10, &Sum::I3_12, &Sum::I3_13,
    &Sum::I3_14,  &Sum::I3_15,  &Sum::I3_16,  &Sum::I3_17,  &Sum::I3_18, &Sum::I3_19, &Sum::I3_24,
    &Sum::I4_01,  &Sum::I4_04,  &Sum::I4_05,  &Sum::I4_06,  &Sum::I4_07, &Sum::I4_08, &Sum::I4_09,
    &Sum::I4_10,  &Sum::I13_05, &Sum::I13_06, &Sum::I13_17,
};

constexpr double Sum::*kExempt[] = {
    &Sum::I3_01, &Sum::I3_02, &Sum::I3_03, &Sum::I3_04, &Sum::I3_05, &Sum::I3_06, &Sum::I3_07, &Sum::I3_08,
    &Sum::I3_09, &Sum::I3_10, &Sum::I3_11, &Sum::I3_12, &Sum::I3_13, &Sum::I3_14, &Sum::I3_15, &Sum::I3_16,
    &Sum::I3_17, &Sum::I3_18, &Sum::I3_19, &Sum::I3_20, &Sum::I3_21, &Sum::I3_22, &Sum::I3_23, &Sum::I3_24,
};
constexpr double Sum::*kExclusive[] = {
    &Sum::I4_01, &Sum::I4_02, &Sum::I4_03, &Sum::I4_04, &Sum::I4_05, &Sum::I4_06,
    &Sum::I4_07, &Sum::I4_08, &Sum::I4_09, &Sum::I4_10, &Sum::I4_11, &Sum::I4_12,
};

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

double item09(Declaration& d) {
    return d.sum.CARNEINSS + d.sum.CARNEDEPEN + d.tax.NPREVTIT + d.tax.NPREVDEP + d.tax.NFUNPRESP;
}

double fi13_13(Declaration& d, const PaymentView& pv) {
    const std::size_t persons = 1 + std::size_t(std::max(0.0, d.tax.N_DEPEN)) + std::size_t(std::max(0.0, d.tax.N_ALIM));
    double total = 0;
    for (std::size_t p = 0; p < persons && p < pv.education.size(); ++p) total += std::min(pv.education[p], NVALESCOL);
    d.sum.I13_13 = ROUND(total, 2);
    return d.sum.I13_13;
}

double discount_of(double income) { return std::min(income * DESCONTO_PADRAO, NDESCPRAD); }

double fi13_20(Declaration& d, int mode, const TaxTable& table, const PaymentView& pv) {
    auto& s = d.sum;
    auto& x = d.tax;
    s.DESPADRAO = std::min(DESPREZA(s.I13_08 * DESCONTO_PADRAO, 14, 2), NDESCPRAD);
    FI13_19(d);
    // The complete model's tax with the incentives it would deduct from that very tax.
    const double complete_tax = table.tax(s.I13_08 - s.I13_19);
    x.NCOMPL = complete_tax - limit_incentives(pv.incentives, complete_tax, true).deduction - s.I13_24;
    x.NSIMPL = table.tax(s.I13_08 - s.DESPADRAO);
    x.AVISO_MODELO.clear();
    x.MELHOR_COMPLETO = false;
    if (!simplified(d)) {
        x.DESCON = s.I13_19;
        if (to_cents(x.NSIMPL) < to_cents(x.NCOMPL)) {
            if (flag(s.DecFinal) == 'S') x.AVISO_MODELO = cp("Na declaração Final somente uma quota e completa");
            else if (flag(s.DecSaida) == 'S') x.AVISO_MODELO = cp("Na declaração de Saida so uma quota e completa");
            else if (mode != 0) x.AVISO_MODELO = cp("ATENÇÃO! É mais vantajoso usar o formulário simples");
        }
    } else {
        x.DESCON = s.DESPADRAO;
        if (to_cents(x.NSIMPL) > to_cents(x.NCOMPL)) {
            if (s.I13_08 > 0) x.MELHOR_COMPLETO = true;
            else x.DESCON = 0;
        }
    }
    s.I13_20 = std::max(s.I13_08 - x.DESCON, 0.0);
    return s.I13_20;
}

double fi13_22(Declaration& d, double previous, const PaymentView& pv) {
    const bool complete = !simplified(d);
    if (!complete && to_cents(previous) != 0) d.access.op().message(cp("Abatimentos somente na declaração completa!"));
    const IncentiveLimits limits = limit_incentives(pv.incentives, d.sum.I13_21, complete);
    if (d.list_open(6) && !pv.incentives.empty()) {
        store::Table& t = d.list(6);
        const Column nd(t, "I6_5");
        ListPosition keep(t);
        for (std::size_t i = 0; i < pv.incentives.size(); ++i) {
            if (to_cents(pv.incentives[i].nondeductible) == to_cents(limits.nondeductible[i])) continue;
            t.go_to(pv.incentives[i].recno);
            if (!t.eof()) nd.put(t, limits.nondeductible[i]);
        }
    }
    d.sum.I13_22 = limits.deduction;
    return d.sum.I13_22;
}

double fi13_32(Declaration& d, int mode, const TaxTable& table, const PaymentView& pv) {
    auto& s = d.sum;
    const double foreign = s.I13_49 + s.I13_50;
    if (!(to_cents(foreign) > 0)) {
        s.I13_32 = 0;
        return 0;
    }
    const double R = s.I13_08 - foreign;
    double C = 0, S = 0;
    if (simplified(d)) {
        C = table.tax(s.I13_08 - discount_of(s.I13_08));
        S = table.tax(R - discount_of(R));
    } else {
        // Both taxes on the same basis: the tax of the adjustment after the incentives, without
        // the tax on accumulated income taxed exclusively (which the foreign income does not
        // change), and the same deductions with and without the foreign income.
        C = std::max(s.I13_23 - s.I13_24, 0.0);
        const double D = s.I13_09 + s.I13_10 + std::min(d.tax.I13_11T, R * PREV_PRIVADA) + s.I13_12 + s.I13_13 +
                         s.I13_14 + s.I13_15 + s.I13_16 + s.I13_17 + s.I13_18;
        const double without = table.tax(R - D);
        S = std::max(without - limit_incentives(pv.incentives, without, true).deduction - s.I13_24, 0.0);
    }
    const double limit = ROUND(C - S, 2);
    const double before = s.I13_32;
    if (!(to_cents(limit) > 0)) {
        s.I13_32 = 0;
    } else if (to_cents(s.IR_EXTER) <= to_cents(limit)) {
        s.I13_32 = s.IR_EXTER;
    } else {
        s.I13_32 = limit;
        if (mode == 1 && to_cents(before) != to_cents(limit)) {
            const char* mask = "@Ez 999,999,999.99";
            d.access.op().message(cp("O imposto pago no exterior ") + transform(Value(s.IR_EXTER), mask) +
                                  cp(" não pode execeder \n") +
                                  cp("a diferença entre o imposto devido com e sem esses rendimentos.     \n") +
                                  "Ir devido com o Rendimento Exterior:" + transform(Value(C), mask) + "     \n" +
                                  "Ir devido sem o Rendimento Exterior:" + transform(Value(S), mask) + "     \n" +
                                  cp("       O limite Legal assumido é de.....:") + transform(Value(limit), mask));
        }
    }
    return s.I13_32;
}

void full_computation(Declaration& d, int mode) {
    auto& s = d.sum;
    // A final estate or departure declaration is always complete.
    if (flag(s.DecFinal) == 'S' || flag(s.DecSaida) == 'S') d.reg.USAPADRAO = "N";
    SOMA_NTRIB(d);
    NRODP(d);
    // Variable income and the rural activity as leaving their screens leaves them: every
    // grid and both locations recomputed and stored, then their summary items.
    RECALC_RENVAR(d);
    RECALC_RURAL(d);
    CALC_LEAOTOTAL(d);
    s.I13_09 = item09(d);
    if (int(s.QTD_QUOTA) == 1) VEJA_UMA_QUOTA(d, d.reg.DEBITAUT);
    const TaxTable table = table_of(d, true);
    const PaymentView pv = read_payments(d);

    // Items 11, 12 and 13 feed the model comparison in both models.
    FI13_08(d);
    FI13_11(d);
    FI13_12(d);
    fi13_13(d, pv);
    if (simplified(d)) {
        s.DESPADRAO = discount_of(s.I13_08);
        fi13_32(d, 0, table, pv);
        fi13_20(d, mode, table, pv);
        s.I13_21 = table.tax(s.I13_20);
        s.I13_22 = 0;
        s.I13_23 = s.I13_21;
        FI13_24(d);
        s.I13_26 = s.I13_23 + s.I13_25;
    } else {
        FI13_19(d);
        fi13_20(d, mode, table, pv);
        s.I13_21 = table.tax(s.I13_20);
        fi13_22(d, s.I13_22, pv);
        FI13_23(d);
        FI13_24(d);
        FI13_26(d);
        fi13_32(d, d.TELA == 7 ? 1 : 0, table, pv);
    }
    FI13_35(d);
    FI13_3526(d);
    SOMA_TRIBENAO(d);
    VE_SALDO(d);
    if (!simplified(d) && mode == 1) s.DESPADRAO = 0;
    FQTD_QUOTA(d, 0);
}

}  // namespace

bool simplified(const Declaration& d) {
    return flag(d.reg.USAPADRAO) == 'S' && flag(d.sum.DecFinal) != 'S' && flag(d.sum.DecSaida) != 'S';
}

void share_summary(Declaration& d) {
    auto& r = d.reg;
    const auto& s = d.sum;
    r.QTD_QUOTA = s.QTD_QUOTA;
    r.I13_20 = s.I13_20;
    r.I13_24 = s.I13_24;
    r.I13_27 = s.I13_27;
    r.I13_28 = s.I13_28;
    r.I13_35 = s.I13_35;
    r.I13_44 = s.I13_44;
    r.I13_45 = s.I13_45;
}

bool CALC(Declaration& d, int kind, int mode) {
    if (d.tax.LTROCOU) return true;
    switch (kind) {
        case 1: leao_titular(d, mode); break;
        case 2: leao_dependants(d, mode); break;
        case 3: SOMA_TRIBENAO(d, mode); break;
        case 4: FDE_TUDO(d, mode); break;
        case 5: {
            auto& s = d.sum;
            d.tax.I3_04D = s.I3_04GCPV + s.I3_04UNIC + s.I3_04REDU + s.I3_04EXTR;
            d.tax.I3_04C = s.I3_04GCPVC + s.I3_04UNICC + s.I3_04REDUC + s.I3_04EXTRC;
            s.I3_04 = d.tax.I3_04D + d.tax.I3_04C;
            break;
        }
        case 6: d.sum.I13_09 = item09(d); break;
        case 7: full_computation(d, mode); break;
        default: break;
    }
    share_summary(d);
    return true;
}

void FI1_T(Declaration& d, int /*mode*/) {
    auto& s = d.sum;
    auto& x = d.tax;
    pension_from_payments(d);
    for (auto item : kIncomeItems) s.*item = 0;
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
        for (const auto& c : kIncomeColumns) columns.emplace_back(t, c.column);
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
                    s.*kIncomeColumns[i].item += v;
                    if (!titular) (kIncomeColumns[i].exempt ? x.NISENDEP : x.NTRIFDEP) += v;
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
    x.NISENTIT = std::max(s.I13_44 - x.NISENDEP, 0.0);
    x.NTRIFTIT = std::max(s.I13_45 - x.NTRIFDEP - s.I4_01, 0.0);
    FI13_35(d);
    FI13_08(d);
    share_summary(d);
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
    double exempt = 0, exclusive = 0;
    for (auto item : kExempt) exempt += s.*item;
    for (auto item : kExclusive) exclusive += s.*item;
    s.I13_44 = ROUND(exempt, 2);
    s.I13_45 = ROUND(exclusive, 2);
}

namespace {

void leao_scan(Declaration& d, bool all_items) {
    auto& s = d.sum;
    const bool paid_only = d.sum.SO_REC;
    s.I13_29 = s.I13_30 = 0;
    if (all_items) s.I13_03 = s.I13_04 = s.I13_49 = s.I13_50 = s.I13_18 = 0;
    int late_months = 0;
    double late_total = 0;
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
                const double late = cols[m][LEAO_CORRIGIDO - 1].num(r);
                if (to_cents(late) > 0) {
                    ++late_months;
                    late_total += late;
                }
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
    if (all_items) {
        d.reg.NRCLEAO = std::min(late_months, 99);
        d.reg.DFCLEAO = ROUND(late_total, 2);
    }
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

double FI13_08(Declaration& d) {
    auto& s = d.sum;
    s.I13_08 = s.I13_01 + s.I13_02 + s.I13_03 + s.I13_04 + s.I13_05 + s.I13_06 + s.I13_07 + s.I13_49 + s.I13_50;
    return s.I13_08;
}

double FI13_11(Declaration& d) {
    d.sum.I13_11 = std::min(d.tax.I13_11T, d.sum.I13_08 * PREV_PRIVADA);
    return d.sum.I13_11;
}

double FI13_12(Declaration& d) {
    d.sum.I13_12 = ROUND(d.tax.N_DEPEN * NVALDEPANO, 2);
    return d.sum.I13_12;
}

double FI13_13(Declaration& d) {
    NRODP(d);
    return fi13_13(d, read_payments(d));
}

double FI13_19(Declaration& d) {
    auto& s = d.sum;
    s.I13_19 = s.I13_09 + s.I13_10 + s.I13_11 + s.I13_12 + s.I13_13 + s.I13_14 + s.I13_15 + s.I13_16 + s.I13_17 + s.I13_18;
    d.tax.LIMMAX = std::max(s.I13_08 - s.I13_19, 0.0);
    return s.I13_19;
}

double FI13_20(Declaration& d, int mode) { return fi13_20(d, mode, table_of(d, false), read_payments(d)); }

double FI13_22(Declaration& d, double previous) { return fi13_22(d, previous, read_payments(d)); }

double FI13_23(Declaration& d) {
    d.sum.I13_23 = simplified(d) ? d.sum.I13_21 : d.sum.I13_21 - d.sum.I13_22;
    return d.sum.I13_23;
}

double FI13_24(Declaration& d) {
    d.sum.I13_24 = 0;
    return 0;
}

double FI13_26(Declaration& d) {
    auto& s = d.sum;
    s.I13_26 = simplified(d) ? s.I13_23 + s.I13_25 : std::max(s.I13_23 + s.I13_25 - s.I13_24, 0.0);
    return s.I13_26;
}

double FI13_32(Declaration& d, int mode) { return fi13_32(d, mode, table_of(d, false), read_payments(d)); }

double FI13_35(Declaration& d, int /*mode*/) {
    auto& s = d.sum;
    s.I13_35 = s.I13_27 + s.I13_28 + s.I13_29 + s.I13_30 + s.I13_31 + s.I13_32 + s.I13_33 + s.I13_34;
    return s.I13_35;
}

double FI13_3526(Declaration& d, int /*mode*/) {
    auto& s = d.sum;
    const double balance = ROUND(s.I13_26 - s.I13_35, 2);
    d.reg.IMPPGRE = balance;
    s.I13_36 = balance > 0 ? balance : 0;
    s.I13_38 = balance < 0 ? -balance : 0;
    return balance;
}

void CSIMPLES(Declaration& d, int /*step*/, int mode) {
    auto& s = d.sum;
    const TaxTable table = table_of(d, true);
    FI13_08(d);
    s.DESPADRAO = discount_of(s.I13_08);
    s.I13_20 = std::max(s.I13_08 - s.DESPADRAO, 0.0);
    s.I13_21 = table.tax(s.I13_20);
    s.I13_22 = 0;
    s.I13_23 = s.I13_21;
    s.I13_26 = s.I13_23 + s.I13_25;
    FI13_35(d);
    FI13_3526(d);
    FPARCELA(d, mode);
    fi13_20(d, 2, table, read_payments(d));
    share_summary(d);
}

BalanceLabel balance_label(const Declaration& d, bool simplified_screen) {
    const auto& s = d.sum;
    BalanceLabel b;
    auto rate = [&](double v) { return DESPREZA(safe_div(v, s.I13_08) * 100.0, 15, 2); };
    if (to_cents(s.I13_36) > 0) {
        b.label = simplified_screen ? "Imposto  a  PAGAR" : "     Imposto a PAGAR";
        b.rate = rate(s.I13_36 + s.I13_35);
    } else if (to_cents(s.I13_38) > 0) {
        b.label = simplified_screen ? "Imposto  a  Restituir" : " Imposto a Restituir";
        b.rate = rate(same_cents(s.I13_35, s.I13_38) ? s.I13_35 : s.I13_35 - s.I13_38);
    } else {
        b.label = "Sem saldo de Imposto";
        if (to_cents(s.I13_35) > 0) b.rate = rate(s.I13_35);
        else b.zero = !simplified_screen;
    }
    return b;
}

bool cash_problem(const Declaration& d) {
    return to_cents(d.reg.SALDO) <= 0 || d.reg.INDGAS < d.sum.INDALERTA;
}

}  // namespace tarvo::tax
