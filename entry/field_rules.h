// The field checks as named rules: a form's item table names the check of a field
// (`field_check("VE_LETRSN")`) instead of writing it again. A rule takes the field's value
// as text (as stored, blanks included), may rewrite it (a punctuated CPF, a receipt with
// its check digits), returns true to accept, and has told the operator why when it
// refuses. The engines' rules are here; the screens may add their own
// (`register_field_rule`), so that a check is found by its name.
//
//   VE_LETRSN       empty, "S" or "N"
//   SNAO            "S" or "N"
//   VESIGLA         a state code or "EX" (no message)
//   VAL_CPF         a CPF or empty
//   VAL_CPF_OBRIG   a CPF, not empty
//   VAL_CGC         a CNPJ or empty
//   CPFCGC1         a CPF or a CNPJ, punctuated in place
//   VAL_NIT         a NIT/PIS or empty
//   VENIRF          a NIRF or empty
//   VENROREC        a receipt number: its two check digits (filled in when left blank)
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class FormRun;
class Get;
class Operator;
class ListEditor;
class Value;

using FieldRule = std::function<bool(Operator&, std::string& value)>;

// The rule of that name; an unknown name is a std::invalid_argument naming it.
const FieldRule& field_rule(std::string_view name);
// Adds (or replaces) a rule.
void register_field_rule(std::string name, FieldRule rule);
// Every rule's name, sorted.
std::vector<std::string> field_rule_names();

// A form field's exit check running the named rule on the field's variable: a value the
// rule rewrote is stored back. The name is looked up at once (unknown: invalid_argument).
std::function<bool(FormRun&, Get&)> field_check(std::string_view name);
// The same as a list cell's check: a rewritten value replaces the one typed.
std::function<bool(ListEditor&, Value&)> list_check(std::string_view name);

// VENROREC: a receipt number (10 digits and 2 check digits); the check digits are filled
// in when left blank. False, with the message, for any other number.
bool VENROREC(Operator& op, std::string& receipt);

}  // namespace tarvo
