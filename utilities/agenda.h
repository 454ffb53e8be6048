// The operator's agenda: dated notes with an optional reminder time (table 72), the
// month calendar used to pick a date, the month's birthdays of the clients and the
// deletion of earlier events. Computations only; the agenda window lives in the shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/date.h"

namespace tarvo::store {
class Access;
class Table;
}

namespace tarvo::utilities {

struct AgendaEvent {
    std::string NOMEAG;  // owner
    Date DATAG;
    std::string HORAG;   // "hhmm"
    std::string ANOTAG;  // text
    bool AVISAG = false;
};

// ---- the calendar (FOLHINHA)
enum class CalendarKey { Right, Left, Down, Up, PgDn, PgUp };
// The date one key away: a day, a week (crossing into the next or previous month) or a
// month (the day cut to the month's last day).
Date calendar_move(Date d, CalendarKey key);
const char* month_name(int month);  // "Janeiro" .. "Dezembro"
// The header, the week-day row and up to six week rows (Sunday first) of the selected
// date's month, then "Data de Hoje" and the difference in days from the reference date.
std::vector<std::string> calendar_lines(Date selected, Date reference);
// The weekday row's column (0 = Sunday) and the week row (0-based) of a day in its month.
std::pair<int, int> calendar_cell(Date d);

// ---- birthdays (NIVER_MES)
// The birthday of someone born on `birth` in the given month and year; empty when the
// birth month differs. A 29 February birthday falls on 28 February in a common year.
Date birthday_in(Date birth, int month, int year);
// The clients (name, birth date) born in `month` in the client registers of the folders
// that exist, each folder read once, through areas of their own (the caller's folder and
// open tables untouched).
std::vector<std::pair<std::string, Date>> clients_born_in(store::Access& access, const std::vector<std::string>& folders,
                                                          int month);
// Adds "Aniversario de " + name at 0000 without a reminder for each client born in the
// month; an event already there (same owner, date and text) is not added again. Returns
// the number of clients with a birthday in the month; -1 when the table could not be
// written (the append lock refused).
int add_birthdays(store::Table& agenda, const std::string& owner, int month, int year,
                  const std::vector<std::pair<std::string, Date>>& clients);
// "  3 contribuintes fazem aniversário nesse mês" and its singular / empty forms (CP850).
std::string birthdays_message(int count);

// ---- the table
// The owner's live events, of one date (or all when `date` is empty), in date and time order.
std::vector<AgendaEvent> events_of(store::Table& agenda, const std::string& owner, Date date = {});
// A new event; false when the append lock was refused.
bool add_event(store::Table& agenda, const AgendaEvent& e);
// Marks deleted every event of the owner dated before `before`, under the file lock.
// Returns the count; -1 when the lock was refused.
int delete_events_before(store::Table& agenda, const std::string& owner, Date before);
// The question and the outcome of the deletion (CP850).
std::string delete_question(Date before);
std::string deletion_message(int count);

}  // namespace tarvo::utilities
