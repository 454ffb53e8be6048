#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/date.h"

using namespace tarvo;

TEST(Date, EmptyDateAndFormats) {
    Date empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(DTOC(empty), "  /  /    ");
    EXPECT_EQ(DTOS(empty), "        ");
    EXPECT_EQ(empty.day(), 0);
    EXPECT_TRUE((empty + 5).empty());

    Date d = Date::from_dmy(29, 2, 2020);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(DTOC(d), "29/02/2020");
    EXPECT_EQ(DTOS(d), "20200229");
    EXPECT_EQ(d.day_of_week(), 7);  // a Saturday
    EXPECT_EQ(DTOC(d + 1), "01/03/2020");
    EXPECT_EQ((Date::from_dmy(1, 1, 2021) - Date::from_dmy(1, 1, 2020)), 366);
    EXPECT_TRUE(Date::from_dmy(29, 2, 2021).empty());
    EXPECT_TRUE(Date::from_dmy(31, 4, 2021).empty());
}

TEST(Date, ParsingRoundTrips) {
    struct Case { const char* ctod; const char* dtos; };
    const Case cases[] = {
        {"30/04/2021", "20210430"}, {"01/01/1900", "19000101"}, {"31/12/99", "19991231"},
        {"05/06/21", "20210605"}, {"  /  /    ", "        "}, {"32/01/2021", "        "},
        {"aa/01/2021", "        "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DTOS(CTOD(c.ctod)), c.dtos) << c.ctod;
        EXPECT_EQ(DTOS(STOD(c.dtos)), c.dtos);
    }
    // Every day of 1900..2100 survives the day-number conversion.
    for (Date d = Date::from_dmy(1, 1, 1900); d < Date::from_dmy(1, 1, 2100); d = d + 1)
        ASSERT_EQ(Date::from_dmy(d.day(), d.month(), d.year()), d);
}

TEST(Clock, FakeClockCrossesMidnight) {
    FakeClock fake(Date::from_dmy(31, 12, 2020), 86399);
    set_clock(&fake);
    EXPECT_EQ(TIME(), "23:59:59");
    fake.sleep(std::chrono::milliseconds(1500));
    EXPECT_EQ(DTOC(today()), "01/01/2021");
    EXPECT_EQ(seconds_since_midnight(), 0);
    set_clock(nullptr);
    EXPECT_GT(today().year(), 2000);
}
