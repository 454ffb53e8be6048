// The main menu's table commands: the SELIC rates, the indexes of every folder, and the
// maintenance of the declarations' and the office's auxiliary tables.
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
#include "store/table.h"
#include "utilities/aux_lists.h"
#include "utilities/aux_tables.h"
#include "utilities/city_codes.h"

namespace tarvo {

using store::Table;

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

// Auxiliary tables (39): the lists edited, repeated numbers removed, numbers carried from
// one list to the other, the bank numbers of the assets as digits.
void auxiliary_tables(Program& p, int choice) {
    using namespace utilities;
    switch (choice) {
        case 1: case 5: case 7:
            if (p.ui) (void)edit_auxiliary_list(*p.ui, p.access, p.op, choice == 1 ? kAuxBanco : choice == 5 ? kAuxFon : kAuxPag);
            break;
        case 2:
            if (ask_yes_no(p, {cp("Confirma a Exclusão dos CNPJs Repetidos")}, cp("Retira repetição de CNPJ")))
                (void)remove_repeated_ids(p.access, p.op, kAuxBanco);
            break;
        case 6: (void)remove_repeated_ids(p.access, p.op, kAuxFon); break;
        case 3:
            if (ask_yes_no(p, {cp("Confirma a Inclusão dos CNPJs Do AUXfon"), "Para a lista dos CNPJ dos Bancos?"}))
                (void)transfer_ids(p.access, p.op, true);
            break;
        case 4:
            if (ask_yes_no(p, {cp("Confirma Inclusão dos CNPJ dos Bancos no"), cp("Arquivo auxiliar dos Rendimentos?")}))
                (void)transfer_ids(p.access, p.op, false);
            break;
        case 8: (void)fix_bank_ids(p.access, p.op); break;
        default: break;
    }
}

void fill_city_codes(Program& p) {
    if (!ask_yes_no(p, {cp("Essa opção precorre a declarações de bens"), "de todos os contribuintes da pasta atual",
                        cp("preenchendo os códigos das cidades "), "evitando a sua falta ao transferir a",
                        cp("declaração para a Receita.")}))
        return;
    (void)utilities::fill_city_codes(p.access, p.op);
}

}  // namespace tarvo
