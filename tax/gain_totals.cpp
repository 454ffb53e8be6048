#include "tax/gain_totals.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/numbers.h"
#include "core/year.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "store/record_io.h"
#include "tax/capital_gains.h"
#include "tax/gain_breakdown.h"
#include "model/list_scan.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;
namespace {

// What the cost totals need of a gain record.
struct GainCost {
    bool exchange = false;  // nature text beginning "Permuta"
    bool instalments = false;
    bool in_lots = false;
    bool foidife = false;
    double sale = 0, received = 0, cost = 0;
};

std::string two_digits(int m) { return (m < 10 ? "0" : "") + std::to_string(m); }

struct MonthColumns {
    std::array<Column, 12> c;
    MonthColumns(const store::Table& t, const char* stem) {
        for (int m = 1; m <= 12; ++m) c[std::size_t(m - 1)] = Column(t, stem + two_digits(m));
    }
    double sum(const store::Table& t) const {
        double s = 0;
        for (const Column& col : c) s += col.num(t);
        return s;
    }
};

bool in_base_year(Date d) { return !d.empty() && d.year() == year::NANOANTER; }

}  // namespace

void record_relief_history(Declaration& d, const Gain& g) {
    if (g.kind() != GAIN_PROPERTY) return;
    const Date sale = g.r.DATA_ALI;
    if (sale.empty()) return;
    auto& reg = d.reg;
    auto moves = [&](Date recorded) { return recorded.empty() || recorded.year() + 5 < sale.year(); };
    if (to_cents(g.r.VAL_PARTE) > 0 && moves(reg.ULTRESI)) reg.ULTRESI = sale;
    if (single_property_exempt(g.r) && moves(reg.ULTIMOV)) reg.ULTIMOV = sale;
}

void SOMA_NTRIB(Declaration& d, int /*show*/, const Gain* edited) {
    if (!d.list_open(7)) return;
    auto& s = d.sum;
    auto& x = d.tax;
    double gcpv = 0, unic = 0, redu = 0, extr = 0, i402 = 0, i411 = 0, i412 = 0, i1346 = 0, i1348 = 0;
    double entrada = 0, futuro = 0, custo_ano = 0, custo_ant = 0, isento = 0, corretagem = 0;

    store::Table& t = d.list(7);
    const Column kind(t, "TIPO_BEM"), number(t, "BEM_NRO"), variable(t, "RVAR_NRO"), day_trade(t, "DAY_TRADE"),
        brazil(t, "BEMBRASIL"), part(t, "TIPOPART"), instalments(t, "VEN_PRAZO"), earlier(t, "VENDAANT"),
        small(t, "PEQ_VALOR"), sale(t, "VAL_ALI"), received(t, "VAL_RECOL"),
        untaxed(t, "VAL_NAOTRI"), taxable(t, "GAN_TRIV"), paid(t, "IMPPAGO"), abroad_paid(t, "IMP_PAGEX"),
        withheld(t, "LEI_11083"), brokerage(t, "VAL_CORR"), brokerage_before(t, "CORR_ANTE"), rate(t, "DOLARVEN"),
        deferred(t, "VAL_DIFE"), foidife(t, "FOIDIFE"), nature(t, "NATUOPER"), cost(t, "CUS_ATUAL"),
        in_lots(t, "PARCOMPRA"), sale_date(t, "DATA_ALI");
    const MonthColumns rec_mes(t, "REC_MES"), imp_lei(t, "IMP_LEI"), val_cor(t, "VAL_COR");

    std::map<int, GainCost> costs;  // by gain number
    for_each_record(d, 7, [&](store::Table& r) {
        const int k = int(kind.num(r));
        if (k == GAIN_VARIABLE || int(variable.num(r)) != 0) {
            if (int(variable.num(r)) == 24 && day_trade.letter(r) != '2') i1348 += rec_mes.sum(r);
            return;
        }
        const bool abroad = k == GAIN_MOVABLE && brazil.letter(r) == 'N';
        const bool shares = k == GAIN_HOLDING && int(part.num(r)) == 1;
        const bool by_instalments = instalments.letter(r) == 'S';
        const bool current = earlier.letter(r) != 'S';
        const double V = sale.num(r), got = received.num(r), N = untaxed.num(r), G = taxable.num(r), P = paid.num(r);

        GainCost& c = costs[int(number.num(r))];
        c.exchange = trim(nature.text(r)).rfind("Permuta", 0) == 0;
        c.instalments = by_instalments;
        c.in_lots = in_lots.letter(r) == 'S';
        c.foidife = foidife.letter(r) == 'S';
        c.sale = V;
        c.received = got;
        c.cost = cost.num(r);
        if (k == GAIN_PROPERTY && c.exchange && in_base_year(sale_date.date(r))) custo_ant -= c.cost;

        if (shares || (abroad && by_instalments)) i1348 += imp_lei.sum(r);

        store::Imp07Record record;
        store::read_record(r, record);
        // Line 04: the parts of the gains that are exempt.
        if (k == GAIN_PROPERTY) {
            if (to_cents(V) <= to_cents(PEQUENO_VALOR)) {
                if (small.letter(r) == 'S') gcpv += N;
                else redu += std::max(N, 0.0);
            } else if (single_property_exempt(record)) {
                unic += N;
            } else {
                redu += std::max(N, 0.0);
            }
        } else if ((k == GAIN_MOVABLE || k == GAIN_HOLDING) && small.letter(r) == 'S') {
            (abroad ? extr : gcpv) += N;
        }

        entrada += got;
        if (current) {
            // The gain less the tax due on what was received of it, paid or not.
            const GainBreakdown b = gain_breakdown(record);
            futuro += std::max(V - got, 0.0);
            isento += N + G - b.tax_gross;
            if (k == GAIN_CURRENCY) {
                i412 += b.net_gain;
                i1346 += abroad_paid.num(r);
            } else if (abroad) {
                i411 += b.net_gain;
                i1346 += abroad_paid.num(r);
            } else if (shares) {
                i402 += b.net_gain;
                i1346 += withheld.num(r);
            } else {
                i402 += b.net_gain;
            }
        } else if (foidife.letter(r) == 'N') {
            futuro += deferred.num(r) - got;
        }
        i1346 += P;
        if (brokerage.num(r) > 0) {
            const double used = by_instalments ? val_cor.sum(r) : brokerage.num(r) - brokerage_before.num(r);
            corretagem += abroad ? used * rate.num(r) : used;
        }
    });

    // The cost of the assets sold: acquired in 2020, or earlier.
    if (d.list_open(8)) {
        store::Table& l = d.list(8);
        const Column lot_gain(l, "BEM_NRO"), lot_variable(l, "RVAR_NRO"), movement(l, "TIPO_OPER"),
            lot_cost(l, "VALOR_CUST"), quantity(l, "MOV_ACAO"), average(l, "CM_PONDER"), lot_date(l, "DATA_CUST");
        for_each_record(d, 8, [&](store::Table& r) {
            if (int(lot_variable.num(r)) != 0) return;
            const int m = int(movement.num(r));
            if (m == 1 || m == 2) return;
            const double value = m == 3 ? quantity.num(r) * average.num(r) : lot_cost.num(r);
            if (in_base_year(lot_date.date(r))) {
                custo_ano += value;
                return;
            }
            const auto found = costs.find(int(lot_gain.num(r)));
            if (found == costs.end()) return;
            const GainCost& c = found->second;
            if (c.exchange) return;
            if (!c.instalments) custo_ant += c.in_lots ? value : c.cost;
            else if (c.in_lots) custo_ant += safe_div(value, c.sale) * c.received;
            else custo_ant += c.foidife ? c.received : safe_div(c.received, c.sale) * c.cost;
        });
    }

    s.I3_04GCPVC = ROUND(gcpv, 2);
    s.I3_04UNICC = ROUND(unic, 2);
    s.I3_04REDUC = ROUND(redu, 2);
    s.I3_04EXTRC = ROUND(extr, 2);
    s.I4_02 = ROUND(i402, 2);
    s.I4_11 = ROUND(i411, 2);
    s.I4_12 = ROUND(i412, 2);
    s.I13_46 = ROUND(i1346, 2);
    s.I13_48 = ROUND(i1348, 2);
    s.ENTRADGP = ROUND(entrada, 2);
    s.VALFUTUR = ROUND(futuro, 2);
    s.CUSTOANO = ROUND(custo_ano, 2);
    s.CUSTOANT = ROUND(custo_ant, 2);
    s.ISENTNAO = ROUND(isento, 2);
    s.PREJVEN = 0;
    x.TOTCORRET = ROUND(corretagem, 2);

    FI10_1(d);
    CALC(d, 5, 0);
    if (edited) record_relief_history(d, *edited);
    SOMA_TRIBENAO(d);
}

double foreign_cash_tax(Declaration& d) {
    double tax = 0;
    if (!d.list_open(7)) return tax;
    const Column kind(d.list(7), "TIPO_BEM"), due(d.list(7), "VAL_IMPOSV");
    for_each_record(d, 7, [&](store::Table& r) {
        if (int(kind.num(r)) == GAIN_CURRENCY) tax += due.num(r);
    });
    return ROUND(tax, 2);
}

}  // namespace tarvo::tax
