// The capital-gain statements inside the declaration document (the `gcap` element): the
// pieces that the items of every kind share, open for the tests.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::exporter {

// The bracket string of a gain: the taxable gain `gain` placed above the gain of earlier
// partial sales of the same asset `earlier`, spread over the four brackets of the
// progressive rates (up to 5, 10, 30 million reais and above); for each bracket the amount
// in it, the earlier part, the gain's part, then the same three sums, groups separated by
// a blank and amounts by ";".
std::string faixas_calculo_imposto(double gain, double earlier);


}  // namespace tarvo::exporter
