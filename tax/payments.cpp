#include "tax/payments.h"

#include <algorithm>

#include "core/numbers.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;
namespace {

bool incentive_code(int code) { return (code >= 39 && code <= 46) || code == 49; }

// Takes `paid` out of what is left of a limit: the part not covered is non-deductible.
double consume(double paid, double& left) {
    if (to_cents(paid) <= to_cents(left)) {
        left -= paid;
        return 0.0;
    }
    const double uncovered = paid - left;
    left = 0.0;
    return ROUND(uncovered, 2);
}

}  // namespace

PaymentView read_payments(Declaration& d) {
    PaymentView v;
    if (!d.list_open(6)) return v;
    store::Table& t = d.list(6);
    const Column code_col(t, "I6_3"), paid_col(t, "I6_4"), nd_col(t, "I6_5"), person_col(t, "I6_6");
    for_each_record(d, 6, [&](store::Table& r) {
        const int code = int(code_col.num(r));
        const double paid = paid_col.num(r);
        const double nd = nd_col.num(r);
        if (code >= 0 && code < int(v.deductible.size())) v.deductible[std::size_t(code)] += paid - nd;
        if (code == 1 || code == 2) {
            const int person = int(person_col.num(r));
            if (person >= 0) {
                if (std::size_t(person) >= v.education.size()) v.education.resize(std::size_t(person) + 1, 0.0);
                v.education[std::size_t(person)] += paid;
            }
        } else if (incentive_code(code)) {
            v.incentives.push_back({r.recno(), code, paid, nd});
        }
    });
    std::stable_sort(v.incentives.begin(), v.incentives.end(),
                     [](const IncentiveEntry& a, const IncentiveEntry& b) { return a.code < b.code; });
    return v;
}

IncentiveLimits limit_incentives(const std::vector<IncentiveEntry>& entries, double tax21, bool complete) {
    IncentiveLimits out;
    out.nondeductible.assign(entries.size(), 0.0);
    const double base = complete && tax21 > 0 ? tax21 : 0.0;
    double overall = ROUND(base * INCENTIVOS, 2);      // codes 40-44, then 39 and 49
    double own45 = ROUND(base * INCENTIVO_45_46, 2);   // code 45
    double own46 = ROUND(base * INCENTIVO_45_46, 2);   // code 46
    auto pass = [&](auto in_group, double& limit) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (in_group(entries[i].code)) out.nondeductible[i] = consume(entries[i].paid, limit);
    };
    pass([](int c) { return c >= 40 && c <= 44; }, overall);
    pass([](int c) { return c == 39 || c == 49; }, overall);
    pass([](int c) { return c == 45; }, own45);
    pass([](int c) { return c == 46; }, own46);
    double deduction = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) deduction += entries[i].paid - out.nondeductible[i];
    out.deduction = ROUND(std::min(deduction, base), 2);
    if (out.deduction < 0) out.deduction = 0;
    return out;
}

}  // namespace tarvo::tax
