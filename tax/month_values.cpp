#include "tax/month_values.h"

#include <string>

#include "core/numbers.h"
#include "core/text.h"
#include "model/declaration.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

double dollars_of(double reais, int month) { return DESPREZA(safe_div(reais, TAB_DOLAR[month - 1]), 14, 2); }
double reais_of(double dollars, int month) { return DESPREZA(dollars * TAB_DOLAR[month - 1], 14, 2); }
double employer_part(double reais) { return DESPREZA(reais * PATRONAL, 14, 2); }

int MESLIM(const Declaration& d) {
    const auto& s = d.sum;
    if (!yes(s.DecFinal)) return 12;
    // The later partition ("sobrepartilha") when the estate form says this is its final declaration.
    const bool later = yes(s.Indsobre) && yes(s.IndSfim);
    const std::string judicial = trim(later ? s.DecJudi2 : s.DecJudi);
    const Date partition = later ? s.DataParti2 : s.DataParti;
    const Date deed = later ? s.DataLavra2 : s.DataLavra;
    Date date;
    if (judicial == "S") date = partition;
    else if (judicial == "N") date = deed;
    else date = partition.empty() ? deed : partition;
    return date.empty() ? 12 : date.month();
}

}  // namespace tarvo::tax
