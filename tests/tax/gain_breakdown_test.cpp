// The breakdown of a sale and its months that the receipts grid, the printed statement, the
// filing program's document and the DARFs all read: the exemption tests, each month's share
// of the sale's results, the reliefs, the tax net of what was withheld and the net gain.
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "tax/capital_gains.h"
#include "tax/gain_breakdown.h"
#include "tax/gain_receipts.h"
#include "tests/tax/gain_builders.h"

namespace tarvo::tax::test {
namespace {

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))
#define ASSERT_CENTS(actual, expected) ASSERT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

void receive(Gain& g, int month, double amount, int day, double brokerage = 0) {
    month_field(g.r, MonthField::REC_MES, month) = amount;
    month_field(g.r, MonthField::DIA_REC, month) = day;
    month_field(g.r, MonthField::VAL_COR, month) = brokerage;
}

TEST(GainBreakdown, SinglePropertyExemption) {
    // The only property, no other sale in the five years before, sold for more than the
    // small-value limit and at most 440,000.00.
    struct Case { int kind; const char *only, *other_sale; double value; bool exempt; };
    const Case cases[] = {
        {GAIN_PROPERTY, "S", "N", 440000.00, true},  {GAIN_PROPERTY, "S", "N", 440000.01, false},
        {GAIN_PROPERTY, "S", "N", 35000.01, true},   {GAIN_PROPERTY, "S", "N", 35000.00, false},
        {GAIN_PROPERTY, "S", "S", 300000.00, false},  // another property sold within five years
        {GAIN_PROPERTY, "N", "N", 300000.00, false}, {GAIN_MOVABLE, "S", "N", 300000.00, false},
    };
    for (const Case& c : cases) {
        Gain g = sale(c.kind, c.value);
        g.r.UNIC_IMOV = c.only;
        g.r.USU_440 = c.other_sale;
        EXPECT_EQ(single_property_exempt(g.r), c.exempt) << c.value << " " << c.only << c.other_sale;
    }
}

// The only property sold for 400,000.00 in two instalments: exempt month by month when no
// other property was sold in the five years before; taxed month by month when one was.
TEST(GainBreakdown, OnlyPropertyInInstalments) {
    for (const char* other_sale : {"N", "S"}) {
        SCOPED_TRACE(other_sale);
        Gain g = instalment_sale(GAIN_PROPERTY, 400000, 0, dmy(5, 2, 2020));
        g.r.DATA_ADQ = dmy(1, 6, 2012);
        g.r.UNIC_IMOV = "S";
        g.r.USU_440 = other_sale;
        g.VALOR_CUST = 150000;
        CostLots lots;
        compute_gain(GainEnv{}, g, lots);
        receive(g, 2, 200000, 5);
        receive(g, 6, 200000, 30);
        recompute_receipts(GainEnv{}, g);
        const GainBreakdown b = gain_breakdown(g.r);
        const bool exempt = std::string(other_sale) == "N";
        EXPECT_EQ(b.sale.relief == Relief::SINGLE_PROPERTY, exempt);
        for (int m : {2, 6}) {
            const MonthBreakdown& month = b.month(m);
            EXPECT_GT(month.gain4, 0);
            EXPECT_CENTS(month.single_property, exempt ? month.gain4 : 0);
            EXPECT_CENTS(month.taxable, exempt ? 0 : month.gain4);
            EXPECT_EQ(to_cents(month.tax) > 0, !exempt);
            EXPECT_CENTS(month_field(g.r, MonthField::VAL_TRI, m), month.taxable);
        }
        EXPECT_EQ(to_cents(g.r.VAL_TRIBU) > 0, !exempt);
    }
}

// Bought 15/03/2000 for 200,000.00, sold 10/05/2020 for 500,000.00 with 10,000.00 brokerage
// (Result 1 290,000.00, Result 3 191,927.56, taxable 104,499.40 of the net 490,000.00), and
// received in June (245,000.00, 5,000.00 of brokerage) and in September without a day.
// Each result of a month is the sale's result in proportion of the net received, cut to
// cents; the reductions lie between them; the taxable gain is Result 4 (no relief).
TEST(GainBreakdown, PropertyMonthsAreTheSalesResultsInProportion) {
    Gain g = instalment_sale(GAIN_PROPERTY, 500000, 0, dmy(10, 5, 2020));
    g.r.VAL_CORR = 10000;
    g.r.DATA_ADQ = dmy(15, 3, 2000);
    g.VALOR_CUST = 200000;
    CostLots lots;
    compute_gain(GainEnv{}, g, lots);
    ASSERT_CENTS(g.r.GAN_TRIV, 104499.40);
    receive(g, 6, 245000, 12, 5000);
    receive(g, 9, 255000, 0, 5000);
    recompute_receipts(GainEnv{}, g);
    const GainBreakdown b = gain_breakdown(g.r);

    struct Expected { int month; double cost, gain1, fr1, gain3, fr2, gain4, tax; const char* date; bool assumed; };
    const Expected expected[] = {
        {6, 97959.19, 142040.81, 48035.48, 94005.33, 42821.96, 51183.37, 7677.50, "12/06/2020", false},
        {9, 102040.82, 147959.18, 50036.96, 97922.22, 44606.20, 53316.02, 7997.40, "01/09/2020", true},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.month);
        const MonthBreakdown& m = b.month(e.month);
        EXPECT_CENTS(m.cost, e.cost);
        EXPECT_CENTS(m.gain1, e.gain1);
        EXPECT_CENTS(m.reduction_7713, 0);
        EXPECT_CENTS(m.gain2, e.gain1);
        EXPECT_CENTS(m.reduction_fr1, e.fr1);
        EXPECT_CENTS(m.gain3, e.gain3);
        EXPECT_CENTS(m.reduction_fr2, e.fr2);
        EXPECT_CENTS(m.gain4, e.gain4);
        EXPECT_CENTS(m.taxable, e.gain4);
        EXPECT_CENTS(m.tax, e.tax);
        EXPECT_EQ(DTOC(m.date), e.date);
        EXPECT_EQ(m.day_assumed, e.assumed);
        // What the receipts grid keeps.
        EXPECT_CENTS(month_field(g.r, MonthField::VAL_TRI, e.month), e.gain4);
        EXPECT_CENTS(month_field(g.r, MonthField::IMP_DEV, e.month), e.tax);
    }
    EXPECT_CENTS(b.taxable, 104499.39);
    EXPECT_CENTS(b.tax, 15674.90);
}

// The net gain the declaration carries is the gain less the tax due on what was received of
// it, however much of that tax was paid; a sale of an earlier year carried its gain then.
TEST(GainBreakdown, NetGainIsTheGainLessItsTaxDue) {
    struct Case { const char* what; int kind, part; double paid, withheld; bool earlier; double net; };
    const Case cases[] = {
        {"nothing paid", GAIN_MOVABLE, 0, 0, 0, false, 34000},
        {"part paid", GAIN_MOVABLE, 0, 1000, 0, false, 34000},
        {"shares, part withheld", GAIN_HOLDING, 1, 5997.50, 2.50, false, 34000},
        {"an earlier year's sale", GAIN_MOVABLE, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gain g = sale(c.kind, 50000, dmy(20, 8, 2020));
        g.r.TIPOPART = c.part;
        g.r.GAN_TRIV = 40000;
        g.r.VAL_IMPOSV = 6000;
        g.r.IMPPAGO = c.paid;
        g.r.LEI_11083 = c.withheld;
        if (c.earlier) g.r.VENDAANT = "S";
        fill_cash_month(g);
        const GainBreakdown b = gain_breakdown(g.r);
        EXPECT_CENTS(b.net_gain, c.net);
        // The month of the sale owes the tax less what was withheld at source.
        EXPECT_CENTS(b.month(8).tax, 6000 - c.withheld);
        EXPECT_CENTS(month_field(g.r, MonthField::IMP_DEV, 8), 6000 - c.withheld);
    }
}

}  // namespace
}  // namespace tarvo::tax::test
