// The what-if and inverse calculations of the summary screens.
#pragma once

#include <optional>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// SIMUL step 1: the result (positive to pay, negative to refund) with an extra deduction
// `value`. Step 2: the taxable income needed for a result `value` (FAZINVER); nothing, with
// the message, when the refund asked for is larger than the tax paid.
[[nodiscard]] std::optional<double> SIMUL(Declaration& d, int step, double value);
// FAZINVER: the taxable income whose complete-model result is `target`.
double FAZINVER(Declaration& d, double target);
// The simplified summary's inverse: the income whose simplified-model result is `target`.
[[nodiscard]] std::optional<double> SIMUL_SIMPLES(Declaration& d, double target);

}  // namespace tarvo::tax
