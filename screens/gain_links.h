// The capital-gain form's link to the assets list: the item number of the asset sold
// (NRO_ITEM) brings its description, its cost at the end of the earlier year, its acquisition
// date (and a property's address), and posts the instalments paid for a property as cost lots.
// Works on the open declaration's working copies of the assets (4) and of their instalments
// (20); questions and messages go to the GainEnv's operator.
#pragma once

#include <string>

#include "tax/capital_gains.h"

namespace tarvo {

class Declaration;
namespace store {
class Table;
}

// ACHA_BEM: the item number typed. 0 is accepted with a reminder that the description and the
// cost must then agree with the assets list; an item not in the list is refused ("Item não
// localizado") and nothing changes. Accepted, the gain and its lots hold what the item gives.
bool ACHA_BEM(Declaration& d, const tax::GainEnv& e, tax::Gain& g, tax::CostLots& lots, int item);

// LANCA_PARC: the unposted instalments of property `reference` marked posted and appended to
// the gain's cost lots (PARCOMPRA "S"), the cost chain recomputed after each. The number posted.
// A gain that is dropped or deleted gives its instalments back (tax::DEL_GP, tax::leave_gain).
int LANCA_PARC(Declaration& d, const tax::GainEnv& e, tax::Gain& g, tax::CostLots& lots, int reference);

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
