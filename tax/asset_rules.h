// The rules behind an asset's details, without screens: the kind of an asset code, the
// completeness mark JA_FEZ of each kind, the bank account as stored, the sequence numbers
// of the assets, the operator's list of institutions (AuxBanco) and the heirs' shares of an
// asset in a final estate declaration.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"
#include "tax/property_instalments.h"

namespace tarvo {
class Declaration;
namespace store {
class Access;
class Table;
}  // namespace store
}  // namespace tarvo

namespace tarvo::tax {

// The kinds of the asset-code table (its TIPO column); properties are the codes 1-19.
enum class AssetKind { Plain = 0, Property = 1, Vehicle = 2, Aircraft = 3, Boat = 4, Deposit = 5, Fund = 6, Credit = 7 };

inline bool is_property_code(int code) { return code >= 1 && code <= 19; }

// The kind of `code` in the asset-code table (46); nothing when the code is not there or the
// table is missing.
[[nodiscard]] bool asset_kind(store::Access& access, int code, AssetKind& kind);

// A field of the asset being judged, by name.
using AssetField = std::function<Value(std::string_view)>;

// The property's address is complete: street, number, district, municipality, area and unit.
[[nodiscard]] bool property_address_complete(const AssetField& get);
// The mark of a property ("S" or "P"): abroad the address, LIVRORG and the date; code 17 the
// address; code 14 the address, NIRF and date; code 16 the address and date; other codes the
// address, the IPTU number and the date.
[[nodiscard]] std::string property_mark(const AssetField& get, int code, bool abroad);
// The mark of the other kinds ("S", "P" or "N"), as the details form sets it when it closes.
[[nodiscard]] std::string details_mark(AssetKind kind, const AssetField& get, bool abroad);

// The account of a deposit as stored: right-aligned in 13 positions, the digits typed (with
// their own leading zeros) kept.
[[nodiscard]] std::string stored_account(std::string_view typed);

// Gives every asset without a sequence number (I7_6) the next number after the highest one,
// in record order (a record that cannot be locked keeps 0 until the next time).
void number_assets(Declaration& d);

// AuxBanco: the pair (CNPJ or CPF, name) added unless that number is there already. True when
// added.
bool add_institution(store::Access& access, const std::string& document, const std::string& name);

// The heirs' shares of asset `reference` (the asset table's current record): the first time
// one row per heir (name, CPF or CNPJ, number, default percentage) with a copy of the asset's
// details; later the rows refreshed with the heir's name and number and the asset's value,
// description, code, abroad flag and country. The number of heirs; 0 (nothing written) when
// the declaration has none.
int seed_heir_shares(Declaration& d, int reference, const store::Table& asset);

// The instalments of property `reference` put in date order (undated ones last) in the places
// their rows take in the share table, so that their list shows them so.
void sort_instalments(Declaration& d, int reference);

}  // namespace tarvo::tax
