#include "tax/gain_receipts.h"

#include <algorithm>
#include <cmath>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "tax/gain_breakdown.h"
#include "model/list_scan.h"

namespace tarvo::tax {
namespace {

double cut2(double v) { return DESPREZA(v, 14, 2); }

void receipt_warn(const GainEnv& e, const std::string& text) {
    if (e.op) e.op->message(text);
}

void receipt_error(const GainEnv& e, const std::string& text) {
    if (e.op) e.op->error(text);
}

double received_in(const Gain& g, int month) {
    return month_field(g.r, g.abroad() ? MonthField::REC_USA : MonthField::REC_MES, month);
}

// The sale value in the grid's currency (dollars abroad).
double sale_value(const Gain& g) { return g.abroad() ? g.r.VALALIUS : g.r.VAL_ALI; }

// A month field summed over the other months.
double other_months(const Gain& g, MonthField f, int month) {
    double total = 0;
    for (int m = 1; m <= 12; ++m)
        if (m != month) total += month_field(g.r, f, m);
    return ROUND(total, 2);
}

// The brokerage still to be deducted in the year.
double brokerage_of_year(const Gain& g) { return g.earlier_year() ? g.r.VAL_CORR - g.r.CORR_ANTE : g.r.VAL_CORR; }

// The amount applied to another residential property still to be placed in the year.
double applied_of_year(const Gain& g) { return g.kind() == GAIN_PROPERTY ? g.r.VAL_PARTE - g.r.APLI_ANTE : 0.0; }

// Months from the sale's month to `month` of 2020.
int months_after_sale(const Gain& g, int month) {
    const Date sale = g.r.DATA_ALI;
    if (sale.empty()) return 0;
    return (year::NANOANTER - sale.year()) * 12 + month - sale.month();
}

// The rate of the whole sale.
double sale_rate(Gain& g) {
    const bool fund = g.kind() == GAIN_HOLDING && int(g.r.TIPOPART) == 3;
    const int year = g.r.DATA_ALI.empty() ? 0 : g.r.DATA_ALI.year();
    g.r.PERIMP = progressive_tax(g.r.GAN_TRIV, g.r.GANHOAN, year, fund).rate;
    return g.r.PERIMP;
}

}  // namespace

std::string gain_money(double value) {
    const std::string text = trim(format_money(value));
    return to_cents(value) == 0 || text.empty() ? std::string("0,00") : text;
}

ReceiptProposal PEGA_VALOR(const GainEnv& e, const Gain& g, int month) {
    ReceiptProposal p;
    const double amount = received_in(g, month);
    if (to_cents(amount) == 0) return p;
    double total = 0;
    int months = 0;
    for (int m = 1; m <= 12; ++m) {
        total += received_in(g, m);
        if (to_cents(received_in(g, m)) != 0) ++months;
    }
    if (to_cents(total) > to_cents(sale_value(g))) {
        receipt_warn(e, months > 1 ? cp("Os valores das parcelas estão maiores que o da venda")
                                   : cp("O valor dessa parcela está maior que o da venda"));
        return p;
    }
    p.proposed = true;
    p.brokerage_limit = std::max(ROUND(brokerage_of_year(g) - other_months(g, MonthField::VAL_COR, month), 2), 0.0);
    const double placed = month_field(g.r, MonthField::VAL_COR, month);
    p.brokerage = to_cents(placed) != 0 ? placed : std::min(amount, p.brokerage_limit);

    if (to_cents(applied_of_year(g)) <= 0) return p;
    const int day = int(month_field(g.r, MonthField::DIA_REC, month));
    bool allowed = true;
    if (day == 0) {
        receipt_warn(e, "Informe o dia do Recebimento");
        if (months_after_sale(g, month) > 6) {
            if (g.earlier_year()) {
                receipt_warn(e, cp("Parcela recebida após 180 dias não poderá ter abatimento!"));
                allowed = false;
            } else if (!e.op || e.op->ask_yes_no(cp("Parcela recebida após seis meses?"), 'S') == 'S') {
                allowed = false;
            }
        }
    } else {
        const Date received = Date::from_dmy(day, month, year::NANOANTER);
        const Date limit = g.r.DATA_ALI + DIAS_REAPLICACAO;
        if (!received.empty() && !g.r.DATA_ALI.empty() && received > limit) {
            receipt_warn(e, cp("Parcela recebida depois de 180 dias não poderá ter abatimento!A data limite é ") +
                                DTOC(limit));
            allowed = false;
        }
    }
    if (!allowed) return p;
    p.applied_limit = std::max(ROUND(applied_of_year(g) - other_months(g, MonthField::VAL_A31, month), 2), 0.0);
    if (to_cents(p.applied_limit) == 0) {
        receipt_warn(e, cp("Todo valor aplicado já foi lançado"));
        return p;
    }
    p.applied_allowed = true;
    p.applied = std::max(std::min(p.applied_limit, ROUND(amount - p.brokerage, 2)), 0.0);
    return p;
}

bool CONF_LIM(const GainEnv& e, const Gain& g, int month, double brokerage) {
    const double left = std::max(ROUND(brokerage_of_year(g) - other_months(g, MonthField::VAL_COR, month), 2), 0.0);
    if (to_cents(brokerage) <= to_cents(left)) return true;
    if (to_cents(left) == 0) receipt_error(e, cp("Toda corretagem já foi lançada em outro(s) mês(es)!"));
    else receipt_error(e, cp("O valor máximo a ser lançado como corretagem é R$ ") + gain_money(left));
    return false;
}

void applied_notice(const GainEnv& e, const Gain& g, int month, double applied) {
    const double left = std::max(ROUND(applied_of_year(g) - other_months(g, MonthField::VAL_A31, month), 2), 0.0);
    if (to_cents(applied) <= to_cents(left)) return;
    if (to_cents(left) == 0) receipt_warn(e, cp("Toda aplicação em outro imóvel já foi lançada em outro(s) mês(es)!"));
    else receipt_warn(e, cp("O valor máximo para aplicar em outro imóvel é R$ ") + gain_money(left));
}

void tax_paid_notice(const GainEnv& e, const Gain& g, int month, double paid) {
    const double due = month_field(g.r, MonthField::IMP_DEV, month);
    if (to_cents(paid) != to_cents(due)) receipt_warn(e, cp("O Imposto devido nesse mês é R$ ") + gain_money(due));
}

void accept_receipt(const GainEnv& e, Gain& g, int month, double brokerage, double applied, double paid) {
    month_field(g.r, MonthField::VAL_COR, month) = ROUND(brokerage, 2);
    month_field(g.r, MonthField::VAL_A31, month) = ROUND(applied, 2);
    month_field(g.r, MonthField::IMP_PAG, month) = ROUND(paid, 2);
    FX_GANHO(e, g, month);
}

std::vector<MonthField> receipt_columns(const Gain& g) {
    using F = MonthField;
    std::vector<F> c = {F::VAL_TRI, F::IMP_DEV, F::DIA_REC, g.abroad() ? F::REC_USA : F::REC_MES};
    const bool brokerage_left = to_cents(brokerage_of_year(g)) > 0;
    if (g.abroad()) {
        c.insert(c.end(), {F::VAL_USA, F::IMP_PAG, F::IMP_LEI, F::VAL_COR});
    } else if (g.kind() == GAIN_PROPERTY) {
        c.push_back(F::IMP_PAG);
        if (brokerage_left) c.push_back(F::VAL_COR);
        c.push_back(F::VAL_A31);
    } else if (g.shares()) {
        c.push_back(F::IMP_PAG);
        if (brokerage_left) c.push_back(F::VAL_COR);
        c.push_back(F::IMP_LEI);
    } else {
        c.insert(c.end(), {F::IMP_PAG, F::VAL_COR});
    }
    return c;
}

bool receipt_typed(MonthField f) { return f != MonthField::VAL_TRI && f != MonthField::IMP_DEV; }

bool receipt_cell(const GainEnv& e, Gain& g, int month, MonthField f, double value) {
    if (month < 1 || month > 12 || !receipt_typed(f)) return false;
    if (f == MonthField::DIA_REC && !CONF_DIA(e, int(value), month)) return false;
    if (f == MonthField::VAL_COR && !CONF_LIM(e, g, month, value)) return false;
    month_field(g.r, f, month) = f == MonthField::VAL_USA ? ROUND(value, 4) : ROUND(value, f == MonthField::DIA_REC ? 0 : 2);
    FX_GANHO(e, g, month);
    return true;
}

bool CONF_DIA(const GainEnv& e, int day, int month) {
    if (day == 0) return true;
    bool ok = day >= 1 && day <= 28;
    if (month == 2) ok = ok || day == 29;
    else if (month >= 1 && month <= 12) ok = ok || day == 29 || day == 30;
    if (day == 31) ok = month == 1 || month == 3 || month == 5 || month == 7 || month == 8 || month == 10 || month == 12;
    if (!ok) receipt_error(e, cp("Atenção. Dia errado para pagamento"));
    return ok;
}

void FX_GANHO(const GainEnv& e, Gain& g, int month) {
    auto& r = g.r;
    const double R = received_in(g, month);
    const double K = month_field(r, MonthField::VAL_COR, month);
    if (!g.earlier_year() && !r.DATA_ALI.empty() && month < r.DATA_ALI.month() && to_cents(R) > 0)
        receipt_warn(e, cp("Atenção! Valor lançando em mês anterior a venda"));
    sale_rate(g);
    if (!g.abroad() && g.kind() == GAIN_PROPERTY && to_cents(r.VAL_PARTE) > 0) {
        double& applied = month_field(r, MonthField::VAL_A31, month);
        if (to_cents(applied) > to_cents(R)) {
            receipt_warn(e, cp("Erro no valor da aplicação em outro imóvel\nO valor está maior que a parcela recebida!\n"
                               "O programa vai ajustar."));
            applied = ROUND(to_cents(K) > 0 ? R - K : R, 2);
        }
    }
    // The month as every reader of it takes it.
    const MonthBreakdown b = month_breakdown(r, sale_breakdown(r), month);
    if (b.brokerage_above && !g.small_value())
        receipt_warn(e, "Verifique valor da corretagem maior que o valor recebido!");
    month_field(r, MonthField::VAL_TRI, month) = b.taxable;
    month_field(r, MonthField::IMP_DEV, month) = b.tax;
    // An instalment above the sale value (the amount still to receive of an earlier sale).
    const double still = g.earlier_year() ? r.VAL_DIFE : sale_value(g);
    if (to_cents(R) > to_cents(still))
        receipt_warn(e, cp("A parcela recebida está maior do que o valor ") +
                            (g.earlier_year() ? std::string("a Receber") : cp("da Alienação")));
}

std::array<double, 10> TOTALIZA(const Gain& g) {
    std::array<double, 10> totals{};
    for (int f = 0; f < 10; ++f) {
        double sum = 0;
        for (int m = 1; m <= 12; ++m) sum += month_field(g.r, MonthField(f), m);
        totals[std::size_t(f)] = ROUND(sum, f == int(MonthField::VAL_USA) ? 4 : 2);
    }
    return totals;
}

int ULTIMA_PAR(double received, double total) {
    const long long a = to_cents(received), b = to_cents(total);
    return a == b ? 0 : (a < b ? -1 : 1);
}

void close_receipts(const GainEnv& e, Gain& g) {
    auto& r = g.r;
    if (g.abroad())
        for (int m = 1; m <= 12; ++m)
            month_field(r, MonthField::REC_MES, m) =
                ROUND(month_field(r, MonthField::REC_USA, m) * month_field(r, MonthField::VAL_USA, m), 2);
    const auto t = TOTALIZA(g);
    auto total = [&](MonthField f) { return t[std::size_t(f)]; };
    r.VAL_TRIBU = total(MonthField::VAL_TRI);
    r.GAN_TRIP = r.VAL_TRIBU;
    r.VAL_IMPOSP = total(MonthField::IMP_DEV);
    r.VAL_RECOL = total(MonthField::REC_MES);
    r.IMPPAGO = total(MonthField::IMP_PAG);
    if (g.abroad()) {
        r.IMP_PAGEX = total(MonthField::IMP_LEI);
        r.VAL_RECUS = total(MonthField::REC_USA);
    }
    if (g.kind() == GAIN_HOLDING) r.LEI_11083 = total(MonthField::IMP_LEI);
    int last_month = 0, last_day = 0;
    for (int m = 1; m <= 12; ++m)
        if (to_cents(received_in(g, m)) > 0) {
            last_month = m;
            last_day = int(month_field(r, MonthField::DIA_REC, m));
        }

    const double received = g.abroad() ? r.VAL_RECUS : r.VAL_RECOL;
    const double due = g.earlier_year() ? r.VAL_DIFE : sale_value(g);
    const int paid = ULTIMA_PAR(received, due);
    r.DATA_PAR = Date();
    if (paid == 0 && last_month > 0) {
        if (last_day == 0) {
            receipt_warn(e, cp("Falta colocar o dia da última parcela"));
        } else {
            r.DATA_PAR = Date::from_dmy(last_day, last_month, year::NANOANTER);
            if (!r.DATA_PAR.empty() && r.DATA_PAR < r.DATA_ALI)
                receipt_warn(e, cp("Data da parcela final está menor que a da venda"));
        }
    } else if (paid > 0 && !g.abroad()) {
        const std::string head = "R$ " + gain_money(received) + cp(" recebido nas parcelas é maior que o valor");
        const std::string tail = cp("Se os valores recebidos estão com juros e/ou multa esses não podem ser lançados "
                                    "aqui, mas nos tributados Pessoa Física ou Pessoa Jurídica. Sem a correção "
                                    "haverá problema no Programa da Receita.");
        if (g.earlier_year())
            receipt_warn(e, head + "\ninformado no diferido em 20" + year::CANOANTES + " R$ " + gain_money(r.VAL_DIFE) +
                                "\n" + tail);
        else
            receipt_warn(e, head + " \ndeclarado inicialmente de R$ " + gain_money(r.VAL_ALI) + "\n" + tail);
    }

    // The brokerage and the applied amounts placed in the months against those declared.
    const double brokerage = total(MonthField::VAL_COR);
    const double applied = total(MonthField::VAL_A31);
    const long long brokerage_used = to_cents(brokerage + r.CORR_ANTE), brokerage_declared = to_cents(r.VAL_CORR);
    const long long applied_used = to_cents(applied + r.APLI_ANTE), applied_declared = to_cents(r.VAL_PARTE);
    auto brokerage_text = [&](const char* more_or_less) {
        const std::string placed = "R$ " + gain_money(brokerage) + " de corretagem abatido nas parcelas ";
        if (std::string(more_or_less) == "maior")
            return g.earlier_year() ? placed + "somado com R$ " + gain_money(r.CORR_ANTE) + " abatido anteriormente " +
                                          cp("é maior corretagem declarada de R$ ") + gain_money(r.VAL_CORR)
                                    : placed + cp("é maiorque a corretagem declarada de R$ ") + gain_money(r.VAL_CORR);
        return (g.earlier_year() ? placed + "somado com R$ " + gain_money(r.CORR_ANTE) + " abatido anteriormente "
                                 : placed) +
               cp("é menor que a corretagem declarada de R$ ") + gain_money(r.VAL_CORR);
    };
    auto applied_text = [&](const char* more_or_less) {
        const std::string placed = "R$ " + gain_money(applied) + cp(" usado para abatimento em outro imóvel ");
        const std::string which = std::string(more_or_less) == "maior" ? cp("é maior") : cp("é menor");
        return g.earlier_year() ? placed + cp("lançado nas parcelas somado com R$ ") + gain_money(r.APLI_ANTE) +
                                      cp(" lançado anteriormente ") + which + " que o abatimento declarado R$ " +
                                      gain_money(r.VAL_PARTE)
                                : placed + cp("lançado nas parcelas ") + which + " que o abatimento declarado de R$ " +
                                      gain_money(r.VAL_PARTE);
    };
    if (brokerage_used > brokerage_declared) receipt_warn(e, brokerage_text("maior"));
    if (applied_used > applied_declared) receipt_warn(e, applied_text("maior"));
    if (paid == 0) {
        if (brokerage_used < brokerage_declared) receipt_warn(e, brokerage_text("menor"));
        if (applied_used < applied_declared) receipt_warn(e, applied_text("menor"));
    }
}

void recompute_receipts(const GainEnv& e, Gain& g) {
    for (int m = 1; m <= 12; ++m) FX_GANHO(e, g, m);
    close_receipts(e, g);
}

bool VEDIFE(const Gain& g, std::string_view field) {
    const std::string name = UPPER(field);
    const bool earlier = g.earlier_year();
    if (name == "PER_TRI" || name == "FOIDIFE" || name == "VAL_ANTE" || name == "VAL_DIFE" || name == "CM_PONDER" ||
        name == "MOV_ACAO")
        return earlier;
    if (name == "GANHOAN") return earlier && (g.kind() != GAIN_HOLDING || int(g.r.CODNATUR) == 1 || int(g.r.CODNATUR) == 2);
    if (name == "VEN_PRAZO") return !earlier;
    if (name == "IMPPAGO") return !g.instalments();
    if (name == "LEI_11083") return g.shares() && !g.instalments();
    if (name == "PEQ_VALOR") return to_cents(g.r.VAL_ALI) <= to_cents(PEQUENO_VALOR);
    return true;
}

bool asks_earlier_deductions(const Gain& g) { return to_cents(g.r.VAL_CORR) > 0; }

bool CONF_ANTE(const GainEnv& e, const Gain& g, int which, double value) {
    if (which == 1 && to_cents(value) > to_cents(g.r.VAL_CORR)) {
        receipt_error(e, cp("O valor da corretagem anterior não pode ser maior que o valor da corretagem de R$") +
                             gain_money(g.r.VAL_CORR));
        return false;
    }
    if (which == 2 && to_cents(value) > to_cents(g.r.VAL_PARTE)) {
        receipt_error(e, cp("O valor da Aplicação anterior não pode ser maior que o valor Aplicado inicialmente R$") +
                             gain_money(g.r.VAL_PARTE));
        return false;
    }
    return true;
}

bool CALCINVER(const GainEnv& e, Gain& g, CostLots& lots, int which, double value) {
    Gain w = g;  // nothing changes when the value is refused
    CostLots wl = lots;
    auto& r = w.r;
    (which == 1 ? r.VAL_ANTE : r.VAL_DIFE) = value;
    if (to_cents(r.VAL_CORR) == 0) r.CORR_ANTE = 0;
    if (w.abroad()) r.VALALIUS = r.VAL_ANTE;
    else r.VAL_ALI = r.VAL_ANTE;
    const bool holding = w.kind() == GAIN_HOLDING;
    if (holding && to_cents(r.PER_TRI) == 0) {
        if (to_cents(r.VAL_ANTE) > to_cents(PEQUENO_VALOR_ACOES)) {
            receipt_error(e, cp("Ganho Isento o valor não pode ser Superior a R$20.000,00\n"
                                "Corrija o diferimento ou o valor digitado."));
            return false;
        }
        r.PEQ_VALOR = "S";
        r.GAN_TRIV = r.PERIMP = r.VAL_IMPOSV = 0;
    } else if (to_cents(r.PER_TRI) > 0 && to_cents(r.VAL_ANTE) > 0 && to_cents(r.VAL_DIFE) > 0) {
        const double before = std::max(ROUND(r.VAL_ANTE - r.VAL_DIFE, 2), 0.0);
        const double net = r.VAL_ANTE - r.VAL_CORR;
        if (w.kind() == GAIN_PROPERTY) {
            GainEnv quiet = e;
            quiet.op = nullptr;
            compute_gain(quiet, w, wl);
            r.GANHOAN = std::max(
                ROUND(safe_div(before * w.RESUL_4, net) * (1 - safe_div(r.APLI_ANTE + r.CORR_ANTE, before)), 2), 0.0);
            VALIMP(w);
        } else if (w.kind() == GAIN_MOVABLE && !w.abroad()) {
            r.GANHOAN = ROUND((before - r.CORR_ANTE) * r.PER_TRI / 100, 2);
            if (which == 2) r.GANHOAN = std::max(r.GANHOAN, 0.0);
            r.GAN_TRIV = ROUND((which == 1 ? net : r.VAL_ANTE - r.VAL_DIFE) * r.PER_TRI / 100, 2);
            VALIMP(w);
            w.RESUL_I = ROUND(net - r.CUS_ATUAL, 2);
            r.VAL_NAOTRI = 0;
        } else if (holding) {
            r.GAN_TRIV = ROUND(net * r.PER_TRI / 100, 2);
            r.GANHOAN = std::max(ROUND(safe_div(r.GAN_TRIV * before, r.VAL_ALI), 2), 0.0);
            VALIMP(w);
            if (which == 1) {
                r.CUS_ATUAL = ROUND(net - before, 2);
                w.RESUL_I = ROUND(net - r.CUS_ATUAL, 2);
            }
        }
    }
    g = std::move(w);
    lots = std::move(wl);
    return true;
}

SaleSummary SOMADIFE(Gain& g) {
    auto& r = g.r;
    SaleSummary s;
    if (!g.earlier_year()) r.VAL_ANTE = sale_value(g);
    double net_tax = r.VAL_IMPOSV;
    if (g.shares()) net_tax -= r.LEI_11083;
    else if (g.abroad()) net_tax -= r.IMP_PAGEX;
    net_tax = ROUND(net_tax, 2);
    s.sale = {r.VAL_ANTE, net_tax};
    r.IMP_ANTE = net_tax;
    const double received = g.abroad() ? r.VAL_RECUS : r.VAL_RECOL;
    if (g.earlier_year()) {
        r.IMP_DIFE = cut2((r.VAL_DIFE - (r.VAL_CORR - r.CORR_ANTE)) * r.PER_TRI / 100 * r.PERIMP / 100);
        s.deferred_before = {r.VAL_DIFE, r.IMP_DIFE};
        s.received = {received, r.VAL_IMPOSP};
        s.deferred_after = {ROUND(r.VAL_DIFE - received, 2), std::max(ROUND(r.IMP_DIFE - r.VAL_IMPOSP, 2), 0.0)};
    } else {
        r.IMP_DIFE = 0;
        if (g.instalments()) {
            double tax = r.VAL_IMPOSP;
            const int paid = ULTIMA_PAR(received, sale_value(g));
            if (paid > 0) tax = cut2(r.VAL_ALI * r.PER_TRI / 100 * r.PERIMP / 100);
            else if (paid == 0) tax = net_tax;
            s.received = {received, tax};
            const double left = ROUND(r.VAL_ANTE - received, 2);
            if (left > 0) s.deferred_after = {left, std::max(ROUND(r.VAL_IMPOSV - tax, 2), 0.0)};
        }
    }
    if (g.abroad() && s.deferred_after.value < 0) s.deferred_after = {};
    return s;
}

}  // namespace tarvo::tax
