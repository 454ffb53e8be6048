// The identifier checks as VALID clauses of entry fields: each reads the field's variable
// (already holding the typed value when VALID runs) and answers whether to accept it.
#pragma once

#include <functional>
#include <string>

#include "core/operator.h"
#include "ui/get.h"

namespace tarvo {

using FieldCheck = std::function<bool(Get&)>;

FieldCheck valid_cpf(Operator& op, bool obligatory, int mode = 0, std::string* NOMECONTR = nullptr);
// Puts the punctuation into the variable, then checks (CPFCGC1).
FieldCheck valid_cpfcgc1(Operator& op, bool obligatory);
// Writes the value back as 11 digits with leading zeros, then checks (VERENAVAM).
FieldCheck valid_renavam(Operator& op);

}  // namespace tarvo
