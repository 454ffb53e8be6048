// The options of the gain lists: the menu option that shows a gain. The gain form's link to
// the assets list (ACHA_BEM, LANCA_PARC) is a rule of tax/gain_asset_link.h.
#pragma once

#include <string>

#include "tax/capital_gains.h"

namespace tarvo {

namespace store {
class Table;
}

// The menu option a finding names for the list of a gain: 81-84 the declarant's kinds 1, 2, 3
// and 5, 85-88 the dependants'; movable assets abroad 822 / 862 (the menu bar's identifiers of
// those lists, whose Brazil counterparts are 821 / 861).
int gain_option(int kind, bool in_brazil, bool dependants);
// An option of a gain list split into the menu option (81-88) and whether movable assets are
// those in Brazil.
struct GainOption {
    int option = 0;
    bool in_brazil = true;
};
GainOption split_gain_option(int option);
// The option of the list that shows the gain on the current record of the gains table.
int gain_option(const store::Table& gain, const std::string& declarant);

}  // namespace tarvo
