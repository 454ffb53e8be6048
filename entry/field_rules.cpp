// The named field rules (see field_rules.h).
#include "entry/field_rules.h"

#include <map>
#include <stdexcept>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/form.h"
#include "core/ids.h"
#include "entry/list_engine.h"

namespace tarvo {
namespace {

std::map<std::string, FieldRule, std::less<>>& rules() {
    static std::map<std::string, FieldRule, std::less<>> r = {
        {"VE_LETRSN", [](Operator& op, std::string& v) { return VE_LETRSN(op, trim(v)); }},
        {"SNAO", [](Operator& op, std::string& v) { return SNAO(op, trim(v)); }},
        {"VESIGLA", [](Operator&, std::string& v) { return VESIGLA(trim(v)); }},
        {"VAL_CPF", [](Operator& op, std::string& v) { return VAL_CPF(op, trim(v), false); }},
        {"VAL_CPF_OBRIG", [](Operator& op, std::string& v) { return VAL_CPF(op, trim(v), true); }},
        {"VAL_CGC", [](Operator& op, std::string& v) { return VAL_CGC(op, trim(v), false); }},
        // The value as stored, so that the punctuation has the field's room.
        {"CPFCGC1", [](Operator& op, std::string& v) { return CPFCGC1(op, v, true); }},
        {"VAL_NIT", [](Operator& op, std::string& v) { return VAL_NIT(op, trim(v)); }},
        {"VENIRF", [](Operator& op, std::string& v) { return VENIRF(op, trim(v)); }},
        {"VENROREC", [](Operator& op, std::string& v) { return VENROREC(op, v); }},
    };
    return r;
}

}  // namespace

const FieldRule& field_rule(std::string_view name) {
    auto& r = rules();
    auto it = r.find(name);
    if (it == r.end()) throw std::invalid_argument("no field rule named \"" + std::string(name) + "\"");
    return it->second;
}

void register_field_rule(std::string name, FieldRule rule) { rules()[std::move(name)] = std::move(rule); }

std::vector<std::string> field_rule_names() {
    std::vector<std::string> out;
    for (const auto& [name, rule] : rules()) out.push_back(name);
    return out;
}

std::function<bool(FormRun&, Get&)> field_check(std::string_view name) {
    const FieldRule rule = field_rule(name);
    return [rule](FormRun& run, Get& get) {
        const std::string before = run.get(get.name).text();
        std::string value = before;
        if (!rule(run.op(), value)) return false;
        if (value != before) run.set(get.name, Value(value));
        return true;
    };
}

std::function<bool(ListEditor&, Value&)> list_check(std::string_view name) {
    const FieldRule rule = field_rule(name);
    return [rule](ListEditor& ed, Value& v) {
        const std::string before = v.text();
        std::string value = before;
        if (!rule(ed.op(), value)) return false;
        if (value != before) v = Value(value);
        return true;
    };
}

bool VENROREC(Operator& op, std::string& receipt) {
    if (trim(receipt).empty()) return true;
    const std::string r = pad_right(receipt, 12);
    const std::string base = r.substr(0, 10);
    const bool digits = base.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        const std::string d1 = MODULO_11(base, 0);
        const std::string check = d1 + MODULO_11(base + d1, 0);
        if (trim(r.substr(10)).empty()) {
            receipt = base + check;
            return true;
        }
        if (r.substr(10, 2) == check) return true;
    }
    op.error(cp("Número do recibo inválido"));
    return false;
}

}  // namespace tarvo
