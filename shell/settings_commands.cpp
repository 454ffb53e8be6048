// The main menu's settings commands: folders, colours, charges, saving, sending, screen and
// printing options, kept in the terminal's configuration or the installation's parameters.
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "shell/colours.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/folder_list.h"
#include "import/receipt.h"
#include "shell/layout_upgrade.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "shell/update_command.h"
#include "core/clock.h"
#include "store/table.h"
#include "utilities/backup_commands.h"
#include "ui/colors.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/state.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

using store::Table;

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

bool valid_status(Program& p, int code) {
    bool found = false;
    if (p.access.ABERTURA(66)) {
        Table& t = p.access.area(66);
        found = t.is_open() && t.seek(Value(double(code)));
        p.access.close(66);
    }
    return found;
}

}  // namespace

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

// Command 19: the data folders of the list brought to the current layout; the terminal's
// working copies removed.
void upgrade_all_folders(Program& p) {
    const std::string marked = strip_trailing_slash(trim(p.config.ROTADOANO));
    const int before = p.NARQCORR;
    drop_missing_folders(p);
    for (const std::string& folder : folder_list(p)) {
        p.access.settings.data_folder = folder;
        (void)CORRECAO(p, 0);  // counted in NARQCORR; each failure was shown
    }
    p.access.settings.data_folder = marked;
    if (p.NARQCORR == before) info_box(p, {cp("Todos Arquivos já estão atualizados")}, "Atualizar a base de dados");
    for (int n = 1; n <= 21; ++n) {
        const std::string name = p.access.settings.work_folder + "/TMP_" + pad_left(std::to_string(n), 2, '0') + p.NUSU;
        (void)store::Table::remove(name, {name + ".CDX"});  // one in use elsewhere stays
    }
}

// Command 21: the work folder of the auxiliary files.
void work_folder_command(Program& p) {
    std::string folder = trim(p.config.dirtrab);
    if (!folder_dialog(p, "Pasta de Trabalho dos arquivos auxiliares", folder, false)) return;
    p.config.dirtrab = folder;
    p.access.settings.work_folder = folder;
    (void)write_config(p, {"dirtrab"});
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
    (void)write_define(p, {"VAL_SEG", "VAL_BYTE", "VAL_MIN", "TEMP_DES"});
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
    (void)write_define(p, {"COMO_SAL", "TEMP_SAL", "TEMP_DES"});
}

// Command 35: whether the version is checked at the start.
void update_check_command(Program& p) {
    INTER(p, 1);
    const bool keep = ask_yes_no(p, {cp("Mantem a verificação da versão na entrada?"),
                                     cp("Obs. Retirando essa verificação estará também"), "retirando a busca do CEP pela internet"},
                                 cp("Verificar atualizacão"), 'S');
    p.define.VER_ATUAL = keep ? "S" : "N";
    (void)write_define(p, {"VER_ATUAL"});
}

void screen_adjustments(Program& p, int choice) {
    if (choice == 1) {
        const bool novo = p.config.OPCIRPF != "N";
        const std::string keep = cp("Mantém a Tela com "), change = "Muda a tela para ";
        const bool yes = ask_yes_no(p, {"Sim - " + (novo ? keep : change) + " menu Novo", cp("Não - ") + (novo ? change : keep) + " menu Antigo"},
                                    novo ? "Tela Atual com menu Novo" : "Tela Atual com menu Antigo", novo ? 'S' : 'N');
        p.config.OPCIRPF = yes ? "J" : "N";
        (void)write_config(p, {"OPCIRPF"});
    } else {
        const bool to_menu = p.config.OPCFIM == 1;
        const std::string keep = cp("Mantém "), change = "Muda para ";
        const bool yes = ask_yes_no(
            p, {"Sim - " + (to_menu ? keep : change) + " ao terminar vai para o menu inicial",
                cp("Não - ") + (to_menu ? change : keep) + cp(" ao terminar fica na seleção")},
            cp("Configurado: Declaração ao terminar ") + (to_menu ? " vai para o menu inicial" : cp(" fica na seleção")),
            to_menu ? 'S' : 'N');
        p.config.OPCFIM = yes ? 1 : 0;
        (void)write_config(p, {"OPCFIM"});
    }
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

void postal_code_option(Program& p) {
    if (ask_yes_no(p, {cp("A busca do CEP está ") + (p.LBUSCACEP ? "ativada" : "desativada"),
                       "Deseja " + std::string(p.LBUSCACEP ? "desativar" : "ativar") + cp(" nessa sessão a busca?")}))
        p.LBUSCACEP = !p.LBUSCACEP;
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

// Command 67: the folder of the filing program.
void filing_program_folder_command(Program& p) {
    std::string folder = trim(p.config.ROTAJAVA);
    if (!folder_dialog(p, "Local do programa da Receita", folder, true)) return;
    p.config.ROTAJAVA = folder;
    (void)write_config(p, {"ROTAJAVA"});
}

void backup_disk_command(Program& p, int command) {
    Value typed(pad_right(p.backup_disk, 76));
    if (!entry_dialog(p, "Backup Compactado das pastas", {{"Pasta do disco externo:", &typed, "@S50", ""}})) return;
    const std::string disk = strip_trailing_slash(trim(typed.text()));
    if (disk.empty()) return;
    if (!folder_exists(disk)) {
        error_box(p, {"A pasta " + disk + cp(" não foi encontrada."),
                      cp("Conecte o pen drive ou o HD externo e informe a pasta onde ele aparece.")});
        return;
    }
    p.backup_disk = disk;
    // The archives are read and written as files: this terminal's tables of the folders closed.
    const std::vector<std::string> folders = folder_list(p);
    p.access.FECHA_TODO();
    p.access.close(9);
    if (command == 72) {
        int archived = 0, failed = 0;
        (void)utilities::BKAUTOMA(p.access, folders, disk, &archived, &failed);
        // The backup reminder starts again from a backup of every folder.
        if (archived > 0 && failed == 0) {
            p.config.ULTBACK = today();
            (void)write_config(p, {"ULTBACK"});
        }
    } else {
        (void)utilities::VOAUTOMA(p.access, folders, disk);
    }
    (void)p.access.ABERTURA(9);
}

namespace {

// The filing program's folder of transmitted declarations.
std::string transmitted_declarations(Program& p) {
    const std::string rotajava = trim(p.config.ROTAJAVA);
    const std::string folder = rotajava.empty() ? std::string() : import::transmitted_folder(rotajava, 1);
    return strip_trailing_slash(folder.empty() ? default_filing_transmitted_folder(year::NANOATUAL) : folder);
}

// TRANOME modes 2-5: the two folders of a copy (2, 4) or of bringing one back (3, 5), over
// this program's data (2, 3) or the filing program's transmitted declarations (4, 5).
bool copy_folders(Program& p, int mode, std::string& from, std::string& to) {
    const std::string data = strip_trailing_slash(trim(p.config.ROTADOANO)), copies = strip_trailing_slash(trim(p.config.ROTABACK));
    const std::string own = mode <= 3 ? data : transmitted_declarations(p);
    const bool out = mode == 2 || mode == 4;
    from = out ? own : copies;
    to = out ? copies : own;
    return ask_folder_pair(p, out ? "Faz o Backup" : "Recupera o Backup", from, to, false);
}

void keep_copy_folder(Program& p, const std::string& folder) {
    p.config.ROTABACK = folder;
    (void)write_config(p, {"ROTABACK"});
}

}  // namespace

void folder_copy_command(Program& p, int command, int choice, int sub) {
    if (command == 71 && choice == 1 && sub == 2) {
        Value typed(pad_right(p.backup_disk, 76));
        if (!entry_dialog(p, "Copia de todas Pastas", {{"Pasta do disco externo:", &typed, "@S50", ""}})) return;
        const std::string disk = strip_trailing_slash(trim(typed.text()));
        if (disk.empty()) return;
        if (!folder_exists(disk)) {
            error_box(p, {"A pasta " + disk + cp(" não foi encontrada.")});
            return;
        }
        p.backup_disk = disk;
        const std::vector<std::string> folders = folder_list(p);
        p.access.FECHA_TODO();
        p.access.close(9);
        const std::string summary = utilities::FAZ_COPIA_TODAS(p.access, folders, disk);
        // The backup reminder starts again from a copy of every folder.
        if (summary.find("Saltad") == std::string::npos && summary.find(" 0 pastas") == std::string::npos) {
            p.config.ULTBACK = today();
            (void)write_config(p, {"ULTBACK"});
        }
        (void)p.access.ABERTURA(9);
        return;
    }
    const bool out = command == 71, filing = choice == 2;
    if (out && !filing)
        info_box(p, {cp("Essa opção faz uma cópia direta dos dados"), cp("Somente de uma pasta escolhida.")});
    if (!out && !filing &&
        !ask_yes_no(p, {cp("Atenção! Recuperar uma cópia significa copiar TODOS os CPF"),
                        cp("contidos na pasta de origem sobre a pasta destino. "),
                        cp("Se a intenção é copiar apenas alguns CPFs feito em outro local"),
                        cp("deve ser usada em Opção / Transfere declaração. Continua?")}))
        return;
    std::string from, to;
    if (!copy_folders(p, (out ? 2 : 3) + (filing ? 2 : 0), from, to)) return;
    if (filing) {
        if (utilities::COPI_RECEITA(p.access, from, to)) keep_copy_folder(p, out ? to : from);
        return;
    }
    p.access.FECHA_TODO();
    p.access.close(9);
    if (out) {
        if (utilities::COPI_ZORVA(p.access, from, to)) keep_copy_folder(p, to);
    } else {
        store::Access a(p.access.op());
        a.settings = p.access.settings;
        a.settings.data_folder = to;
        if (utilities::TRAZ_COPIA(a, from)) keep_copy_folder(p, from);
        a.close_all();
    }
    (void)p.access.ABERTURA(9);
}

void backup_folder_command(Program& p, int command, int choice) {
    const bool backup = command == 73, filing = choice == 2;
    std::string from, to;
    if (!copy_folders(p, (backup ? 2 : 3) + (filing ? 2 : 0), from, to)) return;
    p.access.FECHA_TODO();
    p.access.close(9);
    const bool copy_first = trim(p.define.PROGCOMP) == "N";
    if (filing) {
        bool done = false;
        if (backup ? utilities::BKMANUAL_RECEITA(p.access, to, from, &done) && done
                   : utilities::VOMANUAL_RECEITA(p.access, to, from, copy_first))
            keep_copy_folder(p, backup ? to : from);
    } else if (backup) {
        bool done = false;
        if (utilities::BKMANUAL(p.access, to, from, &done) && done) {
            p.config.ROTABACK = to;
            p.config.ULTBACK = today();
            (void)write_config(p, {"ROTABACK", "ULTBACK"});
        }
    } else if (utilities::VOMANUAL(p.access, to, from, copy_first)) {
        keep_copy_folder(p, from);
    }
    (void)p.access.ABERTURA(9);
}

void processor_command(Program& p) {
    const bool is32 = p.define.PROCESSA == "S";
    if (ask_yes_no(p, {"O programa para compactar esta configurado para ser ",
                       "usado em processador de " + std::string(is32 ? "32" : "64") + " bits. Troca para " +
                           (is32 ? "64" : "32") + " bits?"}))
        p.define.PROCESSA = is32 ? "N" : "S";
    (void)write_define(p, {"PROCESSA", "PROGCOMP"});
}

}  // namespace tarvo
