#include <gtest/gtest.h>

#include "core/cp850.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "tax/simulator.h"
#include "tax/whole_declaration.h"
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

// The balance's lines each count once: in both models, and in the simplified one counting
// only the discount, the income lines add up to RECEITA and the spending lines to DESPESA, the
// declared spending is what the model counts, the income taxed at source leaves the capital
// gains' tax (spending) out and takes the tax withheld on accumulated income in, and the
// suspended income is net of its judicial deposits.
TEST_F(BalanceTest, TheBalanceLinesAddUpToItsTotalsInEveryModel) {
    income(100000, {{"I1_5", 12000.0}, {"I1_6", 8000.0}, {"I1_7", 8000.0}, {"I1_19", 10000.0}, {"I1_20", 2500.0}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", kDependant1}, {"I1_4", 20000.0}, {"I1_5", 500.0}});
    add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"TIPOCR", "N"}, {"I1_4", 60000.0}, {"I1_25", 60000.0},
            {"I1_5", 3000.0}, {"I1_20", 6067.68}});
    dependant(kDependant1, 1);
    payment(10, 6000, 1000);   // medical, 1,000.00 refunded
    payment(1, 4000);          // education
    payment(36, 9000);         // private pension
    payment(37, 3000, 2000);   // Funpresp, 2,000.00 the sponsor's
    payment(40, 1000);         // culture
    payment(31, 2400);         // alimony
    payment(3, 700);           // a code no line names apart
    payment(70, 12000);        // rent
    payment(99, 2000);         // others
    payment(72, 500);          // brokerage already counted: taken out
    add(4, {{"I7_0", 1}, {"I7_3", 200000.0}, {"I7_4", 250000.0}});
    add(5, {{"I8_0", 1}, {"I8_3", 40000.0}, {"I8_4", 30000.0}, {"I8_7", 12000.0}});
    d.sum.OUTREC = 1000;
    d.sum.OUTRDES = 5000;
    d.sum.DESPNAO = 1200;
    d.sum.IMPOANTER = 300;
    d.sum.PREJVEN1 = 100;
    d.sum.I13_31 = 150;  // typed on the summary
    // The capital gains' figures (no gain list here: they stay as set).
    d.sum.I13_46 = 4637.41;
    d.sum.I13_48 = 80;
    d.sum.ENTRADGP = 50000;
    d.sum.ISENTNAO = 30000;
    d.sum.CUSTOANT = 20000;
    d.sum.VALFUTUR = 7000;

    struct Case {
        const char* model;
        const char* only_discount;
        double declared;  // the declared spending the model counts
    };
    BALANCO(d);
    const auto& s = d.sum;
    const Case cases[] = {
        {"N", "N", s.DESPDECLA + s.I13_09 + s.I13_12 + s.I13_18},
        {"S", "N", s.DESPDECLA + s.I13_09 + s.I13_18},
        {"S", "S", 16754.34 + d.tax.DESPSIMP},
    };
    for (const Case& c : cases) {
        d.reg.USAPADRAO = c.model;
        d.reg.SO_SIMPLES = c.only_discount;
        CALC(d, 7, 0);
        const CashBalance b = cash_balance(d);
        double income_sum = 0, spending_sum = 0;
        for (const BalanceLine& l : b.income) income_sum += l.value;
        for (const BalanceLine& l : b.spending) spending_sum += l.value;
        const std::string model = std::string(c.model) + c.only_discount;
        EXPECT_CENTS(income_sum, b.RECEITA) << model;
        EXPECT_CENTS(spending_sum, b.DESPESA) << model;
        EXPECT_CENTS(d.tax.RECEITA, b.RECEITA) << model;
        EXPECT_CENTS(d.tax.DESPESA, b.DESPESA) << model;
        EXPECT_CENTS(d.reg.SALDO, b.RECEITA - b.DESPESA) << model;
        EXPECT_CENTS(b.row(BalanceRow::DeclaredSpending), c.declared) << model;
        // 13th salary 8,000.00 + accumulated income net of its withholding 57,000.00, with
        // that withholding of 3,000.00.
        EXPECT_CENTS(b.row(BalanceRow::TaxedAtSource), 68000.00) << model;
        EXPECT_CENTS(b.row(BalanceRow::Suspended), 7500.00) << model;
        EXPECT_CENTS(b.row(BalanceRow::TaxesPaid), s.I13_35 + 4637.41 + 80) << model;
        EXPECT_CENTS(b.row(BalanceRow::FutureGains), 7000) << model;
    }
    EXPECT_CENTS(d.tax.DESPSIMP, 13500);  // rent, others, less the brokerage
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
