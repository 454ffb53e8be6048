// Capital gains on the open declaration's working copies of the gains table (7) and of the
// cost-lot table (8): numbering, creating, opening, completing, leaving and deleting a gain, and
// the recomputation of every gain from its typed fields that the batch runs.
//
// How a gain form uses them (the form itself lives with the screens):
//   new gain:   recno = new_gain(d, kind, in_brazil, seller); then as editing.
//   editing:    Gain g; CostLots lots; open_gain(d, recno, g, lots); after each accepted value
//               (checked by gain_rules.h) compute_gain(gain_env(d), g, lots) and repaint from g;
//               the lot editor edits `lots` (VER_GAN) and recomputes the same way.
//   completing: complete_gain(d, g, lots): the lots prepared, the chain, the months of a cash
//               sale or the receipts of an instalment sale recomputed, g and lots stored. An
//               instalment sale then edits its months (gain_receipts.h) and calls
//               complete_gain again when the grid is left.
//   leaving:    leave_gain(d, g, lots): false to stay in the form; true when left (the totals
//               recomputed, or the incomplete gain deleted at the operator's word).
//   deleting:   DEL_GP(d, recno).
#pragma once

#include <cstdint>
#include <string>

#include "tax/capital_gains.h"

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// The declaration values the gain rules read; `silent`: no operator (warnings not shown).
GainEnv gain_env(Declaration& d, bool silent = false);

// The number of a new gain: the lowest number from 1 up that no gain carries (numbers freed by
// deletions are reused).
int next_gain_number(Declaration& d);
// A new gain record (its number, kind, CPF, BEMBRASIL of a movable asset, the seller; holdings
// and currency bought in lots); answers its record number in the working copy of table 7.
std::uint32_t new_gain(Declaration& d, int kind, bool in_brazil, const std::string& seller);
// The gain of record `recno` as the form edits it, with its cost lots and the results computed.
// False when there is no such gain.
bool open_gain(Declaration& d, std::uint32_t recno, Gain& g, CostLots& lots);
// The cost lots of gain `number`, in table order.
CostLots load_lots(Declaration& d, int number);
// The gain's lots written back: changed, appended, and the gain's lots no longer in `lots` deleted.
void store_lots(Declaration& d, const Gain& g, CostLots& lots);
// The gain's working values written to its record (appended when it has none).
void store_gain(Declaration& d, Gain& g);
// Completing the form: see above.
void complete_gain(Declaration& d, Gain& g, CostLots& lots);
// Leaving the form with Esc: without a buyer it asks "Falta o CPF adquirente! Termina esse ganho
// incompleto?" (yes: the gain and its lots are deleted, the property instalments posted to it
// unposted, and the totals stay; no: false, stay); otherwise the gain is stored and the totals
// recomputed (SOMA_NTRIB).
bool leave_gain(Declaration& d, Gain& g, CostLots& lots);
// DEL_GP: asks, then deletes the gain of record `recno` and its cost lots, unposts the property
// instalments posted to it (they are offered to the property's next gain), clears the
// five-year history dates that were this sale's, and recomputes the totals. False when not
// deleted.
bool DEL_GP(Declaration& d, std::uint32_t recno);

// Every gain of the declaration recomputed from its typed fields (sale, cost lots, dates,
// flags, receipts) exactly as completing and leaving its form would, silently, and the totals
// recomputed; a gain without a number gets one. A gain whose cost is in cost lots but that has
// none keeps its results.
void recompute_gains(Declaration& d);

}  // namespace tarvo::tax
