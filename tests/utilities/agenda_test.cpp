#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/date.h"
#include "store/table.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/agenda.h"

namespace tarvo::utilities::test {

namespace {
Date d(int day, int month, int year) { return Date::from_dmy(day, month, year); }
}  // namespace

TEST(AgendaCalendar, KeysCrossMonthAndYearEnds) {
    struct Case {
        Date from;
        CalendarKey key;
        Date to;
    };
    const std::vector<Case> cases = {
        {d(28, 2, 2021), CalendarKey::Down, d(7, 3, 2021)},   // a common year's February
        {d(3, 3, 2021), CalendarKey::Up, d(24, 2, 2021)},
        {d(28, 2, 2020), CalendarKey::Down, d(6, 3, 2020)},   // a leap year's
        {d(28, 2, 1900), CalendarKey::Down, d(7, 3, 1900)},   // a century is common...
        {d(28, 2, 2000), CalendarKey::Down, d(6, 3, 2000)},   // ...unless divisible by 400
        {d(31, 12, 2021), CalendarKey::Right, d(1, 1, 2022)},
        {d(1, 1, 2021), CalendarKey::Left, d(31, 12, 2020)},
        {d(29, 12, 2021), CalendarKey::Down, d(5, 1, 2022)},
        {d(31, 1, 2021), CalendarKey::PgDn, d(28, 2, 2021)},  // the day cut to the month's end
        {d(31, 3, 2024), CalendarKey::PgUp, d(29, 2, 2024)},
        {d(15, 12, 2021), CalendarKey::PgDn, d(15, 1, 2022)},
        {d(15, 1, 2021), CalendarKey::PgUp, d(15, 12, 2020)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DTOC(calendar_move(c.from, c.key)), DTOC(c.to)) << DTOC(c.from) << " key " << int(c.key);
}

TEST(AgendaCalendar, MonthGridAndDifference) {
    // February 2021 starts on a Monday and has 28 days.
    const auto lines = calendar_lines(d(10, 2, 2021), d(14, 2, 2021));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "10 de Fevereiro de 2021");
    EXPECT_EQ(lines[1], "Dom. Seg. Ter. Qua. Qui. Sex. Sab.");
    EXPECT_EQ(lines[2], "       1    2    3    4    5    6");
    EXPECT_EQ(lines[5], " 21   22   23   24   25   26   27");
    EXPECT_EQ(lines[6], " 28");
    EXPECT_EQ(lines[7], "Data de Hoje 14/02/2021");
    EXPECT_EQ(cp850_to_utf8(lines[8]), "diferença de     4 dias");
    EXPECT_EQ(calendar_cell(d(10, 2, 2021)), std::make_pair(3, 1));
    // One day apart is singular; the reference date itself shows no difference.
    EXPECT_EQ(cp850_to_utf8(calendar_lines(d(13, 2, 2021), d(14, 2, 2021)).back()), "diferença de     1 dia ");
    EXPECT_EQ(calendar_lines(d(14, 2, 2021), d(14, 2, 2021)).back(), "Data de Hoje 14/02/2021");
}

TEST(AgendaBirthdays, LeapDayFallsOnTheTwentyEighth) {
    EXPECT_EQ(DTOC(birthday_in(d(29, 2, 1980), 2, 2021)), "28/02/2021");
    EXPECT_EQ(DTOC(birthday_in(d(29, 2, 1980), 2, 2024)), "29/02/2024");
    EXPECT_EQ(DTOC(birthday_in(d(29, 2, 1980), 2, 2100)), "28/02/2100");
    EXPECT_TRUE(birthday_in(d(29, 2, 1980), 3, 2021).empty());
    EXPECT_TRUE(birthday_in(Date(), 3, 2021).empty());
    EXPECT_EQ(cp850_to_utf8(birthdays_message(0)), "Nenhum contribuinte faz aniversário nesse mês");
    EXPECT_EQ(cp850_to_utf8(birthdays_message(1)), "  1 contribuinte faz aniversário nesse mês");
    EXPECT_EQ(cp850_to_utf8(birthdays_message(12)), " 12 contribuintes fazem aniversário nesse mês");
}

class AgendaTable : public UtilitiesTest {
protected:
    store::Table& agenda() {
        EXPECT_TRUE(access.ABERTURA(72));
        return access.area(72);
    }
};

TEST_F(AgendaTable, BirthdaysTwiceAddNoDuplicates) {
    store::Table& t = agenda();
    const std::vector<std::pair<std::string, Date>> clients = {
        {"ANA", d(29, 2, 1980)}, {"BRUNO", d(3, 2, 1975)}, {"CARLA", d(3, 5, 1990)}};
    EXPECT_EQ(add_birthdays(t, "JOAO", 2, 2021, clients), 2);
    EXPECT_EQ(add_birthdays(t, "JOAO", 2, 2021, clients), 2);
    const auto events = events_of(t, "JOAO");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(DTOC(events[0].DATAG), "03/02/2021");
    EXPECT_EQ(events[0].ANOTAG, "Aniversario de BRUNO");
    EXPECT_EQ(DTOC(events[1].DATAG), "28/02/2021");
    EXPECT_EQ(events[1].HORAG, "0000");
    EXPECT_FALSE(events[1].AVISAG);
    // Another operator gets his own events.
    EXPECT_EQ(add_birthdays(t, "MARIA", 2, 2021, clients), 2);
    EXPECT_EQ(events_of(t, "MARIA").size(), 2u);
    EXPECT_EQ(events_of(t, "JOAO", d(28, 2, 2021)).size(), 1u);
}

TEST_F(AgendaTable, ClientsBornInTheMonthOfEachExistingFolderOnce) {
    add(9, {{"CPF", Value("11111111111")}, {"NOMECONTR", Value("ANA")}, {"NASCIMENTO", Value(d(29, 2, 1980))}});
    add(9, {{"CPF", Value("22222222222")}, {"NOMECONTR", Value("BRUNO")}, {"NASCIMENTO", Value(d(3, 5, 1975))}});
    add(9, {{"CPF", Value("33333333333")}, {"NOMECONTR", Value("SEM DATA")}});
    const std::string folder = access.settings.data_folder;
    // The same folder listed twice (once with its trailing slash) and one that is gone.
    const auto clients = clients_born_in(access, {folder, folder + "/", (root / "sumiu").string()}, 2);
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].first, "ANA");
    EXPECT_EQ(DTOC(clients[0].second), "29/02/1980");
    EXPECT_TRUE(clients_born_in(access, {folder}, 7).empty());
}

TEST_F(AgendaTable, DeletingEarlierEventsOfTheOperatorOnly) {
    store::Table& t = agenda();
    EXPECT_EQ(delete_events_before(t, "JOAO", d(10, 3, 2021)), 0);
    EXPECT_EQ(deletion_message(0), "Sem compromissos anteriores a essa data");
    ASSERT_TRUE(add_event(t, {"JOAO", d(1, 3, 2021), "0900", "Reuniao", true}));
    ASSERT_TRUE(add_event(t, {"JOAO", d(9, 3, 2021), "1000", "Banco", false}));
    ASSERT_TRUE(add_event(t, {"JOAO", d(10, 3, 2021), "1100", "Hoje", false}));
    ASSERT_TRUE(add_event(t, {"MARIA", d(1, 3, 2021), "0900", "Dela", false}));
    EXPECT_EQ(delete_events_before(t, "JOAO", d(10, 3, 2021)), 2);
    const auto left = events_of(t, "JOAO");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].ANOTAG, "Hoje");
    EXPECT_EQ(events_of(t, "MARIA").size(), 1u);
    EXPECT_EQ(delete_events_before(t, "JOAO", d(10, 3, 2021)), 0);
    EXPECT_EQ(delete_question(d(10, 3, 2021)), "Exclui compromissos anteriores ao dia 10/03/2021?");
    EXPECT_EQ(deletion_message(1), "Excluido  1 compromisso");
    EXPECT_EQ(deletion_message(2), "ExcluidoS  2 compromissoS");
}

}  // namespace tarvo::utilities::test
