#include "tax/list_totals.h"

#include <initializer_list>

#include "core/numbers.h"
#include "core/text.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "store/record_io.h"
#include "store/records.h"

namespace tarvo::tax {
namespace {

void round_totals(LegalEntityTotals& t) {
    for (double* v : {&t.income, &t.irrf13, &t.thirteenth, &t.withheld, &t.social, &t.pension_irrf13,
                      &t.pension_withheld, &t.pension_social, &t.suspended, &t.deposit})
        *v = ROUND(*v, 2);
}

}  // namespace

LegalEntityIncome legal_entity_income(Declaration& d) {
    LegalEntityIncome out;
    double largest[2] = {-1, -1};
    model::for_each_record(d, 2, [&](store::Table& t) {
        store::Imp02Record i;
        store::read_record(t, i);
        const char kind = model::flag(i.I1_1);
        if (kind != 'J' && kind != 'D') return;
        const int who = kind == 'J' ? 0 : 1;
        LegalEntityTotals& s = who == 0 ? out.titular : out.dependants;
        s.income += i.I1_4;
        if (i.I1_4 > largest[who]) {
            largest[who] = i.I1_4;
            s.largest_payer = i.I1_3;
        }
        if (i.I1_18 > 0) {
            s.pension_irrf13 += i.I1_39;
            out.pension_thirteenth += i.I1_7;
            s.pension_withheld += i.I1_5;
            s.pension_social += i.I1_6;
        } else {
            s.irrf13 += i.I1_39;
            s.thirteenth += i.I1_7;
            s.withheld += i.I1_5;
            s.social += i.I1_6;
        }
        s.suspended += i.I1_19;
        s.deposit += i.I1_20;
    });
    round_totals(out.titular);
    round_totals(out.dependants);
    out.pension_thirteenth = ROUND(out.pension_thirteenth, 2);
    out.total = ROUND(out.titular.income + out.dependants.income, 2);
    return out;
}

PaymentTotals payment_totals(Declaration& d, bool complete) {
    PaymentTotals t;
    model::for_each_record(d, 6, [&](store::Table& row) {
        store::Imp06Record p;
        store::read_record(row, p);
        const int code = int(p.I6_3);
        if (code == 98) t.electoral += p.I6_4;
        if (is_blank(p.I6_1) || code == 90 || code == 98) return;
        if (code == 1 || code == 2) t.education += p.I6_4;
        else if (code >= 8 && code <= 26) t.medical += p.I6_4 - p.I6_5;
        else if (code == 30 || code == 31) t.alimony += p.I6_4;
        else if (code == 33 || code == 34) t.alimony_deed += p.I6_4;
        else if (code == 36 || code == 38) t.pension += p.I6_4;
        else if (code == 37) {
            if (p.I6_4 > p.I6_5) t.pension += p.I6_4 - p.I6_5;
            t.public_pension += p.I6_4;
        } else if (complete && (code == 39 || code == 49)) {
            PaymentTotals::Fund& f = code == 39 ? t.children : t.elderly;
            f.gross += p.I6_4;
            f.net += p.I6_4 - p.I6_5;
            ++f.count;
        } else if (complete && code >= 40 && code <= 46) {
            t.incentive += p.I6_4;
        }
    });
    for (double* v : {&t.education, &t.medical, &t.alimony, &t.alimony_deed, &t.pension, &t.public_pension,
                      &t.children.gross, &t.children.net, &t.elderly.gross, &t.elderly.net, &t.incentive, &t.electoral})
        *v = ROUND(*v, 2);
    return t;
}

}  // namespace tarvo::tax
