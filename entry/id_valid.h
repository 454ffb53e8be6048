// The identifier checks as VALID clauses of entry fields: each reads the field's variable
// (already holding the typed value when VALID runs) and answers whether to accept it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/operator.h"
#include "ui/get.h"

namespace tarvo {

namespace store {
class Table;
}

using FieldCheck = std::function<bool(Get&)>;

FieldCheck valid_cpf(Operator& op, bool obligatory, int mode = 0, std::string* NOMECONTR = nullptr);
// Puts the punctuation into the variable, then checks (CPFCGC1).
FieldCheck valid_cpfcgc1(Operator& op, bool obligatory);
// Writes the value back as 11 digits with leading zeros, then checks (VERENAVAM).
FieldCheck valid_renavam(Operator& op);

// CPFCGC1 on the named text field of the table's current record, punctuated in place. The
// caller holds the record (exclusive table or record lock).
[[nodiscard]] bool CPFCGC1(Operator& op, store::Table& table, std::string_view field, bool obligatory);

// ESPCIF: a hint on a typed folder ("Informe a pasta solicitada!" when empty, a note
// when it is not a full path); the entry is accepted in every case.
[[nodiscard]] bool ESPCIF(Operator& op, std::string_view folder);

}  // namespace tarvo
