#include "tax/instalments.h"

#include <algorithm>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::flag;
namespace {

int quotas(Declaration& d, bool estate_rule) {
    auto& s = d.sum;
    auto& r = d.reg;
    if (!(to_cents(s.I13_36) > 0)) {
        s.QTD_QUOTA = 0;
        s.I13_37 = 0;
        r.DEBITAUT = " ";
        return 0;
    }
    // Each quota at least 50.00: a balance under 100.00 is paid at once.
    int n = int(to_cents(s.I13_36) / to_cents(QUOTA_MINIMA));
    n = std::clamp(n, 1, QUOTAS_MAXIMO);
    const int asked = int(s.QTD_QUOTA);
    if (int(s.QTD_QUOTA) <= 0 || int(s.QTD_QUOTA) > n) {
        s.QTD_QUOTA = n;
        if (n == 1) r.DEBITAUT = " ";
    } else {
        n = int(s.QTD_QUOTA);
    }
    const bool partition = (flag(s.DecJudi) == 'S' && !s.DataParti.empty()) ||
                           (flag(s.DecJudi) == 'N' && !s.DataLavra.empty());
    if (estate_rule && partition) {
        if (asked > 1) d.access.op().message(cp(" ATENÇÃO! Não é permitido o\nparcelamento em declaração final"));
        n = 1;
        s.QTD_QUOTA = 1;
        VEJA_UMA_QUOTA(d, r.DEBITAUT);
    }
    s.I13_37 = DESPREZA(s.I13_36 / n, 15);
    return n;
}

}  // namespace

int FQTD_QUOTA(Declaration& d, int /*mode*/) {
    const int n = quotas(d, true);
    share_summary(d);
    return n;
}

int FPARCELA(Declaration& d, int /*mode*/) {
    const int n = quotas(d, false);
    share_summary(d);
    return n;
}

bool VE_QUOT(const Declaration& d) {
    return to_cents(d.sum.I13_36) > 0 && flag(d.sum.DecFinal) != 'S' && flag(d.sum.DecSaida) != 'S';
}

bool VEJA_UMA_QUOTA(Declaration& d, const std::string& debit) {
    // Only a chosen automatic debit is checked.
    if (flag(debit) != 'S') return true;
    if (today() <= DDIADEBA() || int(d.sum.QTD_QUOTA) > 1) return true;
    if (!d.reg.DENTREGA.empty() && d.reg.DENTREGA <= DDIADEBA()) return true;
    d.reg.DEBITAUT = "N";
    d.access.op().message(cp("Não é permitido débito automático com uma quota após ") + DTOC(DDIADEBA()));
    return false;
}

}  // namespace tarvo::tax
