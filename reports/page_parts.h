// Helpers shared by the page routines (not part of the reports' interface).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "reports/pages.h"
#include "model/declaration.h"
#include "store/table.h"

namespace tarvo::reports::detail {

// Each record of working copy `n` in the given order (0: as stored).
void each_record(PageContext& c, int n, std::size_t order, const std::function<void(store::Table&)>& fn);
inline std::string text(store::Table& t, std::string_view field) { return t.get(field).text(); }
inline double number(store::Table& t, std::string_view field) { return t.get(field).number(); }
std::string trimmed(store::Table& t, std::string_view field);
// Starts a new sheet: the next text goes to row 0 of the next sheet.
void new_sheet(PageContext& c);
// A text then the next line.
void line(PageContext& c, int col, std::string_view text);
// The name of code `code` in table `table` (field `field`), blank when not found.
std::string lookup(PageContext& c, int table, const Value& key, std::string_view field);
std::string yes_no(std::string_view flag);  // "SIM" / "NAO"
std::string percent(double value);          // "@Z 999.99": blank when zero
// A street with its type ("RUA" + "DAS FLORES"); a street that already begins with its type
// (an address taken from the assets list, "RUA AUGUSTA") is not given it twice.
std::string street_with_type(std::string_view type, std::string_view street);
// An item number of the assets and debts lists in 4 columns; blank when there is none (0).
std::string item_number(int number);
// The column headings that continue a list on a new page (CABEC_PAG kinds 1-7).
void continued_headings(PageContext& c, int kind);

}  // namespace tarvo::reports::detail

namespace tarvo::reports::detail {

// Writes an amount ("@Ez 999,999,999.99") at col; nothing when it is zero (blank on paper).
void put_money(PageContext& c, int col, double value);
// Column headings of the lists, also repeated on continued pages.
void heading_income(PageContext& c);
void heading_dependants(PageContext& c);
void heading_alimony(PageContext& c);
void heading_assets(PageContext& c);
void heading_debts(PageContext& c);
void heading_payments(PageContext& c);
// The legal-entity income of the titular ('J') or of the dependants ('D') (TRIBUPJ(0)).
void legal_entity_income(PageContext& c, char who);
// Names of the dependants and alimony recipients, in list order.
std::vector<std::string> dependant_names(PageContext& c);
// A labelled amount on its own line: the label with dots to column 52, the amount at 54.
void amount_line(PageContext& c, std::string_view label, double value);
// A receipt number with "@R 99.99.99.99.99-99".
std::string receipt(std::string_view number);

}  // namespace tarvo::reports::detail
