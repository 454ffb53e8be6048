#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "core/cp850.h"
#include "core/text.h"
#include "tax/annual.h"
#include "tax/variable_income.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

// A stored row: its kind, its number and its person.
using RowKey = std::tuple<char, int, std::string>;

class VariableIncomeTest : public TaxTest {
protected:
    void SetUp() override {
        TaxTest::SetUp();
        ASSERT_TRUE(access.open_working_copy(7));
    }
    // A stored variable-income row with the months given (month -> value), as another program
    // or an earlier version writes it.
    void stored(char kind, int row, std::initializer_list<std::pair<int, double>> months, const char* person = "") {
        add(7, {{"TIPO_BEM", 4.0}, {"BEM_NRO", 0.0}, {"RVAR_NRO", double(row)}, {"DAY_TRADE", std::string(1, kind)},
                {"CPF_DEPE", person}});
        for (const auto& [m, v] : months) d.list(7).put("REC_MES" + STRZERO(m, 2), Value(v));
        d.list(7).commit();
    }
    // Every stored variable-income row.
    std::map<RowKey, RvMonths> rows() {
        std::map<RowKey, RvMonths> out;
        store::Table& t = d.list(7);
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.get("TIPO_BEM").number() != 4) continue;
            RvMonths m{};
            for (int i = 1; i <= 12; ++i) m[std::size_t(i - 1)] = t.get("REC_MES" + STRZERO(i, 2)).number();
            const RowKey key{trim(t.get("DAY_TRADE").text())[0], int(t.get("RVAR_NRO").number()),
                             trim(t.get("CPF_DEPE").text())};
            EXPECT_EQ(out.count(key), 0u) << "row " << std::get<1>(key) << " stored twice";
            out[key] = m;
        }
        return out;
    }
    std::size_t stored_count() {
        std::size_t n = 0;
        store::Table& t = d.list(7);
        for (t.go_top(); !t.eof(); t.skip()) ++n;
        return n;
    }
};

// The January loss carried into February and absorbed by February's gain.
TEST_F(VariableIncomeTest, LossCarriedToTheNextMonthAndAbsorbedByItsGain) {
    RvGrid g = ZER_RENVAR('1');
    g.at(1, 1) = -1000;
    SOMA_RENVAR(g);
    EXPECT_CENTS(g.at(14, 1), -1000);
    EXPECT_CENTS(g.at(17, 1), -1000);
    EXPECT_CENTS(g.at(15, 2), -1000);
    EXPECT_CENTS(g.at(16, 1), 0);

    g.at(1, 2) = 1500;
    SOMA_RENVAR(g);
    EXPECT_CENTS(g.at(16, 2), 500);
    EXPECT_CENTS(g.at(17, 2), 0);
    EXPECT_CENTS(g.at(18, 2), 75);
    EXPECT_CENTS(g.at(27, 2), 75);  // nothing withheld: all of it to pay
    EXPECT_CENTS(g.at(15, 3), 0);   // nothing left to carry into March
}

TEST_F(VariableIncomeTest, LossCarriedFromTheYearBeforeIsStoredNegativeAndReachesDecember) {
    RvGrid g = ZER_RENVAR('1');
    g.at(15, 1) = 10;
    SOMA_RENVAR(g);
    EXPECT_CENTS(g.at(15, 1), -10);
    EXPECT_CENTS(g.at(17, 12), -10);  // carried into the next year
    GRAVA_RV(d, g);
    const auto r = rows();
    ASSERT_EQ(r.count({'1', 15, ""}), 1u);
    EXPECT_CENTS(r.at({'1', 15, ""})[0], -10);
    EXPECT_CENTS(r.at({'1', 17, ""})[11], -10);
}

TEST_F(VariableIncomeTest, DayTradeTaxLessItsWithholdingAndTheExcessCarried) {
    struct Case { double withheld, to_pay, carried; };
    const Case cases[] = {{0, 20, 0}, {5, 15, 0}, {20, 0, 0}, {25, 0, 5}};
    for (const auto& c : cases) {
        RvGrid g = ZER_RENVAR('2');
        g.at(1, 1) = 100;
        g.at(21, 1) = c.withheld;
        SOMA_RENVAR(g);
        EXPECT_CENTS(g.at(16, 1), 100) << c.withheld;
        EXPECT_CENTS(g.at(19, 1), 20) << c.withheld;
        EXPECT_CENTS(g.at(27, 1), c.to_pay) << c.withheld;
        EXPECT_CENTS(g.at(23, 1), c.carried) << c.withheld;
        EXPECT_CENTS(g.at(22, 2), c.carried) << c.withheld;
        EXPECT_CENTS(g.at(23, 2), c.carried) << c.withheld << ": still there in February, without tax";
    }
}

// One month of both kinds: the day-trade withholding and the withholding of Lei 11.033 offset
// the tax of both; what remains is carried.
TEST_F(VariableIncomeTest, MonthTaxOfBothKindsAndTheWithholdings) {
    struct Case { double daytrade_withheld, law_withheld, tax, to_pay, dt_carried, law_carried; };
    const Case cases[] = {
        {0, 0, 170, 170, 0, 0},
        {50, 10, 170, 110, 0, 0},
        {200, 10, 170, 0, 30, 10},  // the withholding beyond the tax: both carried
        {150, 30, 170, 0, 0, 10},
    };
    for (const auto& c : cases) {
        RvGrid g = ZER_RENVAR('1');
        g.at(1, 3) = 1000;      // common operations: 150.00
        g.partner[0][2] = 100;  // day trade: 20.00
        g.at(21, 3) = c.daytrade_withheld;
        g.at(24, 3) = c.law_withheld;
        SOMA_RENVAR(g);
        EXPECT_CENTS(g.at(18, 3), 150);
        EXPECT_CENTS(g.at(19, 3), 20);
        EXPECT_CENTS(g.at(20, 3), c.tax);
        EXPECT_CENTS(g.at(27, 3), c.to_pay) << c.daytrade_withheld << " " << c.law_withheld;
        EXPECT_CENTS(g.at(22, 4), c.dt_carried) << c.daytrade_withheld << " " << c.law_withheld;
        EXPECT_CENTS(g.at(25, 4), c.law_carried) << c.daytrade_withheld << " " << c.law_withheld;
    }
}

TEST_F(VariableIncomeTest, FundTaxIsItsOwnTaxLessWhatWasRetained) {
    struct Case { double result, retained, tax, to_pay, carried; };
    const Case cases[] = {
        {200, 0, 40, 40, 0},
        {200, 10, 40, 30, 0},
        {200, 50, 40, 0, 10},
        {-300, 5, 0, 0, 5},
    };
    for (const auto& c : cases) {
        RvGrid g = ZER_RENVAR('3');
        g.at(1, 1) = c.result;
        g.at(7, 1) = c.retained;
        SOMA_RENVAR(g);
        EXPECT_CENTS(g.at(5, 1), c.tax) << c.result << " " << c.retained;
        EXPECT_CENTS(g.at(9, 1), c.to_pay) << c.result << " " << c.retained;
        EXPECT_CENTS(g.at(8, 1), c.carried) << c.result << " " << c.retained;
        EXPECT_CENTS(g.at(6, 2), c.carried) << c.result << " " << c.retained;
        EXPECT_CENTS(g.at(2, 2), c.result < 0 ? c.result : 0) << c.result;
        EXPECT_CENTS(rv_month_tax(g, 1).due, c.to_pay);
    }
}

// The DARF's figure of a fund month is its tax less everything retained, not less the
// balance retained in earlier months alone.
TEST_F(VariableIncomeTest, FundMonthToPayCountsTheMonthsRetention) {
    RvGrid g = ZER_RENVAR('3');
    g.at(1, 1) = 200;
    g.at(7, 1) = 50;  // 10.00 left over for February
    g.at(1, 2) = 100;
    g.at(7, 2) = 4;
    g.at(10, 2) = 6;
    SOMA_RENVAR(g);
    EXPECT_CENTS(g.at(6, 2), 10);
    EXPECT_CENTS(g.at(5, 2), 20);
    const RvMonthTax feb = rv_month_tax(g, 2);
    EXPECT_CENTS(feb.base, 100);
    EXPECT_CENTS(feb.due, 6);  // 20.00 - 10.00 - 4.00
    EXPECT_CENTS(feb.paid, 6);
    // The tax paid of the year: what was retained and what was paid, each once.
    GRAVA_RV(d, g);
    CALC_GRV(d);
    EXPECT_CENTS(d.sum.I13_47, 60);
}

TEST_F(VariableIncomeTest, AllZeroGridStoresNothingAndDeletesItsRecords) {
    stored('1', 1, {{1, 500}});
    stored('1', 24, {{1, 1}});
    stored('3', 1, {{2, 200}});
    stored('1', 1, {{1, 700}}, kDependant1);
    add(7, {{"TIPO_BEM", 1.0}, {"BEM_NRO", 1.0}, {"RVAR_NRO", 1.0}, {"DAY_TRADE", "1"}});  // a capital gain
    GRAVA_RV(d, ZER_RENVAR('1'));
    GRAVA_RV(d, ZER_RENVAR('3'));
    const auto r = rows();
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(r.count({'1', 1, kDependant1}), 1u);  // another person's grid stays
    EXPECT_EQ(stored_count(), 2u);                   // and so does the capital gain
    // Storing a zero grid again neither appends nor fails.
    GRAVA_RV(d, PRENCHE_MAT(d, '1', ""));
    EXPECT_EQ(stored_count(), 2u);
}

// A grid reads only the rows its kind owns: copies of the other kind's rows that an older
// program stored with a grid are not read back (they went stale) and are deleted when the grid
// is stored; the month's tax lines come from both kinds' own rows.
TEST_F(VariableIncomeTest, GridTakesOnlyItsOwnRowsAndStaleCopiesGo) {
    stored('1', 1, {{1, 1000}});
    stored('2', 1, {{1, 100}});
    stored('2', 21, {{1, 5}});
    stored('1', 19, {{1, 999}});  // stale copies kept with the common grid
    stored('1', 21, {{1, 50}});
    stored('2', 18, {{1, 777}});  // and with the day-trade grid
    stored('2', 27, {{1, 888}});
    stored('2', 24, {{1, 300}});
    stored('1', 1, {{1, 40}}, kDependant1);

    const RvGrid common = PRENCHE_MAT(d, '1', "");
    EXPECT_CENTS(common.at(1, 1), 1000);
    EXPECT_CENTS(common.at(18, 1), 150);
    EXPECT_CENTS(common.at(19, 1), 20);
    EXPECT_CENTS(common.at(21, 1), 5);
    EXPECT_CENTS(common.at(24, 1), 0);
    EXPECT_CENTS(common.at(27, 1), 165);

    const RvGrid daytrade = PRENCHE_MAT(d, '2', "");
    EXPECT_CENTS(daytrade.at(1, 1), 100);
    EXPECT_CENTS(daytrade.at(14, 1), 100);
    EXPECT_CENTS(daytrade.at(18, 1), 150);
    EXPECT_CENTS(daytrade.at(27, 1), 165);  // the same month as the common grid shows

    GRAVA_RV(d, daytrade);
    const auto r = rows();
    for (const RowKey& gone : {RowKey{'1', 19, ""}, RowKey{'1', 21, ""}, RowKey{'2', 18, ""}, RowKey{'2', 27, ""},
                               RowKey{'2', 24, ""}})
        EXPECT_EQ(r.count(gone), 0u) << std::get<0>(gone) << "/" << std::get<1>(gone);
    EXPECT_CENTS(r.at({'2', 19, ""})[0], 20);
    EXPECT_CENTS(r.at({'2', 21, ""})[0], 5);
    EXPECT_CENTS(r.at({'1', 18, ""})[0], 150);
    EXPECT_CENTS(r.at({'1', 27, ""})[0], 165);
    EXPECT_CENTS(r.at({'1', 16, ""})[0], 1000);
    EXPECT_CENTS(r.at({'1', 1, kDependant1})[0], 40);  // another person's grid is not touched
    EXPECT_EQ(r.count({'1', 14, kDependant1}), 0u);
}

TEST_F(VariableIncomeTest, FundRecordsOfTheOlderNumberingAreReadIntoTheirRows) {
    stored('3', 1, {{1, 100}});
    stored('3', 12, {{1, 30}});  // the loss carried from the year before
    stored('3', 21, {{1, 4}});   // the balance retained before
    RvGrid g = PRENCHE_MAT(d, '3', "");
    EXPECT_CENTS(g.at(2, 1), -30);
    EXPECT_CENTS(g.at(3, 1), 70);
    EXPECT_CENTS(g.at(6, 1), 4);
    EXPECT_CENTS(g.at(9, 1), 10);  // 14.00 - 4.00
    GRAVA_RV(d, g);
    const auto r = rows();
    EXPECT_EQ(r.count({'3', 12, ""}), 0u);
    EXPECT_EQ(r.count({'3', 21, ""}), 0u);
    EXPECT_CENTS(r.at({'3', 2, ""})[0], -30);
    EXPECT_CENTS(r.at({'3', 6, ""})[0], 4);
}

// The year's figures over every person and kind. The titular's carried loss of 1000.00 is
// absorbed in March; a dependant's new day-trade loss does not reduce it.
TEST_F(VariableIncomeTest, YearFiguresOverEveryPersonAndKind) {
    RvGrid titular = ZER_RENVAR('1');
    titular.at(15, 1) = 1000;
    titular.at(1, 1) = 600;
    titular.at(1, 2) = -200;
    titular.at(1, 3) = 900;  // base 300.00: tax 45.00
    titular.at(24, 3) = 5;
    titular.at(28, 3) = 40;
    SOMA_RENVAR(titular);
    EXPECT_CENTS(titular.at(16, 3), 300);
    EXPECT_CENTS(titular.at(27, 3), 40);
    GRAVA_RV(d, titular);

    RvGrid fund = ZER_RENVAR('3', kDependant1);
    fund.at(1, 1) = 300;  // tax 60.00
    fund.at(7, 1) = 3;
    fund.at(10, 1) = 57;
    SOMA_RENVAR(fund);
    GRAVA_RV(d, fund);

    RvGrid daytrade = ZER_RENVAR('2', kDependant1);
    daytrade.at(1, 1) = -500;
    SOMA_RENVAR(daytrade);
    GRAVA_RV(d, daytrade);

    CALC_GRV(d);
    EXPECT_CENTS(d.sum.I13_47, 105);   // 5.00 + 40.00 + 3.00 + 57.00
    EXPECT_CENTS(d.sum.I4_03, 495);    // 300.00 + 300.00 - 105.00
    EXPECT_CENTS(d.sum.I3_20, 1000);
    EXPECT_CENTS(d.sum.PREJRVA, 700);  // February's 200.00 and the dependant's 500.00
    EXPECT_CENTS(d.sum.LUCRRVA, 1800);  // 600.00 + 900.00 + the fund's 300.00
}

TEST_F(VariableIncomeTest, CarriedLossNotAbsorbedCountsNothingRecovered) {
    struct Case { double carried, january, february, recovered; };
    const Case cases[] = {
        {1000, 0, 0, 0},        // nothing gained
        {1000, 400, 0, 400},    // partly absorbed
        {1000, 400, -900, 0},   // new losses beyond what was absorbed
        {0, -300, 0, 0},        // no loss carried in
    };
    for (const auto& c : cases) {
        RvGrid g = ZER_RENVAR('1');
        g.at(15, 1) = c.carried;
        g.at(1, 1) = c.january;
        g.at(1, 2) = c.february;
        SOMA_RENVAR(g);
        GRAVA_RV(d, g);
        CALC_GRV(d);
        EXPECT_CENTS(d.sum.I3_20, c.recovered) << c.carried << " " << c.january << " " << c.february;
    }
}

// The full computation recomputes the grids stored with their typed rows only, stores the
// computed rows and carries the figures into the summary.
TEST_F(VariableIncomeTest, FullComputationStoresEveryComputedRowAndTheSummaryItems) {
    d.reg.USAPADRAO = "N";
    stored('1', 1, {{1, -1000}, {2, 1500}});
    stored('2', 1, {{1, 100}}, kDependant1);
    stored('2', 21, {{1, 5}}, kDependant1);
    stored('3', 1, {{3, 200}});
    stored('3', 7, {{3, 10}});
    CALC(d, 7, 0);
    const auto r = rows();
    EXPECT_CENTS(r.at({'1', 15, ""})[1], -1000);
    EXPECT_CENTS(r.at({'1', 17, ""})[0], -1000);
    EXPECT_CENTS(r.at({'1', 16, ""})[1], 500);
    EXPECT_CENTS(r.at({'1', 18, ""})[1], 75);
    EXPECT_CENTS(r.at({'1', 27, ""})[1], 75);
    EXPECT_CENTS(r.at({'2', 19, kDependant1})[0], 20);
    EXPECT_CENTS(r.at({'1', 27, kDependant1})[0], 15);
    EXPECT_CENTS(r.at({'3', 5, ""})[2], 40);
    EXPECT_CENTS(r.at({'3', 9, ""})[2], 30);
    EXPECT_CENTS(d.sum.I13_47, 15);          // 5.00 withheld + 10.00 retained
    EXPECT_CENTS(d.sum.I4_03, 785);          // 500.00 + 100.00 + 200.00 - 15.00
    EXPECT_CENTS(d.sum.PREJRVA, 1000);
    EXPECT_CENTS(d.sum.LUCRRVA, 1800);
    EXPECT_CENTS(d.sum.I13_45, 785);         // the exclusive total holds item 05
    // A second computation changes nothing.
    const std::size_t count = stored_count();
    CALC(d, 7, 0);
    EXPECT_EQ(stored_count(), count);
    EXPECT_TRUE(rows() == r);
}

TEST_F(VariableIncomeTest, WhichCellsTakeAValue) {
    const std::string refused = cp("Não é permitido inserir valor nesse campo.");
    const std::string common_tax = cp("Lance o valor do imposto pago na operação comum");
    struct Case { char kind; int row, month; bool editable; std::string note; };
    const Case cases[] = {
        {'1', 1, 5, true, ""},        {'1', 13, 12, true, ""},       {'1', 14, 1, false, ""},
        {'1', 15, 1, true, ""},       {'1', 15, 2, false, ""},       {'1', 19, 1, false, ""},
        {'2', 19, 1, false, ""},      {'1', 21, 1, false, ""},       {'2', 21, 7, true, ""},
        {'2', 22, 1, true, ""},       {'2', 22, 2, false, ""},       {'1', 24, 3, true, ""},
        {'2', 24, 3, false, common_tax}, {'1', 28, 3, true, ""},     {'2', 28, 3, true, common_tax},
        {'1', 27, 3, false, refused}, {'2', 27, 3, false, refused},  {'3', 1, 4, true, ""},
        {'3', 2, 1, true, ""},        {'3', 2, 2, false, refused},   {'3', 6, 1, true, ""},
        {'3', 6, 3, false, refused},  {'3', 7, 3, true, ""},         {'3', 10, 3, true, ""},
        {'3', 9, 3, false, refused},
    };
    for (const auto& c : cases) {
        const RvCellRule rule = VE_CELULA_RV(c.kind, c.row, c.month);
        EXPECT_EQ(rule.editable, c.editable) << c.kind << " " << c.row << " " << c.month;
        EXPECT_EQ(rule.note, c.note) << c.kind << " " << c.row << " " << c.month;
    }
}

}  // namespace
}  // namespace tarvo::tax::test
