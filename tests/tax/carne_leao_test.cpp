#include <gtest/gtest.h>

#include "core/cp850.h"
#include "tax/annual.h"
#include "tax/carne_leao.h"
#include "tax/whole_declaration.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

using Kind = ScriptedOperator::Kind;

class CarneLeaoTest : public TaxTest {
protected:
    // An income line of the Carnê-Leão with monthly amounts (month -> value).
    std::uint32_t line(const char* kind, std::initializer_list<std::pair<int, double>> months, const char* depen = "") {
        const std::uint32_t r = add(2, {{"I1_1", kind}, {"I1_11", *depen ? "N" : "S"}, {"I1_8", depen}});
        double total = 0;
        for (const auto& [m, v] : months) {
            d.list(2).put(std::string("I1_4") + (m < 10 ? "0" : "") + std::to_string(m), Value(v));
            total += v;
        }
        d.list(2).put("I1_4", Value(total));
        d.list(2).commit();
        return r;
    }
    std::uint32_t dated(const char* kind, Date date, double amount) {
        return add(2, {{"I1_1", kind}, {"I1_11", "S"}, {"DT_LC", date}, {"I1_4", amount}});
    }
    LeaoGrid titular() { return read_grid(d, ""); }
};

TEST_F(CarneLeaoTest, DependantsDeductedOnlyWhenTheMonthsIncomeReachesThem) {
    dependant(kDependant1, 1);
    dependant(kDependant2, 2);
    line("F", {{1, 300.00}, {2, 400.00}, {3, 379.18}});
    CALC(d, 1, 0);
    const LeaoGrid g = titular();
    EXPECT_CENTS(g.at(1, LEAO_DEDUCOES), 0);       // 300.00 < 2 x 189.59
    EXPECT_CENTS(g.at(2, LEAO_DEDUCOES), 379.18);
    EXPECT_CENTS(g.at(3, LEAO_DEDUCOES), 379.18);
    EXPECT_CENTS(d.tax.NTOTDEP, 758.36);
    EXPECT_CENTS(g.at(13, LEAO_PF), 1079.18);
    EXPECT_CENTS(d.sum.I13_03, 1079.18);
    EXPECT_CENTS(d.sum.TotOutrT, 1079.18);  // no type, no payer's CPF: the default type "O"
}

TEST_F(CarneLeaoTest, DependantsNotDeductedInAMonthWhoseWithholdingAtSourceTookThem) {
    dependant(kDependant1, 1);
    dependant(kDependant2, 2);
    line("F", {{1, 3000}, {2, 3000}, {3, 3000}, {4, 3000}, {5, 3000}});
    // The titular's employer withheld tax in February.
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_4", 6000.0}, {"I1_5", 80.0}, {"I1_402", 3000.0}, {"I1_502", 80.0},
            {"I1_403", 3000.0}});
    // March: income from a legal entity but no tax withheld; April: the tax withheld from a
    // dependant's own income; a yearly withholding without its months tells no month.
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", kDependant1}, {"I1_4", 3000.0}, {"I1_5", 50.0},
            {"I1_404", 3000.0}, {"I1_504", 50.0}});
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_4", 9000.0}, {"I1_5", 300.0}});
    CALC(d, 1, 0);
    const LeaoGrid g = titular();
    const double dependants = 379.18;
    const double expected[5] = {dependants, 0, dependants, dependants, dependants};
    for (int m = 1; m <= 5; ++m) EXPECT_CENTS(g.at(m, LEAO_DEDUCOES), expected[m - 1]) << "month " << m;
    EXPECT_CENTS(d.tax.NTOTDEP, 4 * dependants);
    // 3000.00 less the dependants is taxed at 7.5 %; without them at 15 %.
    EXPECT_CENTS(g.at(1, LEAO_DEVIDO), 53.76);
    EXPECT_CENTS(g.at(2, LEAO_DEVIDO), 95.20);
}

TEST_F(CarneLeaoTest, MonthlyTaxAndAlimonyOfTheTitular) {
    line("F", {{1, 5000}, {2, 3000}}, "");
    line("P", {{1, 500}});
    line("L", {{2, 1000}});
    line("I", {{1, 300}});
    add(6, {{"I6_3", 30}, {"I6_4", 800.0}, {"I6_401", 800.0}});
    CALC(d, 1, 0);
    const LeaoGrid g = titular();
    // January: 5000 - 500 social security - 800 alimony = 3700: 15 %.
    EXPECT_CENTS(g.at(1, LEAO_DEDUCOES), 1300);
    EXPECT_CENTS(g.at(1, LEAO_DEVIDO), 200.20);
    EXPECT_CENTS(g.at(1, LEAO_PAGO), 300);
    // February: 3000 - 1000 cash book = 2000: 7.5 %.
    EXPECT_CENTS(g.at(2, LEAO_LIVRO), 1000);
    EXPECT_CENTS(g.at(2, LEAO_DEVIDO), 7.20);
    EXPECT_CENTS(g.at(13, LEAO_DEVIDO), 207.40);
    EXPECT_CENTS(d.tax.PENSAOM, 800);
    EXPECT_CENTS(d.sum.CARNEINSS, 500);
    EXPECT_CENTS(d.sum.I13_18, 1000);
    // The larger of paid and due of each month: 300 + 7.20.
    EXPECT_CENTS(d.sum.I13_29, 307.20);
}

TEST_F(CarneLeaoTest, AlimonyChangeRecomputesTheGrid) {
    line("F", {{1, 5000}});
    CALC(d, 1, 0);
    EXPECT_CENTS(titular().at(1, LEAO_DEVIDO), 505.64);
    add(6, {{"I6_3", 31}, {"I6_4", 1000.0}, {"I6_401", 1000.0}});
    d.tax.JA_CALC = false;
    CALC(d, 4, 1);
    EXPECT_CENTS(titular().at(1, LEAO_DEDUCOES), 1000);
    EXPECT_CENTS(titular().at(1, LEAO_DEVIDO), 263.87);
}

TEST_F(CarneLeaoTest, CashBookModeTakesDatedEntries) {
    d.sum.CAL_AUTO = 3;
    const auto march = dated("F", Date::from_dmy(5, 3, 2020), 1000);
    dated("F", Date::from_dmy(20, 3, 2020), 500);
    dated("F", Date(), 700);  // without a date: ignored
    dated("L", Date::from_dmy(9, 4, 2020), 200);
    CALC(d, 1, 0);
    const LeaoGrid g = titular();
    EXPECT_CENTS(g.at(3, LEAO_PF), 1500);
    EXPECT_CENTS(g.at(4, LEAO_LIVRO), 200);
    EXPECT_CENTS(g.at(13, LEAO_PF), 1500);
    EXPECT_CENTS(field(2, march, "I1_403"), 1000);  // the entry's month field follows its date
    EXPECT_CENTS(field(2, march, "I1_401"), 0);
}

TEST_F(CarneLeaoTest, PaidOrDueCarriedToTheSummary) {
    d.sum.CAL_AUTO = 2;
    LeaoGrid g;
    g.at(1, LEAO_PF) = 2570.67;  // due 50.00
    g.at(1, LEAO_PAGO) = 80;
    g.at(2, LEAO_PF) = 2898.67;  // due 80.00
    g.at(2, LEAO_PAGO) = 50;
    write_grid(d, "", g);
    d.sum.SO_REC = false;
    CALC(d, 1, 0);
    EXPECT_CENTS(titular().at(1, LEAO_DEVIDO), 50.00);
    EXPECT_CENTS(titular().at(2, LEAO_DEVIDO), 80.00);
    EXPECT_CENTS(d.sum.I13_29, 160.00);
    MUDA_LEAO(d);
    EXPECT_TRUE(d.sum.SO_REC);
    EXPECT_TRUE(op.saw("VALOR INFORMADO COMO PAGO"));
    EXPECT_CENTS(d.sum.I13_29, 130.00);
    CALC_LEAOTOTAL(d);
    EXPECT_CENTS(d.sum.I13_29, 130.00);
    EXPECT_CENTS(d.sum.I13_03, 5469.34);
    EXPECT_CENTS(d.sum.totTrabT + d.sum.totAlugT + d.sum.TotOutrT, 5469.34);
}

TEST_F(CarneLeaoTest, InverseComputationFromTheTaxPaid) {
    d.sum.CAL_AUTO = 4;
    struct Case { double paid, deductions, income; };
    const Case cases[] = {{0, 0, 1904.00}, {505.64, 0, 5000.00}, {7.20, 0, 2000.00}, {95.20, 500, 3500.00}};
    for (const auto& c : cases) {
        LeaoGrid g;
        g.at(1, LEAO_PAGO) = c.paid;
        g.at(1, LEAO_DEDUCOES) = c.deductions;
        VE_LEAO(d, g, 1, true);
        EXPECT_CENTS(g.at(1, LEAO_PF), c.income) << c.paid;
        EXPECT_CENTS(g.at(1, LEAO_DEVIDO), c.paid) << c.paid;
        EXPECT_CENTS(g.at(13, LEAO_PF), c.income) << c.paid;
    }
}

TEST_F(CarneLeaoTest, LateColumnWithFineAndInterest) {
    d.sum.CAL_AUTO = 2;
    LeaoGrid g;
    g.at(1, LEAO_PF) = 3205.34;  // due 126.00 (15 %: 480.801 - 354.80)
    g.at(1, LEAO_DEVIDO) = 126;
    g.at(1, LEAO_PAGO) = 26;
    g.at(2, LEAO_PF) = 1000;     // nothing due
    struct Case { Date pay; double january; };
    const Case cases[] = {
        {Date::from_dmy(28, 2, 2020), 100.00},  // on the due date
        {Date::from_dmy(2, 3, 2020), 101.99},   // three days late, month of payment: 1 %
        {Date::from_dmy(31, 3, 2021), 123.33},  // 20 % and SELIC March 2020 - February 2021 (2.33) + 1 %
    };
    for (const auto& c : cases) {
        d.tax.DF_PAGTO = c.pay;
        CORR_DARF(d, g);
        EXPECT_CENTS(g.at(1, LEAO_CORRIGIDO), c.january) << DTOC(c.pay);
        EXPECT_CENTS(g.at(2, LEAO_CORRIGIDO), 0);
        EXPECT_CENTS(g.at(13, LEAO_CORRIGIDO), c.january);
    }
    // Without a date set the payment date is the last business day of the current month.
    d.tax.DF_PAGTO = Date();
    EXPECT_EQ(DTOC(DF_PAGTO(d)), "31/03/2021");
    // The register keeps how many months have a late DARF and their total (the whole
    // computation that loading and saving run).
    write_grid(d, "", g);
    BALANCO(d);
    EXPECT_EQ(int(d.reg.NRCLEAO), 1);
    EXPECT_CENTS(d.reg.DFCLEAO, 123.33);
}

TEST_F(CarneLeaoTest, DependantsGridHasNoDependantsOrAlimony) {
    dependant(kDependant1, 1);
    dependant(kDependant2, 2);
    add(6, {{"I6_3", 30}, {"I6_4", 500.0}, {"I6_401", 500.0}});
    line("F", {{1, 3000}}, kDependant1);
    line("P", {{1, 200}}, kDependant1);
    line("F", {{1, 1000}});
    CALC(d, 1, 0);
    CALC(d, 2, 0);
    const LeaoGrid dep = read_grid(d, kDependant1);
    EXPECT_CENTS(dep.at(1, LEAO_PF), 3000);
    EXPECT_CENTS(dep.at(1, LEAO_DEDUCOES), 200);  // only its own social security
    EXPECT_CENTS(dep.at(1, LEAO_DEVIDO), 67.20);  // 2800: 7.5 %
    const LeaoGrid tit = titular();
    EXPECT_CENTS(tit.at(1, LEAO_DEDUCOES), 500 + 379.18);
    EXPECT_CENTS(d.sum.I13_04, 3000);
    EXPECT_CENTS(d.sum.I13_03, 1000);
    EXPECT_CENTS(d.sum.I13_30, 67.20);
    EXPECT_CENTS(d.sum.CARNEDEPEN, 200);
    EXPECT_CENTS(d.sum.totTrabD + d.sum.totAlugD + d.sum.TotOutrD, 3000);
    // Recomputing the titular keeps the dependants' totals by type.
    CALC(d, 1, 0);
    EXPECT_CENTS(d.sum.totTrabD + d.sum.totAlugD + d.sum.TotOutrD, 3000);
    // The current person's computation.
    d.tax.LEAO_CPF = kDependant1;
    FDE_LEAO(d, 1);
    EXPECT_CENTS(d.tax.TOTLEAO, 67.20);
}

TEST_F(CarneLeaoTest, DeductionsColumnSplitInTotalsMode) {
    d.sum.CAL_AUTO = 2;
    dependant(kDependant1, 1);
    dependant(kDependant2, 2);
    LeaoGrid g;
    EXPECT_CENTS(CONF_CARNE(d, g, 1, 379.18), 379.18);
    op.answer("S");
    EXPECT_CENTS(CONF_CARNE(d, g, 2, 500), 500);
    EXPECT_CENTS(d.sum.CARNEINSS, 120.82);
    op.answer("N");
    EXPECT_CENTS(CONF_CARNE(d, g, 3, 500), 379.18);
    EXPECT_CENTS(CONF_CARNE(d, g, 4, 100), 0);
    EXPECT_CENTS(d.tax.NTOTDEP, 3 * 379.18);
    EXPECT_CENTS(d.sum.CARNEINSS, 120.82);
    // Opening the screen splits every month without questions.
    g.at(5, LEAO_DEDUCOES) = 200;
    g.at(6, LEAO_DEDUCOES) = 600;
    APREVID(d, g);
    EXPECT_CENTS(g.at(5, LEAO_DEDUCOES), 0);
    EXPECT_CENTS(d.sum.CARNEINSS, 120.82 + 220.82);
    EXPECT_EQ(op.unused_answers(), 0u);
    // A dependant's value stays as typed.
    d.tax.LEAO_CPF = kDependant1;
    EXPECT_CENTS(CONF_CARNE(d, g, 7, 150), 150);
    EXPECT_TRUE(op.saw(cp("use a opção de preenchimento no modo Individual")));
}

TEST_F(CarneLeaoTest, IncomeTypeLetters) {
    EXPECT_TRUE(CHECK_LETRA(d, 'a', 1));
    EXPECT_FALSE(CHECK_LETRA(d, 'X', 1));
    EXPECT_TRUE(op.saw("Preencha com a letra A se o rendimento for Aluguel"));
    EXPECT_FALSE(CHECK_LETRA(d, ' ', 1));
    EXPECT_TRUE(CHECK_LETRA(d, ' ', 0));
    EXPECT_FALSE(CHECK_LETRA(d, 'Z', 0));
    EXPECT_TRUE(op.saw("Preencha com a letra A para rendimento de Aluguel"));
    EXPECT_TRUE(CHECK_LETRA(d, 'T', 0));
    EXPECT_TRUE(op.saw(cp("Para Trabalho Autônomo é necessário ter o CPF do pagador")));
    EXPECT_TRUE(CHECK_LETRA(d, 'A', 0, "12345678909", "98765432100"));
    EXPECT_TRUE(op.saw(cp("e nem preenchido o CPF do Beneficiário")));
    d.sum.CAL_AUTO = 2;
    d.reg.CODAT = "11";
    d.reg.CDPRO = "225";
    EXPECT_TRUE(CHECK_LETRA(d, 'T', 1));
    EXPECT_TRUE(op.saw(cp("Com ocupação código 225 como é esse contribuinte.")));
}

}  // namespace
}  // namespace tarvo::tax::test
