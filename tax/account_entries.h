// Account-coded entries: a client's values recorded against the chart of accounts (CONTAS),
// each account standing for one line of one declaration page, and posted into the client's
// summary (table 1), income lines (table 2) and payments (table 6), each entry once.
// The rules only: the records come in and go out as typed records; the caller reads and
// writes the tables.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/operator.h"
#include "store/records.h"

namespace tarvo::tax {

using Chart = std::map<std::string, store::ContasRecord>;  // by CDCONTA (4 digits)

// VE_CONTA: the account of a typed code; nothing, with the message, when it is not in the
// chart ("Código não existente!") or only a heading.
std::optional<store::ContasRecord> VE_CONTA(Operator& op, const Chart& chart, const std::string& code);

// VEDAT's rule for the months: the first month from 1 to 12 (0 only on a page above 5),
// a last month other than 0 from the first to 13.
bool VEDAT(const store::ContasRecord& account, int first_month, int last_month);

// The checks of " Confirma ? " in the order the entry form makes them: the first failure's
// message, empty when the entry may be stored. Fills DESCONTA from the account's description
// when the account asks no payer name.
std::string check_entry(const store::ContasRecord& account, store::Imp13Record& entry);

// The client's records an entry may post into, as read from the data folder.
struct PostingTargets {
    std::optional<store::Imp01Record> summary;  // none: appended when an entry posts there
    std::vector<store::Imp02Record> income;
    std::vector<store::Imp03Record> dependants;
    std::vector<store::Imp06Record> payments;
};

// The earlier unposted entry (its index) that entry `e` would overwrite when posted (the
// same account page and line, payer number and dependant: the later value replaces the
// earlier one); -1 when none.
int replaced_entry(const Chart& chart, const std::vector<store::Imp13Record>& entries, const store::Imp13Record& e);

// LANCAVAL's rules: every entry not yet posted, in order, applied to the targets and marked
// posted (LANCADO). Entries of an unknown or heading account, of a page or line without a
// target, or of a dependant not among the client's, are marked posted without effect (the
// last with its message to the operator). Answers the count of entries handled.
int post_entries(Operator& op, const Chart& chart, const std::string& cpf, std::vector<store::Imp13Record>& entries,
                 PostingTargets& targets);

// "Feito" + s + " " + count in 3 positions + " lancamento" + s, s = "s" above one.
std::string posting_message(int count);

}  // namespace tarvo::tax
