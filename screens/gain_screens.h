// The capital-gain screens of the declaration menu's options 81 to 88: the list of the gains
// of one kind (list kGainsList) and the form of one sale (GANHO3), over the working copies of the
// gains (7) and cost-lot (8) tables. The computation is tax/'s.
#pragma once

#include <optional>
#include <string>

#include "entry/form.h"
#include "entry/list_engine.h"

namespace tarvo {

class Declaration;

// The list number of the gains.
inline constexpr int kGainsList = 28;

// What a menu option opens: the gain kind (1, 2, 3, 5), the place of a movable asset and
// whether the gains are the dependants'.
struct GainChoice {
    int kind = 1;
    bool in_brazil = true;
    bool dependants = false;
};
// Options 81-84 the declarant's kinds 1, 2, 3, 5; 85-88 the dependants'.
GainChoice gain_choice(int option, bool in_brazil);
// The form's title (code page 850).
std::string gain_title(const GainChoice& c, bool resident_abroad);
// Whether a row of the gains table belongs to the list of `c`.
bool gain_listed(const store::Table& t, const GainChoice& c, const std::string& declarant);

// The gains list for the menu option in env.OPCIR_1; mode 2: movable assets abroad.
[[nodiscard]] std::optional<ListDef> gain_list(ListEnv& env, int mode);
// GANHO3: the form of the current gain (mode 1) or of a new one (mode 0), until Esc leaves it.
void GANHO3(ListEditor& ed, const GainChoice& c, int mode);
// The form's description of a choice, with one buyer or several (the form catalogue checks
// every kind).
FormDef gain_form(const GainChoice& c, bool several_buyers = false);

}  // namespace tarvo
