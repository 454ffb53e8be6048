// CALC: the single entry point of the annual computation after any change, and the model
// and register rules every part of it shares.
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/carne_leao.h"
#include "model/list_scan.h"
#include "tax/summary_items.h"

namespace tarvo::tax {

using model::flag;

bool simplified(const Declaration& d) {
    return flag(d.reg.USAPADRAO) == 'S' && flag(d.sum.DecFinal) != 'S' && flag(d.sum.DecSaida) != 'S';
}

void share_summary(Declaration& d) {
    auto& r = d.reg;
    const auto& s = d.sum;
    r.QTD_QUOTA = s.QTD_QUOTA;
    r.I13_20 = s.I13_20;
    r.I13_24 = s.I13_24;
    r.I13_27 = s.I13_27;
    r.I13_28 = s.I13_28;
    r.I13_35 = s.I13_35;
    r.I13_44 = s.I13_44;
    r.I13_45 = s.I13_45;
}

CalcResult CALC(Declaration& d, int kind, int mode, const CalcScreen& screen) {
    CalcResult result;
    if (screen.redrawing) return result;
    switch (kind) {
        case 1: leao_titular(d, mode); break;
        case 2: leao_dependants(d, mode); break;
        case 3: SOMA_TRIBENAO(d, mode); break;
        case 4: FDE_TUDO(d, mode); break;
        case 5: {
            auto& s = d.sum;
            d.tax.I3_04D = s.I3_04GCPV + s.I3_04UNIC + s.I3_04REDU + s.I3_04EXTR;
            d.tax.I3_04C = s.I3_04GCPVC + s.I3_04UNICC + s.I3_04REDUC + s.I3_04EXTRC;
            s.I3_04 = d.tax.I3_04D + d.tax.I3_04C;
            break;
        }
        case 6: d.sum.I13_09 = item09(d); break;
        case 7: result.AVISO_MODELO = full_computation(d, mode, screen.summary); break;
        default: break;
    }
    share_summary(d);
    return result;
}

}  // namespace tarvo::tax
