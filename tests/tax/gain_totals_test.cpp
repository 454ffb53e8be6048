#include <gtest/gtest.h>

#include "core/cp850.h"
#include "store/record_io.h"
#include "tax/annual.h"
#include "tax/gain_records.h"
#include "tax/gain_totals.h"
#include "model/list_scan.h"
#include "tests/tax/gain_builders.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {

using model::Column;
using model::for_each_record;
namespace {

using Kind = ScriptedOperator::Kind;

class GainTotalsTest : public TaxTest {
protected:
    void SetUp() override {
        TaxTest::SetUp();
        for (int n : {7, 8}) ASSERT_TRUE(access.open_working_copy(n)) << n;
        d.reg.NOMECONTR = "ANA";
    }

    // A gain typed on its form: created, its fields set, its lots, completed and left.
    std::uint32_t typed_gain(int kind, const std::function<void(Gain&)>& fields, CostLots lots = {},
                             bool in_brazil = true) {
        const std::uint32_t recno = new_gain(d, kind, in_brazil, kTitular);
        Gain g;
        CostLots stored;
        EXPECT_TRUE(open_gain(d, recno, g, stored));
        g.r.CPFADQ = "222.333.444-05";
        fields(g);
        if (!lots.empty()) stored = lots;
        complete_gain(d, g, stored);
        EXPECT_TRUE(leave_gain(d, g, stored));
        return recno;
    }

    // Four sales: a single property (exempt), a small-value car, shares and dollars.
    void four_sales() {
        typed_gain(GAIN_PROPERTY, [](Gain& g) {
            g.r.UNIC_IMOV = "S";
            g.r.USU_440 = "N";
            g.r.VAL_ALI = 300000;
            g.r.DATA_ALI = dmy(10, 5, 2020);
            g.r.DATA_ADQ = dmy(15, 3, 2010);
            g.VALOR_CUST = 100000;
        });
        typed_gain(GAIN_MOVABLE, [](Gain& g) {
            g.r.PEQ_VALOR = "S";
            g.r.VAL_ALI = 20000;
            g.r.DATA_ALI = dmy(5, 3, 2020);
            g.r.DATA_ADQ = dmy(10, 10, 2018);
            g.VALOR_CUST = 15000;
        });
        typed_gain(
            GAIN_HOLDING,
            [](Gain& g) {
                g.r.CODNATUR = 1;
                g.r.VAL_ALI = 50000;
                g.r.LEI_11083 = 2.50;
                g.r.IMPPAGO = 5997.50;
            },
            {lot(1, 1000, 10000, dmy(31, 12, 2019)), lot(3, 1000, 0, dmy(20, 8, 2020))});
        typed_gain(
            GAIN_CURRENCY,
            [](Gain& g) {
                g.r.CODNATUR = 10;
                g.r.VAL_ALI = 10000;
                g.r.IMPPAGO = 900;
            },
            {lot(1, 1000, 4000, dmy(31, 12, 2019)), lot(3, 1000, 0, dmy(15, 7, 2020))});
    }

    store::Imp07Record gain_record(std::uint32_t recno) {
        store::Imp07Record r;
        store::Table& t = d.list(7);
        t.go_to(recno);
        store::read_record(t, r);
        return r;
    }

    int live_records(int n, int number) {
        int count = 0;
        const Column gain(d.list(n), "BEM_NRO");
        for_each_record(d, n, [&](store::Table& r) { count += int(gain.num(r)) == number; });
        return count;
    }
};

TEST_F(GainTotalsTest, EveryGainFoldedIntoTheDeclaration) {
    four_sales();
    // Property: Result 1 200,000.00 exempt; car: 5,000.00 of small value; shares: 40,000.00 at
    // 15 % = 6,000.00 paid (5,997.50 plus 2.50 withheld); dollars: 6,000.00 at 15 % = 900.00 paid.
    // The gains less their tax due, as the exclusive income carries them, are what the cash
    // balance takes back out (ISENTNAO): 200,000.00 + 5,000.00 + 34,000.00 + 5,100.00.
    struct Total { const char* name; double value; };
    const Total totals[] = {
        {"I3_04UNICC", 200000.00}, {"I3_04GCPVC", 5000.00}, {"I3_04REDUC", 0},      {"I3_04EXTRC", 0},
        {"I4_02", 34000.00},       {"I4_11", 0},            {"I4_12", 5100.00},     {"I13_46", 6900.00},
        {"I13_48", 2.50},          {"ENTRADGP", 380000.00}, {"VALFUTUR", 0},        {"CUSTOANO", 14000.00},
        {"CUSTOANT", 115000.00},   {"ISENTNAO", 244100.00}, {"I3_04", 205000.00},
    };
    auto check = [&](const char* when) {
        for (const auto& t : totals) EXPECT_CENTS(d.get(t.name).number(), t.value) << t.name << " " << when;
    };
    check("after the forms");
    // Recomputing them, alone or with the whole computation, any number of times.
    SOMA_NTRIB(d);
    SOMA_NTRIB(d);
    check("twice");
    CALC(d, 7, 0);
    CALC(d, 7, 0);
    check("computed twice");
    EXPECT_CENTS(d.sum.I13_44, 205000.00);
    EXPECT_CENTS(d.sum.I13_45, 39100.00);
    // The holding's sale date came from its sale lot.
    EXPECT_EQ(gain_record(3).DATA_ALI, dmy(20, 8, 2020));
    EXPECT_EQ(d.reg.ULTIMOV, dmy(10, 5, 2020));  // the single-property exemption was used
}

TEST_F(GainTotalsTest, InstalmentSaleTypedOnlyIsRecomputed) {
    // Written by another program: only what is typed. Sold 10/05/2020 for 100,000.00 with
    // 2,000.00 brokerage, cost 60,000.00: gain 38,000.00, 38.7755102 % of the net 98,000.00.
    store::Table& t = d.list(7);
    ASSERT_TRUE(t.append_blank());
    const std::pair<const char*, Value> fields[] = {
        {"CPF", kTitular},       {"CPFALIEN", kTitular}, {"BEM_NRO", 1},       {"TIPO_BEM", 2},
        {"BEMBRASIL", "S"},      {"VAL_ALI", 100000.0},  {"VAL_CORR", 2000.0}, {"DATA_ALI", dmy(10, 5, 2020)},
        {"DATA_ADQ", dmy(1, 2, 2015)}, {"VEN_PRAZO", "S"}, {"CPFADQ", "222.333.444-05"},
        {"REC_MES06", 50000.0},  {"DIA_REC06", 10},      {"VAL_COR06", 2000.0},
        {"REC_MES09", 50000.0},  {"DIA_REC09", 15},
    };
    for (const auto& [name, value] : fields) t.put(name, value);
    t.commit();
    store::Table& l = d.list(8);
    ASSERT_TRUE(l.append_blank());
    l.put("CPF", Value(kTitular));
    l.put("BEM_NRO", Value(1));
    l.put("VALOR_CUST", Value(60000.0));
    l.commit();

    for (int run = 0; run < 2; ++run) {
        recompute_gains(d);
        const store::Imp07Record r = gain_record(1);
        EXPECT_CENTS(r.CUS_ATUAL, 60000.00);
        EXPECT_CENTS(r.GAN_TRIV, 38000.00);
        EXPECT_CENTS(r.VAL_IMPOSV, 5700.00);
        EXPECT_NEAR(r.PER_TRI, 38.775510, 1e-6);
        EXPECT_CENTS(r.VAL_TRI06, 18612.24);  // 48,000.00 x 38.7755102 %, cut
        EXPECT_CENTS(r.IMP_DEV06, 2791.83);
        EXPECT_CENTS(r.VAL_TRI09, 19387.75);
        EXPECT_CENTS(r.IMP_DEV09, 2908.16);
        EXPECT_CENTS(r.VAL_TRIBU, 37999.99);
        EXPECT_CENTS(r.VAL_IMPOSP, 5699.99);
        EXPECT_CENTS(r.VAL_RECOL, 100000.00);
        EXPECT_EQ(r.DATA_PAR, dmy(15, 9, 2020));
        EXPECT_EQ(r.PEQ_VALOR, "N");
        EXPECT_EQ(r.VENDAANT, "N");
        EXPECT_EQ(live_records(8, 1), 1) << run;
        // The gain less the tax due on the instalments, though none of it was paid.
        EXPECT_CENTS(d.sum.I4_02, 32300.01);
        EXPECT_CENTS(d.sum.ENTRADGP, 100000.00);
        EXPECT_CENTS(d.sum.CUSTOANT, 60000.00);
        EXPECT_CENTS(d.sum.ISENTNAO, 32300.01);
        EXPECT_CENTS(d.tax.TOTCORRET, 2000.00);
    }
}

TEST_F(GainTotalsTest, DeletedNumbersAreReused) {
    auto property = [](Gain& g) {
        g.r.VAL_ALI = 500000;
        g.r.DATA_ALI = dmy(10, 5, 2020);
        g.r.DATA_ADQ = dmy(1, 2, 2015);
        g.VALOR_CUST = 400000;
    };
    const std::uint32_t first = typed_gain(GAIN_PROPERTY, property);
    const std::uint32_t second = typed_gain(GAIN_PROPERTY, property);
    typed_gain(GAIN_PROPERTY, property);
    EXPECT_EQ(int(gain_record(second).BEM_NRO), 2);
    EXPECT_EQ(next_gain_number(d), 4);
    const double taxed = d.sum.I4_02;

    op.answer("N");
    EXPECT_FALSE(DEL_GP(d, second));
    EXPECT_EQ(live_records(7, 2), 1);
    op.answer("S");
    EXPECT_TRUE(DEL_GP(d, second));
    EXPECT_TRUE(op.saw("Deseja mesmo eliminar esse Ganho de Capital 2?"));
    EXPECT_EQ(live_records(7, 2), 0);
    EXPECT_EQ(live_records(8, 2), 0);  // its cost lot too
    EXPECT_EQ(live_records(8, 1), 1);
    EXPECT_EQ(live_records(8, 3), 1);
    EXPECT_CENTS(d.sum.I4_02, taxed * 2 / 3);  // the totals without it
    EXPECT_EQ(next_gain_number(d), 2);
    const std::uint32_t again = typed_gain(GAIN_MOVABLE, property);
    EXPECT_EQ(int(gain_record(again).BEM_NRO), 2);
    EXPECT_EQ(next_gain_number(d), 4);

    EXPECT_FALSE(DEL_GP(d, second));  // already deleted
    EXPECT_TRUE(op.saw(cp("Ganho de Capital não existente")));
    EXPECT_EQ(int(gain_record(first).BEM_NRO), 1);
}

TEST_F(GainTotalsTest, SinglePropertyAnswerFollowsThePropertiesOfTheAssetsList) {
    // Items 1-3 of the assets list: a car, a flat and, in the second case, a house sold in 2020
    // (nothing at the year's end: not counted).
    ASSERT_TRUE(access.open_working_copy(4));
    struct Case {
        const char* name;
        double house_now;
        const char* unic_imov;
    } cases[] = {{"one property held at both ends", 0, " "}, {"two properties", 90000, "N"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.list(4).zap();
        const std::tuple<int, int, double> assets[] = {{1, 21, 40000}, {2, 11, 200000}, {3, 12, c.house_now}};
        for (const auto& [item, code, now] : assets) {
            store::Table& t = d.list(4);
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(std::string(kTitular)));
            t.put("I7_1", Value(double(item)));
            t.put("I7_5", Value(double(code)));
            t.put("I7_3", Value(90000.0));
            t.put("I7_4", Value(now));
            t.commit();
        }
        const std::uint32_t recno = new_gain(d, GAIN_PROPERTY, true, kTitular);
        Gain g;
        CostLots lots;
        ASSERT_TRUE(open_gain(d, recno, g, lots));
        EXPECT_EQ(g.r.UNIC_IMOV, std::string(c.unic_imov));
        EXPECT_EQ(g.IMOVEIS, c.unic_imov[0] == 'N' ? 2 : 1);
    }
}

TEST_F(GainTotalsTest, IncompleteGainLeftWithoutBuyer) {
    four_sales();
    const double exempt = d.sum.I13_44, taxed = d.sum.I4_02, received = d.sum.ENTRADGP;
    const std::uint32_t recno = new_gain(d, GAIN_MOVABLE, true, kTitular);
    Gain g;
    CostLots lots;
    ASSERT_TRUE(open_gain(d, recno, g, lots));
    g.r.VAL_ALI = 90000;
    g.r.DATA_ALI = dmy(1, 6, 2020);
    g.r.DATA_ADQ = dmy(1, 6, 2019);
    g.VALOR_CUST = 10000;
    complete_gain(d, g, lots);
    op.answer("N");
    EXPECT_FALSE(leave_gain(d, g, lots));  // back to the form
    EXPECT_EQ(live_records(7, 5), 1);
    op.answer("S");
    EXPECT_TRUE(leave_gain(d, g, lots));
    EXPECT_TRUE(op.saw("Falta o CPF adquirente! Termina esse ganho incompleto?"));
    EXPECT_EQ(live_records(7, 5), 0);
    EXPECT_EQ(live_records(8, 5), 0);
    SOMA_NTRIB(d);
    EXPECT_CENTS(d.sum.I13_44, exempt);
    EXPECT_CENTS(d.sum.I4_02, taxed);
    EXPECT_CENTS(d.sum.ENTRADGP, received);
}

TEST_F(GainTotalsTest, FiveYearHistoryOfTheReliefs) {
    struct Case { Date recorded; const char* used; double applied; Date ultimov, ultresi; };
    const Date sold = dmy(10, 5, 2020);
    const Case cases[] = {
        {Date(), "N", 0, sold, Date()},
        {dmy(1, 3, 2014), "N", 0, sold, Date()},                        // more than five years: replaced
        {dmy(1, 3, 2016), "N", 0, dmy(1, 3, 2016), Date()},              // within five years: kept
        {Date(), "S", 0, Date(), Date()},                                // the exemption was not used
        {Date(), "S", 10000, Date(), sold},                              // the reinvestment relief was used
    };
    for (const auto& c : cases) {
        d.reg.ULTIMOV = c.recorded;
        d.reg.ULTRESI = Date();
        const std::uint32_t recno = typed_gain(GAIN_PROPERTY, [&](Gain& g) {
            g.r.UNIC_IMOV = "S";
            g.r.OUTRAVEN = "S";  // the form's five-year answer
            g.r.USU_440 = c.used;
            g.r.USA_ART31 = "S";
            g.r.VAL_PARTE = c.applied;
            g.r.VAL_ALI = 300000;
            g.r.DATA_ALI = sold;
            g.r.DATA_ADQ = dmy(1, 2, 2015);
            g.VALOR_CUST = 200000;
        });
        EXPECT_EQ(d.reg.ULTIMOV, c.ultimov) << DTOC(c.recorded) << c.used;
        EXPECT_EQ(d.reg.ULTRESI, c.ultresi) << DTOC(c.recorded) << c.used;
        // Deleting the sale takes its dates back out.
        op.answer("S");
        ASSERT_TRUE(DEL_GP(d, recno));
        EXPECT_EQ(d.reg.ULTIMOV, c.ultimov == sold ? Date() : c.ultimov);
        EXPECT_EQ(d.reg.ULTRESI, Date());
    }
}

}  // namespace
}  // namespace tarvo::tax::test
