// The two grids the gain form opens when it is completed: the cost lots of an acquisition in
// lots, and the twelve months of receipts of a sale received in instalments. Both edit the
// gain in memory (the form stores it afterwards); every rule is tax/'s.
#pragma once

#include "tax/capital_gains.h"

namespace tarvo {

struct FormEnv;

// The cost lots: one row per lot and blank rows for new ones; a row emptied (Del) is dropped.
// Every accepted cell is checked (VER_GAN) and the cost recomputed.
void lots_grid(FormEnv& fe, const tax::GainEnv& e, tax::Gain& g, tax::CostLots& lots);

// The receipts of January to December and their total. An amount received opens the window
// that confirms the brokerage, the amount applied to another property and the tax paid of
// the month; leaving the grid closes the year (totals, final instalment, warnings).
void receipts_grid(FormEnv& fe, const tax::GainEnv& e, tax::Gain& g);

}  // namespace tarvo
