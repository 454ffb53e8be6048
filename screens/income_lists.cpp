// Income from legal entities of the titular (list 1) and of dependants (list 2), and the
// accumulated income received in the year (RRA, list 20).
#include <cstdio>

#include "core/numbers.h"
#include "core/operator.h"
#include "screens/declaration_lists.h"
#include "screens/hints.h"
#include "screens/lookups.h"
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
    if (ed.record()) add_payer(ed.d.access, text(ed, "I1_2"), text(ed, "I1_3"));
    ed.sync_table();
    return ListKey::Continue;
}

// Fills the payer's name and CNPJ of the current line (appending it on the new row).
void put_payer(ListEditor& ed, const std::string& name, const std::string& document) {
    if (ed.LAPPEND() && !ed.ADIC_REG()) return;
    ed.F_TROCA("I1_2", Value(name.substr(0, std::min<std::size_t>(60, name.size()))));
    ed.F_TROCA("I1_3", Value(document));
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

ListColumn payer_name(int shown) {
    ListColumn c = list_column("Fonte pagadora", "I1_2", "@S40", shown);
    c.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    return c;
}

ListColumn payer_document_column() {
    ListColumn c = list_column("CNPJ/CPF Fonte", "I1_3", "@S18");
    c.check = payer_document;
    c.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    return c;
}

ListColumn dependant_cpf() {
    ListColumn c = list_column("CPF Dependente", "I1_8", kCpf);
    c.check = [](ListEditor& ed, Value& v) { return VE_RELDEP(ed, v, 1); };
    c.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    return c;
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
    if (dependants) c.push_back(dependant_cpf());
    c.push_back(payer_name(34));
    ListColumn income = income_amount("Rendimentos", "I1_4");
    income.monthly = income_months('4');
    ListColumn social = income_amount("Previdência", "I1_6");
    social.monthly = income_months('6');
    ListColumn withheld = income_amount("Imposto Fonte", "I1_5");
    withheld.monthly = income_months('5');
    ListColumn illness = income_amount("I1_18");
    if (!dependants) {
        income.entry = [](ListEditor& ed, Value&) {
            if (to_cents(number(ed, "I1_18")) != 0) ed.op().message(illness_warning_1());
            return CellEntry::Edit;
        };
        illness.entry = [](ListEditor& ed, Value&) {
            if (to_cents(number(ed, "I1_4")) != 0) ed.op().message(illness_warning_2());
            return CellEntry::Edit;
        };
    }
    ListColumn over65 = income_amount("I1_17");
    over65.check = [dependants](ListEditor& ed, Value& v) {
        if (!ed.record()) return true;
        v = Value(tax::LIMIT3(ed.d, v.number(), 1, dependants ? text(ed, "I1_8") : std::string()));
        return true;
    };
    c.push_back(income);
    c.push_back(social);
    c.push_back(withheld);
    c.push_back(income_amount("13ro salário=>", "I1_7"));
    c.push_back(income_amount("IR 13ro Sal.", "I1_39"));
    c.push_back(payer_document_column());
    c.push_back(income_amount("I1_29"));
    c.push_back(income_amount("I1_24"));
    c.push_back(income_amount("I1_30"));
    c.push_back(income_amount("I1_15"));
    c.push_back(over65);
    c.push_back(illness);
    c.push_back(income_amount("I1_37"));
    c.push_back(income_amount("I1_38"));
    c.push_back(income_amount("I1_16"));
    c.push_back(income_amount("I1_23"));
    c.push_back(income_amount("I1_31"));
    c.push_back(income_amount("I1_13"));
    c.push_back(income_amount("I1_14"));
    c.push_back(income_amount("I1_26"));
    c.push_back(income_amount("I1_27"));
    c.push_back(income_amount("I1_28"));
    ListColumn other = list_column(cp("Descrição do outros"), "I1_35", "@S18", 18);
    other.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    c.push_back(other);
    c.push_back(income_amount("I1_9"));
    c.push_back(income_amount("I1_34"));
    c.push_back(income_amount("I1_32"));
    c.push_back(income_amount("I1_33"));
    c.push_back(income_amount("Exig. Suspensa", "I1_19"));
    c.push_back(income_amount("Depo.Judicial", "I1_20"));
    if (yes(d.sum.DecSaida)) {
        ListColumn departure = list_column("Data Saida", "DT_LC", "@D");
        departure.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
        c.push_back(departure);
    }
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

ListColumn rra_amount(const char* heading, const char* field, bool recompute) {
    ListColumn c = list_column(cp(heading), field, kAmount);
    if (recompute)
        c.after = [](ListEditor& ed, const Value&) { rra_totals(ed); };
    else
        c.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    return c;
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
    if (ed.record()) ed.F_TROCA("I1_36", first);
    if (month_value) *month_value = first;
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
    if (dependants) c.push_back(dependant_cpf());
    c.push_back(payer_name(32));
    c.push_back(rra_amount("Rendimentos", "I1_4", true));
    c.push_back(rra_amount(dependants ? "Previdência =>" : "Previdência", "I1_6", true));
    c.push_back(rra_amount(dependants ? "Imposto Fonte" : "Imposto Fonte =>", "I1_5", false));
    ListColumn exempt = rra_amount("Isento 65 anos", "I1_17", false);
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
    c.push_back(exempt);
    c.push_back(payer_document_column());
    c.push_back(rra_amount("Pensao Jud.", "I1_12", true));
    ListColumn alimony = list_column(cp("CPF Aliment."), "I1_22", kCpf);
    alimony.check = [](ListEditor& ed, Value& v) { return VE_RELDEP(ed, v, 2); };
    alimony.pass = [](ListEditor& ed) { return to_cents(number(ed, "I1_12")) == 0; };
    c.push_back(alimony);
    ListColumn month = list_column("Mes ", "I1_36", "99");
    month.entry = [](ListEditor& ed, Value& v) {
        month_first(ed, &v);
        return CellEntry::Edit;
    };
    month.check = month_of_receipt;
    month.after = [](ListEditor& ed, const Value&) { rra_totals(ed); };
    c.push_back(month);
    ListColumn option = list_column("AA/EF", "TIPOCR", "@!");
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
    option.after = [](ListEditor& ed, const Value&) { income_totals(ed); };
    c.push_back(option);
    ListColumn months = list_column("Qtd. meses", "I1_21", "@z999.9");
    months.check = [](ListEditor& ed, Value& v) {
        if (!(v.number() > 0) && text(ed, "TIPOCR") == "N") {
            ed.op().error(cp("É necessário informar a quantidade de meses"));
            return false;
        }
        return true;
    };
    months.after = [](ListEditor& ed, const Value&) { rra_totals(ed); };
    c.push_back(months);
    ListColumn due = list_column("IR Devido", "I1_20", kAmount);
    due.entry = [](ListEditor& ed, Value&) {
        ed.op().error(cp("O imposto calculado não pode ser modificado!"));
        return CellEntry::Stay;
    };
    c.push_back(due);
    c.push_back(rra_amount("Total Tributavel", "I1_25", false));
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

}  // namespace tarvo
