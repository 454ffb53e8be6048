// Dependants (sub-option 41), alimony recipients (42) and heirs (45): list 3 over the
// dependants' table, with the deletion of a person and of what depends on the person.
#include <map>

#include "core/numbers.h"
#include "core/operator.h"
#include "screens/declaration_lists.h"
#include "screens/hints.h"
#include "entry/field_rules.h"
#include "core/ids.h"
#include "screens/list_rules.h"
#include "entry/lookups.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/people_numbers.h"
#include "model/list_scan.h"

namespace tarvo {

using namespace rules;

namespace {

constexpr int kAlimonyAbroad = 98, kAlimonyBrazil = 99, kHeir = 100;

int code_of(const store::Table& t) { return int(t.get("CODIDEPEN").number()); }

using model::delete_records;
using model::records_where;

std::string text_of(const store::Table& t, const char* field) { return trim(t.get(field).text()); }

// The totals that depend on the people of the declaration.
void people_totals(ListEditor& ed) {
    tax::NRODP(ed.d);
    ed.d.tax.JA_CALC = false;
    tax::FI1_T(ed.d, 1);
    tax::CALC(ed.d, 4, 1);
    tax::CALC(ed.d, 7, 0);
}

// Deletes the related data of dependant `cpf` (after the operator agreed).
void delete_related(Declaration& d, const std::string& cpf) {
    auto by = [&cpf](const char* field) { return [&cpf, field](const store::Table& t) { return text_of(t, field) == cpf; }; };
    delete_records(d, 4, records_where(d, 4, by("CPFDEP")));
    // Capital gains with their cost lots; variable-income rows.
    std::vector<int> gains;
    const auto gain_rows = records_where(d, 7, [&](const store::Table& t) {
        if (text_of(t, "CPFALIEN") != cpf) return false;
        gains.push_back(int(t.get("BEM_NRO").number()));
        return true;
    });
    delete_records(d, 8, records_where(d, 8, [&gains](const store::Table& t) {
                       const int gain = int(t.get("BEM_NRO").number());
                       return gain != 0 && std::find(gains.begin(), gains.end(), gain) != gains.end();
                   }));
    delete_records(d, 7, gain_rows);
    delete_records(d, 7, records_where(d, 7, by("CPF_DEPE")));
    delete_records(d, 2, records_where(d, 2, by("I1_8")));
    delete_records(d, 12, records_where(d, 12, by("CPFdepen")));
}

bool remove_person(ListEditor& ed) {
    store::Table* row = ed.record();
    if (!row) return false;
    Declaration& d = ed.d;
    const int code = code_of(*row);
    const int number = int(row->get("NRODEPEN").number());
    const std::string cpf = text_of(*row, "CPFDEPEN");
    const char* word = code >= kHeir ? "Herdeiro" : code >= kAlimonyAbroad ? "Alimentando" : "Dependente";
    const bool dependant = code < kAlimonyAbroad;
    RelatedData related;
    if (dependant && !cpf.empty()) related = related_data(d, cpf);
    std::string question;
    if (related.any())
        question = "Esse dependente tem " + related.parts() + "\n" + cp("que também serão retirados. Exclui mesmo assim? ");
    else
        question = cp("Confirma a Exclusão desse ") + word + "?";
    if (ed.op().ask_yes_no(question) != 'S') return false;
    // A number another person also holds (lists typed before the numbers were unique)
    // does not tell whose the payments are: they stay.
    const std::uint32_t gone = row->recno();
    bool shared = false;
    model::for_each_record(d, 3, [&](store::Table& t) {
        shared = shared || (t.recno() != gone && number > 0 && int(t.get("NRODEPEN").number()) == number);
    });
    if (related.any()) delete_related(d, cpf);
    ed.delete_row();
    const std::map<int, int> moved = tax::renumber_people(d);
    tax::follow_people(d, code < kHeir && !shared ? number : 0, moved);
    ed.redraw();
    return true;
}

// Birth-date warnings by the relationship code (they never refuse).
bool birth_warnings(ListEditor& ed, Value& v) {
    const Date born = v.date();
    if (born.empty()) return true;
    const int code = int(ed.value("CODIDEPEN").number());
    const int year = born.year();
    if ((code == 22 || code == 25) && 2020 - year < 21)
        ed.op().message(message({"ATENÇÃO! O código para essa idade mesmo sendo",
                                 "universitário ou escola técnica deve ser  21"}));
    if ((code == 21 || code == 24) && year < 1998)
        ed.op().message(message({"ATENÇÃO! Ou o código está errado ou essa pessoa ",
                                 "não pode mais ser dependente. Se for estudante  ",
                                 "universitário ou escola técnica mude para código",
                                 "22 ou 25. Se for incapaz troque código para 23 "}));
    if ((code == 22 || code == 25) && year < 1995) ed.op().message(cp("ATENÇÃO! Utrapassou a idade de ser dependente."));
    return true;
}

// Turns every dependant into an heir, when the operator agrees.
void dependants_to_heirs(ListEnv& env) {
    Declaration& d = env.d;
    const auto dependants = records_where(d, 3, [](const store::Table& t) { return code_of(t) < kAlimonyAbroad; });
    if (dependants.empty()) return;
    if (d.access.op().ask_yes_no(message({"Deseja transformar os dependentes em Herdeiros?",
                                          "Isso só deve ser feito se nenhum deles tenha os", "rendimentos declarados"})) !=
        'S')
        return;
    store::Table& t = d.list(3);
    const std::uint32_t keep = t.eof() ? 0 : t.recno();
    for (std::uint32_t r : dependants) {
        t.go_to(r);
        if (!d.access.REC_LOCK(t)) continue;
        t.put("CODIDEPEN", Value(double(kHeir)));
        t.put("CPFHERDE", Value(POEPONTO(text_of(t, "CPFDEPEN"), 0)));
        t.unlock();
    }
    if (keep) t.go_to(keep);
}

}  // namespace

std::string RelatedData::parts() const {
    std::string out;
    if (legal_entity) out += "Rend. P.Juridica, ";
    if (individuals) out += "Rend. P.Fisica, ";
    if (exempt) out += "Rend. Isentos, ";
    if (gains) out += "Ganho Capital, ";
    if (variable) out += "Rend. Variavel ";
    if (assets) out += "Bens declarados";
    return out;
}

RelatedData related_data(Declaration& d, const std::string& cpf) {
    RelatedData r;
    if (cpf.empty()) return r;
    model::for_each_record(d, 2, [&](store::Table& t) {
        if (text_of(t, "I1_8") != cpf) return;
        const std::string kind = text_of(t, "I1_1");
        if (kind == "D" || kind == "A")
            ++(t.get("I1_4").number() > 0 ? r.legal_entity : r.exempt);
        else
            ++r.individuals;  // the person's Carnê-Leão lines go with the income rows
    });
    model::for_each_record(d, 12, [&](store::Table& t) { r.individuals += text_of(t, "CPFdepen") == cpf; });
    model::for_each_record(d, 7, [&](store::Table& t) {
        r.gains += text_of(t, "CPFALIEN") == cpf;
        r.variable += text_of(t, "CPFALIEN") != cpf && text_of(t, "CPF_DEPE") == cpf;
    });
    model::for_each_record(d, 4, [&](store::Table& t) { r.assets += text_of(t, "CPFDEP") == cpf; });
    return r;
}

std::optional<ListDef> people_list(ListEnv& env, int sub_option) {
    Declaration& d = env.d;
    const bool departure = yes(d.sum.DecSaida);
    ListDef def;
    def.OPC = 3;
    def.OPCIR_1 = sub_option;
    def.table = 3;
    def.window = {5, 0, 20, 79, 0, ""};
    def.hint = rodape_text(6);
    def.frozen = 1;
    def.remove = remove_person;
    def.totals = people_totals;
    std::vector<ListColumn>& c = def.columns;
    int default_code = 0;
    const auto totals = [](ListEditor& ed, const Value&) { people_totals(ed); };
    if (sub_option == 45) {
        if (!yes(d.sum.DecFinal)) {
            d.access.op().error(cp("Preenchimento de Herdeiros só em declaracao Final"));
            return std::nullopt;
        }
        dependants_to_heirs(env);
        def.filter = [](const store::Table& t) { return code_of(t) == kHeir; };
        def.window = {5, 3, 20, 75, 0, ""};
        def.frozen = 0;
        c = list_columns({{"Nome Completo do Herdeiro", "NOMEDEPEN", "@S41"},
                          {"CPF/CNPJ", "CPFHERDE", "@s18"},
                          {"% Herdado", "PERCENT", "@Z999.99"}});
        find_column(c, "CPFHERDE")->check = [](ListEditor& ed, Value& v) {
            const std::string typed = trim(v.text());
            if (typed.empty()) return true;
            const std::string punctuated = POEPONTO(typed, 0);
            if (!CPFCGC(ed.op(), punctuated, false)) return false;
            v = Value(punctuated);
            return true;
        };
        find_column(c, "PERCENT")->check = [](ListEditor& ed, Value& v) {
            if (v.number() <= 100) return true;
            ed.op().error(cp("O percentual não pode ser maior que 100%"));
            return false;
        };
        default_code = kHeir;
    } else if (sub_option == 42) {
        def.filter = [](const store::Table& t) {
            const int code = code_of(t);
            return code == kAlimonyAbroad || code == kAlimonyBrazil;
        };
        c = list_columns({{"Nro", "NRODEPEN", "@ez 99"},
                          {"Nome Completo do Alimentando", "NOMEDEPEN", "@S41"},
                          {"Cód", "CODIDEPEN", "@EZ 99"},
                          {"Nascim.", "DATADEPEN", "@d"},
                          {"CPF", "CPFDEPEN", kCpf}});
        ListColumn& code = *find_column(c, "CODIDEPEN");
        code.entry = [](ListEditor& ed, Value&) {
            ed.op().message(message({"Informe com 99 se alimentando no Brasil ", "ou com 98 se alimentando  no Exterior"}));
            return CellEntry::Edit;
        };
        code.check = [](ListEditor&, Value& v) {
            const int n = int(v.number());
            if (n != kAlimonyAbroad && n != kAlimonyBrazil) v = Value(double(kAlimonyBrazil));
            return true;
        };
        default_code = kAlimonyBrazil;
    } else {
        def.OPCIR_1 = 41;
        def.filter = [](const store::Table& t) { return code_of(t) < kAlimonyAbroad; };
        std::vector<ColumnSpec> table = {{"N.", "NRODEPEN", "@ez 99"},
                                         {"Nome Completo do Dependente", "NOMEDEPEN", "@S43", departure ? 26 : 30},
                                         {"Cód", "CODIDEPEN", "@EZ 99"},
                                         {"Nascim.", "DATADEPEN", "@d"},
                                         {"CPF", "CPFDEPEN", kCpf},
                                         {"NIT/PIS", "NITDEPEN", "@R 999.99999.99-9"}};
        if (departure) table.push_back({"Sai", "SAIUJUNT", "@!"});
        c = list_columns(table);
        find_column(c, "CODIDEPEN")->check = [](ListEditor& ed, Value& v) {
            const int n = int(v.number());
            if (n == 0) return true;
            const std::optional<int> found = look_up_code(ed, 47, n);
            if (!found) return false;
            v = Value(double(*found));
            return true;
        };
        find_column(c, "NITDEPEN")->check = list_check("VAL_NIT");
    }
    // The rules every list of people shares, by field. The person's number is the
    // program's: it numbers the people in their order.
    for (ListColumn& col : c) {
        if (col.field == "NRODEPEN") col.fixed = true;
        if (col.field == "CODIDEPEN") col.after = totals;
        if (col.field == "DATADEPEN") {
            col.check = birth_warnings;
            col.after = totals;
        }
        if (col.field == "CPFDEPEN") {
            col.check = list_check("VAL_CPF");
            col.after = totals;
        }
    }
    def.defaults = [default_code](ListEditor& ed, store::Table& t) {
        if (default_code) t.put("CODIDEPEN", Value(double(default_code)));
        // The next person's number, so that payments can refer to the person at once.
        t.put("NRODEPEN", Value(double(tax::next_person_number(ed.d, t.recno()))));
    };
    return def;
}

}  // namespace tarvo
