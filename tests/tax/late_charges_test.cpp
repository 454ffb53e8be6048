#include <gtest/gtest.h>

#include "data/embedded.h"
#include "store/catalogue.h"
#include "store/shipped.h"
#include "tax/due_dates.h"
#include "tax/late_charges.h"
#include "tax_fixture.h"

namespace tarvo::tax::test {
namespace {

Date dmy(int d, int m, int y) { return Date::from_dmy(d, m, y); }

TEST(DueDates, LastBusinessDayOfTheMonth) {
    struct Case { int month, year, offset; Date want; };
    const Case cases[] = {
        {1, 2020, 2, dmy(28, 2, 2020)},    // 29/02/2020 is a Saturday
        {2, 2020, 2, dmy(31, 3, 2020)},
        {4, 2020, 2, dmy(29, 5, 2020)},    // 31/05 a Sunday
        {11, 2020, 2, dmy(30, 12, 2020)},  // 31 December is no banking day
        {12, 2020, 2, dmy(29, 1, 2021)},   // into the next year; 31/01/2021 a Sunday
        {3, 2021, 1, dmy(31, 3, 2021)},    // offset 1: the month itself
        {12, 2022, 1, dmy(30, 12, 2022)},  // 31/12/2022 a Saturday: Friday 30, no further
        {12, 2018, 1, dmy(28, 12, 2018)},  // 31/12/2018 a Monday: 30 a Sunday, back to Friday
    };
    for (const auto& c : cases) EXPECT_EQ(DTOC(ULT_DIA(c.month, c.year, c.offset)), DTOC(c.want)) << c.month << "/" << c.year;
}

TEST(DueDates, FirstBusinessDayAfter) {
    struct Case { Date from, want; };
    const Case cases[] = {
        {dmy(28, 2, 2020), dmy(2, 3, 2020)},
        {dmy(10, 6, 2020), dmy(11, 6, 2020)},
        {dmy(31, 12, 2020), dmy(4, 1, 2021)},  // 1 January, then Saturday the 2nd
        {dmy(30, 4, 2020), dmy(4, 5, 2020)},   // 1 May, then Saturday the 2nd
        {dmy(5, 6, 2020), dmy(8, 6, 2020)},    // Friday to Monday
        {dmy(30, 12, 2020), dmy(4, 1, 2021)},  // 31 December, 1 January, then the weekend
        {dmy(28, 4, 2023), dmy(2, 5, 2023)},   // the weekend ends on 1 May
    };
    for (const auto& c : cases) EXPECT_EQ(DTOC(PROX_DIA(c.from)), DTOC(c.want)) << DTOC(c.from);
}

const SelicRates kRates = {{"202001", 0.38}, {"202002", 0.29}, {"202003", 0.34}, {"202004", 0.28},
                           {"202005", 0.24}, {"202006", 0.21}, {"202007", 0.19}, {"202008", 0.16},
                           {"202009", 0.16}, {"202010", 0.16}, {"202011", 0.15}, {"202012", 0.16},
                           {"202101", 0.15}, {"202102", 0.13}, {"202103", 0.20}};

TEST(LateCharges, FineByDayInterestByMonth) {
    struct Case { Date due, paid; int days; double fine, interest; };
    const Case cases[] = {
        {dmy(28, 2, 2020), dmy(28, 2, 2020), 0, 0, 0},     // on the due date
        {dmy(28, 2, 2020), dmy(20, 2, 2020), 0, 0, 0},     // early
        {dmy(28, 2, 2020), dmy(29, 2, 2020), 1, 0.33, 0},  // late within the due month
        {dmy(28, 2, 2020), dmy(2, 3, 2020), 3, 0.99, 1.00},  // first business day after: late all the same
        {dmy(28, 2, 2020), dmy(28, 4, 2020), 60, 19.80, 1.34},
        {dmy(28, 2, 2020), dmy(30, 4, 2020), 62, 20.00, 1.34},  // fine capped
        {dmy(31, 3, 2020), dmy(31, 3, 2021), 365, 20.00, 2.99},  // SELIC April 2020 - February 2021
    };
    for (const auto& c : cases) {
        const LateCharges lc = late_charges(c.due, c.paid, kRates);
        EXPECT_EQ(lc.days_late, c.days) << DTOC(c.paid);
        EXPECT_CENTS(lc.fine_pct, c.fine) << DTOC(c.paid);
        EXPECT_CENTS(lc.interest_pct, c.interest) << DTOC(c.paid);
        EXPECT_FALSE(lc.rates_missing);
    }
}

TEST(LateCharges, AmountsInCentsAndMissingRates) {
    const LateCharges lc = late_charges(dmy(28, 2, 2020), dmy(2, 3, 2020), kRates);
    EXPECT_CENTS(lc.fine(100), 0.99);
    EXPECT_CENTS(lc.interest(100), 1.00);
    EXPECT_CENTS(lc.total(100), 101.99);

    // A month without its rate counts nothing and is reported.
    const LateCharges gap = late_charges(dmy(28, 2, 2020), dmy(30, 4, 2020), SelicRates{});
    EXPECT_TRUE(gap.rates_missing);
    EXPECT_CENTS(gap.interest_pct, 1.00);
}

class SelicTableTest : public TaxTest {};

TEST_F(SelicTableTest, RatesComeFromTheInstalledTable) {
    EXPECT_TRUE(load_selic(access).empty());  // no table 51 in this installation
    const store::TableDef* ufirm = store::find_table(51);
    ASSERT_NE(ufirm, nullptr);
    for (const auto& f : embedded_data_files()) {
        if (f.name == "UFIRM.csv") {
            ASSERT_EQ(store::build_table_from_csv(*ufirm, f.content, access.path_of(*ufirm)), "");
        }
    }
    std::string latest;
    const SelicRates rates = load_selic(access, &latest);
    EXPECT_CENTS(rates.at("202001"), 0.38);
    EXPECT_CENTS(rates.at("202103"), 0.20);
    EXPECT_EQ(latest, rates.rbegin()->first);
    EXPECT_FALSE(access.is_open({51, store::Role::Table}));

    d.tax.SELIC_LOADED = false;
    EXPECT_EQ(selic_of(d).size(), rates.size());
    EXPECT_EQ(d.tax.ANOMES, latest);
}

}  // namespace
}  // namespace tarvo::tax::test
