// The agenda's lists, described for the list engine over the agenda table (72):
//   48 "Registra um evento": the operator's events of one date, typed on the new row,
//      changed cell by cell and deleted with Del;
//   49 "Agenda com horário": the same events in time order, changed and deleted;
//   50 "Lista todos eventos": every event of the operator, with its date.
// Columns: [date,] time (hhmm shown as hh:mm), text, and whether to warn at the time.
#pragma once

#include <string>

#include "core/date.h"
#include "entry/list_engine.h"

namespace tarvo {
struct Ui;
namespace store {
class Access;
class Table;
}
}  // namespace tarvo

namespace tarvo::utilities {

// The list's description over the open agenda table; `date` is the events' date (48, 49).
ListDef agenda_list(int number, store::Table& agenda, const std::string& owner, Date date);
// Opens the agenda table shared, runs list `number` until Esc, closes the table. False
// when the table could not be opened.
bool edit_agenda_list(Ui& ui, store::Access& access, int number, const std::string& owner, Date date);

// A time typed as four digits, hours then minutes (0000 to 2359); an empty one is 0000.
bool valid_hhmm(const std::string& hhmm);
// The message of a time that is not valid (CP850).
std::string invalid_time_message();

}  // namespace tarvo::utilities
