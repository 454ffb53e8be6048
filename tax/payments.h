// What the annual computation needs from the payment list, read in one pass: education by
// person, the incentive and donation records that the limits apply to, and the deductible
// total of each code. The limits of the incentives are computed here as a plain function of
// the tax, so that the model comparison and the foreign-tax credit can use them without
// touching the records.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

struct IncentiveEntry {
    std::uint32_t recno = 0;
    int code = 0;
    double paid = 0;           // I6_4
    double nondeductible = 0;  // I6_5 as stored
};

struct PaymentView {
    std::vector<double> education;          // codes 1 and 2 by person number I6_6 (0 the titular)
    std::vector<IncentiveEntry> incentives; // codes 39-46 and 49, by code, then entry order
    std::array<double, 100> deductible{};   // sum of I6_4 - I6_5 by code
};

PaymentView read_payments(Declaration& d);

// The incentive limits for a tax `tax21` (item 21): the non-deductible part of each entry
// (same order) and the deduction, capped at the tax. The simplified model deducts nothing.
struct IncentiveLimits {
    std::vector<double> nondeductible;
    double deduction = 0;
};
IncentiveLimits limit_incentives(const std::vector<IncentiveEntry>& entries, double tax21, bool complete);

}  // namespace tarvo::tax
