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
FieldCheck valid_cgc(Operator& op, bool obligatory);
FieldCheck valid_cpfcgc(Operator& op, bool obligatory);
// Puts the punctuation into the variable, then checks (CPFCGC1).
FieldCheck valid_cpfcgc1(Operator& op, bool obligatory);
FieldCheck valid_nit(Operator& op);
FieldCheck valid_nirf(Operator& op);
// Writes the value back as 11 digits with leading zeros, then checks (VERENAVAM).
FieldCheck valid_renavam(Operator& op);
FieldCheck valid_folder(Operator& op);  // ESPCIF: hints, accepts everything

}  // namespace tarvo
