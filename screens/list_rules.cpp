#include "screens/list_rules.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/operator.h"
#include "core/ids.h"
#include "model/declaration.h"
#include "model/income_items.h"
#include "store/table.h"
#include "tax/annual.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace tarvo::rules {

std::string text(ListEditor& ed, const char* field) {
    store::Table* t = ed.record();
    return t ? trim(t->get(field).text()) : std::string();
}

double number(ListEditor& ed, const char* field) {
    store::Table* t = ed.record();
    return t ? t->get(field).number() : 0.0;
}


void income_totals(ListEditor& ed) { tax::FI1_T(ed.d, 1); }

void payment_totals(ListEditor& ed) {
    ed.d.tax.JA_CALC = false;
    tax::CALC(ed.d, 4, 1);
    tax::CALC(ed.d, 7, 0);
}

bool payer_document(ListEditor& ed, Value& v) {
    const std::string typed = trim(v.text());
    if (typed.empty()) return true;
    const std::string punctuated = POEPONTO(typed, 0);
    if (!CPFCGC(ed.op(), punctuated, false)) return false;
    v = Value(pad_right(punctuated, 18));
    return true;
}

bool month_of_receipt(ListEditor& ed, Value& v) {
    const int m = int(VAL(trim(v.text())));
    if (m < 1 || m > 12) {
        ed.op().error("O mes deve ser de 01 ate 12");
        return false;
    }
    v = Value(STRZERO(m, 2));
    return true;
}

std::vector<ListColumn> income_columns(std::vector<ColumnSpec> table) {
    std::vector<std::string> headings;
    headings.reserve(table.size());  // no reallocation: the columns point into it
    for (ColumnSpec& column : table) {
        if (column.heading) continue;
        const model::IncomeItem* item = model::income_item_of_field(column.field);
        headings.push_back(item ? model::list_heading(*item) : std::string(column.field));
        column.heading = headings.back().c_str();
    }
    return list_columns(table);
}

int lines_to_insert(ListEditor& ed) {
    double count = 0;
    MensOptions o;
    o.variable = Var(count);
    o.width = 1;
    o.picture = "9";
    MENS(ed.env.ui, 14, "Insere    linhas " + cp("após esse Item."), o);
    return std::clamp(int(count), 0, 9);
}

void number_footers(std::vector<ListColumn>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i].footer = "Coluna " + STRZERO(double(i + 1), 2);
}

}  // namespace tarvo::rules
