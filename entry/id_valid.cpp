#include "entry/id_valid.h"

#include "core/cp850.h"
#include "core/ids.h"
#include "core/text.h"
#include "store/table.h"

namespace tarvo {

namespace {

std::string text_of(const Get& g) { return g.var.get().text(); }

// A check that may rewrite the value (punctuation, leading zeros): the new form goes
// into the variable and the field.
FieldCheck rewriting(std::function<bool(std::string&)> check) {
    return [check = std::move(check)](Get& g) {
        std::string value = text_of(g);
        const std::string before = value;
        const bool ok = check(value);
        if (value != before) {
            g.var.set(Value(value));
            g.update_buffer();
        }
        return ok;
    };
}

}  // namespace

FieldCheck valid_cpf(Operator& op, bool obligatory, int mode, std::string* NOMECONTR) {
    return [&op, obligatory, mode, NOMECONTR](Get& g) { return VAL_CPF(op, text_of(g), obligatory, mode, NOMECONTR); };
}

FieldCheck valid_cpfcgc1(Operator& op, bool obligatory) {
    return rewriting([&op, obligatory](std::string& value) { return CPFCGC1(op, value, obligatory); });
}

FieldCheck valid_renavam(Operator& op) {
    return rewriting([&op](std::string& value) { return VERENAVAM(op, value); });
}

bool CPFCGC1(Operator& op, store::Table& table, std::string_view field, bool obligatory) {
    const int i = table.field_index(field);
    if (i < 0) return false;
    std::string value = table.get(std::size_t(i)).text();
    const std::string before = value;
    const bool ok = CPFCGC1(op, value, obligatory);
    if (value != before) table.put(std::size_t(i), Value(value));
    return ok;
}

bool ESPCIF(Operator& op, std::string_view folder) {
    const std::string f = trim(folder);
    if (f.empty())
        op.error(cp("Informe a pasta solicitada!"));
    else if (f[0] != '/' && f[0] != '~')
        op.error(cp("Especifique a pasta completa, começando com '/'"));
    return true;
}

}  // namespace tarvo
