// The rural activity's screens, in Brazil and abroad (ScreenEnv::CATVATUAL): 12 the
// properties (list 34), 13 the monthly revenues and expenses in Brazil (typed per month, or
// summed from the cash book, list 38), 14 the result with the 20 % option, 15 the herd,
// 16 the rural assets (list 35), 17 the rural debts (list 36); and the bank accounts of the
// detailed cash book (list 37, command 107). Alt+A on a screen switches between the
// activity in Brazil and abroad when both exist.
#pragma once

#include <optional>
#include <vector>

#include "entry/form.h"
#include "entry/list_engine.h"

namespace tarvo {

struct ScreenEnv;

// The rural lists' numbers. Their mode names the location: 'S' Brazil, 'N' abroad; the
// cash book's names the kind of its entries: 'C' revenues, 'D' expenses.
inline constexpr int kRuralProperties = 34, kRuralAssets = 35, kRuralDebts = 36, kRuralBanks = 37, kRuralBook = 38;

// Registers the rural lists with the list engine (once).
void add_rural_lists();

// The rural list descriptions.
[[nodiscard]] std::optional<ListDef> rural_property_list(ListEnv& env, char location);
[[nodiscard]] std::optional<ListDef> rural_asset_list(ListEnv& env, char location);
[[nodiscard]] std::optional<ListDef> rural_debt_list(ListEnv& env, char location);
[[nodiscard]] std::optional<ListDef> rural_bank_list(ListEnv& env);
[[nodiscard]] std::optional<ListDef> rural_book_list(ListEnv& env, char kind);

// The rural forms: the heading of the monthly grid, the result and the herd of a location,
// the debts' totals under their list.
FormDef rural_months_form();
FormDef rural_result_form(char location);
FormDef rural_herd_form(char location);
FormDef rural_debts_footer(char location);
std::vector<FormDef> rural_forms();

// Screens 12-17 of the rural activity; answers the key that ended the screen.
int run_rural_screen(ScreenEnv& env, int screen);
// Command 107: the bank accounts of the detailed cash book.
int run_rural_banks(ScreenEnv& env);

}  // namespace tarvo
