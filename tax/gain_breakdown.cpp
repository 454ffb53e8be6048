#include "tax/gain_breakdown.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/year.h"
#include "tax/capital_gains.h"
#include "model/list_scan.h"

namespace tarvo::tax {

using model::flag;
namespace {

// (Names apart from the other gain sources' helpers: the sources are compiled together.)

double cut_cents(double v) { return DESPREZA(v, 14, 2); }
double month_value(const store::Imp07Record& r, MonthField f, int m) { return month_field(r, f, m); }
bool property_kind(const store::Imp07Record& r) { return int(r.TIPO_BEM) == GAIN_PROPERTY || int(r.TIPO_BEM) == 0; }
bool abroad_kind(const store::Imp07Record& r) { return int(r.TIPO_BEM) == GAIN_MOVABLE && flag(r.BEMBRASIL) == 'N'; }
// The tax withheld at source on a holding, or paid abroad on an asset abroad, is credited
// against the tax of the month it was withheld or paid in.
bool credits_withheld(const store::Imp07Record& r) { return abroad_kind(r) || int(r.TIPO_BEM) == GAIN_HOLDING; }

// The month's share of a result of the sale: the result in proportion of the net received
// to the net sale, cut to cents (the same rule as the taxable percentage's).
double share_of(double result, double net_sale, double received) {
    const double percent = ROUND(safe_div(result, net_sale) * 100, 8);
    return std::max(cut_cents(received * percent / 100), 0.0);
}

// The month's tax: the taxable gain at the sale's rate, less what was withheld or paid abroad.
void month_tax(const store::Imp07Record& r, MonthBreakdown& b) {
    b.tax_gross = b.tax = 0;
    if (to_cents(b.taxable) <= 0) return;
    b.tax_gross = cut_cents(b.taxable * r.PERIMP / 100);
    b.tax = std::max(ROUND(b.tax_gross - (credits_withheld(r) ? b.withheld : 0.0), 2), 0.0);
}

// Real property's month: the chain as the month's share of the sale's results.
void property_month(const store::Imp07Record& r, const SaleBreakdown& s, MonthBreakdown& b, double R, double K) {
    const double N = b.net;
    if (s.earlier_year && to_cents(r.VAL_PARTE) <= 0) {
        // Sold in an earlier year: the reductions were taken then; the typed taxable
        // percentage is all that is left of them.
        b.taxable = cut_cents((R - K) * taxable_percent(r) / 100);
        b.gain1 = b.gain2 = b.gain3 = b.gain4 = std::max(b.taxable, 0.0);
    } else {
        b.gain1 = std::min(share_of(s.gain1, s.net, N), N);
        b.gain2 = std::min(share_of(s.gain2, s.net, N), b.gain1);
        b.gain3 = std::min(share_of(s.gain3, s.net, N), b.gain2);
        b.gain4 = std::min(share_of(s.gain4, s.net, N), b.gain3);
        if (to_cents(r.VAL_PARTE) > 0) {
            // The relief of what was applied to another residential property in the month.
            const double applied = b.applied;
            if (to_cents(applied) > 0) {
                if (ROUND(b.gain4 * r.PERART31 / 100, 0) == ROUND(applied, 0)) {
                    b.reinvested_pct = r.PERART31;
                    b.reinvestment = applied;
                } else {
                    b.reinvested_pct = safe_div(applied, N) * 100;
                    b.reinvestment = ROUND(safe_div(b.gain4 * applied, N), 2);
                }
                b.reinvestment = std::min(b.reinvestment, b.gain4);
            }
            b.taxable = ROUND(b.gain4 - b.reinvestment, 2);
        } else {
            b.taxable = cut_cents((R - K) * taxable_percent(r) / 100);
        }
    }
    b.reduction_7713 = ROUND(b.gain1 - b.gain2, 2);
    b.reduction_fr1 = ROUND(b.gain2 - b.gain3, 2);
    b.reduction_fr2 = ROUND(b.gain3 - b.gain4, 2);
    const double cost = ROUND(N - b.gain1, 2);
    if (int(r.CODNATUR) == 11) b.exchange_cost = cost;
    else b.cost = cost;
}

// A movable asset abroad's month: each origin's part of what was received, less its share of
// the brokerage, against its share of the cost; the Brazilian part in reais at the month's rate
// against its cost in reais at the acquisition's, the foreign part in dollars at the month's.
void abroad_month(const store::Imp07Record& r, const SaleBreakdown& s, MonthBreakdown& b, double R, double K) {
    const double p = s.share_brazil;
    const double q = ROUND(safe_div(R - K, r.VALALIUS - r.VAL_CORR), 9);
    const double D = b.dollar_rate;
    b.part_abroad = ROUND(R * (100 - p) / 100, 2);
    b.part_brazil = ROUND(R * p / 100, 2);
    b.net_abroad = ROUND(R * (100 - p) / 100 - ROUND(K * (100 - p) / 100, 2), 2);
    b.net_brazil = ROUND(R * p / 100 - ROUND(K * p / 100, 2), 2);
    b.cost_abroad = std::min(ROUND(r.AQUI_US * q, 2), r.AQUI_US);
    b.cost_brazil_reais = ROUND(cut_cents(r.AQUI_BR * q) * r.DOLARAQU, 2);
    b.part_brazil_reais = ROUND(b.part_brazil * D, 2);
    b.net_brazil_reais = ROUND(b.net_brazil * D, 2);
    b.gain_brazil = ROUND(b.net_brazil_reais - b.cost_brazil_reais, 2);
    b.gain_abroad_dollars = ROUND(b.net_abroad - b.cost_abroad, 2);
    b.gain_abroad = b.gain_abroad_dollars * D;
    b.taxable = std::max(b.gain_brazil + b.gain_abroad, 0.0);
}

}  // namespace

bool single_property_exempt(const store::Imp07Record& r) {
    return property_kind(r) && flag(r.UNIC_IMOV) == 'S' && flag(r.USU_440) == 'N' &&
           to_cents(r.VAL_ALI) > to_cents(PEQUENO_VALOR) && to_cents(r.VAL_ALI) <= to_cents(UNICO_IMOVEL);
}

bool small_value_exempt(const store::Imp07Record& r) {
    return flag(r.PEQ_VALOR) == 'S' && int(r.TIPO_BEM) != GAIN_CURRENCY;
}

PropertyResult1 property_result1(const store::Imp07Record& r) {
    PropertyResult1 p;
    const double C = r.CUS_ATUAL;
    double R1 = 0;
    if (int(r.CODNATUR) == 11) {
        const double net = r.VAL_ALI - r.VAL_CORR;
        p.exchange_cost = ROUND(safe_div(C * net, C + net), 6);
        R1 = net - p.exchange_cost;
    } else {
        R1 = r.VAL_ALI - C - r.VAL_CORR;
    }
    p.gain = std::max(ROUND(R1, 2), 0.0);
    return p;
}

PropertyResults property_results(double gain1, double reducao, double fator1, double fator2) {
    PropertyResults p;
    p.gain2 = ROUND(gain1 - reducao, 2);
    p.gain3 = ROUND(p.gain2 - fator1, 2);
    p.gain4 = cut_cents(p.gain3 - fator2);
    p.base = ROUND(gain1 - reducao - cut_cents(fator1 + fator2), 2);
    return p;
}

double taxable_percent(const store::Imp07Record& r) {
    if (flag(r.VENDAANT) == 'S') return r.PER_TRI;
    if (!(r.GAN_TRIV > 0 && r.VAL_ALI > 0)) return 0;
    return std::clamp(ROUND(safe_div(r.GAN_TRIV, r.VAL_ALI - r.VAL_CORR) * 100, 8), 0.0, 100.0);
}

double brazil_share(const store::Imp07Record& r) { return ROUND(safe_div(r.AQUI_BR, r.AQUI_BR + r.AQUI_US) * 100, 9); }

PropertyRelief property_relief(const store::Imp07Record& r, double base, double result4) {
    PropertyRelief p;
    if (ROUND(r.PERART31, 6) > 0) {
        p.kind = Relief::REINVESTMENT;
        p.amount = same_cents(r.PERART31, 100) ? result4 : ROUND(base * r.PERART31 / 100, 2);
    } else if (small_value_exempt(r)) {
        p.kind = Relief::SMALL_VALUE;
        p.amount = base;
    } else if (single_property_exempt(r)) {
        p.kind = Relief::SINGLE_PROPERTY;
        p.amount = base;
    }
    return p;
}

SaleBreakdown sale_breakdown(const store::Imp07Record& r) {
    SaleBreakdown s;
    s.kind = property_kind(r) ? int(GAIN_PROPERTY) : int(r.TIPO_BEM);
    s.abroad = abroad_kind(r);
    s.instalments = flag(r.VEN_PRAZO) == 'S';
    s.earlier_year = flag(r.VENDAANT) == 'S';
    s.sale = r.VAL_ALI;
    s.brokerage = r.VAL_CORR;
    s.net = ROUND(r.VAL_ALI - r.VAL_CORR, 2);
    s.cost = r.CUS_ATUAL;
    s.taxable = r.GAN_TRIV;
    s.untaxed = r.VAL_NAOTRI;
    s.rate = r.PERIMP;
    s.tax = r.VAL_IMPOSV;
    if (s.kind == GAIN_PROPERTY) {
        const PropertyResult1 r1 = property_result1(r);
        s.exchange_cost = r1.exchange_cost;
        s.gain1 = r1.gain;
        s.reduction_7713 = r.REDUCAO;
        s.reduction_fr1 = r.FATOR1;
        s.reduction_fr2 = r.FATOR2;
        s.fr1 = r.FR1;
        s.fr2 = r.FR2;
        const PropertyResults p = property_results(s.gain1, r.REDUCAO, r.FATOR1, r.FATOR2);
        s.gain2 = p.gain2;
        s.gain3 = p.gain3;
        s.gain4 = p.gain4;
        s.pct_7713 = ROUND(safe_div(r.REDUCAO, s.gain1), 8) * 100;
        s.reinvested_pct = r.PERART31;
        if (s.gain1 > 0) {
            const PropertyRelief relief = property_relief(r, p.base, p.gain4);
            s.relief = relief.kind;
            if (relief.kind == Relief::REINVESTMENT) s.reinvestment = relief.amount;
            if (relief.kind == Relief::SMALL_VALUE) s.small_value = relief.amount;
            if (relief.kind == Relief::SINGLE_PROPERTY) s.single_property = relief.amount;
        }
        return s;
    }
    if (s.abroad) {
        s.share_brazil = brazil_share(r);
        s.net_dollars = ROUND(r.VALALIUS - r.VAL_CORR, 2);
        s.sale_brazil = r.ALIE_BR;
        s.sale_abroad = r.ALIE_US;
        s.gain_abroad_dollars = std::max(ROUND(r.ALIE_US - r.AQUI_US, 2), 0.0);
        s.cost_brazil_reais = cut_cents(r.AQUI_BR * r.DOLARAQU);
        s.sale_brazil_reais = cut_cents(r.ALIE_BR * r.DOLARVEN);
        s.gain_brazil = r.GCAP_BR;
        s.gain_abroad = r.GCAP_US;
        s.gain1 = ROUND(r.GCAP_US + r.GCAP_BR, 2);
    } else {
        s.gain1 = std::max(ROUND(r.VAL_ALI - (r.CUS_ATUAL + r.VAL_CORR), 2), 0.0);
    }
    s.gain2 = s.gain3 = s.gain4 = s.gain1;
    if (small_value_exempt(r)) {
        s.relief = Relief::SMALL_VALUE;
        s.small_value = s.gain1;
    }
    return s;
}

MonthBreakdown month_breakdown(const store::Imp07Record& r, const SaleBreakdown& s, int m) {
    MonthBreakdown b;
    b.month = m;
    b.amount = month_value(r, MonthField::REC_MES, m);
    b.amount_dollars = month_value(r, MonthField::REC_USA, m);
    b.dollar_rate = month_value(r, MonthField::VAL_USA, m);
    b.brokerage = month_value(r, MonthField::VAL_COR, m);
    b.applied = month_value(r, MonthField::VAL_A31, m);
    b.paid = month_value(r, MonthField::IMP_PAG, m);
    b.withheld = month_value(r, MonthField::IMP_LEI, m);
    const double R = s.abroad ? b.amount_dollars : b.amount;
    const double K = b.brokerage;
    b.received = to_cents(R) > 0;
    const int day = int(month_value(r, MonthField::DIA_REC, m));
    b.day_assumed = b.received && day <= 0;
    b.date = Date::from_dmy(day > 0 ? day : 1, m, year::NANOANTER);
    b.net = std::max(ROUND(R - K, 2), 0.0);

    if (s.abroad) {
        abroad_month(r, s, b, R, K);
    } else if (s.kind == GAIN_PROPERTY) {
        property_month(r, s, b, R, K);
    } else {
        b.taxable = cut_cents((R - K) * taxable_percent(r) / 100);
    }
    if (b.taxable < 0) {
        b.brokerage_above = true;
        b.taxable = 0;
    }
    b.taxable = ROUND(b.taxable, 2);
    if (small_value_exempt(r) || single_property_exempt(r)) {
        // The exemption takes the whole of what is left after the reductions.
        const double exempt = s.kind == GAIN_PROPERTY ? b.gain4 : b.taxable;
        (small_value_exempt(r) ? b.small_value : b.single_property) = exempt;
        b.reinvestment = b.reinvested_pct = 0;
        b.taxable = 0;
    }
    if (s.kind != GAIN_PROPERTY && !s.abroad) {
        b.gain1 = b.gain2 = b.gain3 = b.gain4 = b.taxable;
        b.cost = ROUND(b.amount - b.taxable, 2);
    }
    month_tax(r, b);
    return b;
}

GainBreakdown gain_breakdown(const store::Imp07Record& r) {
    GainBreakdown g;
    g.sale = sale_breakdown(r);
    const SaleBreakdown& s = g.sale;
    for (int m = 1; m <= 12; ++m) g.months[std::size_t(m - 1)].month = m;
    if (s.instalments) {
        for (int m = 1; m <= 12; ++m) g.months[std::size_t(m - 1)] = month_breakdown(r, s, m);
    } else if (!r.DATA_ALI.empty() && r.DATA_ALI.year() == year::NANOANTER) {
        // Paid at once: the sale's month receives the whole sale.
        MonthBreakdown& b = g.months[std::size_t(r.DATA_ALI.month() - 1)];
        b.received = true;
        b.date = r.DATA_ALI;
        b.amount = s.abroad ? ROUND(r.VALALIUS * r.DOLARVEN, 2) : r.VAL_ALI;
        b.amount_dollars = s.abroad ? r.VALALIUS : 0.0;
        b.dollar_rate = s.abroad ? r.DOLARVEN : 0.0;
        b.brokerage = r.VAL_CORR;
        b.net = s.abroad ? s.net_dollars : s.net;
        b.cost = s.cost;
        b.exchange_cost = s.exchange_cost;
        b.gain1 = s.gain1;
        b.reduction_7713 = s.reduction_7713;
        b.gain2 = s.gain2;
        b.reduction_fr1 = s.reduction_fr1;
        b.gain3 = s.gain3;
        b.reduction_fr2 = s.reduction_fr2;
        b.gain4 = s.gain4;
        b.applied = s.kind == GAIN_PROPERTY ? r.VAL_PARTE : 0.0;
        b.reinvested_pct = s.reinvested_pct;
        b.reinvestment = s.reinvestment;
        b.small_value = s.small_value;
        b.single_property = s.single_property;
        b.gain_brazil = s.gain_brazil;
        b.gain_abroad = s.gain_abroad;
        b.gain_abroad_dollars = s.gain_abroad_dollars;
        b.taxable = (r.GAN_TRIV < 0 || small_value_exempt(r) || single_property_exempt(r)) ? 0.0 : r.GAN_TRIV;
        b.tax_gross = r.VAL_IMPOSV;
        b.withheld = s.abroad ? r.IMP_PAGEX : int(r.TIPO_BEM) == GAIN_HOLDING ? r.LEI_11083 : 0.0;
        b.tax = std::max(ROUND(b.tax_gross - b.withheld, 2), 0.0);
        b.paid = r.IMPPAGO;
    }
    for (const MonthBreakdown& b : g.months) {
        g.received += b.amount;
        g.received_dollars += b.amount_dollars;
        g.brokerage += b.brokerage;
        g.applied += b.applied;
        g.cost += b.cost;
        g.taxable += b.taxable;
        g.tax_gross += b.tax_gross;
        g.withheld += b.withheld;
        g.tax += b.tax;
        g.paid += b.paid;
    }
    for (double* v : {&g.received, &g.received_dollars, &g.brokerage, &g.applied, &g.cost, &g.taxable, &g.tax_gross,
                      &g.withheld, &g.tax, &g.paid})
        *v = ROUND(*v, 2);
    if (!s.earlier_year) g.net_gain = std::max(ROUND(r.GAN_TRIV - g.tax_gross, 2), 0.0);
    return g;
}

}  // namespace tarvo::tax
