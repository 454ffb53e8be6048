#include "screens/carne_lists.h"

#include <optional>

#include "core/cp850.h"
#include "core/date.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "screens/hints.h"
#include "core/ids.h"
#include "entry/list_engine.h"
#include "screens/list_rules.h"
#include "screens/monthly_grid.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/carne_leao.h"
#include "ui/keys.h"

namespace tarvo {

using namespace rules;

namespace {

constexpr const char* kLineValue = "@Ez 9999,999.99";

std::string field_text(const store::Table& t, const char* field) { return trim(t.get(field).text()); }

// A line of kind `kind` of the person (titular: "" ; a dependant: the CPF).
bool of_person(const store::Table& t, char kind, const std::string& cpf) {
    const std::string k = field_text(t, "I1_1");
    if (k.empty() || k[0] != kind) return false;
    if (cpf.empty()) return field_text(t, "I1_11") != "N";
    return field_text(t, "I1_11") == "N" && field_text(t, "I1_8") == cpf;
}

void line_defaults(store::Table& t, char kind, const std::string& cpf, const char* credit) {
    t.put("I1_1", Value(std::string(1, kind)));
    t.put("I1_11", Value(std::string(cpf.empty() ? "S" : "N")));
    if (!cpf.empty()) t.put("I1_8", Value(cpf));
    if (credit) t.put("TIPOCR", Value(std::string(credit)));
}

// The cell rules of the lines' columns, by field: the payer's and the beneficiary's CPF
// (or CNPJ), not obligatory; "Tipo": blank, T, O or A, with the warnings about the CPFs
// (CHECK_LETRA mode 0); and, with `monthly`, the value of a line, whose Enter opens its
// twelve months (their total becomes the value).
void line_rules(std::vector<ListColumn>& columns, bool monthly) {
    for (ListColumn& c : columns) {
        if (c.field == "I1_3" || c.field == "I1_40") {
            c.check = [](ListEditor& ed, Value& v) {
                const std::string typed = trim(v.text());
                return typed.empty() || CPFCGC(ed.op(), POEPONTO(typed, 0), false);
            };
        } else if (c.field == "I1_41") {
            const auto check = [](ListEditor& ed, const Value& v) {
                const std::string s = trim(v.text());
                return tax::CHECK_LETRA(ed.d, s.empty() ? ' ' : s[0], 0, text(ed, "I1_3"), text(ed, "I1_40"));
            };
            c.entry = [check](ListEditor& ed, Value& v) {
                if (ed.record()) check(ed, v);
                return CellEntry::Edit;
            };
            c.check = [check](ListEditor& ed, Value& v) { return check(ed, v); };
        } else if (c.field == "I1_4" && monthly) {
            c.entry = [](ListEditor& ed, Value&) {
                income_months('4')(ed);
                return CellEntry::Stay;
            };
            c.monthly = income_months('4');
        }
    }
}

const char* kind_title(char kind) {
    switch (kind) {
        case 'E': return "Rendimentos recebidos do exterior";
        case 'L': return "Livro caixa";
        default: return "Rendimentos recebidos de pessoas físicas";
    }
}

// List 17: the lines of a grid column in mode 1.
std::optional<ListDef> lines_list(ListEnv& env, int mode) {
    Declaration& d = env.d;
    const char kind = char(mode & 0xFF);
    const std::string cpf = d.tax.LEAO_CPF;
    ListDef def;
    def.OPC = 17;
    def.table = 2;
    def.filter = [kind, cpf](const store::Table& t) { return of_person(t, kind, cpf); };
    def.window = {8, 0, 21, 79, 2, cp(kind_title(kind))};
    std::vector<ListColumn>& c = def.columns;
    if (kind == 'F')
        c = list_columns({{"Nome da fonte pagadora", "I1_2", "@s40", 28},
                          {" Valor   ", "I1_4", kLineValue},
                          {"CPF Pagador", "I1_3", kCpf},
                          {"Beneficiario", "I1_40", kCpf},
                          {"Tipo", "I1_41", "@!"}});
    else if (kind == 'E')
        c = list_columns({{"Nome fonte no exterior", "I1_2", "@s40", 40}, {"Total R$  ", "I1_4", kLineValue}});
    else
        c = list_columns({{"Descrição da despesa", "I1_2", "@s40", 40}, {"Total R$ ", "I1_4", kLineValue}});
    line_rules(c, true);
    def.defaults = [kind, cpf](ListEditor&, store::Table& t) { line_defaults(t, kind, cpf, nullptr); };
    return def;
}

// A date typed without its year (year 1900) is a day of the base year.
bool base_year_date(ListEditor&, Value& v) {
    if (!v.is_date()) return true;
    const Date date = v.date();
    if (!date.empty() && date.year() == 1900) v = Value(Date::from_dmy(date.day(), date.month(), 2020));
    return true;
}

// List 18: the dated entries of a grid column in mode 3, opened on the row's month.
std::optional<ListDef> entries_list(ListEnv& env, int mode) {
    Declaration& d = env.d;
    const char kind = char(mode & 0xFF);
    const int month = mode >> 8;
    const std::string cpf = d.tax.LEAO_CPF;
    ListDef def;
    def.OPC = 18;
    def.table = 2;
    def.filter = [kind, cpf](const store::Table& t) { return of_person(t, kind, cpf); };
    def.window = {8, 0, 21, 79, 2, cp(kind_title(kind))};
    std::vector<ListColumn>& c = def.columns;
    if (kind == 'L')
        c = list_columns({{"Data", "DT_LC", "@D", 5},
                          {"Descrição das despesas", "I1_2", "@S44", 44},
                          {"Valor ", "I1_4", kLineValue},
                          {"CPF ou CNPJ", "I1_3", "@S18"}});
    else if (kind == 'F')
        c = list_columns({{"Data", "DT_LC", "@D", 5},
                          {"Nome da fonte pagadora", "I1_2", "@s40", 22},
                          {" Valor   ", "I1_4", kLineValue},
                          {"CPF Pagador", "I1_3", kCpf},
                          {"Beneficiario", "I1_40", kCpf},
                          {"Tipo", "I1_41", "@!"}});
    else
        c = list_columns({{"Data", "DT_LC", "@D", 5}, {"Nome da fonte pagadora", "I1_2", "@s40", 22}, {" Valor   ", "I1_4", kLineValue}});
    find_column(c, "DT_LC")->check = base_year_date;
    line_rules(c, false);
    const char* credit = kind == 'L' ? "D" : "C";
    def.defaults = [kind, cpf, credit](ListEditor&, store::Table& t) { line_defaults(t, kind, cpf, credit); };
    // The first entry of the month (else the last entry).
    store::Table& t = d.list(2);
    std::uint32_t first = 0, last = 0;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || !of_person(t, kind, cpf)) continue;
        last = t.recno();
        const Date when = t.get("DT_LC").date();
        if (!first && !when.empty() && when.month() == month) first = t.recno();
    }
    if (first || last) env.jump = {true, int(first ? first : last), 1};
    return def;
}

// List 24: the single total line of the social security paid by carnê ("P") or of the
// Carnê-Leão paid ("I"), created when missing.
std::optional<ListDef> total_line_list(ListEnv& env, int mode) {
    Declaration& d = env.d;
    const char kind = char(mode & 0xFF) == 'I' ? 'I' : 'P';
    const std::string cpf = d.tax.LEAO_CPF;
    store::Table& t = d.list(2);
    bool found = false;
    for (t.go_top(); !t.eof() && !found; t.skip()) found = !t.deleted() && of_person(t, kind, cpf);
    if (!found) {
        if (!d.access.ADD_REC(t)) return std::nullopt;
        t.put("CPF", Value(d.CPF()));
        line_defaults(t, kind, cpf, nullptr);
        t.put("I1_2", Value(std::string(kind == 'P' ? "INSS - Grps" : "Receita Federal")));
        t.unlock();
        t.commit();
    }
    ListDef def;
    def.OPC = 24;
    def.table = 2;
    def.filter = [kind, cpf](const store::Table& r) { return of_person(r, kind, cpf); };
    def.window = {10, 20, 14, 59, 2, kind == 'P' ? "INSS - Grps" : "Receita Federal"};
    def.append = false;
    def.deletes = false;
    if (kind == 'P') def.hint = rodape_text(15);
    def.columns = list_columns({{"Nome", "I1_2", "@S15", 15}, {kind == 'P' ? "Total INSS" : "Total Leao", "I1_4", "@Ez 999,999,999.99"}});
    line_rules(def.columns, true);
    return def;
}

}  // namespace

void add_carne_lists() {
    static const bool added = [] {
        register_list(17, lines_list);
        register_list(18, entries_list);
        register_list(24, total_line_list);
        return true;
    }();
    (void)added;
}

}  // namespace tarvo
