// Instalments of the tax to pay and the automatic debit of a single quota.
#pragma once

#include <string>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// FQTD_QUOTA: the number of quotas (each at least 50.00, at most 8; the count asked for in
// QTD_QUOTA when allowed) and the value of each (I13_37, cut to cents). A final estate with a
// partition or deed date pays in one quota. Answers the number of quotas.
int FQTD_QUOTA(Declaration& d, int mode = 0);
// FPARCELA: the same without the final-estate rule (the simplified summary).
int FPARCELA(Declaration& d, int mode = 0);
// VE_QUOT: the number of quotas may be edited: tax to pay, not a final estate nor a departure.
bool VE_QUOT(const Declaration& d);
// VEJA_UMA_QUOTA: a single quota by automatic debit ("S") is refused after the last day for
// it unless the declaration was delivered by then; DEBITAUT becomes "N".
bool VEJA_UMA_QUOTA(Declaration& d, const std::string& debit);

}  // namespace tarvo::tax
