#include <gtest/gtest.h>

#include "core/cp850.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "tax/whole_declaration.h"
#include "tax/instalments.h"
#include "tax/payment_limits.h"
#include "tax/payments.h"
#include "tax/rra.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

using Kind = ScriptedOperator::Kind;

class AnnualTest : public TaxTest {
protected:
    // The full computation as after a change (told which screen is current); answers
    // the model comparison's hint.
    std::string compute(const CalcScreen& screen = {}) {
        CALC(d, 1, 0, screen);
        CALC(d, 2, 0, screen);
        d.tax.JA_CALC = false;
        CALC(d, 4, 0, screen);
        return CALC(d, 7, 0, screen).AVISO_MODELO;
    }
};

TEST_F(AnnualTest, SimplifiedModelDiscountIsCapped) {
    d.reg.USAPADRAO = "S";
    struct Case { double income, discount, base, tax; };
    const Case cases[] = {{60000, 12000.00, 48000.00, 3166.49}, {100000, 16754.34, 83245.66, 12460.23}};
    for (const auto& c : cases) {
        store::Table& t = d.list(2);
        for (t.go_top(); !t.eof(); t.skip()) t.delete_record();
        income(c.income);
        compute();
        EXPECT_CENTS(d.sum.DESPADRAO, c.discount) << c.income;
        EXPECT_CENTS(d.sum.I13_20, c.base) << c.income;
        EXPECT_CENTS(d.sum.I13_21, c.tax) << c.income;
        EXPECT_CENTS(d.sum.I13_26, c.tax) << c.income;
        EXPECT_CENTS(d.tax.NSIMPL, c.tax) << c.income;
    }
}

TEST_F(AnnualTest, InstalmentsOfAtLeastFiftyUpToEight) {
    struct Case { double balance; int asked, quotas; double each; };
    const Case cases[] = {
        {99.99, 0, 1, 99.99}, {100.00, 0, 2, 50.00}, {100.01, 2, 2, 50.00}, {450.00, 0, 8, 56.25},
        {450.00, 9, 8, 56.25}, {450.00, 3, 3, 150.00}, {1000.00, 7, 7, 142.85}, {0, 4, 0, 0},
    };
    for (const auto& c : cases) {
        d.sum.I13_36 = c.balance;
        d.sum.QTD_QUOTA = c.asked;
        EXPECT_EQ(FQTD_QUOTA(d, 0), c.quotas) << c.balance << " " << c.asked;
        EXPECT_EQ(int(d.sum.QTD_QUOTA), c.quotas) << c.balance;
        EXPECT_CENTS(d.sum.I13_37, c.each) << c.balance << " " << c.asked;
    }
    EXPECT_EQ(d.reg.DEBITAUT, " ");  // nothing to pay: no debit
    EXPECT_TRUE(op.texts(Kind::Message).empty());
}

TEST_F(AnnualTest, FinalEstateWithPartitionPaysInOneQuota) {
    d.sum.DecFinal = "S";
    d.sum.DecJudi = "S";
    d.sum.DataParti = Date::from_dmy(10, 7, 2020);
    d.sum.I13_36 = 900;
    d.sum.QTD_QUOTA = 0;
    EXPECT_EQ(FQTD_QUOTA(d, 1), 1);
    EXPECT_CENTS(d.sum.I13_37, 900);
    EXPECT_TRUE(op.texts(Kind::Message).empty());  // no quotas were asked for
    d.sum.QTD_QUOTA = 3;
    EXPECT_EQ(FQTD_QUOTA(d, 1), 1);
    EXPECT_TRUE(op.saw(cp("parcelamento em declaração final")));
    EXPECT_FALSE(VE_QUOT(d));
    // The simplified screen's twin has no such rule.
    d.sum.QTD_QUOTA = 3;
    EXPECT_EQ(FPARCELA(d, 1), 3);
}

TEST_F(AnnualTest, SingleQuotaAutomaticDebitAfterItsLastDay) {
    d.sum.QTD_QUOTA = 1;
    clock.set(Date::from_dmy(20, 5, 2021));
    EXPECT_TRUE(VEJA_UMA_QUOTA(d, " "));  // no debit asked for: nothing to check
    d.reg.DEBITAUT = "S";
    d.reg.DENTREGA = Date::from_dmy(5, 5, 2021);
    EXPECT_TRUE(VEJA_UMA_QUOTA(d, "S"));  // delivered in time
    d.reg.DENTREGA = Date();
    EXPECT_FALSE(VEJA_UMA_QUOTA(d, "S"));
    EXPECT_EQ(d.reg.DEBITAUT, "N");
    EXPECT_TRUE(op.saw(cp("Não é permitido débito automático com uma quota após 10/05/2021")));
    clock.set(Date::from_dmy(10, 5, 2021));
    EXPECT_TRUE(VEJA_UMA_QUOTA(d, "S"));
}

TEST_F(AnnualTest, EducationLimitedPerPerson) {
    dependant(kDependant1, 1);
    dependant(kDependant2, 2);
    payment(1, 5000, 0, 1);
    payment(2, 5000, 0, 2);
    payment(1, 1000, 0, 0);
    payment(1, 700, 0, 7);  // nobody has number 7
    EXPECT_CENTS(FI13_13(d), 8123.00);
    EXPECT_EQ(d.tax.N_DEPEN, 2);
}

TEST_F(AnnualTest, PrivatePensionUpToTwelvePercent) {
    income(50000);
    payment(36, 10000);
    compute();
    EXPECT_CENTS(d.tax.I13_11T, 10000);
    EXPECT_CENTS(d.sum.I13_11, 6000);
    payment(38, 1000);
    income(10000);
    compute();
    EXPECT_CENTS(d.sum.I13_11, 7200);
}

TEST_F(AnnualTest, FunprespDeductsWhatWasPaid) {
    // Paid not above the sponsor's contribution: official social security is what was paid.
    payment(37, 800, 1000);
    FI1_T(d, 0);
    EXPECT_CENTS(d.tax.NFUNPRESP, 800);
    EXPECT_CENTS(d.tax.I13_11T, 0);
    EXPECT_CENTS(d.sum.I13_09, 800);
    // Above it: the sponsor's share is official, the rest private pension.
    payment(37, 1500, 1000);
    d.tax.JA_CALC = false;
    FDE_TUDO(d, 0);
    EXPECT_CENTS(d.tax.NFUNPRESP, 1800);
    EXPECT_CENTS(d.tax.I13_11T, 500);
}

TEST_F(AnnualTest, IncentivesShareSixPercentAndWriteTheUncoveredPart) {
    d.sum.I13_21 = 10000;
    const auto r41 = payment(41, 400);
    const auto r40 = payment(40, 300);
    const auto r39 = payment(39, 200);
    const auto r45 = payment(45, 150);
    const auto r46a = payment(46, 150);
    const auto r46b = payment(46, 30);
    EXPECT_CENTS(FI13_22(d, 0), 800);  // 600 of the 6 % + 100 of code 45 + 100 of code 46
    struct Want { std::uint32_t recno; double nondeductible; };
    const Want want[] = {{r40, 0}, {r41, 100}, {r39, 200}, {r45, 50}, {r46a, 50}, {r46b, 30}};
    for (const auto& w : want) EXPECT_CENTS(field(6, w.recno, "I6_5"), w.nondeductible) << w.recno;

    // What is left for direct donations: nothing of the 6 %.
    EXPECT_CENTS(LIMDOA(d, 1), 0);
    EXPECT_FALSE(VELIMD(d, 1, 0.01));
    EXPECT_TRUE(op.saw(cp("Valor acima do limite da doação! Confira.")));

    // The simplified model deducts nothing: every record becomes non-deductible.
    d.reg.USAPADRAO = "S";
    EXPECT_CENTS(FI13_22(d, 800), 0);
    EXPECT_TRUE(op.saw(cp("Abatimentos somente na declaração completa!")));
    EXPECT_CENTS(field(6, r40, "I6_5"), 300);
}

TEST_F(AnnualTest, DirectDonationLimitPerFund) {
    d.sum.I13_21 = 10000;
    payment(40, 100);
    FI13_22(d, 0);
    EXPECT_CENTS(LIMDOA(d, 1), 300);  // 3 % of the tax, within the 500 left of the 6 %
    EXPECT_TRUE(VELIMD(d, 1, 300));
    payment(49, 250);
    FI13_22(d, 0);
    EXPECT_CENTS(LIMDOA(d, 2), 50);
    EXPECT_CENTS(LIMDOA(d, 1), 250);  // the 6 % left: 600 - 100 - 250
}

TEST_F(AnnualTest, IncentivesInTheCompleteComputation) {
    income(100000);
    payment(40, 1000);
    payment(99, 300);
    compute();
    // Base 100000, tax 17067.68; the 6 % is 1024.06: the whole 1000 is deducted.
    EXPECT_CENTS(d.sum.I13_21, 17067.68);
    EXPECT_CENTS(d.sum.I13_22, 1000);
    EXPECT_CENTS(d.sum.I13_23, 16067.68);
    EXPECT_CENTS(d.tax.NCOMPL, 16067.68);  // the comparison sees this computation's incentives
    EXPECT_CENTS(d.tax.I13_22T, 1000);
    EXPECT_CENTS(d.sum.DESPDECLA, 1300);
    EXPECT_CENTS(d.tax.DESPSIMP, 300);
    // The simplified model: item 22 is 0.
    d.reg.USAPADRAO = "S";
    CALC(d, 7, 0);
    EXPECT_CENTS(d.sum.I13_22, 0);
    EXPECT_CENTS(d.sum.I13_23, 12460.23);
}

TEST_F(AnnualTest, ForeignTaxCreditLimitedToTheTaxOfTheForeignIncome) {
    income(60000);
    // 10000 received from abroad in January (monthly Carnê-Leão, individual lines).
    add(2, {{"I1_1", "E"}, {"I1_11", "S"}, {"I1_401", 10000.0}});
    const CalcScreen summary{.summary = true};  // the summary screen is open: the warning is shown
    struct Case { double paid, credit; bool warned; };
    const Case cases[] = {{3000, 2750.00, true}, {2000, 2000.00, false}, {2750, 2750.00, false}};
    for (const auto& c : cases) {
        d.sum.IR_EXTER = c.paid;
        d.sum.I13_32 = 0;
        const std::size_t before = op.texts(Kind::Message).size();
        compute(summary);
        EXPECT_CENTS(d.sum.I13_49, 10000);
        // 70000 pays 8817.68, 60000 pays 6067.68.
        EXPECT_CENTS(d.sum.I13_32, c.credit) << c.paid;
        EXPECT_EQ(op.texts(Kind::Message).size() > before, c.warned) << c.paid;
    }
    EXPECT_TRUE(op.saw(cp("O limite Legal assumido é de.....:")));
    // The simplified model: 70000 - 14000 pays 4967.68; 60000 - 12000 pays 3166.49.
    d.reg.USAPADRAO = "S";
    d.sum.IR_EXTER = 5000;
    compute(summary);
    EXPECT_CENTS(d.sum.I13_32, 1801.19);
}

TEST_F(AnnualTest, ForeignTaxCreditOnTheSameBasisWithAndWithoutTheForeignIncome) {
    income(60000);
    add(2, {{"I1_1", "E"}, {"I1_11", "S"}, {"I1_401", 10000.0}});
    // Accumulated income taxed exclusively: its tax is not changed by the foreign income.
    add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"TIPOCR", "N"}, {"I1_4", 60000.0}, {"I1_21", 12.0},
            {"I1_36", "06"}, {"I1_25", 60000.0}, {"I1_20", 6067.68}});
    d.sum.IR_EXTER = 5000;
    compute();
    EXPECT_CENTS(d.sum.I13_25, 6067.68);
    EXPECT_CENTS(d.sum.I13_32, 2750.00);
    // Alimony by public deed is a deduction with and without the foreign income.
    payment(33, 10000);
    compute();
    EXPECT_CENTS(d.sum.I13_16, 10000);
    EXPECT_CENTS(d.sum.I13_32, 2451.19);  // 6067.68 - 3616.49
    // No foreign income: no credit.
    store::Table& t = d.list(2);
    for (t.go_top(); !t.eof(); t.skip())
        if (t.get("I1_1").text() == "E") t.delete_record();
    compute();
    EXPECT_CENTS(d.sum.I13_32, 0);
}

TEST_F(AnnualTest, ModelComparisonHints) {
    income(40000);
    const std::string hint = compute();  // complete model with no deductions: the simplified one is cheaper
    EXPECT_LT(d.tax.NSIMPL, d.tax.NCOMPL);
    EXPECT_TRUE(hint.empty());  // silent computation
    EXPECT_EQ(CALC(d, 7, 1).AVISO_MODELO, cp("ATENÇÃO! É mais vantajoso usar o formulário simples"));
    EXPECT_CENTS(d.sum.DESPADRAO, 0);  // the complete summary shows no discount

    d.reg.USAPADRAO = "S";
    payment(10, 20000);  // medical expenses: now the complete model is cheaper
    compute();
    EXPECT_TRUE(d.tax.MELHOR_COMPLETO);
    EXPECT_CENTS(d.tax.NCOMPL, 0);
    EXPECT_CENTS(d.sum.I13_21, annual_tax(32000));
}

TEST_F(AnnualTest, IncomeColumnsGoToTheirItems) {
    income(50000, {{"I1_3", "11.222.333/0001-81"}, {"I1_5", 4000.0}, {"I1_6", 5000.0}, {"I1_7", 4000.0},
                   {"I1_29", 100.0}, {"I1_38", 200.0}, {"I1_19", 900.0}, {"I1_20", 300.0}});
    income(20000, {{"I1_3", "44.555.666/0001-99"}});
    // A dependant's serious-illness pension: its 13th salary is exempt and its tax withheld.
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", kDependant1}, {"I1_4", 0.0}, {"I1_18", 5000.0},
            {"I1_7", 1000.0}, {"I1_39", 50.0}});
    // Accumulated income in the adjustment.
    add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"TIPOCR", "S"}, {"I1_4", 8000.0}, {"I1_5", 100.0}, {"I1_6", 700.0},
            {"I1_12", 500.0}, {"I1_17", 1000.0}});
    FI1_T(d, 0);
    const auto& s = d.sum;
    EXPECT_CENTS(s.I13_01, 70000);
    EXPECT_CENTS(s.I13_27, 4100);
    EXPECT_CENTS(s.I13_28, 50);
    EXPECT_CENTS(s.I4_01, 4000);
    EXPECT_CENTS(s.I3_01, 100);
    EXPECT_CENTS(s.I4_04, 200);
    EXPECT_CENTS(s.I3_07, 6000);
    EXPECT_CENTS(d.reg.EXGSUSP, 600);
    EXPECT_CENTS(s.I13_05, 8000);
    EXPECT_CENTS(s.I13_10, 700);
    EXPECT_CENTS(s.I13_17, 500);
    EXPECT_CENTS(s.I3_06, 1000);
    EXPECT_CENTS(s.I13_09, 5000);
    EXPECT_CENTS(s.I13_08, 78000);
    EXPECT_CENTS(s.I13_44, 7100);
    EXPECT_CENTS(s.I13_45, 4200);
    EXPECT_CENTS(d.tax.NISENDEP, 6000);
    EXPECT_EQ(d.reg.CGCPAGADOR, "11.222.333/0001-81");
}

TEST_F(AnnualTest, AccumulatedIncomeTaxedExclusively) {
    add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"TIPOCR", "N"}, {"I1_4", 60000.0}});
    EXPECT_FALSE(CALC_RAA(d));
    EXPECT_TRUE(op.saw(cp("É necessário informar a quantidade de meses")));
    d.list(2).put("I1_21", Value(12.0));
    EXPECT_FALSE(CALC_RAA(d));
    d.list(2).put("I1_36", Value("06"));
    EXPECT_TRUE(CALC_RAA(d));
    EXPECT_CENTS(d.list(2).get("I1_20").number(), 6067.68);
    EXPECT_CENTS(d.list(2).get("I1_25").number(), 60000);
    // Social security and alimony come off the base.
    d.list(2).put("I1_6", Value(6000.0));
    d.list(2).put("I1_12", Value(24000.0));
    EXPECT_TRUE(CALC_RAA(d));
    EXPECT_CENTS(d.list(2).get("I1_20").number(), 536.40);  // 30000 over 12 months: 7.5 %
    FI1_T(d, 0);
    EXPECT_CENTS(d.sum.I13_25, 536.40);
    EXPECT_CENTS(d.sum.I4_05, 30000);
    // In the adjustment: no tax here, all taxable.
    EXPECT_TRUE(VER_APOSRAA(d, 's'));
    EXPECT_CENTS(d.list(2).get("I1_20").number(), 0);
    EXPECT_FALSE(VER_APOSRAA(d, 'X'));
}

TEST_F(AnnualTest, AccumulatedIncomeExemptPartOverSixtyFive) {
    const auto rec = add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"TIPOCR", "S"}, {"I1_4", 10000.0}, {"I1_21", 12.0},
                             {"I1_36", "05"}});
    op.answer("S");
    EXPECT_TRUE(VERAA(d, 3000));
    EXPECT_CENTS(field(2, rec, "I1_17"), 1903.98);
    EXPECT_CENTS(field(2, rec, "I1_4"), 11096.02);
    EXPECT_TRUE(op.saw(cp("R$ 1.903,98 por mês e o informado\ncorresponde a 1.6 vezes")));
    // With the legal-entity exempt amounts it passes the annual limit: the option changes.
    income(0, {{"I1_17", 24000.0}});
    d.list(2).go_to(rec);
    EXPECT_TRUE(VERAA(d, 1000));
    EXPECT_EQ(text(2, rec, "TIPOCR"), "N");
    EXPECT_TRUE(op.saw(cp("O programa vai trocar a opção Ajuste anual escolhida.")));
}

TEST_F(AnnualTest, OverSixtyFiveExemptRetirement) {
    d.reg.CODAT = "61";
    d.reg.NASCIMENTO = Date::from_dmy(20, 3, 1955);  // 65 in March 2020: 11 months' limit
    const auto rec = income(5000);
    op.answer("S");
    EXPECT_CENTS(LIMIT3(d, 25000, 0, ""), 20943.78);
    EXPECT_CENTS(field(2, rec, "I1_4"), 9056.22);
    EXPECT_TRUE(op.saw(cp("fez 65 anos no mês 3")));

    d.reg.NASCIMENTO = Date::from_dmy(1, 1, 1950);
    EXPECT_CENTS(LIMIT3(d, 20000, 0, kTitular), 20000);  // within 24751.74
    // Another record of the titular already holds 20000: 10000 more passes the limit.
    d.list(2).put("I1_17", Value(20000.0));
    d.list(2).commit();
    income(0);
    op.answer("N");
    EXPECT_CENTS(LIMIT3(d, 10000, 0, ""), 4751.74);
    EXPECT_CENTS(d.list(2).get("I1_4").number(), 0);  // not moved to taxable income

    // A dependant under 65; a titular without a retirement occupation who says it is wrong.
    dependant(kDependant1, 1, Date::from_dmy(1, 1, 1960));
    EXPECT_CENTS(LIMIT3(d, 1000, 0, kDependant1), 0);
    EXPECT_TRUE(op.saw("O dependente tem menos de 65 anos"));
    d.reg.CODAT = "11";
    op.answer("N");
    EXPECT_CENTS(LIMIT3(d, 1000, 0, ""), 0);
    EXPECT_CENTS(LIMIT3(d, 0, 0, ""), 0);
    EXPECT_EQ(op.unused_answers(), 0u);
}

TEST_F(AnnualTest, PaymentEditingLimits) {
    const auto edu = payment(1, 0);
    d.list(6).go_to(edu);
    EXPECT_TRUE(FDOAPAG(d, 5000));
    EXPECT_CENTS(field(6, edu, "I6_5"), 1438.50);
    d.list(6).go_to(edu);
    FI7_13(d, 1, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 0, 0});
    EXPECT_CENTS(field(6, edu, "I6_4"), 5500);
    EXPECT_CENTS(field(6, edu, "I6_405"), 500);
    EXPECT_CENTS(field(6, edu, "I6_5"), 1938.50);

    const auto med = payment(10, 1000);
    d.list(6).go_to(med);
    const FieldResult too_much = FCONFNDEDU(d, 1500);
    EXPECT_FALSE(too_much.accepted);
    EXPECT_CENTS(too_much.value, 0);
    d.list(6).go_to(med);
    EXPECT_TRUE(FCONFNDEDU(d, 400).accepted);
    EXPECT_CENTS(d.tax.I13_14D, 400);
    EXPECT_CENTS(d.sum.I13_14, 600);

    const auto other = payment(70, 1000);
    d.list(6).go_to(other);
    EXPECT_CENTS(FCONFNDEDU(d, 100).value, 0);
    EXPECT_CENTS(field(6, other, "I6_5"), 0);

    const auto pension = payment(36, 0);
    d.list(6).go_to(pension);
    FDOAPAG(d, 1000);  // no official social security in this declaration
    EXPECT_TRUE(op.saw("Lei 10.887 de 18/06/04 artigo 13."));
}

// A whole declaration: income, dependants, payments, assets and debts, in both models.
TEST_F(AnnualTest, ScenarioBothModelsBalanceAndPatrimony) {
    income(100000, {{"I1_3", "11.222.333/0001-81"}, {"I1_5", 12000.0}, {"I1_6", 8000.0}, {"I1_7", 8000.0}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", kDependant1}, {"I1_4", 20000.0}, {"I1_6", 1500.0}});
    dependant(kDependant1, 1);
    dependant(kDependant2, 2);
    payment(10, 6000, 1000);
    payment(1, 4000, 0, 0);
    payment(1, 2000, 0, 1);
    payment(36, 9000);
    payment(40, 1000);
    payment(99, 2000);
    add(4, {{"I7_0", 1}, {"I7_3", 200000.0}, {"I7_4", 250000.0}});
    add(4, {{"I7_0", 2}, {"I7_3", 50000.0}, {"I7_4", 30000.0}});
    add(5, {{"I8_0", 1}, {"I8_3", 40000.0}, {"I8_4", 30000.0}, {"I8_7", 12000.0}});

    BALANCO(d);
    const auto& s = d.sum;
    struct Item { const char* name; double value; };
    const Item complete[] = {
        {"I13_01", 100000},   {"I13_02", 20000},    {"I13_08", 120000},   {"I13_09", 9500},
        {"I13_11", 9000},     {"I13_12", 4550.16},  {"I13_13", 5561.50}, {"I13_14", 5000},
        {"I13_19", 33611.66}, {"I13_20", 86388.34}, {"I13_21", 13324.47}, {"I13_22", 799.47},
        {"I13_23", 12525.00}, {"I13_26", 12525.00}, {"I13_27", 12000},    {"I13_35", 12000},
        {"I13_36", 525.00},   {"I13_37", 65.62},    {"I13_38", 0},        {"I13_39", 250000},
        {"I13_40", 280000},   {"I13_41", 40000},    {"I13_42", 30000},    {"I13_45", 8000},
        {"I13_51", 12000},    {"IMPPGRE", 525.00},  {"NCOMPL", 12525.00}, {"NSIMPL", 17960.23},
        {"I13_14D", 1000},    {"VARPATR", 40000},   {"I10_1", 40000},     {"AMORT", 10000},
        {"RECEITA", 128000},  {"DESPESA", 90050.16}, {"SALDO", 37949.84}, {"INDGAS", 29.65},
        {"EMPREST", 0},       {"DESPDECLA", 24000},
    };
    for (const auto& i : complete) EXPECT_CENTS(d.get(i.name).number(), i.value) << i.name;
    EXPECT_EQ(int(s.QTD_QUOTA), 8);
    EXPECT_EQ(int(d.reg.QTD_QUOTA), 8);  // the register's copy follows
    EXPECT_CENTS(d.reg.I13_35, 12000);
    EXPECT_FALSE(cash_problem(d));
    const BalanceLabel label = balance_label(d, false);
    EXPECT_EQ(label.label, "     Imposto a PAGAR");
    EXPECT_CENTS(label.rate, 10.43);  // 12525 / 120000
    EXPECT_CENTS(field(6, 5, "I6_5"), 200.53);  // the donation beyond the 6 %

    // The simplified model of the same declaration.
    d.reg.USAPADRAO = "S";
    CALC(d, 7, 0);
    const Item simple[] = {
        {"DESPADRAO", 16754.34}, {"I13_20", 103245.66}, {"I13_21", 17960.23}, {"I13_22", 0},
        {"I13_26", 17960.23},    {"I13_36", 5960.23},   {"DESPESA", 85500},   {"SALDO", 42500},
        {"INDGAS", 33.20},
    };
    for (const auto& i : simple) EXPECT_CENTS(d.get(i.name).number(), i.value) << i.name;
    EXPECT_TRUE(d.tax.MELHOR_COMPLETO);
    d.reg.SO_SIMPLES = "S";
    CALC(d, 7, 0);
    EXPECT_CENTS(d.tax.DESPESA, 12000 + 40000 + 16754.34 + 2000);

    const auto lines = POERESTO(d);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().description, cp("Despesas com instrução"));
    EXPECT_CENTS(lines.front().value, 6000);
    EXPECT_EQ(lines.back().description, "Outros");
}

TEST_F(AnnualTest, CalcIsIdleWhileTheSummaryIsRedrawn) {
    income(60000);
    const CalcScreen redrawing{.summary = true, .redrawing = true};
    CALC(d, 1, 0, redrawing);
    CALC(d, 7, 0, redrawing);
    EXPECT_CENTS(d.sum.I13_01, 0);
    CALC(d, 1, 0);
    EXPECT_CENTS(d.sum.I13_01, 60000);
}

TEST_F(AnnualTest, ExemptCapitalGainParts) {
    d.sum.I3_04GCPV = 100;
    d.sum.I3_04UNIC = 200;
    d.sum.I3_04EXTRC = 50;
    CALC(d, 5, 1);
    EXPECT_CENTS(d.tax.I3_04D, 300);
    EXPECT_CENTS(d.tax.I3_04C, 50);
    EXPECT_CENTS(d.sum.I3_04, 350);
}

}  // namespace
}  // namespace tarvo::tax::test
