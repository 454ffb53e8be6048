#include <gtest/gtest.h>

#include "core/cp850.h"
#include "tax/annual.h"
#include "tax/income_tax.h"
#include "tax/rra.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

TEST(IncomeTax, AnnualTableCutsToCents) {
    struct Case { double base, tax; };
    const Case cases[] = {
        {0, 0},          {-100, 0},        {22847.76, 0},   {22847.77, 0.00}, {30000, 536.42},
        {33919.80, 830.40}, {40000, 1742.43}, {50000, 3616.49}, {60000, 6067.68}, {100000, 17067.68},
    };
    for (const auto& c : cases) EXPECT_CENTS(annual_tax(c.base), c.tax) << c.base;
}

TEST(IncomeTax, MonthlyTableUsesItsLimitsAsStored) {
    struct Case { double base, tax; };
    const Case cases[] = {
        {1903.98, 0}, {1903.99, 0}, {1904.00, 0.00}, {2000, 7.20}, {3000, 95.20}, {4000, 263.87}, {5000, 505.64},
    };
    for (const auto& c : cases) EXPECT_CENTS(monthly_tax(c.base), c.tax) << c.base;
}

TEST(IncomeTax, ProportionalTableOfMonths) {
    // Six months: limits 11423.94, 16959.96, 22506.36; 20000 is in the 15 % bracket.
    EXPECT_CENTS(CALC_PARCIAL(20000, 6), 871.20);
    EXPECT_CENTS(CALC_PARCIAL(11423.94, 6), 0);
    // With 12 months the first limit is 22847.88, not the annual 22847.76.
    EXPECT_CENTS(CALC_PARCIAL(22847.88, 12), 0);
    EXPECT_CENTS(annual_tax(22847.88), 0.01);
    EXPECT_CENTS(CALC_PARCIAL(60000, 12), 6067.68);
}

TEST(IncomeTax, AccumulatedIncomeTakesThePublishedAmountsTimesTheMonths) {
    // 60000 over 12 months: monthly base 5000 (27.5 %).
    EXPECT_CENTS(rra_tax(60000, 12), 6067.68);
    // 30000 over 12 months: monthly 2500 (7.5 %): 2250 - 12 x 142.80.
    EXPECT_CENTS(rra_tax(30000, 12), 536.40);
    // 15 %: 36000 / 12 = 3000: 5400 - 12 x 354.80.
    EXPECT_CENTS(rra_tax(36000, 12), 1142.40);
    // 22.5 %, months with a decimal: 40000 / 9.5 = 4210.5263: 9000 - 9.5 x 636.13.
    EXPECT_CENTS(rra_tax(40000, 9.5), 2956.76);
    EXPECT_CENTS(rra_tax(20000, 12), 0);
    EXPECT_CENTS(rra_tax(5000, 0), 0);
}

class EstateTest : public TaxTest {};

TEST_F(EstateTest, FinalEstateTaxesByThePartitionMonth) {
    d.sum.DecFinal = "S";
    d.sum.Indsobre = "N";
    d.sum.DataParti = Date::from_dmy(15, 6, 2020);
    EXPECT_CENTS(CALC_IMPOS(d, 1, 20000), 871.20);
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Message).empty());

    // Without the dates: 12 months and the warning, each time.
    d.sum.DataParti = Date();
    EXPECT_CENTS(CALC_IMPOS(d, 1, 60000), 6067.68);
    EXPECT_TRUE(op.saw(cp("depende da data Partilha ou Lavratura\nO cálculo apresentado corresponde ao mês 12")));
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message).size(), 1u);
    // The deed date stands in for the partition date.
    d.sum.DataLavra = Date::from_dmy(3, 6, 2020);
    EXPECT_EQ(table_of(d, false).months, 6);
    // A later partition uses its own dates.
    d.sum.Indsobre = "S";
    d.sum.IndSfim = "S";
    d.sum.DataParti2 = Date::from_dmy(1, 9, 2020);
    EXPECT_EQ(table_of(d, false).months, 9);
    d.sum.IndSfim = "N";
    EXPECT_EQ(table_of(d, false).months, 12);
}

TEST_F(EstateTest, DepartureCountsTheMonthsOfResidence) {
    d.sum.DecSaida = "S";
    d.sum.DataSaida = Date::from_dmy(10, 8, 2020);
    EXPECT_EQ(table_of(d, false).months, 8);
    d.sum.Datadecis = Date::from_dmy(1, 3, 2020);
    EXPECT_EQ(table_of(d, false).months, 6);
    d.sum.DataSaida = Date();
    EXPECT_EQ(table_of(d, true).months, 12);
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message).size(), 1u);
}

TEST_F(EstateTest, CalcWarnsOnceAboutMissingDates) {
    d.sum.DecFinal = "S";
    d.reg.USAPADRAO = "S";  // a final estate is always complete
    income(60000);
    CALC(d, 1, 0);
    CALC(d, 7, 0);
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message).size(), 1u);
    EXPECT_CENTS(d.sum.I13_21, 6067.68);
    EXPECT_EQ(d.reg.USAPADRAO, "N");
}

}  // namespace
}  // namespace tarvo::tax::test
