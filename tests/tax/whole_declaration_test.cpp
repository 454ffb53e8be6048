// The whole declaration computed from its lists (BALANCO) and the register's summaries of the
// client list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/catalogue.h"
#include "tax/annual.h"
#include "tax/whole_declaration.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

class WholeDeclarationTest : public TaxTest {
protected:
    // Every value of the declaration (its two records, the computation's own values) and
    // every record of the lists, as text, to tell whether anything changed.
    std::map<std::string, std::string> snapshot() {
        std::map<std::string, std::string> out;
        for (int n : {1, 9})
            for (const store::FieldDef& f : store::find_table(n)->fields) {
                const Value v = d.get(f.name);
                out[std::to_string(n) + "." + f.name] = v.is_number() ? std::to_string(v.number()) : v.text();
            }
        for (const auto& [name, member] : TaxValues::numbers()) out[std::string("tax.") + name] = std::to_string(d.tax.*member);
        for (int n : {2, 3, 4, 5, 6, 7, 8, 10, 12}) {
            if (!d.list_open(n)) continue;
            store::Table& t = d.list(n);
            t.set_order(0);
            int k = 0;
            for (t.go_top(); !t.eof(); t.skip()) out["list " + std::to_string(n) + "#" + std::to_string(++k)] = std::string(t.record_image());
        }
        return out;
    }
};

// A sale received in instalments that another program wrote with only its typed fields: the
// whole computation computes it as its form would (sold 10/05/2020 for 100,000.00 with
// 2,000.00 brokerage, cost 60,000.00: a gain of 38,000.00, 32,300.01 of it net of the tax due
// on the instalments) and its totals enter the declaration; computed again, nothing changes.
TEST_F(WholeDeclarationTest, AGainTypedElsewhereIsComputedAndComputingAgainChangesNothing) {
    ASSERT_EQ(open_lists({7, 8}), 0);
    income(60000, {{"I1_5", 5000.0}});
    add(7, {{"CPFALIEN", kTitular}, {"BEM_NRO", 1}, {"TIPO_BEM", 2}, {"BEMBRASIL", "S"}, {"VAL_ALI", 100000.0},
            {"VAL_CORR", 2000.0}, {"DATA_ALI", Date::from_dmy(10, 5, 2020)}, {"DATA_ADQ", Date::from_dmy(1, 2, 2015)},
            {"VEN_PRAZO", "S"}, {"CPFADQ", "222.333.444-05"}, {"REC_MES06", 50000.0}, {"DIA_REC06", 10},
            {"VAL_COR06", 2000.0}, {"REC_MES09", 50000.0}, {"DIA_REC09", 15}});
    add(8, {{"BEM_NRO", 1}, {"VALOR_CUST", 60000.0}});
    BALANCO(d);
    EXPECT_CENTS(d.sum.I4_02, 32300.01);
    EXPECT_CENTS(d.sum.ENTRADGP, 100000.00);
    EXPECT_CENTS(d.sum.I13_45, 32300.01);
    EXPECT_CENTS(d.sum.I13_36, 1067.68);  // the annual tax of 60,000.00 less the 5,000.00 withheld
    const auto first = snapshot();
    BALANCO(d);
    const auto second = snapshot();
    for (const auto& [name, value] : first) EXPECT_EQ(second.at(name), value) << name;
    EXPECT_EQ(second.size(), first.size());
}

TEST_F(WholeDeclarationTest, RegisterSummariesCountMonthsAndMarkRecordsWithoutAPositiveMonth) {
    ASSERT_EQ(open_lists({7}), 0);
    // A taxed gain whose tax was all paid; variable income whose loss exceeds the gain.
    add(7, {{"TIPO_BEM", 2}, {"VAL_ALI", 10.0}, {"CUS_ATUAL", 5.0}, {"VAL_TRIBU", 5.0}, {"IMP_DEV04", 3.0},
            {"IMP_PAG04", 3.0}});
    add(7, {{"TIPO_BEM", 1}, {"VAL_ALI", 10.0}, {"CUS_ATUAL", 50.0}, {"VAL_TRIBU", 5.0}, {"IMP_DEV04", 9.0}});  // a loss: not counted
    add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", 25}, {"REC_MES01", 1.0}});
    add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", 27}, {"REC_MES01", 4.0}});
    add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", 25}, {"DAY_TRADE", "2"}, {"REC_MES06", 9.0}});
    add(12, {{"I2_712", -4.0}});
    d.sum.QTD_QUOTA = 2;
    d.sum.I13_37 = 123.45;
    register_summaries(d);
    EXPECT_EQ(d.reg.NRCLEAO, 0);
    EXPECT_EQ(d.reg.NRGCAPIT, -1);
    EXPECT_EQ(d.reg.DFGCAPIT, 0);
    EXPECT_EQ(d.reg.NRRVARIV, -1);
    EXPECT_EQ(d.reg.NRQUOTA, 2);
    EXPECT_EQ(d.reg.DFQUOTA, 123.45);
}

}  // namespace
}  // namespace tarvo::tax::test
