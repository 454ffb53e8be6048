#include <gtest/gtest.h>

#include "core/cp850.h"
#include "shell/reminders.h"

using namespace tarvo;

TEST(Reminders, ShownOnceWhenTheirTimeHasCome) {
    const Date today = Date::from_dmy(14, 4, 2021);
    const std::vector<AgendaEntry> agenda = {
        {"ANA", "1430", "Ligar para o cliente", today, true},
        {"ANA", "0900", "Ja passou", today, true},
        {"ANA", "1500", "Sem aviso", today, false},
        {"BETO", "1430", "De outro operador", today, true},
        {"ANA", "1430", "Outro dia", today + 1, true},
        {"ANA", "1445", "Reuniao", today, true},
    };
    Reminders r;
    r.load(agenda, "ANA", today, 1000);
    EXPECT_EQ(r.pending(), 2u);
    EXPECT_TRUE(r.take_due(1429).empty());
    // A key pressed only at 14:31 still shows the 14:30 reminder, and only once.
    auto due = r.take_due(1431);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].ANOTAG, "Ligar para o cliente");
    EXPECT_TRUE(r.take_due(1431).empty());
    due = r.take_due(1600);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].ANOTAG, "Reuniao");
    EXPECT_EQ(r.pending(), 0u);
    EXPECT_EQ(cp850_to_utf8(Reminders::warning(1431, "Ligar")), "ATENÇÃO - 14:31 Ligar");
    EXPECT_EQ(hhmm_of(14 * 3600 + 30 * 60 + 59), 1430);
}

TEST(Reminders, BackupReminderIntervalsAndEnd) {
    struct Case { Date today, last; bool due; };
    const Case cases[] = {
        {Date::from_dmy(10, 4, 2021), Date::from_dmy(5, 4, 2021), true},    // 5 days outside May
        {Date::from_dmy(10, 4, 2021), Date::from_dmy(6, 4, 2021), false},
        {Date::from_dmy(10, 5, 2021), Date::from_dmy(8, 5, 2021), true},     // 2 days in May
        {Date::from_dmy(10, 5, 2021), Date::from_dmy(9, 5, 2021), false},
        {Date::from_dmy(1, 7, 2021), Date::from_dmy(1, 1, 2021), false},     // never from July on
        {Date::from_dmy(15, 12, 2021), Date::from_dmy(1, 1, 2021), false},
        {Date::from_dmy(10, 1, 2022), Date::from_dmy(1, 1, 2021), false},    // only in the filing year
        {Date::from_dmy(30, 6, 2021), Date::from_dmy(1, 6, 2021), true},
    };
    for (const auto& c : cases) EXPECT_EQ(backup_reminder_due(c.today, c.last), c.due) << DTOC(c.today);
}
