#include "shell/dispatcher.h"

#include <unistd.h>

#include <algorithm>
#include <set>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "darf/screen.h"
#include "reports/print_run.h"
#include "shell/declaration_hooks.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/folder_list.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "store/record_io.h"
#include "ui/colors.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/state.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

using store::Table;

const char* kNotYet = "Comando ainda não disponível nesta versão";

MenuLabels menu_labels(const Program& p) {
    MenuLabels l;
    l.TEMP_SAL = int(p.define.TEMP_SAL);
    l.XDRIVE = p.config.XDRIVE.empty() ? "C" : p.config.XDRIVE;
    l.NOMEIMP = p.NOMEIMP.empty() ? std::string("NAO DOS") : p.NOMEIMP;
    l.ALISTIMP = ALISTIMP();
    l.NOMEPAGR = NOMEPAGR();
    l.ITEM6A = p.print.ITEM6A;
    l.ITEM6B = p.print.ITEM6B;
    l.ITEM6C = p.print.ITEM6C;
    l.ITEM7 = p.print.ITEM7;
    return l;
}

void add_nodes(Program& p, LMenu& menu, const std::vector<MenuNode>& nodes) {
    for (const MenuNode& n : nodes) {
        if (n.is_submenu()) {
            menu.subMenu(n.label);
            add_nodes(p, menu, n.children);
            menu.endMenu();
        } else if (n.heading) {
            menu.menuItem(n.label, LMenuItem::Action{}, false);
        } else {
            const int c = n.command, ch = n.choice, sub = n.sub_choice;
            menu.menuItem(n.label, std::function<void()>([&p, c, ch, sub] { MENUSELECT(p, c, ch, sub); }),
                          command_available(c, ch));
        }
        if (n.separator_after) menu.separator();
    }
}

// Folder dialog of commands 21 and 67: the current value, a new one typed (76 wide).
bool folder_dialog(Program& p, const std::string& title, std::string& folder, bool filing_program) {
    if (!p.ui) return false;
    if (filing_program)
        status_note(p, cp("Pasta vazia não transfere p/a Receita. ALT P preenche com o Padrão"));
    std::string fill = default_filing_data_folder(year::NANOATUAL);
    if (filing_program)
        p.ui->input.push_key(keys::alt_letter('P'), [&p, fill](int) {
            if (p.ui->active_get) p.ui->active_get->set_buffer_value(Value(pad_right(fill, 76)));
        });
    bool accepted = false;
    for (;;) {
        Value v(pad_right(folder, 76));
        if (!entry_dialog(p, title, {{"Pasta:", &v, "@S60", ""}})) break;
        std::string answer = trim(v.text());
        if (answer.empty()) {
            if (!filing_program) break;  // the work folder keeps its value
            info_box(p, {cp("Ao deixar em branco NÃO haverá transferência para o programa da receita!")});
            folder.clear();
            accepted = true;
            break;
        }
        answer = strip_trailing_slash(answer);
        if (!folder_exists(answer) && !offer_new_folder(p, answer)) continue;
        folder = answer;
        accepted = true;
        break;
    }
    if (filing_program) p.ui->input.pop_key(keys::alt_letter('P'));
    status_note(p, "");
    return accepted;
}

// Command 15: the folder list; a new data folder gets the layout test.
void folders_command(Program& p) {
    if (!edit_folder_list(p)) return;
    for (int n = 1; n <= 21; ++n)
        if (VER_ATUAZ(p, n)) break;
}

// Command 23: the colour of one part of the screen, chosen among samples and kept for the
// terminal. Each part has its attribute and, where the program also keeps it as a colour
// string, that string.
void colour_command(Program& p, int choice) {
    if (!p.ui) return;
    struct Part {
        const char* title;
        int UiState::*attr;
        std::string UiState::*text;  // nullptr when none
    };
    static const Part kParts[] = {
        {"Texto", &UiState::COR_TEL1, &UiState::COR_1_CLI},
        {"Contorno das telas", &UiState::COR_TEL2, &UiState::COR_2_CLI},
        {"Item Escolhido", &UiState::COR_ESCOL, &UiState::COR_ESC_CL},
        {"Entr. de dados", &UiState::COR_PEGA, &UiState::COR_GET},
        {"Mensagens", &UiState::COR_MENS, nullptr},
        {"Help e Avisos", &UiState::COR_HELP, &UiState::COR_CLI_HE},
        {"Fundo Geral", &UiState::COR_ENCHE, &UiState::COR_ENCH_C},
    };
    if (choice < 1 || choice > 7) return;
    const Part& part = kParts[choice - 1];
    UiState& s = p.ui->state;
    const std::optional<int> chosen = choose_colour(*p.ui, "Cores - " + std::string(part.title), s.*part.attr);
    if (!chosen) return;
    s.*part.attr = *chosen;
    if (part.text) s.*part.text = ACHACOR(*chosen);
    GRAVACOR(p);
    draw_background(p);
}

void upgrade_all_folders(Program& p) {
    const std::string marked = strip_trailing_slash(trim(p.config.ROTADOANO));
    const int before = p.NARQCORR;
    drop_missing_folders(p);
    for (const std::string& folder : folder_list(p)) {
        p.access.settings.data_folder = folder;
        CORRECAO(p, 0);
    }
    p.access.settings.data_folder = marked;
    if (p.NARQCORR == before) info_box(p, {cp("Todos Arquivos já estão atualizados")}, "Atualizar a base de dados");
    for (int n = 1; n <= 21; ++n) {
        const std::string name = p.access.settings.work_folder + "/TMP_" + pad_left(std::to_string(n), 2, '0') + p.NUSU;
        store::Table::remove(name, {name + ".CDX"});
    }
}

void fees_command(Program& p) {
    Value seg(p.define.VAL_SEG), byte(p.define.VAL_BYTE), min(p.define.VAL_MIN), des(p.define.TEMP_DES);
    if (!entry_dialog(p, "Valor a cobrar",
                      {{"Valor por minuto", &seg, "@EZ 999,999.99", "Informe o valor a cobrar por minuto"},
                       {"Valor por KByte", &byte, "@EZ 999,999.99", cp("Informe o valor a cobrar por KByte de memória usada")},
                       {cp("Valor mínimo"), &min, "@EZ 999,999.99", cp("Informe o valor mínimo a cobrar.")},
                       {"Tempo sem teclar", &des, "@ez 99", cp("Informe o tempo sem teclar para desligar o relógio")}}))
        return;
    p.define.VAL_SEG = seg.number();
    p.define.VAL_BYTE = byte.number();
    p.define.VAL_MIN = min.number();
    p.define.TEMP_DES = des.number();
    write_define(p, {"VAL_SEG", "VAL_BYTE", "VAL_MIN", "TEMP_DES"});
}

void saving_mode(Program& p, int choice) {
    if (choice == 1) {
        if (p.define.TEMP_SAL == 0 || p.define.TEMP_SAL == 99) p.define.TEMP_SAL = 15;
        Value minutes(p.define.TEMP_SAL);
        for (;;) {
            if (!entry_dialog(p, cp("Tempo de gravação "), {{"Tempo para gravar em minutos", &minutes, "99", ""}})) break;
            if (minutes.number() >= 1 && minutes.number() <= 98) {
                p.define.TEMP_SAL = minutes.number();
                break;
            }
        }
    } else if (choice == 2) {
        p.define.TEMP_SAL = 0;
    } else if (choice == 3) {
        p.define.TEMP_SAL = 99;
    }
    write_define(p, {"COMO_SAL", "TEMP_SAL", "TEMP_DES"});
}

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
        write_define(p, {"VAL_CPMF"});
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

void lines_per_sheet(Program& p) {
    Value lines(double(p.NROLINHAS));
    if (!entry_dialog(p, "Linhas", {{cp("Informe nro. de linhas da folha a ser impressa:"), &lines, "99", cp("Número entre 50 a 66")}}))
        return;
    const int n = int(lines.number());
    if (n < 50 || n > 66) {
        error_box(p, {cp("Número esta fora dos limites. Assumido 60")});
        p.NROLINHAS = 60;
    } else {
        p.NROLINHAS = n;
    }
}

bool valid_status(Program& p, int code) {
    bool found = false;
    if (p.access.ABERTURA(66)) {
        Table& t = p.access.area(66);
        found = t.is_open() && t.seek(Value(double(code)));
        p.access.close(66);
    }
    return found;
}

void sending_options(Program& p, int command, int choice) {
    const auto only_status_message = [&p] {
        info_box(p, {cp("A partir de agora somente as declarações com o Status ") + STR(p.config.SOESTE, 2),
                     cp("serão transferidas para o IRPF ao terminar a declaração")});
    };
    const auto none_message = [&p] {
        info_box(p, {cp("A partir de agora nenhuma declaração será transferida"), cp(" para o IRPF ao terminar a declaração")});
    };
    if (command == 64 && choice == 1) {
        Value code(p.config.SOESTE);
        for (;;) {
            if (!entry_dialog(p, "Status", {{cp("Informe o código do Estatus para declaração transferida! "), &code, "99", ""}}))
                return;
            if (valid_status(p, int(code.number()))) break;
            error_box(p, {cp("Código de status não cadastrado.")});
        }
        p.config.SOESTE = code.number();
        only_status_message();
        p.config.OPTTRAN = 2;
    } else if (command == 64) {
        none_message();
        p.config.OPTTRAN = 0;
    } else if (command == 65 && choice == 1) {
        info_box(p, {cp("A partir de agora todas as declarações independente do status"),
                     cp("serão transferidas para o IRPF ao terminar a declaração")});
        p.config.OPTTRAN = 1;
    } else if (command == 65) {
        if (p.config.OPTTRAN == 2) {
            only_status_message();
        } else {
            none_message();
            p.config.OPTTRAN = 0;
        }
    } else if (command == 66) {
        if (ask_yes_no(p, {cp("Após o envio deseja que o Estatus passe para transmitidas?")})) {
            p.config.ENV_STAT = 1;
            Value code(p.config.OPC_TRAN);
            if (entry_dialog(p, "Status", {{cp("Informe o código do Estatus de declaração transmitidas? "), &code, "99", ""}}))
                p.config.OPC_TRAN = code.number();
        } else {
            p.config.ENV_STAT = 0;
        }
    }
}

void screen_adjustments(Program& p, int choice) {
    if (choice == 1) {
        const bool novo = p.config.OPCIRPF != "N";
        const std::string keep = cp("Mantém a Tela com "), change = "Muda a tela para ";
        const bool yes = ask_yes_no(p, {"Sim - " + (novo ? keep : change) + " menu Novo", cp("Não - ") + (novo ? change : keep) + " menu Antigo"},
                                    novo ? "Tela Atual com menu Novo" : "Tela Atual com menu Antigo", novo ? 'S' : 'N');
        p.config.OPCIRPF = yes ? "J" : "N";
        write_config(p, {"OPCIRPF"});
    } else {
        const bool to_menu = p.config.OPCFIM == 1;
        const std::string keep = cp("Mantém "), change = "Muda para ";
        const bool yes = ask_yes_no(
            p, {"Sim - " + (to_menu ? keep : change) + " ao terminar vai para o menu inicial",
                cp("Não - ") + (to_menu ? change : keep) + cp(" ao terminar fica na seleção")},
            cp("Configurado: Declaração ao terminar ") + (to_menu ? " vai para o menu inicial" : cp(" fica na seleção")),
            to_menu ? 'S' : 'N');
        p.config.OPCFIM = yes ? 1 : 0;
        write_config(p, {"OPCFIM"});
    }
}

// One-centavo placeholders of the income lines (37).
void remove_cent_placeholders(Program& p) {
    if (!ask_yes_no(p, {cp("Essa opção irá retirar todos os R$ 0,01 dos rendimentos na tela 1"),
                        cp("das declarações na pasta") + p.access.settings.data_folder},
                    "Retira os centavos de aviso"))
        return;
    if (!p.access.ABERTURA(2)) return;
    Table& t = p.access.area(2);
    static const char* kFields[] = {"I1_4", "I1_15", "I1_16", "I1_17", "I1_18", "I1_32", "I1_33", "I1_37", "I1_38"};
    for (t.go_top(); !t.eof(); t.skip()) {
        bool has_cent = false;
        for (const char* f : kFields) has_cent = has_cent || same_cents(t.get(f).number(), 0.01);
        if (!has_cent || !p.access.REC_LOCK(t, 5)) continue;
        for (const char* f : kFields)
            if (same_cents(t.get(f).number(), 0.01)) t.put(f, Value(0.0));
        t.unlock();
    }
    p.access.close(2);
    info_box(p, {"Pronto!"}, "Centavos Retirados");
}

void contact_flag(Program& p, int choice) {
    if (!ask_yes_no(p, {cp("Essa opção irá marcar em todos os contribuintes da pasta"),
                        "para " + std::string(choice == 2 ? cp("não") : "") + " enviar o nro do Celular e o email para a Receita!"}))
        return;
    if (!p.access.ABERTURA(1)) return;
    Table& t = p.access.area(1);
    for (t.go_top(); !t.eof(); t.skip()) {
        if (!p.access.REC_LOCK(t, 5)) continue;
        t.put("NOVREG", Value(choice == 1));
        t.unlock();
    }
    p.access.close(1);
    info_box(p, {"Pronto!"});
}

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

void postal_code_option(Program& p) {
    if (ask_yes_no(p, {cp("A busca do CEP está ") + (p.LBUSCACEP ? "ativada" : "desativada"),
                       "Deseja " + std::string(p.LBUSCACEP ? "desativar" : "ativar") + cp(" nessa sessão a busca?")}))
        p.LBUSCACEP = !p.LBUSCACEP;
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

void print_selection(Program& p, int command, int choice) {
    p.print.choose(command, choice);
    if (command == 46) {
        const std::string question = choice == 1 ? std::string("Mostre as Impressoras Existentes antes de imprimir ?")
                                     : choice == 2 ? std::string("Mostre no video o texto a ser impresso antes de imprimir ?")
                                                   : cp("Cria uma cópia (TXT) do texto a ser impresso?");
        const std::string answer = ask_yes_no(p, {question}) ? "S" : "N";
        (choice == 1 ? p.print.MOSIMP : choice == 2 ? p.print.MOSTEL : p.print.MOSCPF) = answer;
    } else if (command == 47) {
        Value copies(double(p.print.NRO_VIAS));
        if (entry_dialog(p, "Vias", {{"Informe o nro vias (vezes) a imprimir", &copies, "9", ""}}))
            p.print.NRO_VIAS = std::max(1, int(copies.number()));
        return;
    } else if (command == 48) {
        info_box(p, p.print.summary(p.NOMEIMP), cp("Seleçao para impressão"));
        return;
    }
    save_print_selection(p);
}

// A print run with the program's settings.
std::unique_ptr<reports::PrintRun> print_run(Program& p) {
    reports::PrintSettings s;
    s.terminal = p.NUSU;
    s.work_folder = p.access.settings.work_folder;
    s.install_folder = p.ROTADEF;
    s.NOMEIMP = p.NOMEIMP.empty() ? std::string("NAO DOS") : p.NOMEIMP;
    s.NROLINHAS = p.NROLINHAS;
    s.NOMEAG = p.NOMEAG;
    auto run = std::make_unique<reports::PrintRun>(p.access, p.print, s, p.ui);
    run->ULT_CPF = trim(p.config.ult_cpf);
    run->folders = [&p] { return folder_list(p); };
    run->change_folder = [&p](const std::string& folder) {
        p.access.ABERTURA(50);
        return TROCASIM(p, 1, folder);
    };
    // Report 5: the DARF screen on the first client, the same DARFs for the others.
    darf::DarfSettings darfs;
    for (std::size_t i = 0; i < darfs.VCTO.size() && i < p.ADATVENC.size(); ++i) darfs.VCTO[i] = p.ADATVENC[i];
    darfs.VAL_DOLAR = p.define.VAL_DOLAR;
    darfs.save = [&p](const darf::DarfSettings& s) {
        const std::array<Date*, 8> fields = {&p.define.VCTO1, &p.define.VCTO2, &p.define.VCTO3, &p.define.VCTO4,
                                             &p.define.VCTO5, &p.define.VCTO6, &p.define.VCTO7, &p.define.VCTO8};
        p.ADATVENC.assign(s.VCTO.begin(), s.VCTO.end());
        for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = s.VCTO[i];
        p.define.VAL_DOLAR = s.VAL_DOLAR;
        return write_define(p, {"VCTO1", "VCTO2", "VCTO3", "VCTO4", "VCTO5", "VCTO6", "VCTO7", "VCTO8", "VAL_DOLAR"});
    };
    run->PREP_DARF = [state = std::make_shared<darf::DarfRun>(std::move(darfs))](reports::PrintRun& r) {
        return state->PREP_DARF(r);
    };
    run->printer_changed = [&p](const std::string& name) {
        // The menu item that shows the printer's name follows the choice.
        if (p.ui)
            if (LMenu* menu = LMENUACTIVE(*p.ui)) {
                std::function<void(std::vector<std::unique_ptr<LMenuItem>>&)> walk =
                    [&](std::vector<std::unique_ptr<LMenuItem>>& items) {
                        for (auto& item : items) {
                            if (!item->is_submenu && item->cPrompt == p.NOMEIMP) item->cPrompt = name;
                            walk(item->items);
                        }
                    };
                walk(menu->items);
            }
        p.NOMEIMP = name;
    };
    return run;
}

void print_command(Program& p, int command) {
    auto run = print_run(p);
    if (command == 45) {
        reports::CONFIMP(*run, 1);
    } else if (command == 51) {
        reports::SELECIONA(*run);
        if (!run->ULT_CPF.empty() && run->ULT_CPF != trim(p.config.ult_cpf)) {
            p.config.ult_cpf = run->ULT_CPF;
            write_config(p, {"ult_cpf"});
        }
    } else if (command == 52) {
        if (store::find_file(run->run_file()).empty()) {
            error_box(p, {"Gere antes o arquivo a ser impresso! "});
            return;
        }
        p.access.ABERTURA(9);
        run->CPF = trim(p.CPF);
        reports::IMP_TXT(*run, 2);
    }
}

void drive_letter(Program& p) {
    Value letter(std::string(" "));
    entry_dialog(p, "Backup Compactado das pastas", {{"Informe a letra do Drive", &letter, "!", ""}});
    const std::string l = trim(letter.text());
    p.config.XDRIVE = l.empty() ? "A" : l;
    if (l.empty()) return;
    status_note(p, cp(kNotYet));
}

void processor_command(Program& p) {
    const bool is32 = p.define.PROCESSA == "S";
    if (ask_yes_no(p, {"O programa para compactar esta configurado para ser ",
                       "usado em processador de " + std::string(is32 ? "32" : "64") + " bits. Troca para " +
                           (is32 ? "64" : "32") + " bits?"}))
        p.define.PROCESSA = is32 ? "N" : "S";
    write_define(p, {"PROCESSA", "PROGCOMP"});
}

}  // namespace

bool command_available(int command, int choice) {
    switch (command) {
        case 11: case 13: case 15: case 18: case 19: case 21: case 23: case 25: case 26: case 28: case 29: case 35: case 36:
        case 37: case 38: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 51:
        case 52: case 54: case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 72: case 75:
        case 77: case 91:
            return true;
        case 39:
            return choice == 2 || choice == 3 || choice == 4 || choice == 6 || choice == 8;
        default:
            return false;
    }
}

bool AVISOSRF(Program& p) {
    if (p.LOCIRPF().empty()) {
        error_box(p, {"Preencha abaixo em Pasta do IRPF a pasta do programa da receita"});
        return false;
    }
    info_box(p, {cp("Evite enviar declarações para a Receita com o IRPF sendo"),
                 cp("usado. Ele aberto poderá causar problemas com os dados.")});
    return true;
}

void MENUSELECT(Program& p, int command, int choice, int sub) {
    p.OPCAO_1 = p.OMENUITEM = command;
    const int first_digit = int(VAL(STR(command, 2).substr(0, 1)));
    p.NPOSMENU = first_digit > 2 ? first_digit - 1 : first_digit;
    if (p.LESTOUNADECL) return;
    p.last_command = command;
    if (!command_available(command, choice)) {
        status_note(p, cp(kNotYet));
        return;
    }
    (void)sub;
    switch (command) {
        case 11: case 13: run_client_selection(p, command); break;
        case 15: folders_command(p); break;
        case 18: case 91: ROTSAIDA(p, command); break;
        case 19: upgrade_all_folders(p); break;
        case 21: {
            std::string folder = trim(p.config.dirtrab);
            if (folder_dialog(p, "Pasta de Trabalho dos arquivos auxiliares", folder, false)) {
                p.config.dirtrab = folder;
                p.access.settings.work_folder = folder;
                write_config(p, {"dirtrab"});
            }
            break;
        }
        case 23: colour_command(p, choice); break;
        case 25: fees_command(p); break;
        case 26: saving_mode(p, choice); break;
        case 28: choice == 1 ? selic_register(p) : selic_last_12(p); break;
        case 29: {
            std::vector<std::string> folders = folder_list(p);
            p.access.close(50);
            p.access.REINDEXA(folders);
            p.access.ABERTURA(50);
            break;
        }
        case 35: {
            INTER(p, 1);
            const bool keep = ask_yes_no(p, {cp("Mantem a verificação da versão na entrada?"),
                                             cp("Obs. Retirando essa verificação estará também"), "retirando a busca do CEP pela internet"},
                                         cp("Verificar atualizacão"), 'S');
            p.define.VER_ATUAL = keep ? "S" : "N";
            write_define(p, {"VER_ATUAL"});
            break;
        }
        case 36: screen_adjustments(p, choice); break;
        case 37: remove_cent_placeholders(p); break;
        case 38: contact_flag(p, choice); break;
        case 39: auxiliary_tables(p, choice); break;
        case 40: choice == 1 ? postal_code_option(p) : fill_city_codes(p); break;
        case 41: case 42: case 43: case 44: case 46: case 47: case 48: print_selection(p, command, choice); break;
        case 45: case 51: case 52: print_command(p, command); break;
        case 54: lines_per_sheet(p); break;
        case 61:
            if (AVISOSRF(p)) run_client_selection(p, command);
            break;
        case 62: case 63:
            if (AVISOSRF(p)) send_clients(p, command);
            break;
        case 64: case 65: case 66: sending_options(p, command, choice); break;
        case 67: {
            std::string folder = trim(p.config.ROTAJAVA);
            if (folder_dialog(p, "Local do programa da Receita", folder, true)) {
                p.config.ROTAJAVA = folder;
                write_config(p, {"ROTAJAVA"});
            }
            break;
        }
        case 68: rebuild_filing_index(p); break;
        case 72: case 75: drive_letter(p); break;
        case 77: processor_command(p); break;
        default: break;
    }
}

void MENUCOMMAND(Program& p, int mode) {
    if (!p.ui) return;
    Ui& ui = *p.ui;
    LMenu& menu = LMENU(ui);
    if (mode == 0) add_nodes(p, menu, main_menu_tree(menu_labels(p)));
    menu.create();
    bind_menu_keys(ui);
    for (;;) {
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Normal);
        if (p.ended) return;
        if (key == keys::kEsc && !ui.input.last_key_bound()) return;
    }
}

}  // namespace tarvo
