// The field checks the declaration's forms share: the yes/no answers and the state codes.
// Each returns true to accept; a refusal has told the operator. The look-ups in the
// reference tables are entry/lookups.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Operator;

// VE_LETRSN: empty, "S" or "N" ("Digite S de sim ou N de não").
[[nodiscard]] bool VE_LETRSN(Operator& op, std::string_view value);
// SNAO: "S" or "N" ("Digite S de sim ou N de Não").
[[nodiscard]] bool SNAO(Operator& op, std::string_view value);
// ESIMOUNAO: "S" or "N"; otherwise MENSSIMNAO(text).
[[nodiscard]] bool ESIMOUNAO(Operator& op, std::string_view value, std::string_view text);
// MENSSIMNAO: "Informe com 'S'(Sim) ou 'N'(Não) " + text; always false.
[[nodiscard]] bool MENSSIMNAO(Operator& op, std::string_view text);
// The answer's first letter upper case (' ' when empty).
char answer_letter(std::string_view value);

// VESIGLA: one of the 27 states or "EX"; no message.
[[nodiscard]] bool VESIGLA(std::string_view uf);
const std::vector<std::string>& state_codes();

}  // namespace tarvo
