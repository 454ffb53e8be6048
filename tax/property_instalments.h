// The instalments paid for a property (typed on the assets list), kept in the working copy of
// the share table (20) beside the heirs' shares: REFEREN is the asset's sequence number (I7_6),
// DATPARCE and VALPARCE the instalment, PARCELAN true once it became a cost lot of a capital
// gain (posted).
#pragma once

#include <cstdint>
#include <vector>

namespace tarvo {
class Declaration;
namespace store {
class Table;
}
}  // namespace tarvo

namespace tarvo::tax {

// The working copy that holds the instalments (and the heirs' shares).
inline constexpr int kInstalmentsTable = 20;

// A row of the share table holds a heir's share (else it is a property instalment).
[[nodiscard]] bool is_heir_share(const store::Table& share);

// The sequence number (I7_6) of item `item` of the assets list: its first line in list order;
// 0 when the list has no such item.
int item_reference(Declaration& d, int item);

// Record numbers of the instalments of property `reference` that are posted (or not posted).
std::vector<std::uint32_t> property_instalments(Declaration& d, int reference, bool posted);

}  // namespace tarvo::tax
