// Cell rules and helpers the declaration's list descriptions share (internal to entry/).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "entry/list_engine.h"

namespace tarvo::rules {

inline constexpr const char* kAmount = "@Ez 99,999,999.99";
inline constexpr const char* kCpf = "@R 999.999.999-99";

// Lines of a message from UTF-8 literals, joined with line ends.
inline std::string message(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += (out.empty() ? "" : "\n") + cp(l);
    return out;
}

// A trimmed text field of the current record ("" on the new row).
std::string text(ListEditor& ed, const char* field);
double number(ListEditor& ed, const char* field);

// The income totals after an income cell (FI1_T(1)).
void income_totals(ListEditor& ed);
// The payment totals after a payment cell: the aggregation cache cleared, CALC(4, 1), CALC(7, 0).
void payment_totals(ListEditor& ed);

// "CNPJ/CPF Fonte": punctuated (POEPONTO mode 0) and verified as a CPF or CNPJ, not obligatory.
bool payer_document(ListEditor& ed, Value& v);

// The month of receipt of an accumulated income typed: 01 ... 12 (else the message and
// false), kept as two digits.
bool month_of_receipt(ListEditor& ed, Value& v);

// The columns of `table`; a column whose heading is left null is headed as the income-item
// catalogue heads its field.
std::vector<ListColumn> income_columns(std::vector<ColumnSpec> table);

// Alt+L: the box "Insere    linhas após esse Item." reading a count of 1 to 9 (0: none).
int lines_to_insert(ListEditor& ed);

// Numbered footers "Coluna 01" ... under every column.
void number_footers(std::vector<ListColumn>& columns);

}  // namespace tarvo::rules
