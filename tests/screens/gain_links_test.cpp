// The gain form's link to the assets list (the item number of the asset sold) and the
// options that name the gain lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "screens/gain_links.h"
#include "tax/gain_asset_link.h"
#include "tax/gain_records.h"
#include "tests/screens/list_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const Date kBought = Date::from_dmy(15, 3, 2000);

class GainLink : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        ASSERT_EQ(open_lists({20}), 0);
        // Item 1 a house with its address; item 2 a car valued on its second line; item 3
        // without a value before the next item; item 4 after it.
        add(4, {{"I7_0", 10.0}, {"I7_1", 1.0}, {"I7_2", "CASA, na Rua A 10!"}, {"I7_3", 150000.0}, {"I7_5", 11.0},
                {"I7_6", 1.0}, {"ENDEIMO", "RUA DAS FLORES"}, {"NUMIMO", "10"}, {"BAIRIMO", "CENTRO"},
                {"CEPIMO", "01001000"}, {"MUNICIMO", "SAO PAULO"}, {"UFIMO", "SP"}, {"DATA_IMO", Value(kBought)}});
        add(4, {{"I7_0", 30.0}, {"I7_1", 2.0}, {"I7_2", "CARRO"}, {"I7_5", 21.0}, {"I7_6", 2.0}});
        add(4, {{"I7_0", 40.0}, {"I7_2", "CONTINUACAO"}, {"I7_3", 40000.0}});
        add(4, {{"I7_0", 50.0}, {"I7_1", 3.0}, {"I7_2", "MOTO"}, {"I7_5", 21.0}, {"I7_6", 3.0}});
        add(4, {{"I7_0", 60.0}, {"I7_1", 4.0}, {"I7_2", "BARCO"}, {"I7_3", 9000.0}, {"I7_5", 23.0}, {"I7_6", 4.0}});
    }
    // A new gain of `kind` opened as its form opens it.
    void open(int kind, bool in_brazil = true) {
        const std::uint32_t recno = tax::new_gain(d, kind, in_brazil, kTitular);
        ASSERT_NE(recno, 0u);
        ASSERT_TRUE(tax::open_gain(d, recno, g, lots));
    }
    bool link(int item) { return tax::ACHA_BEM(d, tax::gain_env(d), g, lots, item); }
    std::uint32_t instalment(int reference, double value, Date date, bool posted = false) {
        return add(20, {{"REFEREN", double(reference)}, {"VALPARCE", value}, {"DATPARCE", Value(date)},
                        {"PARCELAN", Value(posted)}});
    }
    bool posted(std::uint32_t recno) {
        store::Table& t = d.list(20);
        t.go_to(recno);
        return t.get("PARCELAN").logical();
    }

    tax::Gain g;
    tax::CostLots lots;
};

TEST_F(GainLink, ItemZeroIsAcceptedWithItsReminder) {
    open(tax::GAIN_PROPERTY);
    ASSERT_TRUE(link(0));
    EXPECT_TRUE(op.saw("Digitando 0 o texto e o valor do custo deve ser"));
    EXPECT_EQ(g.r.NRO_ITEM, 0);
    EXPECT_TRUE(is_blank(g.r.ESPC_BEM));
    EXPECT_CENTS(g.VALOR_CUST, 0);
}

TEST_F(GainLink, AnItemNotInTheListIsRefusedAndChangesNothing) {
    open(tax::GAIN_PROPERTY);
    g.r.ESPC_BEM = "TYPED";
    ASSERT_FALSE(link(9));
    EXPECT_TRUE(op.saw(cp("Item não localizado")));
    EXPECT_EQ(g.r.NRO_ITEM, 0);
    EXPECT_EQ(trim(g.r.ESPC_BEM), "TYPED");
    EXPECT_TRUE(g.r.DATA_ADQ.empty());
}

// A property: the description cleaned into an empty field, the value at the end of 2019 as
// the cost, the address with its street type and the acquisition date; its first cost lot.
TEST_F(GainLink, APropertyTakesItsDescriptionCostAddressAndDate) {
    open(tax::GAIN_PROPERTY);
    ASSERT_TRUE(link(1));
    EXPECT_EQ(g.r.NRO_ITEM, 1);
    EXPECT_EQ(trim(g.r.ESPC_BEM), "CASA na Rua A 10");
    EXPECT_CENTS(g.VALOR_CUST, 150000);
    EXPECT_EQ(trim(g.r.RUAIMO), "RUA");
    EXPECT_EQ(trim(g.r.ENDEIMO), "RUA DAS FLORES");
    EXPECT_EQ(trim(g.r.CEPIMO), "01001000");
    EXPECT_EQ(trim(g.r.MUNICIMO), "SAO PAULO");
    EXPECT_EQ(g.r.DATA_ADQ, kBought);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_CENTS(lots[0].r.VALOR_CUST, 150000);
    EXPECT_EQ(lots[0].r.DATA_CUST, kBought);
    EXPECT_FALSE(op.saw("Esse imovel tem parcelas"));
}

TEST_F(GainLink, TheCostFollowsTheItemsLinesUntilTheNextItem) {
    struct Case {
        int item;
        double cost;
        bool not_located;
    };
    for (const Case c : {Case{2, 40000, false}, Case{3, 0, true}, Case{4, 9000, false}}) {
        SCOPED_TRACE(c.item);
        open(tax::GAIN_MOVABLE);
        g.r.ESPC_BEM = "TYPED";
        const std::size_t told = op.texts(ScriptedOperator::Kind::Message).size();
        ASSERT_TRUE(link(c.item));
        EXPECT_CENTS(g.VALOR_CUST, c.cost);
        const auto messages = op.texts(ScriptedOperator::Kind::Message);
        EXPECT_EQ(messages.size(), told + (c.not_located ? 1 : 0));
        if (c.not_located) {
            EXPECT_EQ(messages.back(), cp("ATENÇÃO! Valor de aquisição não localizado."));
        }
        // A movable asset keeps its typed description and takes no address.
        EXPECT_EQ(trim(g.r.ESPC_BEM), "TYPED");
        EXPECT_TRUE(is_blank(g.r.ENDEIMO));
    }
}

// An earlier-year sale with a taxable percentage: the cost is the part not yet taxed of what
// was received; an acquisition in lots keeps its lots' total.
TEST_F(GainLink, EarlierYearSalesAndLotsKeepTheirOwnCost) {
    open(tax::GAIN_MOVABLE);
    g.r.VENDAANT = "S";
    g.r.PER_TRI = 40;
    g.r.VAL_RECOL = 1234.56;
    ASSERT_TRUE(link(4));
    // 60 % of 1,234.56 is 740.736, cut to cents.
    EXPECT_CENTS(g.VALOR_CUST, 740.73);
    EXPECT_FALSE(op.saw(cp("não localizado")));

    open(tax::GAIN_MOVABLE);
    g.r.PARCOMPRA = "S";
    lots = {tax::CostLot{}};
    lots[0].r.VALOR_CUST = 123;
    lots[0].r.DATA_CUST = kBought;
    ASSERT_TRUE(link(4));
    EXPECT_CENTS(g.VALOR_CUST, 0);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_CENTS(g.CUST_ITOT, 123);
}

// The instalments paid for the property, when the operator says so: posted as cost lots in
// their order, marked posted and stored with the gain; those posted before and the heirs'
// shares are left alone. Declined, nothing is posted.
TEST_F(GainLink, ThePropertysInstalmentsArePostedAsCostLots) {
    const std::uint32_t first = instalment(1, 1000, Date::from_dmy(10, 1, 2020));
    const std::uint32_t second = instalment(1, 2000, Date::from_dmy(10, 2, 2020));
    const std::uint32_t before = instalment(1, 500, Date::from_dmy(10, 12, 2019), true);
    const std::uint32_t other = instalment(4, 700, Date::from_dmy(10, 1, 2020));
    add(20, {{"REFEREN", 1.0}, {"NOMEDEPEN", "HERDEIRO"}, {"NRODEPEN", 1.0}, {"PERCENT", 50.0}});

    open(tax::GAIN_PROPERTY);
    op.answer("N");
    ASSERT_TRUE(link(1));
    EXPECT_TRUE(op.saw("Esse imovel tem parcelas a serem"));
    EXPECT_EQ(lots.size(), 1u);
    EXPECT_FALSE(posted(first));

    open(tax::GAIN_PROPERTY);
    op.answer("S");
    ASSERT_TRUE(link(1));
    EXPECT_EQ(trim(g.r.PARCOMPRA), "S");
    ASSERT_EQ(lots.size(), 3u);
    EXPECT_CENTS(lots[1].r.VALOR_CUST, 1000);
    EXPECT_EQ(lots[2].r.DATA_CUST, Date::from_dmy(10, 2, 2020));
    EXPECT_CENTS(g.CUST_ITOT, 153000);
    EXPECT_TRUE(posted(first));
    EXPECT_TRUE(posted(second));
    EXPECT_TRUE(posted(before));
    EXPECT_FALSE(posted(other));
    // Stored with the gain: opened again, the lots are there.
    tax::Gain again;
    tax::CostLots stored;
    ASSERT_TRUE(tax::open_gain(d, g.recno, again, stored));
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(trim(again.r.PARCOMPRA), "S");
    EXPECT_EQ(op.unused_answers(), 0u);
}

// The instalments of the house (item 1) and of a flat (item 5), a house instalment posted
// before to another sale, and a heir's share of the house.
class GainInstalments : public GainLink {
protected:
    void SetUp() override {
        GainLink::SetUp();
        add(4, {{"I7_0", 70.0}, {"I7_1", 5.0}, {"I7_2", "APARTAMENTO"}, {"I7_3", 80000.0}, {"I7_5", 12.0},
                {"I7_6", 5.0}, {"DATA_IMO", Value(Date::from_dmy(1, 6, 2010))}});
        first = instalment(1, 1000, Date::from_dmy(10, 1, 2020));
        second = instalment(1, 2000, Date::from_dmy(10, 2, 2020));
        before = instalment(1, 500, Date::from_dmy(10, 12, 2019), true);
        flat = instalment(5, 3000, Date::from_dmy(10, 3, 2020));
        add(20, {{"REFEREN", 1.0}, {"NOMEDEPEN", "HERDEIRO"}, {"NRODEPEN", 1.0}, {"PERCENT", 50.0}});
        rows = records(20).size();
    }
    // A new property gain linked to `item`, its instalments posted at the operator's word.
    std::uint32_t posted_gain(int item) {
        open(tax::GAIN_PROPERTY);
        op.answer("S");
        EXPECT_TRUE(link(item));
        return g.recno;
    }
    // The gain being edited left with a buyer: kept.
    void keep() {
        g.r.CPFADQ = "111.444.777-35";
        EXPECT_TRUE(tax::leave_gain(d, g, lots));
    }
    std::size_t stored_lots(std::uint32_t recno) {
        tax::Gain again;
        tax::CostLots stored;
        EXPECT_TRUE(tax::open_gain(d, recno, again, stored));
        return stored.size();
    }
    // Posted marks of the house's two instalments, the one posted before and the flat's.
    std::vector<bool> marks() { return {posted(first), posted(second), posted(before), posted(flat)}; }

    std::uint32_t first = 0, second = 0, before = 0, flat = 0;
    std::size_t rows = 0;
};

// A gain that does not survive (left incomplete and ended, or deleted with its own key) gives
// the house's instalments back: they are not posted, and the sale typed again is offered them
// and costs what it cost before. The instalment posted before, the flat's instalment posted to
// a kept gain and the heir's share stay as they were; no row is lost.
TEST_F(GainInstalments, AGainDroppedGivesItsInstalmentsBack) {
    posted_gain(5);
    keep();
    struct Case {
        const char* how;
        bool deleted;  // with DEL_GP, else left incomplete
    };
    for (const Case c : {Case{"left incomplete", false}, Case{"deleted", true}, Case{"left incomplete again", false}}) {
        SCOPED_TRACE(c.how);
        const std::uint32_t recno = posted_gain(1);
        ASSERT_EQ(lots.size(), 3u);
        EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, true}));
        op.answer("S");
        if (c.deleted) {
            EXPECT_TRUE(tax::DEL_GP(d, recno));
        } else {
            EXPECT_TRUE(tax::leave_gain(d, g, lots));
        }
        EXPECT_EQ(marks(), (std::vector<bool>{false, false, true, true}));
        EXPECT_EQ(records(20).size(), rows);

        // Typed again: offered and posted, the cost whole.
        const std::size_t asked = op.texts(ScriptedOperator::Kind::YesNo).size();
        posted_gain(1);
        EXPECT_EQ(op.texts(ScriptedOperator::Kind::YesNo).size(), asked + 1);
        ASSERT_EQ(lots.size(), 3u);
        EXPECT_CENTS(g.CUST_ITOT, 153000);
        EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, true}));
        // Ended incomplete as well, for the next case.
        op.answer("S");
        EXPECT_TRUE(tax::leave_gain(d, g, lots));
        EXPECT_EQ(marks(), (std::vector<bool>{false, false, true, true}));
    }
    EXPECT_EQ(op.unused_answers(), 0u);
}

// A gain that is kept keeps its instalments posted: left with a buyer, or the operator
// declining to end it incomplete or to delete it.
TEST_F(GainInstalments, AGainKeptKeepsItsInstalmentsPosted) {
    struct Case {
        const char* how;
        const char* answer;  // to the question asked on leaving or deleting; none: left with a buyer
        bool deleting;
    };
    for (const Case c : {Case{"left with a buyer", nullptr, false}, Case{"not ended", "N", false},
                         Case{"not deleted", "N", true}}) {
        SCOPED_TRACE(c.how);
        const std::uint32_t recno = posted_gain(1);
        if (!c.answer) {
            keep();
        } else {
            op.answer(c.answer);
            EXPECT_FALSE(c.deleting ? tax::DEL_GP(d, recno) : tax::leave_gain(d, g, lots));
        }
        EXPECT_TRUE(posted(first));
        EXPECT_TRUE(posted(second));
        EXPECT_EQ(stored_lots(recno), 3u);
        // Given back for the next case.
        op.answer("S");
        ASSERT_TRUE(tax::DEL_GP(d, recno));
        ASSERT_FALSE(posted(first));
    }
    EXPECT_EQ(op.unused_answers(), 0u);
}

// Deleting a kept gain unposts the instalments it holds and no others: not the other
// property's, and not those another gain of the same item holds, even when a lot of the
// deleted gain has the same value and date.
TEST_F(GainInstalments, DeletingAKeptGainUnpostsItsOwnInstalmentsOnly) {
    const std::uint32_t house = posted_gain(1);
    keep();
    const std::uint32_t apartment = posted_gain(5);
    keep();
    // A second sale of the house, nothing left to post, with a lot typed like the first instalment.
    open(tax::GAIN_PROPERTY);
    ASSERT_TRUE(link(1));
    tax::CostLot typed;
    typed.r.VALOR_CUST = 1000;
    typed.r.DATA_CUST = Date::from_dmy(10, 1, 2020);
    lots.push_back(typed);
    g.r.PARCOMPRA = "S";
    keep();
    const std::uint32_t part = g.recno;
    EXPECT_EQ(stored_lots(part), 2u);

    op.answer("S");
    ASSERT_TRUE(tax::DEL_GP(d, part));
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, true}));

    op.answer("S");
    ASSERT_TRUE(tax::DEL_GP(d, apartment));
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(stored_lots(house), 3u);

    op.answer("S");
    ASSERT_TRUE(tax::DEL_GP(d, house));
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(records(20).size(), rows);
    EXPECT_EQ(op.unused_answers(), 0u);
}

TEST(GainOptions, NameTheListOfEachGain) {
    struct Case {
        int kind;
        bool in_brazil, dependants;
        int option;
    };
    for (const Case c : {Case{1, true, false, 81}, Case{2, true, false, 82}, Case{2, false, false, 822},
                         Case{3, true, false, 83}, Case{5, true, false, 84}, Case{1, true, true, 85},
                         Case{2, false, true, 862}, Case{5, true, true, 88}}) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(gain_option(c.kind, c.in_brazil, c.dependants), c.option);
        const GainOption back = split_gain_option(c.option);
        EXPECT_EQ(back.option, c.option > 100 ? c.option / 10 : c.option);
        EXPECT_EQ(back.in_brazil, c.in_brazil);
    }
    EXPECT_EQ(split_gain_option(821).option, 82);
    EXPECT_TRUE(split_gain_option(861).in_brazil);
}

}  // namespace
