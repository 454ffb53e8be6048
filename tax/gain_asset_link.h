// The capital-gain form's link to the assets list: the item number of the asset sold
// (NRO_ITEM) brings its description, its cost at the end of the earlier year, its acquisition
// date (and a property's address), and posts the instalments paid for a property as cost lots.
// Works on the open declaration's working copies of the assets (4) and of their instalments
// (20); questions and messages go to the GainEnv's operator.
#pragma once

#include "tax/capital_gains.h"

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// ACHA_BEM: the item number typed. 0 is accepted with a reminder that the description and the
// cost must then agree with the assets list; an item not in the list is refused ("Item não
// localizado") and nothing changes. Accepted, the gain and its lots hold what the item gives.
bool ACHA_BEM(Declaration& d, const GainEnv& e, Gain& g, CostLots& lots, int item);

// LANCA_PARC: the unposted instalments of property `reference` marked posted and appended to
// the gain's cost lots (PARCOMPRA "S"), the cost chain recomputed after each. The number posted.
// A gain that is dropped or deleted gives its instalments back (DEL_GP, leave_gain).
int LANCA_PARC(Declaration& d, const GainEnv& e, Gain& g, CostLots& lots, int reference);

}  // namespace tarvo::tax
