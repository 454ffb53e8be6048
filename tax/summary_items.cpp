// The summary items of both models (I13_08 ... I13_38): the deductions and their limits,
// the model comparison, the tax paid abroad, the balance; the full computation that chains
// them, the simplified summary's quick pass and what the summary screen shows beside the
// balance.
#include "tax/summary_items.h"

#include <algorithm>
#include <string>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "tax/carne_leao.h"
#include "tax/gain_totals.h"
#include "tax/instalments.h"
#include "model/list_scan.h"
#include "tax/payments.h"
#include "tax/rural.h"
#include "tax/variable_income.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::flag;
using model::Column;
using model::ListPosition;

double discount_of(double income) { return std::min(income * DESCONTO_PADRAO, NDESCPRAD); }

namespace {

double fi13_13(Declaration& d, const PaymentView& pv) {
    const std::size_t persons = 1 + std::size_t(std::max(0.0, d.tax.N_DEPEN)) + std::size_t(std::max(0.0, d.tax.N_ALIM));
    double total = 0;
    for (std::size_t p = 0; p < persons && p < pv.education.size(); ++p) total += std::min(pv.education[p], NVALESCOL);
    d.sum.I13_13 = ROUND(total, 2);
    return d.sum.I13_13;
}

// The simplified model's discount as the model comparison takes it: 20 % of the taxable
// income cut to cents, at most NDESCPRAD.
double comparison_discount(double income) { return std::min(DESPREZA(income * DESCONTO_PADRAO, 14, 2), NDESCPRAD); }

// A model's tax after its incentive deductions (the comparison's NSIMPL and NCOMPL): the
// simplified model's of the income less the discount, the complete model's of the income less
// the deductions (item 19), with the incentives it would deduct from that very tax.
double model_tax(const Declaration& d, bool simplified_model, const TaxTable& table, const PaymentView& pv) {
    const auto& s = d.sum;
    if (simplified_model) return table.tax(s.I13_08 - comparison_discount(s.I13_08));
    const double tax = table.tax(s.I13_08 - s.I13_19);
    return tax - limit_incentives(pv.incentives, tax, true).deduction - s.I13_24;
}

// Item 20 and the model comparison; its hint (AVISO_MODELO) goes to `hint`.
double fi13_20(Declaration& d, int mode, const TaxTable& table, const PaymentView& pv, std::string& hint) {
    auto& s = d.sum;
    auto& x = d.tax;
    s.DESPADRAO = comparison_discount(s.I13_08);
    FI13_19(d);
    x.NCOMPL = model_tax(d, false, table, pv);
    x.NSIMPL = model_tax(d, true, table, pv);
    hint.clear();
    x.MELHOR_COMPLETO = false;
    if (!simplified(d)) {
        x.DESCON = s.I13_19;
        if (to_cents(x.NSIMPL) < to_cents(x.NCOMPL)) {
            if (flag(s.DecFinal) == 'S') hint = cp("Na declaração Final somente uma quota e completa");
            else if (flag(s.DecSaida) == 'S') hint = cp("Na declaração de Saida so uma quota e completa");
            else if (mode != 0) hint = cp("ATENÇÃO! É mais vantajoso usar o formulário simples");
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

// The credit for the tax paid abroad a model allows: the tax paid (IR_EXTER) up to the
// difference between the model's tax with and without the foreign income. `complete_tax`: the
// complete model's tax after its incentives (items 23 - 24), not below zero.
struct ForeignCredit {
    double with = 0, without = 0, limit = 0, credit = 0;
    bool capped = false;  // the tax paid was more than the limit
};

ForeignCredit foreign_credit(const Declaration& d, bool simplified_model, double complete_tax, const TaxTable& table,
                             const PaymentView& pv) {
    const auto& s = d.sum;
    ForeignCredit f;
    const double foreign = s.I13_49 + s.I13_50;
    if (!(to_cents(foreign) > 0)) return f;
    const double R = s.I13_08 - foreign;
    if (simplified_model) {
        f.with = table.tax(s.I13_08 - discount_of(s.I13_08));
        f.without = table.tax(R - discount_of(R));
    } else {
        // Both taxes on the same basis: the tax of the adjustment after the incentives, without
        // the tax on accumulated income taxed exclusively (which the foreign income does not
        // change), and the same deductions with and without the foreign income.
        f.with = complete_tax;
        const double D = s.I13_09 + s.I13_10 + std::min(d.tax.I13_11T, R * PREV_PRIVADA) + s.I13_12 + s.I13_13 +
                         s.I13_14 + s.I13_15 + s.I13_16 + s.I13_17 + s.I13_18;
        const double without = table.tax(R - D);
        f.without = std::max(without - limit_incentives(pv.incentives, without, true).deduction - s.I13_24, 0.0);
    }
    f.limit = ROUND(f.with - f.without, 2);
    if (!(to_cents(f.limit) > 0)) return f;
    f.capped = to_cents(s.IR_EXTER) > to_cents(f.limit);
    f.credit = f.capped ? f.limit : s.IR_EXTER;
    return f;
}

double fi13_32(Declaration& d, int mode, const TaxTable& table, const PaymentView& pv) {
    auto& s = d.sum;
    const ForeignCredit f = foreign_credit(d, simplified(d), std::max(s.I13_23 - s.I13_24, 0.0), table, pv);
    const double before = s.I13_32;
    s.I13_32 = f.credit;
    if (f.capped && mode == 1 && to_cents(before) != to_cents(f.limit)) {
        const char* mask = "@Ez 999,999,999.99";
        d.access.op().message(cp("O imposto pago no exterior ") + transform(Value(s.IR_EXTER), mask) +
                              cp(" não pode execeder \n") +
                              cp("a diferença entre o imposto devido com e sem esses rendimentos.     \n") +
                              "Ir devido com o Rendimento Exterior:" + transform(Value(f.with), mask) + "     \n" +
                              "Ir devido sem o Rendimento Exterior:" + transform(Value(f.without), mask) + "     \n" +
                              cp("       O limite Legal assumido é de.....:") + transform(Value(f.limit), mask));
    }
    return s.I13_32;
}

// Item 35 with a model's credit for the tax paid abroad.
double tax_paid(const Declaration& d, double foreign_credit) {
    const auto& s = d.sum;
    return s.I13_27 + s.I13_28 + s.I13_29 + s.I13_30 + s.I13_31 + foreign_credit + s.I13_33 + s.I13_34;
}

// A model's figures as the full computation leaves them in that model: its deduction, base,
// tax due, tax paid and balance, from the declaration's totals and lists.
ModelFigures model_figures(Declaration& d, bool simplified_model) {
    const auto& s = d.sum;
    const TaxTable table = table_of(d, false);
    const PaymentView pv = read_payments(d);
    ModelFigures m;
    m.income = s.I13_08;
    m.base = std::max(s.I13_08 - (simplified_model ? comparison_discount(s.I13_08) : s.I13_19), 0.0);
    const double tax = model_tax(d, simplified_model, table, pv);
    const double due = simplified_model ? tax + s.I13_25 : std::max(tax + s.I13_25, 0.0);
    const double credit = foreign_credit(d, simplified_model, std::max(tax, 0.0), table, pv).credit;
    const double balance = ROUND(due - tax_paid(d, credit), 2);
    m.to_pay = balance > 0 ? balance : 0;
    m.to_refund = balance < 0 ? -balance : 0;
    return m;
}

}  // namespace

double item09(const Declaration& d) {
    return d.sum.CARNEINSS + d.sum.CARNEDEPEN + d.tax.NPREVTIT + d.tax.NPREVDEP + d.tax.NFUNPRESP;
}

// The full annual computation; answers the model comparison's hint.
std::string full_computation(Declaration& d, int mode, bool summary) {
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
    std::string hint;

    // Items 11, 12 and 13 feed the model comparison in both models.
    FI13_08(d);
    FI13_11(d);
    FI13_12(d);
    fi13_13(d, pv);
    if (simplified(d)) {
        s.DESPADRAO = discount_of(s.I13_08);
        fi13_32(d, 0, table, pv);
        fi13_20(d, mode, table, pv, hint);
        s.I13_21 = table.tax(s.I13_20);
        s.I13_22 = 0;
        s.I13_23 = s.I13_21;
        FI13_24(d);
        s.I13_26 = s.I13_23 + s.I13_25;
    } else {
        FI13_19(d);
        fi13_20(d, mode, table, pv, hint);
        s.I13_21 = table.tax(s.I13_20);
        fi13_22(d, s.I13_22, pv);
        FI13_23(d);
        FI13_24(d);
        FI13_26(d);
        fi13_32(d, summary ? 1 : 0, table, pv);
    }
    FI13_35(d);
    FI13_3526(d);
    SOMA_TRIBENAO(d);
    titular_subtotals(d);  // the totals now hold the capital gains and the variable income
    VE_SALDO(d);
    if (!simplified(d) && mode == 1) s.DESPADRAO = 0;
    FQTD_QUOTA(d, 0);
    return hint;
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
    d.sum.I13_35 = tax_paid(d, d.sum.I13_32);
    return d.sum.I13_35;
}

double FI13_3526(Declaration& d, int /*mode*/) {
    auto& s = d.sum;
    const double balance = ROUND(s.I13_26 - s.I13_35, 2);
    d.reg.IMPPGRE = balance;
    s.I13_36 = balance > 0 ? balance : 0;
    s.I13_38 = balance < 0 ? -balance : 0;
    return balance;
}

std::string CSIMPLES(Declaration& d, int /*step*/, int mode) {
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
    std::string hint;
    fi13_20(d, 2, table, read_payments(d), hint);
    share_summary(d);
    return hint;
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

ModelComparison compare_models(Declaration& d) {
    const auto& s = d.sum;
    const ModelFigures shown{s.I13_08, s.I13_20, s.I13_36, s.I13_38};
    if (simplified(d)) return {model_figures(d, false), shown};
    return {shown, model_figures(d, true)};
}

bool cash_problem(const Declaration& d) {
    return to_cents(d.reg.SALDO) <= 0 || d.reg.INDGAS < d.sum.INDALERTA;
}

}  // namespace tarvo::tax
