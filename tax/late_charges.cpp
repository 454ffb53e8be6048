#include "tax/late_charges.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/access.h"
#include "store/dbf.h"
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

SelicRates load_selic(store::Access& access, std::string* latest, std::string* damage) {
    SelicRates rates;
    std::string problem;
    const bool was_open = access.is_open({51, store::Role::Table});
    if (was_open || (access.ABERTURA(51) && access.is_open({51, store::Role::Table}))) {
        store::Table& t = access.area(51);
        const int anomes = t.field_index("ANOMES");
        const int tjm = t.field_index("TJM");
        if (anomes < 0 || tjm < 0) problem = "UFIRM: sem os campos ANOMES e TJM";
        else {
            const std::uint32_t keep = t.recno();
            for (t.go_top(); !t.eof(); t.skip()) {
                // A row whose month or rate is not one (damage, another program) is left out:
                // the months it should give are then missing, never read as a rate of 0.
                const std::string key = trim(t.get(std::size_t(anomes)).text());
                const std::string_view raw = t.raw(std::size_t(tjm));
                const double rate = t.get(std::size_t(tjm)).number();
                const bool month = key.size() == 6 && key.find_first_not_of("0123456789") == std::string::npos &&
                                   std::stoi(key.substr(4)) >= 1 && std::stoi(key.substr(4)) <= 12;
                if (month && store::is_number_text(raw) && trim(raw) != "" && rate >= 0 && rate < 100) {
                    rates[key] = rate;
                } else if (problem.empty()) {
                    problem = "UFIRM, registro " + std::to_string(t.recno()) + ": " +
                              (month ? "taxa \"" + trim(raw) + cp("\" inválida") : cp("mês \"") + key + cp("\" inválido"));
                }
            }
            if (was_open && keep) t.go_to(keep);
        }
        if (!was_open) access.release(51);
    } else {
        problem = cp("a tabela UFIRM não pôde ser aberta");
    }
    if (latest) *latest = rates.empty() ? std::string() : rates.rbegin()->first;
    if (damage) *damage = problem;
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
