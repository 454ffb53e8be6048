// Payments and donations (list 4).
#include "core/numbers.h"
#include "core/operator.h"
#include "screens/declaration_lists.h"
#include "screens/hints.h"
#include "core/ids.h"
#include "screens/list_rules.h"
#include "entry/lookups.h"
#include "screens/monthly_grid.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "model/list_scan.h"
#include "tax/payment_limits.h"
#include "ui/keys.h"

namespace tarvo {

using namespace rules;

namespace {

bool alimony_code(int code) { return code >= 30 && code <= 34; }
bool abroad_code(int code) { return code == 2 || (code >= 15 && code <= 20) || code == 22; }

struct Person {
    int number = 0, code = 0;
    std::string name, cpf;
};

std::vector<Person> people(Declaration& d) {
    std::vector<Person> out;
    model::for_each_record(d, 3, [&](store::Table& t) {
        out.push_back({int(t.get("NRODEPEN").number()), int(t.get("CODIDEPEN").number()),
                       trim(t.get("NOMEDEPEN").text()), trim(t.get("CPFDEPEN").text())});
    });
    return out;
}

bool has_alimony(Declaration& d) {
    for (const Person& p : people(d))
        if (p.code == 98 || p.code == 99) return true;
    return false;
}

const char* const kNoRecipient = "Para lançar a pensão precisa antes cadastrar o alimentando";

int payment_code(ListEditor& ed) { return int(ed.value("I6_3").number()); }

// "Nr" is not asked without dependants and alimony recipients, nor for codes above 38.
bool no_person_number(ListEditor& ed) {
    if (payment_code(ed) > 38) return true;
    for (const Person& p : people(ed.d))
        if (p.code < 100) return false;
    return true;
}

// The box of the people a number may name.
void show_choices(ListEditor& ed) {
    const int code = payment_code(ed);
    std::vector<std::string> lines;
    const std::vector<Person> all = people(ed.d);
    if (code == 30 || code == 33 || code == 31 || code == 34) {
        const int wanted = code == 30 || code == 33 ? 99 : 98;
        lines.push_back(cp("Informe o número do Alimentando conforme a relação."));
        for (const Person& p : all)
            if (p.code == wanted) lines.push_back(std::to_string(p.number) + " - " + p.name);
    } else {
        lines.push_back(cp("Informe o número do Dependente ou Alimentando conforme a relação."));
        lines.push_back(" 0 - Titular ");
        for (const Person& p : all)
            if (p.code < 100) lines.push_back(std::to_string(p.number) + " - " + p.name);
    }
    ed.note("Nr", lines);
}

bool check_person(ListEditor& ed, Value& v) {
    const int n = int(v.number());
    if (n == 0) return true;
    const int code = payment_code(ed);
    const std::vector<Person> all = people(ed.d);
    if (code == 30 || code == 31 || code == 33 || code == 34) {
        const int wanted = code == 30 || code == 33 ? 99 : 98;
        for (const Person& p : all)
            if (p.number == n && p.code == wanted) {
                return ed.F_TROCA("I6_1", Value(p.name)) && ed.F_TROCA("I6_2", Value(POEPONTO(p.cpf, 0)));
            }
        ed.op().error(cp("Não existe alimentando ") + (wanted == 99 ? "no Brasil" : "no exterior") +
                      cp(" com esse número.\n") + cp("ou o código ") + STRZERO(code, 2) + cp(" não está correto!"));
        return false;
    }
    for (const Person& p : all)
        if (p.number == n) return true;
    ed.op().error(cp("Não existe dependente ou alimentando com esse número."));
    return false;
}

ListKey send_payee(ListEditor& ed) {
    // Not added: blank, already stored, or a failure the open or the lock showed.
    if (ed.record()) (void)add_payee(ed.d.access, text(ed, "I6_1"), text(ed, "I6_2"), int(number(ed, "I6_3")));
    ed.sync_table();
    return ListKey::Continue;
}

ListKey stored_payees(ListEditor& ed) {
    const auto p = pick_payee(ed.env);
    if (p && (!ed.LAPPEND() || ed.ADIC_REG())) {
        if (!ed.F_TROCA("I6_1", Value(p->name)) || !ed.F_TROCA("I6_2", Value(p->document)) ||
            !ed.F_TROCA("I6_3", Value(double(p->code))))
            return ListKey::Continue;  // the lock failure was shown
        payment_totals(ed);
        ed.redraw();
    }
    ed.draw();
    return ListKey::Continue;
}

void after_payment(ListEditor& ed, const Value&) { payment_totals(ed); }

}  // namespace

std::optional<ListDef> payment_list(ListEnv&) {
    ListDef def;
    def.OPC = 4;
    def.OPCIR_1 = 43;
    def.table = 6;
    def.window = {3, 0, 23, 79, 0, ""};
    def.hint = rodape_text(1);
    std::vector<ListColumn>& c = def.columns;
    c = list_columns({{"Nome do beneficiário", "I6_1", "@S50", 26},
                      {"Cod", "I6_3", "@99"},
                      {"Nr", "I6_6", "@99"},
                      {" CPF/CNPJ/NIT", "I6_2", "@S18"},
                      {"Total Pago", "I6_4", kAmount},
                      {"N.Dedutível", "I6_5", "@Ez 9999,999.99"}});

    ListColumn& code = *find_column(c, "I6_3");
    code.entry = [](ListEditor& ed, Value&) {
        if (alimony_code(payment_code(ed)) && !has_alimony(ed.d)) ed.op().message(cp(kNoRecipient));
        return CellEntry::Edit;
    };
    code.check = [](ListEditor& ed, Value& v) {
        int n = int(v.number());
        if (n != 0) {
            const std::optional<int> found = look_up_code(ed, 49, n);
            if (!found) return false;
            n = *found;
        }
        ed.d.tax.JA_CALC = false;
        if (alimony_code(n) && !has_alimony(ed.d)) {
            ed.op().message(cp(kNoRecipient));
            n = 0;
        }
        v = Value(double(n));
        return true;
    };
    code.after = after_payment;

    ListColumn& person = *find_column(c, "I6_6");
    person.pass = [](ListEditor& ed) { return payment_code(ed) > 35 || no_person_number(ed); };
    person.entry = [](ListEditor& ed, Value& v) {
        if (no_person_number(ed)) return CellEntry::Skip;
        if (int(v.number()) == 0) show_choices(ed);
        return CellEntry::Edit;
    };
    person.check = check_person;
    person.after = after_payment;

    ListColumn& document = *find_column(c, "I6_2");
    document.entry = [](ListEditor& ed, Value&) {
        if (abroad_code(payment_code(ed))) ed.op().message("Nao colocar CPF ou CNPJ em despesa no exterior");
        return CellEntry::Edit;
    };
    document.check = [](ListEditor& ed, Value& v) {
        const int n = payment_code(ed);
        if (abroad_code(n)) {
            v = Value(std::string(18, ' '));
            return true;
        }
        const std::string typed = trim(v.text());
        if (typed.empty()) return true;
        const std::string punctuated = POEPONTO(typed, 1, n);
        if (!CPFCGC(ed.op(), punctuated, false)) return false;
        v = Value(punctuated);
        return true;
    };

    ListColumn& paid = *find_column(c, "I6_4");
    paid.check = [](ListEditor& ed, Value& v) {
        if (ed.record()) {
            tax::FDOAPAG(ed.d, v.number());
            ed.sync_table();
        }
        return true;
    };
    paid.after = after_payment;
    paid.monthly = payment_months();

    ListColumn& nondeductible = *find_column(c, "I6_5");
    nondeductible.check = [](ListEditor& ed, Value& v) {
        if (!ed.record()) return true;
        const tax::FieldResult r = tax::FCONFNDEDU(ed.d, v.number());
        ed.sync_table();
        v = Value(r.value);
        return r.accepted;
    };
    nondeductible.after = after_payment;

    def.totals = [](ListEditor& ed) { payment_totals(ed); };
    def.keys[keys::kCtrlEnter] = send_payee;
    def.keys[keys::alt_function_key(4)] = stored_payees;
    return def;
}

}  // namespace tarvo
