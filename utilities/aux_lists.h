// The office's auxiliary lists shown and edited with the list engine: the banks
// (AuxBanco), the paying sources (AUXFON) and the payees (AUXPAG).
#pragma once

#include "core/operator.h"
#include "store/access.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::utilities {

// Opens table `table` (kAuxBanco, kAuxFon or kAuxPag) shared and edits it in a list until
// Esc. False when the table could not be opened.
bool edit_auxiliary_list(Ui& ui, store::Access& access, Operator& op, int table);

}  // namespace tarvo::utilities
