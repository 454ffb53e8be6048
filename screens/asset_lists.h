// The assets and rights (lists 5, 8, 22) and the debts (lists 6, 9, 23) of an open
// declaration in their three layouts — both halves of screen 5, the zoomed screen 22 and
// the single screen 23 — with their cell rules, the renumbering of items and lines, the
// temporary orders, the reusable descriptions (list 31) and the losses on small sales
// (list 13).
#pragma once

#include <optional>
#include <string>

#include "core/value.h"
#include "entry/list_engine.h"

namespace tarvo {

class Declaration;
class Operator;

// The list numbers.
inline constexpr int kAssetsList = 5, kDebtsList = 6, kAssetsZoomList = 8, kDebtsZoomList = 9,
                     kAssetsAloneList = 22, kDebtsAloneList = 23, kLossesList = 13, kDescriptionsList = 31;

// Lists 5, 8, 22 (assets) and 6, 9, 23 (debts); nothing for another number.
[[nodiscard]] std::optional<ListDef> asset_debt_list(ListEnv& env, int list);
// List 13 over the losses to compensate (working copy 14).
[[nodiscard]] std::optional<ListDef> losses_list(ListEnv& env);

// Registers the lists above (and the asset details' lists) with the list engine.
void add_asset_lists();

// Cell checks. Each answers true and may change the value: a wrong letter is told and
// left blank.
// TES_JAFEZ: the completeness mark "OK": blank, "S", "P" or "N".
bool TES_JAFEZ(Operator& op, Value& v);
// "Ext.": blank (in Brazil) or "S" (with the note to give the country).
bool TES_EXTERIOR(Operator& op, Value& v);
// TES_PAIS: the country code looked up in the country table (a picking list when not
// found); false when nothing was picked for a code not found.
bool TES_PAIS(ListEditor& ed, Value& v);
// TES_COD: the asset code (asset lists) or the debt code (debt lists) looked up in its
// table (a picking list when not found); 0 is taken as typed.
bool TES_COD(ListEditor& ed, Value& v, int list);

// The item number a new asset is proposed: one above the highest of the assets.
[[nodiscard]] double next_asset_item(Declaration& d);

// The asset and debt totals of the open declaration and the patrimony variation
// (FI7_T, FI8_T, FI10_1).
void asset_debt_totals(Declaration& d);

}  // namespace tarvo
