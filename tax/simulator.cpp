#include "tax/simulator.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/income_tax.h"
#include "tax/year_tables.h"

namespace tarvo::tax {
namespace {

// The taxable income whose tax, after deductions E, is T: the bracket formula inverted from
// the top bracket down, the first whose forward tax matches to the cent; else the 7.5 % one.
double invert(const TaxTable& table, double T, double E) {
    double income = 0;
    for (int i = 3; i >= 0; --i) {
        income = (T + NDEDUAN[i] + E * RATES[i]) / RATES[i];
        if (same_cents(table.tax(income - E), T)) return income;
    }
    return income;
}

bool refund_too_large(Declaration& d, double target, const char* text) {
    if (!(target < 0) || to_cents(-target) <= to_cents(d.sum.I13_35)) return false;
    d.access.op().error(cp(text) + transform(Value(d.sum.I13_35), "@Ez 99,999,999.99"));
    return true;
}

}  // namespace

double FAZINVER(Declaration& d, double target) {
    const auto& s = d.sum;
    const TaxTable table = table_of(d, false);
    const double T = target + s.I13_22 + s.I13_24 - s.I13_25 + s.I13_35;
    if (to_cents(s.I13_11) == 0) return ROUND(invert(table, T, s.I13_19), 2);
    // With private pension the deduction depends on the income found (12 % of it, up to what
    // was paid): repeat until it settles.
    double pension = 0, income = 0;
    for (int round = 0; round < 50; ++round) {
        income = invert(table, T, s.I13_19 - s.I13_11 + pension + s.I13_24);
        const double next = std::min(d.tax.I13_11T, income * PREV_PRIVADA);
        if (same_cents(next, pension)) break;
        pension = next;
    }
    return ROUND(income, 2);
}

std::optional<double> SIMUL(Declaration& d, int step, double value) {
    const auto& s = d.sum;
    if (step == 1) {
        const TaxTable table = table_of(d, false);
        const double tax = table.tax(s.I13_20 - value);
        const double with_incentives = tax - std::min(d.tax.I13_22T, ROUND(tax * INCENTIVOS, 2));
        return ROUND(with_incentives - s.I13_35 + s.I13_25, 2);
    }
    if (refund_too_large(d, value, "O valor máximo da restituição de imposto é R$")) return std::nullopt;
    return FAZINVER(d, value);
}

std::optional<double> SIMUL_SIMPLES(Declaration& d, double target) {
    if (refund_too_large(d, target, "O valor máximo de restituição de imposto é R$")) return std::nullopt;
    const TaxTable table = table_of(d, false);
    const double T = target + d.sum.I13_35;
    // From this tax on the discount is at its cap.
    const double cap_income = NDESCPRAD / DESCONTO_PADRAO;
    const double cap_tax = table.tax(cap_income - NDESCPRAD);
    const double keep = 1.0 - DESCONTO_PADRAO;
    if (to_cents(T) >= to_cents(cap_tax))
        return ROUND((T + NDEDUAN[3] + NDESCPRAD * RATES[3]) / RATES[3], 2);
    double income = 0;
    for (int i = 3; i >= 0; --i) {
        income = (T + NDEDUAN[i]) / (keep * RATES[i]);
        if (same_cents(table.tax(keep * income), T)) break;
    }
    return ROUND(income, 2);
}

}  // namespace tarvo::tax
