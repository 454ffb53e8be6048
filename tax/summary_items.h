// The parts of the annual computation its files share (internal to tax/): item 09 and the
// full computation of the summary items that CALC(7) runs.
#pragma once

#include <string>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// Item 09: official social security (carnê, withheld by legal entities, Funpresp).
double item09(const Declaration& d);
// The simplified model's discount (DESPADRAO): 20 % of the taxable income, at most NDESCPRAD.
double discount_of(double income);

// The full annual computation of both models; `summary`: the summary screen is current (a
// tax credit from abroad cut to its limit is told). Answers the model comparison's hint.
std::string full_computation(Declaration& d, int mode, bool summary);

}  // namespace tarvo::tax
