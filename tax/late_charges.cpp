#include "tax/late_charges.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/text.h"
#include "store/access.h"
#include "model/declaration.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

double LateCharges::fine(double principal) const { return ROUND(principal * fine_pct / 100.0, 2); }

double LateCharges::interest(double principal) const { return ROUND(principal * interest_pct / 100.0, 2); }

double LateCharges::total(double principal) const {
    return ROUND(ROUND(principal, 2) + fine(principal) + interest(principal), 2);
}

LateCharges late_charges(Date due, Date paid, const SelicRates& rates) {
    LateCharges c;
    if (due.empty() || paid.empty() || paid <= due) return c;
    c.days_late = paid - due;
    c.fine_pct = ROUND(std::min(c.days_late * MULTA_DIA, MULTA_MAXIMA), 2);

    const int due_month = due.year() * 12 + due.month() - 1;
    const int paid_month = paid.year() * 12 + paid.month() - 1;
    if (paid_month <= due_month) return c;
    double pct = JUROS_MES_PAGAMENTO;
    for (int m = due_month + 1; m < paid_month; ++m) {
        const std::string key = std::to_string(m / 12) + (m % 12 + 1 < 10 ? "0" : "") + std::to_string(m % 12 + 1);
        auto it = rates.find(key);
        if (it == rates.end()) c.rates_missing = true;
        else pct += it->second;
    }
    c.interest_pct = ROUND(pct, 2);
    return c;
}

SelicRates load_selic(store::Access& access, std::string* latest) {
    SelicRates rates;
    const bool was_open = access.is_open({51, store::Role::Table});
    if (!was_open && !access.ABERTURA(51)) return rates;
    if (!access.is_open({51, store::Role::Table})) return rates;
    store::Table& t = access.area(51);
    const int anomes = t.field_index("ANOMES");
    const int tjm = t.field_index("TJM");
    if (anomes >= 0 && tjm >= 0) {
        const std::uint32_t keep = t.recno();
        for (t.go_top(); !t.eof(); t.skip()) {
            const std::string key = trim(t.get(std::size_t(anomes)).text());
            if (key.size() == 6) rates[key] = t.get(std::size_t(tjm)).number();
        }
        if (was_open && keep) t.go_to(keep);
    }
    if (!was_open) access.release(51);
    if (latest) *latest = rates.empty() ? std::string() : rates.rbegin()->first;
    return rates;
}

const SelicRates& selic_of(Declaration& d) {
    if (!d.tax.SELIC_LOADED) {
        d.tax.SELIC = load_selic(d.access, &d.tax.ANOMES);
        d.tax.SELIC_LOADED = true;
    } else if (d.tax.ANOMES.empty() && !d.tax.SELIC.empty()) {
        d.tax.ANOMES = d.tax.SELIC.rbegin()->first;
    }
    return d.tax.SELIC;
}

}  // namespace tarvo::tax
