/*
 * Exercises the rural-activity computations against a declaration opened by the TaxTest fixture.
 * SetUp opens the rural lists' working copies and switches the activity on with typed monthly
 * totals. Helpers append property, debt and cash-book rows and count the rows left in a list.
 * clear_rural wipes every rural list and record back to that starting state, so looped cases do
 * not see each other's rows. Each test sets fields on d.rural, d.reg or the lists, calls one entry
 * point (CALCRUR, SOMA_RUR, CALC, VEJARUR and others), and checks the figures in cents and the
 * operator's messages.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/cp850.h"
#include "core/text.h"
#include "tax/annual.h"
#include "tax/rural.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

using Kind = ScriptedOperator::Kind;

class RuralTest : public TaxTest {
protected:
    void SetUp() override {
        TaxTest::SetUp();
        // The list number is streamed into the failure so a list that fails to open is named; a
        // fatal failure here stops SetUp and gtest then skips the test body.
        for (int n : {7, 15, 16, 17, 18, 19, 21}) ASSERT_TRUE(access.open_working_copy(n)) << n;
        d.reg.TEMRURAL = "S";
        d.reg.ATV_BRASIL = "S";
        d.rural.TIPO_LANCA = 1;  // monthly totals typed
    }
    // The extra fields are put on the row just appended before a single commit, so the row is
    // stored complete; the record number returned serves later field() lookups.
    std::uint32_t property(char where, double share, Fields more = {}) {
        const std::uint32_t r = add(16, {{"ATV_BRASIL", std::string(1, where)}, {"I2R_01", "FAZENDA"}, {"I2R_04", share}});
        for (const auto& [name, value] : more) d.list(16).put(name, value);
        d.list(16).commit();
        return r;
    }
    // Before and now are the balances stored in I9R_2 and I9R_3, and paid goes to I9R_4; the tests
    // read the computed I9R_5 back from the returned row.
    std::uint32_t debt(char where, double before, double now, double paid = 0) {
        return add(18, {{"ATV_BRASIL", std::string(1, where)}, {"I9R_1", "FINANCIAMENTO"}, {"I9R_2", before},
                        {"I9R_3", now}, {"I9R_4", paid}});
    }
    // A property_number of 0 means no property, and it is stored as a double like the other
    // numeric fields written here.
    std::uint32_t entry(Date when, double value, int property_number, const char* kind, char where = 'S') {
        return add(19, {{"ATV_BRASIL", std::string(1, where)}, {"DT_LC", when}, {"VALOR", value},
                        {"NROIMO", double(property_number)}, {"TIPOCR", kind}});
    }
    // Counts the rows a walk from the top visits; after clear_rural or a switch-off this reaches
    // 0, so deleted rows are not visited.
    std::size_t live(int n) {
        std::size_t count = 0;
        store::Table& t = d.list(n);
        for (t.go_top(); !t.eof(); t.skip()) ++count;
        return count;
    }
    // Deletes every row of the six rural lists, commits each list, resets both rural records and
    // then restores the flags SetUp set. Each looped case therefore starts as a fresh test would,
    // with RUX_EXTER cleared so activity abroad stays off unless the case turns it on.
    void clear_rural() {
        for (int n : {15, 16, 17, 18, 19, 21}) {
            store::Table& t = d.list(n);
            for (t.go_top(); !t.eof(); t.skip()) t.delete_record();
            t.commit();
        }
        d.rural = {};
        d.rural_ext = {};
        d.rural.TIPO_LANCA = 1;
        d.reg.TEMRURAL = "S";
        d.reg.ATV_BRASIL = "S";
        d.reg.RUX_EXTER.clear();
    }
};

TEST_F(RuralTest, ResultOfTheActivityInBrazil) {
    struct Case {
        double revenue, expenses, prior;
        bool option;
        double result, offset, carry, taxable, nontaxable, year_loss;
    };
    // Case two traces the carry: the result of 100000 - 60000 = 40000 is fully offset by the 50000
    // brought in, which leaves 10000 to carry and 0 taxable. With the option (case three), 20 % of
    // the revenue, 20000, is taxable and the remaining 20000 of the result is non-taxable, with
    // nothing offset or carried.
    const Case cases[] = {
        {100000, 130000, 10000, false, -30000, 0, 40000, 0, 0, 30000},
        {100000, 60000, 50000, false, 40000, 40000, 10000, 0, 40000, 0},
        {100000, 60000, 50000, true, 40000, 0, 0, 20000, 20000, 0},
        {100000, 60000, 10000, false, 40000, 10000, 0, 30000, 10000, 0},
        {100000, 130000, 0, true, -30000, 0, 0, 20000, 0, 30000},  // the option on a loss
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.revenue << " " << c.expenses << " " << c.prior << " " << c.option);
        d.rural.I3_01OR = c.revenue;
        d.rural.I3_06OD = c.expenses;
        d.rural.I4R_04 = c.prior;
        d.rural.OPT_20 = c.option ? "S" : "N";
        ASSERT_TRUE(CALCRUR(d, 14, 'S'));
        EXPECT_CENTS(d.rural.I4R_01, c.revenue);
        EXPECT_CENTS(d.rural.I4R_02, c.expenses);
        EXPECT_CENTS(d.rural.I4R_03, c.result);
        // I4R_06 is 20 % of the 100000 revenue in every case, whether the option is chosen or not.
        EXPECT_CENTS(d.rural.I4R_06, 20000);
        EXPECT_CENTS(d.rural.I4R_05, c.offset);
        EXPECT_CENTS(d.rural.I5_08, c.carry);
        EXPECT_CENTS(d.rural.I4R_07, c.taxable);
        EXPECT_CENTS(d.rural.I6_10, c.nontaxable);
        // In case one the loss of the year, 130000 - 100000 = 30000, lands in both the registry
        // and the summary and is added to the prior 10000 to give the 40000 carried.
        EXPECT_CENTS(d.reg.PREJU_BR, c.year_loss);
        EXPECT_CENTS(d.sum.PREJRUR, c.year_loss);
        EXPECT_CENTS(d.sum.I13_07, c.taxable);
        EXPECT_CENTS(d.sum.I3_11, c.nontaxable);
        // In these cases VE_SENEG reports exactly whether a taxable result remains.
        EXPECT_EQ(VE_SENEG(d, 'S'), c.taxable > 0);
    }
}

TEST_F(RuralTest, AdvancesOfSalesForFutureDelivery) {
    struct Case { double advance, recognised, nontaxable, loss; };
    // Revenue 100000 against expenses 130000 gives a loss of 30000. An advance of 35000 exceeds
    // that loss by 5000, which is shown as non-taxable, and recognising 5000 brings that excess
    // down to 0.
    const Case cases[] = {
        {5000, 0, 0, 25000},       // the advance received reduces the loss of the year
        {35000, 0, 5000, 0},       // more than the loss: no loss left
        {35000, 5000, 0, 0},
    };
    for (const auto& c : cases) {
        d.rural.I3_01OR = 100000;
        d.rural.I3_06OD = 130000;
        d.rural.I5_09 = c.advance;
        d.rural.I5_10 = c.recognised;
        SALVE35(d, 'S');
        EXPECT_CENTS(d.rural.I6_10, c.nontaxable) << c.advance << " " << c.recognised;
        EXPECT_CENTS(d.sum.PREJRUR, c.loss) << c.advance << " " << c.recognised;
    }
}

TEST_F(RuralTest, PriorLossClearedAndRecomputed) {
    d.rural.I3_01OR = 100000;
    d.rural.I3_06OD = 60000;
    d.rural.I4R_04 = 50000;
    // CALCRUR first uses the 50000 brought in, so nothing is taxable; PREJ_RUR then clears that
    // prior loss and recomputes, which leaves the whole 40000 result taxable.
    CALCRUR(d, 14, 'S');
    EXPECT_CENTS(d.sum.I13_07, 0);
    PREJ_RUR(d, 'S');
    EXPECT_CENTS(d.rural.I4R_04, 0);
    EXPECT_CENTS(d.rural.I5_08, 0);
    EXPECT_CENTS(d.sum.I13_07, 40000);
}

TEST_F(RuralTest, CashBookEntryCountsAtThePropertysShareInTheSimpleBook) {
    struct Case { int book, property; double revenue; };
    const Case cases[] = {
        {0, 1, 500},   // simple book: half of the entry
        {2, 1, 1000},  // detailed book: all of it
        {0, 2, 250},   // the second property of Brazil (the one abroad does not count)
        {0, 0, 1000},  // no property
        {0, 3, 1000},  // a number beyond the list
    };
    // Brazil properties are numbered in order, skipping the one abroad: entry property 1 is the 50
    // % one and property 2 the 25 % one.
    property('S', 50);
    property('N', 10);
    property('S', 25);
    for (const auto& c : cases) {
        store::Table& book = d.list(19);
        // The book is emptied each round so that the entries of earlier cases do not add up.
        for (book.go_top(); !book.eof(); book.skip()) book.delete_record();
        d.rural.TIPO_LANCA = c.book;
        entry(Date::from_dmy(10, 3, 2020), 1000, c.property, "C");
        entry(Date::from_dmy(20, 3, 2020), 400, 0, "D");
        entry(Date(), 700, 0, "C");                                // without a date: not counted
        entry(Date::from_dmy(5, 3, 2020), 900, 0, "C", 'N');       // abroad: not in the book of Brazil
        // Only the dated Brazil entries count: the 1000 revenue scaled by the share when
        // TIPO_LANCA is 0, the 400 expense in full, and a result of revenue - 400.
        ASSERT_TRUE(SOMA_RUR(d, 0));
        EXPECT_CENTS(d.rural.I3_03OR, c.revenue) << c.book << " " << c.property;
        EXPECT_CENTS(d.rural.I3_03OD, 400) << c.book << " " << c.property;
        EXPECT_CENTS(d.rural.I4R_01, c.revenue) << c.book << " " << c.property;
        EXPECT_CENTS(d.rural.I4R_03, c.revenue - 400) << c.book << " " << c.property;
    }
}

// Without an entry in the book the full computation keeps the months typed; the book's own
// screen rebuilds them from the book (to zero when it is empty). Typed monthly totals are
// never replaced by the book.
TEST_F(RuralTest, FullComputationKeepsTypedMonthsWithoutABook) {
    // With TIPO_LANCA 0 and an empty book, CALC keeps the typed 3000 and carries it to the
    // summary, while SOMA_RUR rebuilds the month from the empty book.
    d.rural.TIPO_LANCA = 0;
    d.rural.I3_02OR = 3000;
    CALC(d, 7, 0);
    EXPECT_CENTS(d.rural.I4R_01, 3000);
    EXPECT_CENTS(d.sum.I13_07, 3000);
    EXPECT_TRUE(SOMA_RUR(d, 0));
    EXPECT_CENTS(d.rural.I3_02OR, 0);

    d.rural.TIPO_LANCA = 1;
    d.rural.I3_02OR = 3000;
    entry(Date::from_dmy(1, 2, 2020), 100, 0, "C");
    CALC(d, 7, 0);
    EXPECT_CENTS(d.rural.I3_02OR, 3000);
    // With TIPO_LANCA 2 the February entry of 100 replaces the typed 3000, whereas under 1 just
    // before the 3000 stayed.
    d.rural.TIPO_LANCA = 2;
    CALC(d, 7, 0);
    EXPECT_CENTS(d.rural.I3_02OR, 100);
}

TEST_F(RuralTest, ActivityAbroadConvertedWithTheSettingsDollarRate) {
    struct Case { double rate, reais, option_rs; };
    // The figures checked per property are (10000 - 4000) / 2 = 3000 dollars of result and 20 % of
    // 10000 / 2 = 1000 for the option; the reais figures are these times the rate, so a rate of
    // 5.0 gives 15000 and 5000.
    const Case cases[] = {
        {0, 15588.30, 5196.10},  // not set: the buying rate of 31/12/2020, 5.1961
        {5.0, 15000, 5000},
    };
    for (const auto& c : cases) {
        clear_rural();
        Declaration fresh(access);  // a declaration's own rate until the settings give one
        // A rate of 0 in a case means none is set, so the fresh declaration's own rate is copied
        // in.
        if (c.rate > 0) d.tax.NVALDOLAR = c.rate;
        else d.tax.NVALDOLAR = fresh.tax.NVALDOLAR;
        d.reg.RUX_EXTER = "S";
        const auto row = property('N', 100, {{"RECEXT", 10000.0}, {"DESEXT", 4000.0}, {"VALUSE", 2.0}});
        ASSERT_TRUE(CALCRUR(d, 14, 'N'));
        EXPECT_CENTS(field(16, row, "RESUS"), 3000) << c.rate;
        EXPECT_CENTS(field(16, row, "OPC20US"), 1000) << c.rate;
        EXPECT_CENTS(field(16, row, "OPC20RS"), c.option_rs) << c.rate;
        EXPECT_CENTS(d.rural_ext.I4R_01, 3000) << c.rate;
        EXPECT_CENTS(d.rural_ext.I4R_03, c.reais) << c.rate;
        EXPECT_CENTS(d.rural_ext.I4R_06, c.option_rs) << c.rate;
        EXPECT_CENTS(d.rural_ext.I4R_07, c.reais) << c.rate;
        EXPECT_CENTS(d.sum.I13_07, c.reais) << c.rate;
        // The 20 % option abroad.
        ASSERT_TRUE(OPTOU20(d, 'N', "S"));
        EXPECT_CENTS(d.rural_ext.I4R_07, c.option_rs) << c.rate;
        EXPECT_CENTS(d.sum.I13_07, c.option_rs) << c.rate;
        EXPECT_EQ(d.rural.OPT_20, "N");
        // Without the activity abroad switched on, abroad counts nothing.
        d.reg.RUX_EXTER = "N";
        // CALC_PREJU recomputes the summary, and with RUX_EXTER "N" the abroad result drops out of
        // it.
        CALC_PREJU(d);
        EXPECT_CENTS(d.sum.I13_07, 0) << c.rate;
    }
}

TEST_F(RuralTest, DebtsAmortisedOrTakenAndTheirVariation) {
    struct Case { double before, now, paid, amortised, interest, amorur, emprur; };
    // In case one the balance falls from 50000 to 30000, so 20000 is amortised and the other 6000
    // of the 26000 paid is interest. In case two the balance rises by 20000, which counts as
    // taken, and the 1000 paid is all interest.
    const Case cases[] = {
        {50000, 30000, 26000, 20000, 6000, 20000, 0},
        {30000, 50000, 1000, 0, 1000, 0, 20000},
        {10000, 10000, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        clear_rural();
        const auto row = debt('S', c.before, c.now, c.paid);
        debt('N', 1000, 0);  // abroad, while the activity abroad is off: not counted
        const RuralDebts totals = SOMA_DIV(d, 'S');
        EXPECT_CENTS(field(18, row, "I9R_5"), c.amortised) << c.before << " " << c.now;
        EXPECT_CENTS(totals.before, c.before);
        EXPECT_CENTS(totals.now, c.now);
        EXPECT_CENTS(totals.amortised, c.amortised);
        EXPECT_CENTS(totals.interest, c.interest);
        // CALC_PREJU carries the Brazil debt totals into the summary, registry and tax fields; the
        // abroad debt of 1000 reaches none of them.
        CALC_PREJU(d);
        EXPECT_CENTS(d.sum.AMORUR, c.amorur) << c.before << " " << c.now;
        EXPECT_CENTS(d.sum.EMPRUR, c.emprur) << c.before << " " << c.now;
        EXPECT_CENTS(d.reg.DIVAD_BR, c.now);
        EXPECT_CENTS(d.reg.DIVPG_BR, c.paid);
        EXPECT_CENTS(d.tax.DIVAN, c.before);
    }
}

TEST_F(RuralTest, TwentyPercentOptionAnswers) {
    struct Case { const char* answer; bool accepted; const char* stored; Kind shown; const char* text; };
    // Answers are taken in either case. "S" is stored with a warning message, lower-case "n" and a
    // blank are stored as "N" with only a status event, and anything else is refused with an error
    // and leaves "N".
    const Case cases[] = {
        {"S", true, "S", Kind::Message, "a perda do direito a compensação total do prejuízo!"},
        {"n", true, "N", Kind::Status, ""},
        {" ", true, "N", Kind::Status, ""},
        {"X", false, "N", Kind::Error, "Informe com 'S'(Sim) ou 'N'(Não) se optará pelos 20% da receita bruta."},
    };
    for (const auto& c : cases) {
        d.rural.OPT_20 = "N";
        // Counting the events before the call isolates the single message this answer may add.
        const std::size_t before = op.events().size();
        EXPECT_EQ(OPTOU20(d, 'S', c.answer), c.accepted) << c.answer;
        EXPECT_EQ(d.rural.OPT_20, c.stored) << c.answer;
        // No activity abroad: its record stays blank (else it would be saved as one).
        EXPECT_EQ(trim(d.rural_ext.OPT_20), "") << c.answer;
        if (*c.text) {
            ASSERT_EQ(op.events().size(), before + 1) << c.answer;
            EXPECT_EQ(op.events().back().kind, c.shown) << c.answer;
            EXPECT_NE(op.events().back().text.find(cp(c.text)), std::string::npos) << c.answer;
        } else {
            EXPECT_EQ(op.events().size(), before) << c.answer;
        }
    }
}

TEST_F(RuralTest, ConsumptionOrSalesBeyondTheStockAreRefused) {
    // The stock of B is 10 + 2 = 12, so consuming 5 leaves 7, selling 12 leaves 0, and selling 13
    // is refused. V1 holds 1, so consuming 2 is refused. A refused value stays in the record,
    // which is why herd_final then shows -1.
    d.rural.I7_1B = 10;
    d.rural.I7_3B = 2;
    d.rural.I7_1V1 = 1;
    struct Case { const char* field; double count; bool accepted; double final_stock; };
    const Case cases[] = {
        {"I7_4B", 5, true, 7},
        {"I7_5B", 12, true, 0},
        {"I7_5B", 13, false, -1},
        {"I7_2B", 0, true, 12},     // purchases never refuse
        {"I7_4V1", 2, false, -1},
        {"i7_5v1", 1, true, 0},
    };
    for (const auto& c : cases) {
        store::Imp15Record& r = d.rural;
        // The outgoing fields are zeroed so that only this case's field moves the stock.
        r.I7_4B = r.I7_5B = r.I7_4V1 = r.I7_5V1 = 0;
        r.set(UPPER(c.field), Value(c.count));
        // The species is the field name from its fifth character on, upper-cased, so "I7_4V1"
        // gives "V1". The lower-case "i7_5v1" is still passed to CALCRUR as typed and is accepted.
        const std::string species = UPPER(std::string(c.field).substr(4));
        EXPECT_EQ(CALCRUR(d, 15, 'S', c.field), c.accepted) << c.field << " " << c.count;
        EXPECT_EQ(herd_final(r, species), c.final_stock) << c.field << " " << c.count;
    }
    EXPECT_EQ(op.texts(Kind::Error).size(), 2u);
    EXPECT_TRUE(op.saw(cp("Atenção! Estoque Final negativo")));
}

TEST_F(RuralTest, MonthsWithExpensesAboveTheRevenueAreMarked) {
    d.rural.I3_01OR = 100;
    d.rural.I3_01OD = 150;  // marked
    d.rural.I3_02OR = 100;
    d.rural.I3_02OD = 100;  // equal: not marked
    d.rural.I3_11OD = 1;    // November: marked
    d.rural.I3_12OD = 500;  // December is never marked
    // Each month's OD is compared with its OR: January's 150 over 100 is marked, February's equal
    // amounts are not, and November's 1 against no revenue is marked.
    const std::array<bool, 12> marks = VE_DESPESAS(d);
    const std::array<bool, 12> expected = {true, false, false, false, false, false,
                                           false, false, false, false, true, false};
    EXPECT_EQ(marks, expected);
}

// The activity cannot be switched off while it holds figures that would be lost.
TEST_F(RuralTest, TurningTheActivityOffIsRefusedWhileFiguresAreLeft) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"taxable result", [&] { d.rural.I3_01OR = 5000; }},
        {"loss of the year", [&] { d.rural.I3_01OD = 5000; }},
        {"loss carried from before", [&] { d.rural.I4R_04 = 8000; }},
        {"debt of 2019 paid off", [&] { debt('S', 3000, 0); }},
        {"rural asset", [&] { add(17, {{"ATV_BRASIL", "S"}, {"I8R_1", "TRATOR"}, {"I8R_2", 90000.0}}); }},
        {"activity abroad", [&] {
             d.reg.RUX_EXTER = "S";
             property('N', 100, {{"RECEXT", 900.0}, {"VALUSE", 1.0}});
         }},
    };
    // Each case adds one kind of figure through a lambda that captures the fixture by reference,
    // and it runs after clear_rural and a Brazil property have been set up.
    for (const auto& [what, setup] : cases) {
        SCOPED_TRACE(what);
        clear_rural();
        property('S', 100);
        setup();
        const std::size_t errors = op.texts(Kind::Error).size();
        // The refusal keeps TEMRURAL "S", adds exactly one error, leaves the property in place and
        // does not set RURAL_APAGADO.
        EXPECT_FALSE(VEJARUR(d, "TEMRURAL", "N"));
        EXPECT_EQ(d.reg.TEMRURAL, "S");
        ASSERT_EQ(op.texts(Kind::Error).size(), errors + 1);
        EXPECT_EQ(op.texts(Kind::Error).back(), cp("Existem lançamentos na Atividade que devem ser retirados\n"
                                                   "antes da retirada da Atividade Rural!"));
        EXPECT_GE(live(16), 1u);
        EXPECT_FALSE(d.tax.RURAL_APAGADO);
    }
}

// Switched off with nothing left to lose, every rural row of the client goes, so that the
// save leaves none behind.
TEST_F(RuralTest, TurningTheActivityOffDeletesEveryRuralRow) {
    d.reg.RUX_EXTER = "S";
    d.rural.TIPO_LANCA = 0;
    d.rural.I7_1B = 40;
    d.rural.NOME_CONT = "CONTADOR";
    add(15, {{"ATV_BRASIL", "S"}});
    property('S', 100);
    property('N', 100);
    add(17, {{"ATV_BRASIL", "S"}, {"I8R_1", "CERCA"}});
    debt('S', 0, 0);
    // The two 700 entries net to zero, and the debt and asset carry no amounts, so nothing blocks
    // the switch-off; the ASSERT confirms a zero result before trying.
    entry(Date::from_dmy(3, 4, 2020), 700, 1, "C");  // revenue and expense cancel out
    entry(Date::from_dmy(9, 4, 2020), 700, 1, "D");
    // This adds a row to list 21, so that list too is shown to be emptied.
    PRIMEIRA_CONTA(d);
    CALC(d, 7, 0);
    ASSERT_EQ(to_cents(d.rural.I4R_03), 0);

    EXPECT_TRUE(VEJARUR(d, "TEMRURAL", "N"));
    EXPECT_EQ(d.reg.TEMRURAL, "N");
    EXPECT_EQ(d.reg.ATV_BRASIL, "");
    EXPECT_EQ(d.reg.RUX_EXTER, "");
    for (int n : {15, 16, 17, 18, 19, 21}) EXPECT_EQ(live(n), 0u) << "table " << n;
    EXPECT_EQ(d.rural.I7_1B, 0);
    EXPECT_EQ(d.rural.NOME_CONT, "");
    EXPECT_TRUE(d.tax.RURAL_APAGADO);
    EXPECT_TRUE(op.texts(Kind::Error).empty());
    // Switched on again: an empty activity.
    EXPECT_TRUE(VEJARUR(d, "TEMRURAL", "S"));
    EXPECT_EQ(d.reg.ATV_BRASIL, "S");
    EXPECT_EQ(d.rural.OPT_20, "N");
}

TEST_F(RuralTest, SwitchingTheActivityAbroadOffDeletesOnlyItsRows) {
    d.reg.RUX_EXTER = "S";
    d.rural.I3_01OR = 1000;
    property('S', 100);
    const auto abroad = property('N', 100, {{"RECEXT", 500.0}, {"VALUSE", 1.0}});
    // The switch-off is refused while the abroad property holds RECEXT 500. Once that is zeroed,
    // it deletes only that property, leaving the Brazil property and the 1000 of Brazil revenue in
    // I13_07.
    EXPECT_FALSE(VEJARUR(d, "RUX_EXTER", "N"));
    EXPECT_TRUE(op.saw(cp("antes da retirada da Atividade Rural no exterior!")));
    EXPECT_EQ(d.reg.RUX_EXTER, "S");

    d.list(16).go_to(abroad);
    d.list(16).put("RECEXT", Value(0.0));
    d.list(16).commit();
    EXPECT_TRUE(VEJARUR(d, "RUX_EXTER", "N"));
    EXPECT_EQ(d.reg.RUX_EXTER, "N");
    EXPECT_EQ(live(16), 1u);
    EXPECT_EQ(d.reg.TEMRURAL, "S");
    EXPECT_CENTS(d.sum.I13_07, 1000);
    // Without rural activity the activity abroad cannot be switched on.
    d.reg.TEMRURAL = "N";
    EXPECT_FALSE(VEJARUR(d, "RUX_EXTER", "S"));
}

TEST_F(RuralTest, FirstBankAccountOfTheBookIsTheCash) {
    PRIMEIRA_CONTA(d);
    // The second call adds no row, so the book holds a single cash account.
    PRIMEIRA_CONTA(d);
    ASSERT_EQ(live(21), 1u);
    store::Table& t = d.list(21);
    t.go_top();
    EXPECT_EQ(trim(t.get("NOM_BANCO").text()), "Dinheiro");
    EXPECT_EQ(trim(t.get("NRO_BANCO").text()), "000");
    EXPECT_EQ(trim(t.get("PAIS_CTA").text()), "BR");
    EXPECT_EQ(t.get("COD_CONTA").number(), 0);
}

TEST_F(RuralTest, PropertyShareAboveAHundredIsRefused) {
    // 100 % is the largest share accepted; 100.01 is refused with a message.
    EXPECT_TRUE(VE_PART_RURAL(op, 100));
    EXPECT_FALSE(VE_PART_RURAL(op, 100.01));
    EXPECT_TRUE(op.saw(cp("Confira a participação digitada. Não pode ser mais que 100%!")));
}

// The full computation carries the rural figures into the summary, and none without rural
// activity.
TEST_F(RuralTest, FullComputationCarriesTheFiguresIntoTheSummary) {
    d.reg.USAPADRAO = "N";
    income(30000);
    d.rural.I3_01OR = 100000;
    d.rural.I3_06OD = 60000;
    // The result of 40000 less the 10000 brought in leaves 30000 taxable and 10000 non-taxable.
    // The debt falling from 20000 to 5000 gives the 15000 in AMORUR, and I13_08 holds the 30000
    // income plus the rural 30000.
    d.rural.I4R_04 = 10000;  // taxable 30000.00, non-taxable 10000.00
    debt('S', 20000, 5000);
    FI1_T(d, 0);
    CALC(d, 7, 0);
    EXPECT_CENTS(d.sum.I13_07, 30000);
    EXPECT_CENTS(d.sum.I13_08, 60000);
    EXPECT_CENTS(d.sum.I3_11, 10000);
    EXPECT_CENTS(d.sum.I13_44, 10000);
    EXPECT_CENTS(d.sum.AMORUR, 15000);
    EXPECT_EQ(d.rural.OPT_20, "N");  // a blank option is kept as "N"
    EXPECT_CENTS(d.reg.TRIB_BR, 30000);

    // With TEMRURAL "N" a new CALC removes every rural figure, leaving I13_08 at the income alone.
    d.reg.TEMRURAL = "N";
    CALC(d, 7, 0);
    EXPECT_CENTS(d.sum.I13_07, 0);
    EXPECT_CENTS(d.sum.I13_08, 30000);
    EXPECT_CENTS(d.sum.I3_11, 0);
    EXPECT_CENTS(d.sum.AMORUR, 0);
    EXPECT_CENTS(d.reg.TRIB_BR, 0);
}

}  // namespace
}  // namespace tarvo::tax::test
