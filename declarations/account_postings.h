// The account-coded entries of a client in the data folder: kept in table 13, and posted
// into its summary, income lines and payments (tax/account_entries.h holds the rules) in one
// journaled change of the client, so that a crash leaves the entries and what they posted
// either both as before or both as after.
#pragma once

#include <string>
#include <vector>

#include "store/access.h"
#include "store/records.h"
#include "tax/account_entries.h"

namespace tarvo::declarations {

// The chart of accounts of the installation (CONTAS), by code.
tax::Chart load_chart(store::Access& access);

// The client's entries as stored (table 13), in entry order.
[[nodiscard]] bool load_entries(store::Access& access, const std::string& cpf, std::vector<store::Imp13Record>& out);

// Writes the client's entries back in place of the stored ones (the end of LANCAMEN).
[[nodiscard]] bool save_entries(store::Access& access, const std::string& cpf,
                                const std::vector<store::Imp13Record>& entries);

// LANCAVAL: posts the client's entries not yet posted and marks them posted, then
// "Feito(s) nnn lancamento(s)". Answers the count (-1 when nothing could be written).
int LANCAVAL(store::Access& access, const std::string& cpf, const tax::Chart& chart);

}  // namespace tarvo::declarations
