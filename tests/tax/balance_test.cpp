#include <gtest/gtest.h>

#include "core/cp850.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "tax/simulator.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

class BalanceTest : public TaxTest {
protected:
    void compute() {
        CALC(d, 1, 0);
        d.tax.JA_CALC = false;
        CALC(d, 4, 0);
        CALC(d, 7, 0);
    }
};

TEST_F(BalanceTest, PatrimonyVariationByCase) {
    struct Case { double assets, debts, loans, decrease, variation, increase; };
    const Case cases[] = {
        {10000, 30000, 20000, 0, -20000, 0},      // both grow: the new debt beyond the assets is borrowing
        {10000, 5000, 0, 0, 5000, 5000},
        {-10000, 5000, 5000, 10000, -15000, 0},   // assets fall, debts grow
        {-30000, -10000, 0, 20000, -20000, 0},    // both fall
        {-10000, -30000, 0, 0, 20000, 20000},
        {30000, -10000, 0, 0, 40000, 40000},      // assets grow, debts paid off
    };
    for (const auto& c : cases) {
        d.sum.I13_39 = 100000;
        d.sum.I13_40 = 100000 + c.assets;
        d.sum.I13_41 = 50000;
        d.sum.I13_42 = 50000 + c.debts;
        FI10_1(d);
        EXPECT_CENTS(d.sum.EMPREST, c.loans) << c.assets << " " << c.debts;
        EXPECT_CENTS(d.tax.I10_2, c.decrease) << c.assets << " " << c.debts;
        EXPECT_CENTS(d.tax.VARPATR, c.variation) << c.assets << " " << c.debts;
        EXPECT_CENTS(d.tax.I10_1, c.increase) << c.assets << " " << c.debts;
    }
}

TEST_F(BalanceTest, BalanceIndexIsClamped) {
    d.sum.OUTREC = 1000;
    d.sum.OUTRDES = 5000;
    VE_SALDO(d);
    EXPECT_CENTS(d.reg.SALDO, -4000);
    EXPECT_CENTS(d.reg.INDGAS, -99.99);
    EXPECT_TRUE(cash_problem(d));
    d.sum.OUTRDES = 0;
    d.sum.DESPDECLA = -20000;  // brokerage taken out of the spending
    VE_SALDO(d);
    EXPECT_CENTS(d.reg.INDGAS, 999);
    d.sum.OUTREC = 0;
    d.sum.DESPDECLA = 0;
    VE_SALDO(d);
    EXPECT_CENTS(d.reg.INDGAS, 0);  // no income: no index
    // Spouse's figures, borrowing and the future gains count as income unless told not to.
    d.reg.I9_2 = 300;
    d.reg.I9_3 = 1000;
    d.sum.VALFUTUR = 500;
    VE_SALDO(d);
    EXPECT_CENTS(d.tax.RECEITA, 1500);
    d.reg.SOMAG = "N";
    VE_SALDO(d);
    EXPECT_CENTS(d.tax.RECEITA, 1000);
}

TEST_F(BalanceTest, BalanceLabelAndEffectiveRate) {
    income(60000, {{"I1_5", 8000.0}});
    compute();  // tax 6067.68, paid 8000: refund 1932.32
    BalanceLabel b = balance_label(d, false);
    EXPECT_EQ(b.label, " Imposto a Restituir");
    EXPECT_CENTS(b.rate, 10.11);  // (8000 - 1932.32) / 60000
    EXPECT_EQ(balance_label(d, true).label, "Imposto  a  Restituir");
    d.sum.I13_38 = d.sum.I13_35;  // all paid comes back: the rate of what was paid
    EXPECT_CENTS(balance_label(d, false).rate, 13.33);
    d.sum.I13_36 = d.sum.I13_38 = d.sum.I13_35 = 0;
    b = balance_label(d, false);
    EXPECT_EQ(b.label, "Sem saldo de Imposto");
    EXPECT_TRUE(b.zero);
    EXPECT_FALSE(balance_label(d, true).zero);
}

TEST_F(BalanceTest, SimulatorExtraDeductionAndTargetResult) {
    income(60000, {{"I1_5", 5000.0}});
    compute();
    EXPECT_CENTS(d.sum.I13_36, 1067.68);
    EXPECT_CENTS(*SIMUL(d, 1, 10000), -1383.51);  // 50000 pays 3616.49
    EXPECT_CENTS(*SIMUL(d, 2, 1067.68), 60000);
    EXPECT_CENTS(*SIMUL(d, 2, -5000), 22847.73);  // everything back: income up to the exempt limit
    EXPECT_FALSE(SIMUL(d, 2, -5000.01).has_value());
    EXPECT_TRUE(op.saw(cp("O valor máximo da restituição de imposto é R$")));
}

TEST_F(BalanceTest, InverseWithPrivatePensionSettlesOnItsLimit) {
    income(60000, {{"I1_5", 5000.0}});
    payment(36, 20000);
    compute();
    EXPECT_CENTS(d.sum.I13_11, 7200);
    EXPECT_CENTS(d.sum.I13_21, 4246.49);  // 52800: 22.5 %
    // The income that gives today's result is today's income.
    EXPECT_NEAR(FAZINVER(d, d.sum.I13_21 - d.sum.I13_35), 60000, 0.05);
}

TEST_F(BalanceTest, SimplifiedSummaryQuickPassAndInverse) {
    d.reg.USAPADRAO = "S";
    income(60000, {{"I1_5", 5000.0}});
    CALC(d, 1, 0);
    CSIMPLES(d, 1, 1);
    EXPECT_CENTS(d.sum.DESPADRAO, 12000);
    EXPECT_CENTS(d.sum.I13_20, 48000);
    EXPECT_CENTS(d.sum.I13_23, 3166.49);
    EXPECT_CENTS(d.sum.I13_38, 1833.51);
    EXPECT_EQ(int(d.sum.QTD_QUOTA), 0);
    EXPECT_CENTS(*SIMUL_SIMPLES(d, -1833.51), 60000);
    // Beyond the discount's cap (income 83771.70 pays 7997.45).
    EXPECT_NEAR(*SIMUL_SIMPLES(d, 12460.23 - 5000), 100000, 0.05);
    EXPECT_FALSE(SIMUL_SIMPLES(d, -5000.01).has_value());
    EXPECT_TRUE(op.saw(cp("O valor máximo de restituição de imposto é R$")));
}

TEST_F(BalanceTest, MonthlyGridOfAnIncomeLine) {
    const auto r = add(2, {{"I1_1", "P"}, {"I1_11", "S"}});
    std::array<double, 12> months;
    months.fill(100);
    FI1_T_MENSAL(d, '4', months);
    EXPECT_CENTS(field(2, r, "I1_4"), 1200);
    EXPECT_CENTS(field(2, r, "I1_412"), 100);
    EXPECT_CENTS(d.sum.CARNEINSS, 1200);
    FI1_T(d, 0);
    EXPECT_CENTS(d.sum.I13_09, 1200);
}

TEST_F(BalanceTest, LivingCostsOfTheCodedLines) {
    add(10, {{"CODDESP", 1}, {"VALODESP", 1500.0}});
    add(10, {{"CODDESP", 2}, {"VALODESP", 250.50}});
    EXPECT_CENTS(TOTALDESP(d), 21006);
}

}  // namespace
}  // namespace tarvo::tax::test
