// The main menu's table commands: the SELIC rates, the indexes of every folder, and the
// maintenance of the declarations' and the office's auxiliary tables.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "model/income_items.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "store/catalogue.h"
#include "store/file.h"
#include "store/table.h"

namespace tarvo {
namespace {

using store::Table;

std::string digits_of(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

std::string punctuate_cnpj(const std::string& d) {
    if (d.size() != 14) return d;
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}

}  // namespace

void selic_register(Program& p) {
    if (!p.access.ABERTURA(51)) return;
    Table& t = p.access.area(51);
    if (!t.is_open()) {
        error_box(p, {cp("Tabela SELIC (UFIRM) não encontrada na pasta de instalação.")});
        return;
    }
    // The month after the last one with a rate.
    t.go_bottom();
    int y = year::NANOATUAL, m = 1;
    if (!t.eof()) {
        const std::string last = t.get("ANOMES").text();
        y = int(VAL(last.substr(0, 4)));
        m = int(VAL(last.substr(4, 2))) + 1;
        if (m > 12) {
            m = 1;
            ++y;
        }
    }
    for (;;) {
        Value month{double(m)}, yr{double(y)}, rate{0.0};
        if (!entry_dialog(p, "Cadastro da Selic Mensal",
                          {{cp("Mês"), &month, "@ 99", ""}, {"Ano", &yr, "@ 9999", ""}, {"Taxa", &rate, "@Ez 999.99", ""}}))
            break;
        if (month.number() < 1 || month.number() > 12 || yr.number() < 1995) continue;
        const char answer = ask_yes_no_cancel(p, {cp("Confirma a alteração?")});
        if (answer == 'I') break;
        if (answer != 'S') continue;
        store_selic(p, {{pad_left(std::to_string(int(yr.number())), 4, '0') +
                             pad_left(std::to_string(int(month.number())), 2, '0'),
                         rate.number()}});
        (void)write_define(p, {"VAL_CPMF"});
        break;
    }
    p.access.close(51);
}

void selic_last_12(Program& p) {
    if (!p.access.ABERTURA(51)) return;
    Table& t = p.access.area(51);
    std::vector<std::string> lines{cp("Mês  Ano  Valor")};
    if (t.is_open()) {
        std::vector<std::string> rows;
        t.go_bottom();
        for (int i = 0; i < 12 && !t.bof() && !t.eof(); ++i) {
            const std::string ym = t.get("ANOMES").text();
            rows.push_back(ym.substr(4, 2) + "  " + ym.substr(0, 4) + "   " + STR(t.get("TJM").number(), 5, 2));
            t.skip(-1);
        }
        lines.insert(lines.end(), rows.rbegin(), rows.rend());
    }
    p.access.close(51);
    info_box(p, lines, cp("Selic últimos 12 meses"));
}

// Command 29: the indexes of every folder of the list rebuilt.
void reindex_command(Program& p) {
    std::vector<std::string> folders = folder_list(p);
    p.access.close(50);
    (void)p.access.REINDEXA(folders);  // it shows what failed
    (void)p.access.ABERTURA(50);       // reopened for the menu; a failure was named
}

// One-centavo placeholders of the income lines (37).
void remove_cent_placeholders(Program& p) {
    if (!ask_yes_no(p, {cp("Essa opção irá retirar todos os R$ 0,01 dos rendimentos na tela 1"),
                        cp("das declarações na pasta") + p.access.settings.data_folder},
                    "Retira os centavos de aviso"))
        return;
    if (!p.access.ABERTURA(2)) return;
    Table& t = p.access.area(2);
    // The columns the check reports a value of 0.01 in.
    std::vector<const char*> fields;
    for (const model::IncomeItem& item : model::income_items())
        if (item.field && item.check_placeholder) fields.push_back(item.field);
    for (t.go_top(); !t.eof(); t.skip()) {
        bool has_cent = false;
        for (const char* f : fields) has_cent = has_cent || same_cents(t.get(f).number(), 0.01);
        if (!has_cent || !p.access.REC_LOCK(t, 5)) continue;
        for (const char* f : fields)
            if (same_cents(t.get(f).number(), 0.01)) t.put(f, Value(0.0));
        t.unlock();
    }
    p.access.close(2);
    info_box(p, {"Pronto!"}, "Centavos Retirados");
}

// Auxiliary tables (39): the commands that do not need the list editor.
void auxiliary_tables(Program& p, int choice) {
    if (choice == 8) {
        if (!p.access.ABERTURA(4, true)) return;
        Table& t = p.access.area(4);
        int count = 0;
        for (t.go_top(); !t.eof(); t.skip()) {
            const std::string v = trim(t.get("CPF_CNPJ").text());
            if (v.size() == 18) {
                t.put("CPF_CNPJ", Value(digits_of(v)));
                t.commit();
                ++count;
            }
        }
        p.access.close(4);
        info_box(p, {count == 0 ? std::string("Sem ocorrencias!") : STR(count, 4) + " ocorrencias"});
    } else if (choice == 2 || choice == 6) {
        const int n = choice == 2 ? 77 : 74;
        const char* field = choice == 2 ? "CNPJ" : "CGCCPF";
        if (choice == 2 && !ask_yes_no(p, {cp("Confirma a Exclusão dos CNPJs Repetidos")}, cp("Retira repetição de CNPJ"))) return;
        if (!p.access.ABERTURA(n, true)) return;
        Table& t = p.access.area(n);
        std::set<std::string> seen;
        int removed = 0;
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            const std::string key = trim(t.get(field).text());
            if (!seen.insert(key).second) {
                t.delete_record();
                ++removed;
            }
        }
        t.pack();
        p.access.close(n);
        info_box(p, {"Excluidos " + STR(removed, 3) + " CNPJs"});
    } else if (choice == 3 || choice == 4) {
        const bool to_banks = choice == 3;
        if (!ask_yes_no(p, to_banks ? std::vector<std::string>{cp("Confirma a Inclusão dos CNPJs Do AUXfon"), "Para a lista dos CNPJ dos Bancos?"}
                                    : std::vector<std::string>{cp("Confirma Inclusão dos CNPJ dos Bancos no"), cp("Arquivo auxiliar dos Rendimentos?")}))
            return;
        if (!p.access.ABERTURA(74) || !p.access.ABERTURA(77)) return;
        Table& fon = p.access.area(74);
        Table& banco = p.access.area(77);
        Table& from = to_banks ? fon : banco;
        Table& to = to_banks ? banco : fon;
        std::set<std::string> existing;
        to.set_order(0);
        for (to.go_top(); !to.eof(); to.skip()) existing.insert(digits_of(to.get(to_banks ? "CNPJ" : "CGCCPF").text()));
        int added = 0;
        from.set_order(0);
        for (from.go_top(); !from.eof(); from.skip()) {
            const std::string d = digits_of(from.get(to_banks ? "CGCCPF" : "CNPJ").text());
            if (d.size() != 14 || !existing.insert(d).second) continue;
            const std::string name = trim(from.get("NOME").text());
            if (!p.access.ADD_REC(to, 5)) break;
            if (to_banks) {
                to.put("CNPJ", Value(d));
                to.put("NOME", Value(substr(name, 1, 30)));
            } else {
                to.put("CGCCPF", Value(punctuate_cnpj(d)));
                to.put("NOME", Value(name));
            }
            to.unlock();
            ++added;
        }
        p.access.close(74);
        p.access.close(77);
        info_box(p, {"Incluidos " + std::to_string(added) + " CNPJs"});
    }
}

void fill_city_codes(Program& p) {
    if (!ask_yes_no(p, {cp("Essa opção precorre a declarações de bens"), "de todos os contribuintes da pasta atual",
                        cp("preenchendo os códigos das cidades "), "evitando a sua falta ao transferir a",
                        cp("declaração para a Receita.")}))
        return;
    // Name + state -> code, from both municipality tables.
    std::map<std::string, std::string> codes;
    for (int n : {94, 64}) {
        Table t;
        const std::string path = p.access.path_of(*store::find_table(n));
        if (store::find_file(path + ".DBF").empty() || t.open(store::find_file(path + ".DBF"), store::OpenMode::Shared) != store::OpenStatus::Ok)
            continue;
        for (t.go_top(); !t.eof(); t.skip())
            codes[UPPER(t.get("NOMEMUNI").text()) + t.get("UNIFED").text()] = t.get("NROMUNI").text();
    }
    if (!p.access.ABERTURA(4)) {
        error_box(p, {cp("Arquivo da Declaração de Bens está"), "sendo usado no momento!"});
        return;
    }
    Table& t = p.access.area(4);
    int items = 0;
    std::set<std::string> clients;
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string city = pad_right(UPPER(trim(t.get("MUNICIMO").text())), 30);
        const std::string uf = UPPER(trim(t.get("UFIMO").text()));
        if (trim(city).empty() || uf.empty()) continue;
        auto it = codes.find(city + uf);
        if (it == codes.end()) continue;
        if (!p.access.REC_LOCK(t, 0)) {
            error_box(p, {cp("Arquivo da Declaração de Bens está"), "sendo usado no momento!"});
            break;
        }
        t.put("CODMIMO", Value(it->second));
        t.unlock();
        ++items;
        clients.insert(t.get("CPF").text());
    }
    p.access.close(4);
    info_box(p, {cp("Preenchida códigos em ") + STR(items, 4) + " itens", "Em " + STR(double(clients.size()), 4) + cp(" declarações")});
}

}  // namespace tarvo
