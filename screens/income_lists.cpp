// Income from legal entities of the titular (list 1) and of dependants (list 2), and the
// accumulated income received in the year (RRA, list 20).
#include <cstdio>

#include "core/numbers.h"
#include "core/operator.h"
#include "screens/declaration_lists.h"
#include "screens/hints.h"
#include "entry/lookups.h"
#include "screens/list_rules.h"
#include "screens/monthly_grid.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/payment_limits.h"
#include "tax/rra.h"
#include "tax/year_tables.h"
#include "ui/keys.h"

namespace tarvo {

using namespace rules;

namespace {

char kind_of(const store::Table& t) {
    const std::string k = trim(t.get("I1_1").text());
    return k.empty() ? ' ' : k[0];
}

// Lines kept apart from the serious-illness pension: its 13th salary is exempt.
const std::string& illness_warning_1() {
    static const std::string text =
        message({"ATENÇÃO! Já existe nessa linha valor na aposentadoria por moléstia grave",
                 "Lance o rendimento tributado em uma nova linha separada da moléstia grave.",
                 "Isso é necessario porque o 13ro recebido por moléstia grave será somado no",
                 " rendimento isento, o que não é feito no rendimento tributado"});
    return text;
}

const std::string& illness_warning_2() {
    static const std::string text =
        message({"ATENÇÃO! Já existe um lançamento nessa linha no rendimento tributavével.",
                 "Lance o valor da moléstia grave em uma nova linha separada desse rendimento.",
                 "Isso é necessario porque o 13ro recebido por moléstia grave será somado no",
                 " rendimento isento, o que não é feito no rendimento tributado"});
    return text;
}

// The income fields counted before a line is deleted: I1_4 ... I1_39 but the dependant's
// CPF, the titular flag, the alimony recipient, the description and the month.
int line_entries(const store::Table& t) {
    int count = 0;
    for (int n = 4; n <= 39; ++n) {
        if (n == 8 || n == 11 || n == 22 || n == 35 || n == 36) continue;
        const int i = t.field_index("I1_" + std::to_string(n));
        if (i < 0) continue;
        const Value v = t.get(std::size_t(i));
        if (v.is_number() ? to_cents(v.number()) != 0 : !is_blank(v.text())) ++count;
    }
    return count;
}

bool remove_income_line(ListEditor& ed) {
    store::Table* t = ed.record();
    if (!t) return false;
    const int entries = line_entries(*t);
    std::string question = cp("Confirma a Exclusão dessa linha?");
    if (entries > 0) question = "Essa linha contem " + STRZERO(entries, 2) + cp(" lançamentos\n") + question;
    if (ed.op().ask_yes_no(question) != 'S') return false;
    ed.delete_row();
    return true;
}

// Every I1_ field but the kind and the titular flag cleared (the row an insertion leaves).
void clear_income_row(ListEditor&, store::Table& t) {
    for (std::size_t i = 0; i < t.field_count(); ++i) {
        const std::string& name = t.field(i).name;
        if (UPPER(name).rfind("I1_", 0) != 0 || UPPER(name) == "I1_1" || UPPER(name) == "I1_11") continue;
        t.put(i, t.get(i).is_number() ? Value(0.0) : Value(std::string()));
    }
}

// Ctrl+Enter: the payer to the stored payers.
ListKey send_payer(ListEditor& ed) {
    // Not added: blank, already stored, or a failure the open or the lock showed.
    if (ed.record()) (void)add_payer(ed.d.access, text(ed, "I1_2"), text(ed, "I1_3"));
    ed.sync_table();
    return ListKey::Continue;
}

// Fills the payer's name and CNPJ of the current line (appending it on the new row).
void put_payer(ListEditor& ed, const std::string& name, const std::string& document) {
    if (ed.LAPPEND() && !ed.ADIC_REG()) return;
    if (!ed.F_TROCA("I1_2", Value(name.substr(0, std::min<std::size_t>(60, name.size())))) ||
        !ed.F_TROCA("I1_3", Value(document)))
        return;  // the lock failure was shown
    income_totals(ed);
    ed.redraw();
}

ListKey stored_payers(ListEditor& ed) {
    const bool document = ed.EDI_CAMPO() == "I1_3";
    if (const auto p = pick_payer(ed.env, document)) put_payer(ed, p->name, p->document);
    ed.draw();
    return ListKey::Continue;
}

ListKey bank_payers(ListEditor& ed) {
    if (const auto p = pick_bank(ed.env, text(ed, "I1_2"))) put_payer(ed, p->name, p->document);
    ed.draw();
    return ListKey::Continue;
}

// The columns of the income lines, in their order; the dependant's CPF only in list 2, the
// departure date only in a departure declaration. The income items' columns (null heading)
// are headed as the income-item catalogue heads them.
std::vector<ColumnSpec> income_table(bool dependants, bool departure) {
    std::vector<ColumnSpec> table = {
        {"Fonte pagadora", "I1_2", "@S40", 34}, {"Rendimentos", "I1_4", kAmount},
        {"Previdência", "I1_6", kAmount},       {"Imposto Fonte", "I1_5", kAmount},
        {"13ro salário=>", "I1_7", kAmount},    {"IR 13ro Sal.", "I1_39", kAmount},
        {"CNPJ/CPF Fonte", "I1_3", "@S18"},     {nullptr, "I1_29", kAmount},
        {nullptr, "I1_24", kAmount},            {nullptr, "I1_30", kAmount},
        {nullptr, "I1_15", kAmount},            {nullptr, "I1_17", kAmount},
        {nullptr, "I1_18", kAmount},            {nullptr, "I1_37", kAmount},
        {nullptr, "I1_38", kAmount},            {nullptr, "I1_16", kAmount},
        {nullptr, "I1_23", kAmount},            {nullptr, "I1_31", kAmount},
        {nullptr, "I1_13", kAmount},            {nullptr, "I1_14", kAmount},
        {nullptr, "I1_26", kAmount},            {nullptr, "I1_27", kAmount},
        {nullptr, "I1_28", kAmount},            {"Descrição do outros", "I1_35", "@S18", 18},
        {nullptr, "I1_9", kAmount},             {nullptr, "I1_34", kAmount},
        {nullptr, "I1_32", kAmount},            {nullptr, "I1_33", kAmount},
        {"Exig. Suspensa", "I1_19", kAmount},   {"Depo.Judicial", "I1_20", kAmount}};
    if (dependants) table.insert(table.begin(), {"CPF Dependente", "I1_8", kCpf});
    if (departure) table.push_back({"Data Saida", "DT_LC", "@D"});
    return table;
}

}  // namespace

std::optional<ListDef> income_list(ListEnv& env, int list) {
    Declaration& d = env.d;
    const bool dependants = list == 2;
    const char kind = dependants ? 'D' : 'J';
    ListDef def;
    def.OPC = list;
    def.OPCIR_1 = env.OPCIR_1;
    def.table = 2;
    def.filter = [kind](const store::Table& t) { return kind_of(t) == kind; };
    def.window = {1, 0, 16, 78, 0, ""};
    def.hint = rodape_text(2);
    std::vector<ListColumn>& c = def.columns;
    c = income_columns(income_table(dependants, yes(d.sum.DecSaida)));
    // Every cell changes the totals; the cells' own rules by field.
    for (ListColumn& col : c) col.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    if (ListColumn* x = find_column(c, "I1_8")) x->check = [](ListEditor& ed, Value& v) { return VE_RELDEP(ed, v, 1); };
    find_column(c, "I1_3")->check = payer_document;
    find_column(c, "I1_4")->monthly = income_months('4');
    find_column(c, "I1_6")->monthly = income_months('6');
    find_column(c, "I1_5")->monthly = income_months('5');
    if (!dependants) {
        find_column(c, "I1_4")->entry = [](ListEditor& ed, Value&) {
            if (to_cents(number(ed, "I1_18")) != 0) ed.op().message(illness_warning_1());
            return CellEntry::Edit;
        };
        find_column(c, "I1_18")->entry = [](ListEditor& ed, Value&) {
            if (to_cents(number(ed, "I1_4")) != 0) ed.op().message(illness_warning_2());
            return CellEntry::Edit;
        };
    }
    find_column(c, "I1_17")->check = [dependants](ListEditor& ed, Value& v) {
        if (!ed.record()) return true;
        v = Value(tax::LIMIT3(ed.d, v.number(), 1, dependants ? text(ed, "I1_8") : std::string()));
        return true;
    };
    number_footers(c);
    def.freeze_beyond = 3;
    def.freeze_count = dependants ? 2 : 1;
    def.defaults = [kind, dependants](ListEditor& ed, store::Table& t) {
        t.put("I1_1", Value(std::string(1, kind)));
        t.put("I1_11", Value(std::string(dependants ? "N" : "S")));
        if (dependants && !ed.env.person_cpf.empty()) t.put("I1_8", Value(ed.env.person_cpf));
    };
    def.insert = InsertMode::Before;
    def.clear_row = clear_income_row;
    def.remove = remove_income_line;
    def.totals = income_totals;
    def.keys[keys::kCtrlEnter] = send_payer;
    def.keys[keys::alt_function_key(1)] = stored_payers;
    def.keys[keys::kAltB] = bank_payers;
    def.keys[keys::kAltEquals] = income_line_form;
    def.on_open = income_totals;
    def.on_close = [](ListEditor& ed) { tax::FI1_T(ed.d, 0); };
    return def;
}

namespace {

// CALC_RAA after a changed cell of an accumulated-income line, then the income totals.
void rra_totals(ListEditor& ed) {
    tax::CALC_RAA(ed.d);
    ed.sync_table();
    income_totals(ed);
}

// Before the month or the option is edited: the month of receipt must be 01 ... 12; an
// empty or wrong month becomes "01" after the message (on the new row, the value the edit
// starts with).
void month_first(ListEditor& ed, Value* month_value) {
    const std::string month = trim(ed.value("I1_36").text());
    const int m = int(VAL(month));
    if (month.empty())
        ed.op().error(cp("Deve ser informado o mês do recebimento!"));
    else if (m < 1 || m > 12)
        ed.op().error("O mes deve ser de 01 ate 12");
    else
        return;
    const Value first(std::string("01"));
    if (ed.record() && !ed.F_TROCA("I1_36", first)) return;  // the lock failure was shown
    if (month_value) *month_value = first;
}

// The columns of the accumulated-income lines, in their order; the dependant's CPF only in
// the dependants' list.
std::vector<ColumnSpec> rra_table(bool dependants) {
    std::vector<ColumnSpec> table = {{"Fonte pagadora", "I1_2", "@S40", 32},
                                     {"Rendimentos", "I1_4", kAmount},
                                     {dependants ? "Previdência =>" : "Previdência", "I1_6", kAmount},
                                     {dependants ? "Imposto Fonte" : "Imposto Fonte =>", "I1_5", kAmount},
                                     {"Isento 65 anos", "I1_17", kAmount},
                                     {"CNPJ/CPF Fonte", "I1_3", "@S18"},
                                     {"Pensao Jud.", "I1_12", kAmount},
                                     {"CPF Aliment.", "I1_22", kCpf},
                                     {"Mes ", "I1_36", "99"},
                                     {"AA/EF", "TIPOCR", "@!"},
                                     {"Qtd. meses", "I1_21", "@z999.9"},
                                     {"IR Devido", "I1_20", kAmount},
                                     {"Total Tributavel", "I1_25", kAmount}};
    if (dependants) table.insert(table.begin(), {"CPF Dependente", "I1_8", kCpf});
    return table;
}

}  // namespace

std::optional<ListDef> rra_list(ListEnv&, bool dependants) {
    ListDef def;
    def.OPC = 20;
    def.OPCIR_1 = dependants ? 14 : 12;
    def.table = 2;
    const char whose = dependants ? 'N' : 'S';
    def.filter = [whose](const store::Table& t) {
        const std::string w = trim(t.get("I1_11").text());
        return kind_of(t) == 'A' && !w.empty() && w[0] == whose;
    };
    def.window = {1, 0, 16, 78, 0, ""};
    def.hint = rodape_text(2);
    std::vector<ListColumn>& c = def.columns;
    c = list_columns(rra_table(dependants));
    // The amounts that change the accumulated tax recompute it; the others the totals.
    for (ListColumn& col : c) {
        if (col.field == "I1_4" || col.field == "I1_6" || col.field == "I1_12" || col.field == "I1_36" || col.field == "I1_21")
            col.after = [](ListEditor& ed, const Value&) { rra_totals(ed); };
        else if (col.field != "I1_22" && col.field != "I1_20")
            col.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    }
    if (ListColumn* x = find_column(c, "I1_8")) x->check = [](ListEditor& ed, Value& v) { return VE_RELDEP(ed, v, 1); };
    find_column(c, "I1_3")->check = payer_document;
    ListColumn& exempt = *find_column(c, "I1_17");
    exempt.entry = [](ListEditor& ed, Value&) {
        if (to_cents(number(ed, "I1_17")) != 0) {
            char limit[16];
            std::snprintf(limit, sizeof limit, "%7.2f", tax::NVALAPOSE);
            ed.op().message(cp("A insenção dos proventos de aponsentadoria com 65 anos ou\n") +
                            cp(" mais, até o limite de ") + limit + cp(", aplica-se apenas se o  \n") +
                            cp("contribuinte optar pela tributação Anual. Na tributação  \n") +
                            cp("Exclusiva o valor será somado ao Rendimento tributável"));
        }
        return CellEntry::Edit;
    };
    exempt.after = [](ListEditor& ed, const Value& v) {
        tax::VERAA(ed.d, v.number());
        ed.sync_table();
        income_totals(ed);
    };
    ListColumn& alimony = *find_column(c, "I1_22");
    alimony.check = [](ListEditor& ed, Value& v) { return VE_RELDEP(ed, v, 2); };
    alimony.pass = [](ListEditor& ed) { return to_cents(number(ed, "I1_12")) == 0; };
    ListColumn& month = *find_column(c, "I1_36");
    month.entry = [](ListEditor& ed, Value& v) {
        month_first(ed, &v);
        return CellEntry::Edit;
    };
    month.check = month_of_receipt;
    ListColumn& option = *find_column(c, "TIPOCR");
    option.entry = [](ListEditor& ed, Value&) {
        month_first(ed, nullptr);
        return CellEntry::Edit;
    };
    option.check = [](ListEditor& ed, Value& v) {
        const std::string o = UPPER(trim(v.text()));
        const char letter = o.empty() ? ' ' : o[0];
        // The option is taken even when the tax still waits for the months (asked after it).
        tax::VER_APOSRAA(ed.d, letter);
        if (letter != 'S' && letter != 'N') return false;
        v = ed.value("TIPOCR");
        return true;
    };
    ListColumn& months = *find_column(c, "I1_21");
    months.check = [](ListEditor& ed, Value& v) {
        if (!(v.number() > 0) && text(ed, "TIPOCR") == "N") {
            ed.op().error(cp("É necessário informar a quantidade de meses"));
            return false;
        }
        return true;
    };
    ListColumn& due = *find_column(c, "I1_20");
    due.entry = [](ListEditor& ed, Value&) {
        ed.op().error(cp("O imposto calculado não pode ser modificado!"));
        return CellEntry::Stay;
    };
    def.defaults = [whose](ListEditor& ed, store::Table& t) {
        t.put("I1_1", Value(std::string("A")));
        t.put("I1_11", Value(std::string(1, whose)));
        if (whose == 'N' && !ed.env.person_cpf.empty()) t.put("I1_8", Value(ed.env.person_cpf));
    };
    def.totals = income_totals;
    def.keys[keys::kCtrlEnter] = send_payer;
    def.keys[keys::alt_function_key(1)] = stored_payers;
    def.keys[keys::kAltEquals] = rra_line_form;
    def.on_close = [](ListEditor& ed) { tax::FI1_T(ed.d, 0); };
    return def;
}

int income_list_column(std::string_view field, bool accumulated, bool dependants) {
    // Every column the list can show (the departure date included: it is the last one).
    const std::vector<ColumnSpec> table = accumulated ? rra_table(dependants) : income_table(dependants, true);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (field == table[i].field) return int(i) + 1;
    return 0;
}

}  // namespace tarvo
