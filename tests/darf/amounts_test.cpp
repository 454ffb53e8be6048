#include <gtest/gtest.h>

#include "core/cp850.h"
#include "darf/amounts.h"
#include "tax/due_dates.h"
#include "tests/tax/tax_fixture.h"

namespace tarvo::darf::test {
namespace {

using tax::test::Fields;
using tax::test::kDependant1;
using tax::test::kTitular;

Date dmy(int d, int m, int y) { return Date::from_dmy(d, m, y); }

// The published monthly SELIC rates, percent.
const tax::SelicRates kRates = {{"202003", 0.34}, {"202004", 0.28}, {"202005", 0.24}, {"202006", 0.21},
                                {"202007", 0.19}, {"202008", 0.16}, {"202009", 0.16}, {"202010", 0.16},
                                {"202011", 0.15}, {"202012", 0.16}, {"202101", 0.15}, {"202102", 0.13},
                                {"202103", 0.20}, {"202104", 0.21}, {"202105", 0.27}, {"202106", 0.31},
                                {"202107", 0.36}, {"202108", 0.43}};

const std::array<Date, 8> kVcto = {dmy(31, 5, 2021), dmy(30, 6, 2021), dmy(30, 7, 2021), dmy(31, 8, 2021),
                                   dmy(30, 9, 2021), dmy(29, 10, 2021), dmy(30, 11, 2021), dmy(30, 12, 2021)};

TEST(DarfDates, PeriodsAndDueDatesOfTheMonths) {
    struct Case { Date got, want; };
    const Case cases[] = {
        {MES_ANTER(1), dmy(31, 1, 2020)},
        {MES_ANTER(5), dmy(29, 5, 2020)},   // 31/05/2020 a Sunday
        {MES_ANTER(12), dmy(30, 12, 2020)},  // 31 December is no banking day
        {tax::ULT_DIA(12, 2020, 2), dmy(29, 1, 2021)},   // a December gain: January's last business day
        {tax::ULT_DIA(11, 2020, 2), dmy(30, 12, 2020)},  // a November gain: never 31/12
        {tax::PROX_DIA(dmy(30, 12, 2020)), dmy(4, 1, 2021)},
        {payment_day(dmy(5, 6, 2021)), dmy(7, 6, 2021)},  // Saturday to Monday
        {payment_day(dmy(6, 6, 2021)), dmy(7, 6, 2021)},  // Sunday to Monday
        {payment_day(dmy(7, 6, 2021)), dmy(7, 6, 2021)},
    };
    for (const auto& c : cases) EXPECT_EQ(DTOC(c.got), DTOC(c.want));
}

// The charges of a month's DARF (Carnê-Leão, gains, variable income) paid on a date.
TEST(DarfCharges, LatePaymentOfAMonthsTax) {
    struct Case { int month; Date paid; double fine_pct, interest_pct, total; };
    const Case cases[] = {
        {2, dmy(31, 3, 2020), 0, 0, 1000.00},         // on the due date
        {2, dmy(1, 4, 2020), 0.33, 1.00, 1013.30},    // one business day (one day) late
        {1, dmy(2, 3, 2020), 0.99, 1.00, 1019.90},    // 28/02 a Friday: Monday is three days late
        {4, dmy(28, 7, 2020), 19.80, 1.21, 1210.10},  // 60 days
        {4, dmy(29, 7, 2020), 20.00, 1.21, 1212.10},  // 61 days: the 20 % cap
        {12, dmy(29, 1, 2021), 0, 0, 1000.00},        // December's due date in January
        {12, dmy(1, 3, 2021), 10.23, 1.13, 1113.60},  // 31 days; SELIC of February 2021 and 1 %
    };
    for (const auto& c : cases) {
        Darf d;
        d.kind = CARNE_LEAO;
        d.IMPO_REAL = 1000;
        d.DF_VCTO = tax::ULT_DIA(c.month, 2020, 2);
        d.DF_PGTO = c.paid;
        CALCJU(d, kRates);
        EXPECT_CENTS(d.DF_MULTA, c.fine_pct) << DTOC(c.paid);
        EXPECT_CENTS(d.DF_JURO, c.interest_pct) << DTOC(c.paid);
        EXPECT_CENTS(d.VAL_TOTAL, c.total) << DTOC(c.paid);
        EXPECT_CENTS(d.VAL_TOTAL, d.IMPO_REAL + d.VAL_MULTA + d.VAL_JURO);
    }
}

TEST(DarfCharges, QuotasOfTheAnnualTax) {
    struct Case { int quota; Date paid; double fine_pct, interest_pct, total; };
    const Case cases[] = {
        {1, dmy(31, 5, 2021), 0, 0, 1000.00},         // by the due date: nothing
        {1, dmy(20, 5, 2021), 0, 0, 1000.00},
        {1, dmy(1, 6, 2021), 0.33, 1.00, 1013.30},    // late: fine and interest from its due date
        {2, dmy(28, 5, 2021), 0, 0, 1000.00},         // ahead, by the filing deadline
        {2, dmy(30, 6, 2021), 0, 1.00, 1010.00},      // on time: 1 % in the month of payment
        {3, dmy(30, 6, 2021), 0, 1.00, 1010.00},      // ahead, after the deadline
        {3, dmy(30, 7, 2021), 0, 1.31, 1013.10},      // on time: SELIC of June and 1 %
        {2, dmy(2, 8, 2021), 10.89, 1.67, 1125.60},   // 33 days late: the fine on top
        {8, dmy(30, 12, 2021), 0, 3.62, 1036.20},     // SELIC June-November and 1 %
    };
    for (const auto& c : cases) {
        Darf d;
        d.kind = QUOTA;
        d.quota = c.quota;
        d.quotas = 8;
        d.IMPO_REAL = 1000;
        d.DF_VCTO = kVcto[std::size_t(c.quota - 1)];
        d.DF_PGTO = c.paid;
        tax::SelicRates rates = kRates;
        rates["202109"] = 0.44;
        rates["202110"] = 0.49;
        rates["202111"] = 0.59;
        CALCJU(d, rates);
        EXPECT_CENTS(d.DF_MULTA, c.fine_pct) << c.quota << " " << DTOC(c.paid);
        EXPECT_CENTS(d.DF_JURO, c.interest_pct) << c.quota << " " << DTOC(c.paid);
        EXPECT_CENTS(d.VAL_TOTAL, c.total) << c.quota << " " << DTOC(c.paid);
    }
}

TEST(DarfCharges, LateFilingFine) {
    struct Case { double tax_due; Date delivered; int months; double fine; };
    const Case cases[] = {
        {500, dmy(31, 5, 2021), 0, 0},                   // in time
        {500, dmy(15, 7, 2021), 2, 165.74},              // 10.00: the minimum
        {0, dmy(1, 6, 2021), 1, 165.74},                 // no tax due: the minimum all the same
        {30000, dmy(1, 6, 2021), 1, 300.00},             // one day late: a whole month
        {30000, dmy(30, 6, 2021), 1, 300.00},
        {30000, dmy(1, 7, 2021), 2, 600.00},             // a fraction of the second month
        {100000, dmy(15, 6, 2023), 25, 20000.00},        // 25 % capped at 20 %
    };
    for (const auto& c : cases) {
        int months = -1;
        EXPECT_CENTS(late_filing_fine(c.tax_due, c.delivered, &months), c.fine) << DTOC(c.delivered);
        EXPECT_EQ(months, c.months) << DTOC(c.delivered);
    }
    // The fine's DARF carries neither fine nor interest of its own.
    Darf d;
    d.kind = MULTA_ATRASO;
    d.IMPO_REAL = 600;
    d.DF_VCTO = kVcto[0];
    d.DF_PGTO = dmy(30, 9, 2021);
    CALCJU(d, kRates);
    EXPECT_CENTS(d.VAL_TOTAL, 600);
}

TEST(DarfCharges, BelowTenIsNotPayable) {
    Darf d;
    for (const auto& [total, payable] : std::vector<std::pair<double, bool>>{{8.50, false}, {9.99, false}, {10.00, true}}) {
        d.VAL_TOTAL = total;
        EXPECT_EQ(d.payable(), payable) << total;
    }
}

class DarfDeclarationTest : public tax::test::TaxTest {
protected:
    void SetUp() override {
        TaxTest::SetUp();
        ASSERT_TRUE(access.open_working_copy(7));
        d.reg.NOMECONTR = "ANA MARIA SILVA";
        d.reg.TELEFO = "912345678";
    }
    // A month of a variable-income grid row (kind "1" common operations, "3" funds).
    void grid_row(const char* kind, int row, int month, double value, const char* person = "") {
        add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", row}, {"DAY_TRADE", kind}, {"CPF_DEPE", person},
                {(std::string("REC_MES") + STRZERO(month, 2)).c_str(), value}});
    }
};

TEST_F(DarfDeclarationTest, QuotasAndTheirMessages) {
    d.sum.QTD_QUOTA = 3;
    d.sum.I13_37 = 8.50;
    ScriptedOperator said;
    EXPECT_FALSE(quota_darf(d, kVcto, 4, &said));
    ASSERT_EQ(said.texts(ScriptedOperator::Kind::Message).size(), 1u);
    EXPECT_EQ(said.texts(ScriptedOperator::Kind::Message)[0], cp("Essa quota não existe !!"));
    const auto q = quota_darf(d, kVcto, 2, &said);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->DF_CODIG, "0211");
    EXPECT_EQ(DTOC(q->DF_PERIODO), "31/12/2020");
    EXPECT_EQ(DTOC(q->DF_VCTO), "30/06/2021");
    EXPECT_EQ(q->cpf, kTitular);
    // A quota of 8.50 is still a DARF, though not payable on its own.
    const auto all = every_darf(d, kVcto, dmy(28, 5, 2021), kRates);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[0].payable());
}

// The quotas' DARFs pay the balance to the cent: the first carries what the cut of the
// balance into quota values leaves; the quota value itself stays, and a later quota's
// interest is that of its own principal.
TEST_F(DarfDeclarationTest, TheQuotasPayTheBalanceExactly) {
    struct Case {
        double balance, quota;
        int quotas;
        std::vector<double> principals;
    };
    const Case cases[] = {
        {900.02, 300.00, 3, {300.02, 300.00, 300.00}},
        {1000.01, 500.00, 2, {500.01, 500.00}},
        {1000.00, 500.00, 2, {500.00, 500.00}},
        {350.07, 350.07, 1, {350.07}},
        {812.47, 101.55, 8, {101.62, 101.55, 101.55, 101.55, 101.55, 101.55, 101.55, 101.55}},
    };
    for (const Case& c : cases) {
        d.sum.I13_36 = c.balance;
        d.sum.I13_37 = c.quota;
        d.sum.QTD_QUOTA = c.quotas;
        const auto all = every_darf(d, kVcto, dmy(30, 6, 2021), kRates);
        ASSERT_EQ(all.size(), c.principals.size()) << c.balance;
        long long paid = 0;
        for (std::size_t k = 0; k < all.size(); ++k) {
            EXPECT_CENTS(all[k].IMPO_REAL, c.principals[k]) << c.balance << " quota " << k + 1;
            EXPECT_CENTS(all[k].due, c.quota) << c.balance << " quota " << k + 1;
            paid += to_cents(all[k].IMPO_REAL);
        }
        EXPECT_EQ(paid, to_cents(c.balance)) << c.balance;
        EXPECT_CENTS(d.sum.I13_37, c.quota);
    }
    // Paid on 30/06/2021 the second quota of 900.02 carries 1 % of its own 300.00.
    d.sum.I13_36 = 900.02;
    d.sum.I13_37 = 300.00;
    d.sum.QTD_QUOTA = 3;
    const auto all = every_darf(d, kVcto, dmy(30, 6, 2021), kRates);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_CENTS(all[1].VAL_JURO, 3.00);
    EXPECT_CENTS(all[1].VAL_TOTAL, 303.00);
    // A quota value the balance does not bear out (a declaration saved elsewhere) is paid as it is.
    d.sum.I13_36 = 0;
    d.sum.I13_37 = 8.50;
    const auto q = quota_darf(d, kVcto, 1, nullptr);
    ASSERT_TRUE(q);
    EXPECT_CENTS(q->IMPO_REAL, 8.50);
}

TEST_F(DarfDeclarationTest, MonthsWithTaxLeftToPay) {
    // Carnê-Leão: March owes 150.00 of which 50.00 were paid; April was paid in full.
    add(12, {{"I2_103", 5000.0}, {"I2_503", 50.0}, {"I2_603", 150.0}, {"I2_504", 80.0}, {"I2_604", 80.0}});
    // A dependant's January.
    dependant(kDependant1, 1);
    d.list(3).put("NOMEDEPEN", Value(std::string("JOAO SILVA")));
    d.list(3).commit();
    add(12, {{"CPFdepen", kDependant1}, {"I2_601", 20.0}});
    // Stocks: May's base 1000.00, tax to pay 150.00, 30.00 paid.
    grid_row("1", 16, 5, 1000);
    grid_row("1", 27, 5, 150);
    grid_row("1", 28, 5, 30);
    // Funds: June's tax 200.00 less 5.00 retained in the month; the retained balance of 40.00
    // carried from earlier months is not subtracted again.
    grid_row("3", 3, 6, 1000);
    grid_row("3", 5, 6, 200);
    grid_row("3", 6, 6, 40);
    grid_row("3", 7, 6, 5);
    // A real property sold for cash in August: 300.00 due; a movable asset abroad in December.
    add(7, {{"BEM_NRO", 1}, {"TIPO_BEM", 1}, {"CPFALIEN", kTitular}, {"DATA_ALI", dmy(10, 8, 2020)},
            {"VAL_TRIBU", 2000.0}, {"VAL_IMPOSV", 300.0}});
    add(7, {{"BEM_NRO", 2}, {"TIPO_BEM", 2}, {"BEMBRASIL", "N"}, {"CPFALIEN", kTitular},
            {"DATA_ALI", dmy(3, 12, 2020)}, {"VAL_TRIBU", 1000.0}, {"VAL_IMPOSV", 150.0}, {"IMPPAGO", 100.0}});

    const auto all = every_darf(d, kVcto, dmy(29, 1, 2021), kRates);
    struct Want { int kind; const char* code; const char* cpf; const char* period; const char* due; double principal; };
    const Want want[] = {
        {CARNE_LEAO, "0190", kTitular, "31/03/2020", "30/04/2020", 100.00},
        {CARNE_LEAO, "0190", kDependant1, "31/01/2020", "28/02/2020", 20.00},
        {GANHO_CAPITAL, "4600", kTitular, "10/08/2020", "30/09/2020", 300.00},
        {GANHO_CAPITAL, "8523", kTitular, "03/12/2020", "29/01/2021", 50.00},
        {RENDA_VARIAVEL, "6015", kTitular, "29/05/2020", "30/06/2020", 120.00},
        {FUNDO, "6015", kTitular, "30/06/2020", "31/07/2020", 195.00},
    };
    ASSERT_EQ(all.size(), std::size(want));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].kind, want[i].kind) << i;
        EXPECT_EQ(all[i].DF_CODIG, want[i].code) << i;
        EXPECT_EQ(all[i].cpf, want[i].cpf) << i;
        EXPECT_EQ(DTOC(all[i].DF_PERIODO), want[i].period) << i;
        EXPECT_EQ(DTOC(all[i].DF_VCTO), want[i].due) << i;
        EXPECT_CENTS(all[i].IMPO_REAL, want[i].principal) << i;
    }
    EXPECT_EQ(all[1].name, "JOAO SILVA");
    EXPECT_EQ(all[0].name, "ANA MARIA SILVA");
    // The December gain is paid on its due date; the others late.
    EXPECT_CENTS(all[3].VAL_TOTAL, 50.00);
    EXPECT_CENTS(all[2].DF_MULTA, 20.00);

    ScriptedOperator said;
    EXPECT_FALSE(carne_leao_darf(d, "", 4, &said));
    EXPECT_FALSE(carne_leao_darf(d, "", 5, &said));
    EXPECT_FALSE(variable_income_darf(d, RENDA_VARIAVEL, "", 6, &said));
    EXPECT_TRUE(capital_gain_darfs(d, 9, &said).empty());
    const std::vector<std::string> texts = said.texts(ScriptedOperator::Kind::Message);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], cp("O Carnê Leão desse mês já está lançado como pago."));
    EXPECT_EQ(texts[1], cp("Não há carnê Leão a pagar nesse mês."));
    EXPECT_EQ(texts[2], cp("Não há Ganho em Renda Variável a pagar nesse mês."));
    EXPECT_EQ(texts[3], cp("Não existe ganho com esse número"));
}

TEST_F(DarfDeclarationTest, InstalmentSaleDonationsAndLateFiling) {
    // Quotas sold on 05/03/2020 for 2,400.00, half of it a gain taxed at 15 %: 1,200.00 received in
    // March (90.00 of tax, paid), 600.00 on 20 July, 600.00 in September without a day (15.00
    // paid). Each instalment's tax is due by the end of the month after the one it was
    // received in, and that receipt is its period.
    add(7, {{"BEM_NRO", 1}, {"TIPO_BEM", 3}, {"CPFALIEN", kTitular}, {"VEN_PRAZO", "S"}, {"VENDAANT", "N"},
            {"DATA_ALI", dmy(5, 3, 2020)}, {"VAL_ALI", 2400.0}, {"GAN_TRIV", 1200.0}, {"PER_TRI", 50.0},
            {"PERIMP", 15.0}, {"REC_MES03", 1200.0}, {"DIA_REC03", 5}, {"VAL_TRI03", 600.0}, {"IMP_DEV03", 90.0},
            {"IMP_PAG03", 90.0}, {"REC_MES07", 600.0}, {"DIA_REC07", 20}, {"VAL_TRI07", 300.0}, {"IMP_DEV07", 45.0},
            {"REC_MES09", 600.0}, {"VAL_TRI09", 300.0}, {"IMP_DEV09", 45.0}, {"IMP_PAG09", 15.0}});
    const auto months = capital_gain_darfs(d, 1, nullptr);
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].month, 7);
    EXPECT_CENTS(months[0].IMPO_REAL, 45);
    EXPECT_EQ(DTOC(months[0].DF_PERIODO), "20/07/2020");
    EXPECT_EQ(DTOC(months[0].DF_VCTO), "31/08/2020");
    EXPECT_EQ(months[1].month, 9);
    EXPECT_CENTS(months[1].IMPO_REAL, 30);
    EXPECT_EQ(DTOC(months[1].DF_PERIODO), "01/09/2020");
    EXPECT_EQ(DTOC(months[1].DF_VCTO), "30/10/2020");

    add(6, {{"I6_3", 39}, {"I6_1", "FUNDO MUNICIPAL"}, {"I6_2", "01.234.567/0001-89"}, {"I6_4", 300.0}});
    add(6, {{"I6_3", 49}, {"I6_4", 100.0}, {"I6_5", 100.0}});  // refunded in full: nothing
    ScriptedOperator said;
    EXPECT_EQ(donation_darfs(d, DOACAO_ECA, dmy(31, 5, 2021), &said).size(), 1u);
    EXPECT_TRUE(donation_darfs(d, DOACAO_IDOSO, dmy(31, 5, 2021), &said).empty());
    EXPECT_TRUE(donation_darfs(d, DOACAO_ECA, dmy(1, 6, 2021), &said).empty());  // after the deadline
    EXPECT_EQ(said.texts(ScriptedOperator::Kind::Message).size(), 2u);

    d.sum.I13_23 = 30000;
    d.reg.DENTREGA = dmy(2, 7, 2021);
    const auto fine = late_filing_darf(d, kVcto, nullptr);
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->DF_CODIG, "5320");
    EXPECT_CENTS(fine->IMPO_REAL, 600);
    EXPECT_EQ(fine->months_late, 2);
    d.reg.DENTREGA = dmy(31, 5, 2021);
    EXPECT_FALSE(late_filing_darf(d, kVcto, nullptr));
}

TEST(DarfSelic, StaleTableWarning) {
    ScriptedOperator op;
    EXPECT_TRUE(check_selic_current(op, "202108", dmy(15, 9, 2021)));
    EXPECT_FALSE(check_selic_current(op, "202106", dmy(15, 9, 2021)));  // this year: an error box
    EXPECT_FALSE(check_selic_current(op, "202011", dmy(15, 2, 2021)));  // an earlier year: the status line
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).size(), 1u);
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Status).size(), 1u);
}

}  // namespace
}  // namespace tarvo::darf::test
