// The figures of one sale, worked out once and read by everything that shows, prints, sends
// or collects them: the gain chain of the whole sale and of each month received (cost, Result
// 1 to 5, each reduction and relief), the exemption tests, the taxable gain and the tax of each
// month and of the year, the date of each receipt and the net gain the declaration carries as
// income taxed exclusively at source.
//
// Everything is read from a gain record as the gain computation leaves it: what the operator
// typed (sale, cost, dates, flags, receipts) and the results of the sale it stored (REDUCAO,
// FATOR1, FATOR2, FR1, FR2, PERART31, PER_TRI, GAN_TRIV, PERIMP, VAL_IMPOSV, VAL_NAOTRI,
// CUS_ATUAL, ALIE_BR, ALIE_US, GCAP_BR, GCAP_US). The receipts grid stores the months this
// gives (FX_GANHO); the printed gain statement, the filing program's document, the DARFs and
// the declaration's totals read it.
#pragma once

#include <array>

#include "core/date.h"
#include "store/records.h"

namespace tarvo::tax {

// ---- the exemption tests
// The single-property exemption (Lei 9.250/1995 art. 23): the taxpayer's only real property
// (UNIC_IMOV "S"), no other property sold in the five years before (USU_440 "N"), sold for
// more than the small-value limit (below it that exemption is used) and at most 440,000.00.
// The whole gain is exempt, however the price is received.
bool single_property_exempt(const store::Imp07Record& r);
// The small-value exemption as the form settled it (PEQ_VALOR "S"); foreign cash never has it.
bool small_value_exempt(const store::Imp07Record& r);

// Real property's Result 1: the sale net of brokerage less the cost; of an exchange with a
// cash difference (nature 11) the cost attributed to that difference, cost x net ÷ (cost + net).
struct PropertyResult1 {
    double exchange_cost = 0;
    double gain = 0;  // not below 0
};
PropertyResult1 property_result1(const store::Imp07Record& r);
// Results 2 to 4 of real property from Result 1 and the reductions; `base` is Result 1 less
// the reductions as the reliefs take it (the FR1 and FR2 reductions summed and cut to cents).
struct PropertyResults {
    double gain2 = 0, gain3 = 0, gain4 = 0, base = 0;
};
PropertyResults property_results(double gain1, double reducao, double fator1, double fator2);

// The taxable percentage of the net sale value that each amount received carries: of a sale of
// 2020 its taxable gain's share of the net sale value (8 decimals: finer than the record keeps
// it, so worked out again from the gain); of a sale of an earlier year the percentage typed.
double taxable_percent(const store::Imp07Record& r);

// A movable asset abroad: the share of its cost paid with money earned in Brazil, in percent.
double brazil_share(const store::Imp07Record& r);

// The relief of real property's gain, in order of precedence: the amount applied to another
// residential property (PERART31 of `base`; Result 4 whole at 100 %), the small-value
// exemption, the single-property exemption (both: all of `base`); none.
enum class Relief { NONE, REINVESTMENT, SMALL_VALUE, SINGLE_PROPERTY };
struct PropertyRelief {
    Relief kind = Relief::NONE;
    double amount = 0;
};
PropertyRelief property_relief(const store::Imp07Record& r, double base, double result4);

// ---- the whole sale
struct SaleBreakdown {
    int kind = 0;
    bool abroad = false, instalments = false, earlier_year = false;
    double sale = 0;       // VAL_ALI (abroad: in reais, net of brokerage)
    double brokerage = 0;  // VAL_CORR (abroad: dollars)
    double net = 0;        // VAL_ALI - VAL_CORR: what each month's share is taken of
    double cost = 0;       // CUS_ATUAL
    // Results 1 to 4 and the reductions between them (real property; other kinds Result 1).
    double exchange_cost = 0;
    double gain1 = 0, reduction_7713 = 0, gain2 = 0, reduction_fr1 = 0, gain3 = 0, reduction_fr2 = 0, gain4 = 0;
    double fr1 = 0, fr2 = 0;  // the reduction fractions FR1, FR2
    double pct_7713 = 0;      // the Law 7.713 reduction in percent of Result 1
    // The relief and each one by its name (0 when another or none applies).
    Relief relief = Relief::NONE;
    double reinvested_pct = 0;  // PERART31
    double reinvestment = 0, small_value = 0, single_property = 0;
    double taxable = 0;  // Result 5, GAN_TRIV
    double untaxed = 0;  // VAL_NAOTRI
    double rate = 0;     // PERIMP
    double tax = 0;      // VAL_IMPOSV
    // A movable asset abroad (dollars unless said): the origins of the money.
    double share_brazil = 0, net_dollars = 0, sale_brazil = 0, sale_abroad = 0, gain_abroad_dollars = 0;
    double cost_brazil_reais = 0, sale_brazil_reais = 0, gain_brazil = 0, gain_abroad = 0;  // reais
};
SaleBreakdown sale_breakdown(const store::Imp07Record& r);

// ---- a month
struct MonthBreakdown {
    int month = 0;
    bool received = false;     // something received in the month
    Date date;                 // the day received (a sale paid at once: the sale date)
    bool day_assumed = false;  // an instalment without a recorded day, dated the 1st
    double amount = 0;         // received in reais (REC_MES)
    double amount_dollars = 0, dollar_rate = 0;  // abroad: REC_USA, VAL_USA
    double brokerage = 0;      // VAL_COR (abroad: dollars)
    double net = 0;            // amount less brokerage, not below 0 (abroad: dollars)
    // The chain of real property: the month's share of each result of the sale, each cut to
    // cents; the cost and the reductions are what lies between them. Other kinds: the cost
    // is what was received less the taxable gain, Result 1 the taxable gain.
    double cost = 0, exchange_cost = 0;
    double gain1 = 0, reduction_7713 = 0, gain2 = 0, reduction_fr1 = 0, gain3 = 0, reduction_fr2 = 0, gain4 = 0;
    double applied = 0;         // VAL_A31, applied to another residential property
    double reinvested_pct = 0;  // the relief's percent of Result 4
    double reinvestment = 0, small_value = 0, single_property = 0;
    // A movable asset abroad: the received split by the origin of the money.
    double part_brazil = 0, part_abroad = 0;  // of the amount received (dollars)
    double net_brazil = 0, net_abroad = 0;    // less each origin's share of the brokerage
    double cost_abroad = 0;                   // dollars
    double cost_brazil_reais = 0;             // the Brazilian part's cost, at the acquisition's rate
    double part_brazil_reais = 0, net_brazil_reais = 0;  // at the month's rate
    double gain_abroad_dollars = 0, gain_brazil = 0, gain_abroad = 0;  // the last two in reais
    double taxable = 0;     // VAL_TRI
    double tax_gross = 0;   // the tax of the taxable gain
    double withheld = 0;    // IMP_LEI: withheld at source (holdings) or paid abroad
    double tax = 0;         // IMP_DEV: the tax less what is credited against it
    double paid = 0;        // IMP_PAG
    bool brokerage_above = false;  // more brokerage than received
};
// The month of an instalment sale, from what was received in it.
MonthBreakdown month_breakdown(const store::Imp07Record& r, const SaleBreakdown& s, int month);

// ---- the sale and its months, and the year
struct GainBreakdown {
    SaleBreakdown sale;
    std::array<MonthBreakdown, 12> months{};  // a sale paid at once: the month of the sale
    // The year, summed over the months.
    double received = 0, received_dollars = 0, brokerage = 0, applied = 0, cost = 0;
    double taxable = 0, tax_gross = 0, withheld = 0, tax = 0, paid = 0;
    // The net gain the declaration carries as income taxed exclusively at source: the gain of
    // a sale of 2020 less the tax due on what was received of it (however much of that was
    // paid); a sale of an earlier year carried its gain in that year's declaration.
    double net_gain = 0;
    const MonthBreakdown& month(int m) const { return months[std::size_t(m - 1)]; }
};
GainBreakdown gain_breakdown(const store::Imp07Record& r);

}  // namespace tarvo::tax
