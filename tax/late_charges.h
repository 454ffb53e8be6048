// Late-payment charges of a federal tax paid after its due date: a fine of 0.33 % per
// calendar day from the day after the due date, at most 20 %; interest equal to the SELIC
// rates of the months after the due month up to the month before payment, plus 1 % for the
// month of payment, none when paid within the due month. One routine for the Carnê-Leão's
// late column and the DARFs.
#pragma once

#include <map>
#include <string>

#include "core/date.h"

namespace tarvo {
class Declaration;
namespace store {
class Access;
}
}  // namespace tarvo

namespace tarvo::tax {

// Monthly SELIC rates in percent by "YYYYMM".
using SelicRates = std::map<std::string, double>;

struct LateCharges {
    int days_late = 0;        // calendar days after the due date (0 when on time)
    double fine_pct = 0;      // percent of the principal
    double interest_pct = 0;  // percent of the principal
    bool rates_missing = false;  // a month that needed a SELIC rate had none (counted as 0)

    double fine(double principal) const;
    double interest(double principal) const;
    double total(double principal) const;  // principal + fine + interest, each in cents
};

LateCharges late_charges(Date due, Date paid, const SelicRates& rates);


// The rates of table 51 (UFIRM: ANOMES, TJM); `latest` gets the last month found. An
// installation without the table gives no rates. A row whose month or rate is not one is
// left out; `damage` gets the first such row, or that the table could not be opened ("" when
// the table was read whole).
SelicRates load_selic(store::Access& access, std::string* latest = nullptr, std::string* damage = nullptr);

// The open declaration's rates: loaded from table 51 once (ANOMES gets the latest month);
// a caller or test may fill d.tax.SELIC and set d.tax.SELIC_LOADED instead.
const SelicRates& selic_of(Declaration& d);

}  // namespace tarvo::tax
