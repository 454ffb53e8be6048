#include "tax/income_tax.h"

#include "core/cp850.h"
#include "core/numbers.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::flag;
namespace {

// Progressive table with the given limits and subtracted amounts.
double by_table(double base, const double (&limits)[4], const double (&parcels)[4], double scale) {
    if (!(base > limits[0] * scale)) return 0.0;
    int i = 3;
    while (i > 0 && !(base > limits[i] * scale)) --i;
    const double tax = DESPREZA(base * RATES[i] - parcels[i] * scale, 14, 2);
    return tax > 0 ? tax : 0.0;
}

}  // namespace

double annual_tax(double base) { return by_table(base, NBASEAN, NDEDUAN, 1.0); }

double monthly_tax(double base) { return by_table(base, NBASEME, NDEDUME, 1.0); }

double CALC_PARCIAL(double base, int months) {
    if (months < 1) months = 1;
    const double n = months;
    if (!(base > NBASEME[0] * n)) return 0.0;
    int i = 3;
    while (i > 0 && !(base > NBASEME[i] * n)) --i;
    const double tax = ROUND(DESPREZA(base * RATES[i], 14, 2) - NDEDUME[i] * n, 2);
    return tax > 0 ? tax : 0.0;
}

TaxTable table_of(Declaration& d, bool warn) {
    TaxTable t;
    const auto& s = d.sum;
    auto month_or = [&](Date first, Date second, const char* l1, const char* l2) {
        if (!first.empty()) return first.month();
        if (!second.empty()) return second.month();
        if (warn) d.access.op().message(cp(l1) + "\n" + cp(l2) + "\n" + cp("O cálculo apresentado corresponde ao mês 12"));
        return 12;
    };
    if (flag(s.DecFinal) == 'S') {
        t.partial = true;
        // A later partition ("sobrepartilha") is only what INDSOBRE says "S"; blank counts as none.
        if (flag(s.Indsobre) != 'S') {
            t.months = month_or(s.DataParti, s.DataLavra, "Na declaração final o cálculo do Imposto",
                                "depende da data Partilha ou Lavratura");
        } else if (flag(s.IndSfim) == 'S') {
            t.months = month_or(s.DataParti2, s.DataLavra2, "Na declaração Sobrepartilha o cálculo do Imposto",
                                "depende da data sobrepartilha ou Lavratura");
        }
    } else if (flag(s.DecSaida) == 'S') {
        t.partial = true;
        if (s.DataSaida.empty()) {
            if (warn)
                d.access.op().message(cp("Na declaração de saída o cálculo do Imposto\ndepende da data da saída. Informe-a\n"
                                         "O cálculo apresentado corresponde ao mês 12"));
        } else {
            t.months = s.DataSaida.month();
            if (!s.Datadecis.empty()) t.months = s.DataSaida.month() - s.Datadecis.month() + 1;
            if (t.months < 1) t.months = 1;
        }
    }
    return t;
}

double CALC_IMPOS(Declaration& d, int kind, double base) {
    if (kind != 1) return monthly_tax(base);
    return table_of(d, true).tax(base);
}

}  // namespace tarvo::tax
