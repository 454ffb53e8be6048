#include "entry/field_checks.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"

namespace tarvo {

char answer_letter(std::string_view value) {
    const std::string t = trim(value);
    return t.empty() ? ' ' : char(upper_char(static_cast<unsigned char>(t[0])));
}

bool VE_LETRSN(Operator& op, std::string_view value) {
    const char c = answer_letter(value);
    if (c == ' ' || c == 'S' || c == 'N') return true;
    op.error(cp("Digite S de sim ou N de não"));
    return false;
}

bool SNAO(Operator& op, std::string_view value) {
    const char c = answer_letter(value);
    if (c == 'S' || c == 'N') return true;
    op.error(cp("Digite S de sim ou N de Não"));
    return false;
}

bool MENSSIMNAO(Operator& op, std::string_view text) {
    op.error(cp("Informe com 'S'(Sim) ou 'N'(Não) ") + std::string(text));
    return false;
}

bool ESIMOUNAO(Operator& op, std::string_view value, std::string_view text) {
    const char c = answer_letter(value);
    if (c == 'S' || c == 'N') return true;
    return MENSSIMNAO(op, text);
}

const std::vector<std::string>& state_codes() {
    static const std::vector<std::string> codes = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                                   "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RN", "RS",
                                                   "RJ", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
    return codes;
}

bool VESIGLA(std::string_view uf) {
    const std::string u = UPPER(trim(uf));
    const auto& c = state_codes();
    return std::find(c.begin(), c.end(), u) != c.end();
}

}  // namespace tarvo
