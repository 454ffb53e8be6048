#include "entry/id_valid.h"

#include "entry/ids.h"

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

}  // namespace tarvo
