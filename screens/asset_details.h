// The details of an asset, opened from its code in the asset lists: the property form, the
// registrations of vehicles, aircraft and boats, the bank account of a deposit, the CNPJ of a
// fund or debtor, with the completeness mark JA_FEZ; the heirs' shares of an asset of a final
// estate (list 21), the instalments paid for a property (list 27), the read-only property view
// and the operator's own list of institutions (AuxBanco).
#pragma once

#include <string>
#include <vector>

#include "entry/form.h"
#include "entry/list_engine.h"
#include "tax/asset_rules.h"

namespace tarvo {

namespace store {
class Table;
}
class Declaration;

// The list numbers of the heirs' shares and the property instalments.
inline constexpr int kHeirSharesList = 21;
inline constexpr int kPropertyInstalmentsList = 27;

// VEJA_IMOV: the details form of the current asset of the list (mode 0 in a final estate
// declaration, 4 otherwise; 1 only numbers the assets).
void VEJA_IMOV(ListEditor& ed, int mode);

// CONFIR_IMO: the completeness mark ("S" or "P") of the property on the current record of
// the asset table.
[[nodiscard]] std::string CONFIR_IMO(const store::Table& asset);

// Alt+P: the instalments of the current property (asset codes 1-19).
ListKey property_instalments(ListEditor& ed);
// Alt+Q: the stored details of the current property, shown read-only until a key.
ListKey show_property(ListEditor& ed);

// Registers lists 21 and 27 with the list engine.
void register_asset_detail_lists();

// ANEXHER: the heirs' shares of the current asset (sequence number `reference`), only in a
// final estate declaration: the share rows seeded or refreshed, then list 21.
void ANEXHER(ListEditor& ed, int reference);

// The details forms as descriptions: the property form of asset code `code` in Brazil (with
// the notary fields when `registered`) or abroad, and the form of each other kind.
FormDef property_form(int code, bool abroad, bool registered);
FormDef asset_kind_form(tax::AssetKind kind, bool abroad, int code);
// Every variant of them (the form catalogue).
std::vector<FormDef> asset_detail_forms();

}  // namespace tarvo
