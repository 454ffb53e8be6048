#include "shell/startup.h"

#include <unistd.h>

#include <cstdlib>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "data/embedded.h"
#include "declarations/held_work.h"
#include "declarations/journal.h"
#include "shell/colours.h"
#include "shell/dialogs.h"
#include "shell/dispatcher.h"
#include "shell/environment.h"
#include "shell/folder_switch.h"
#include "shell/layout_upgrade.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "shell/start_reminders.h"
#include "shell/update_command.h"
#include "store/durable.h"
#include "store/record_io.h"
#include "store/shipped.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {
namespace {

using store::Table;

std::string current_folder() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The terminal number asked on a network folder: a dialog titled "Terminal".
std::string ask_terminal(Program& p, const std::string& prefill) {
    if (!p.ui) return prefill;
    Value v(prefill.empty() ? 0.0 : VAL(prefill));
    const std::string usuar = env("USUAR").value_or("");
    std::string text = utf8_to_cp850(usuar).text + (prefill.empty() ? " Informe" : " Confirme") + " o nro. do terminal.";
    MensOptions o;
    o.variable = Var(v);
    o.picture = "@z 99";
    o.width = 2;
    o.title = "Terminal";
    o.align = "C";
    o.row = 10;
    MENS(*p.ui, 14, text, o);
    return v.number() == 0 ? "" : std::to_string(int(v.number()));
}

// Several terminals share a folder only where the file server keeps their locks.
bool shared_folder_usable(Program& p, const std::string& folder) {
    if (!locks_are_local(folder)) return true;
    error_box(p, {"A pasta " + folder + cp(" está num compartilhamento de rede sem travas"),
                  cp("entre os terminais (montado com nolock, local_lock ou nobrl)."),
                  cp("Monte o compartilhamento com travas de rede para usar o programa.")});
    return false;
}

}  // namespace

std::string INICIOSIS(Program& p) {
    if (p.ui)
        for (int n = 1; n <= 10; ++n) DEFINEJAN(*p.ui, n, 48, 112, 7, 0, 0, 24, 79, 0);

    const std::string cwd = current_folder();
    TerminalSources sources;
    sources.env_terminal = env("TERMINAL");
    if (!p.args.empty()) sources.argument = p.args[0];
    sources.network_folder = is_network_filesystem(filesystem_type(cwd));
    sources.env_equip = env("EQUIP");
    p.NUSU = decide_terminal(sources, [&](const std::string& prefill) { return ask_terminal(p, prefill); });
    if (p.ui) p.ui->state.auto_advance = UPPER(trim(env("TARVO_AVANCA").value_or(""))) == "S";

    const std::string dir_var = std::string("DIR") + std::to_string(year::NANOATUAL);
    p.DIRDEF = env(dir_var.c_str()).value_or("");
    p.ROTADEF = cwd;
    if (!p.DIRDEF.empty()) {
        if (folder_exists(p.DIRDEF)) p.ROTADEF = strip_trailing_slash(p.DIRDEF);
        else status_note(p, "<Dir> " + p.DIRDEF + cp("não encontrado. Assumindo o padrão!"));
    }
    p.DIRINST = cwd;
    p.access.settings.install_folder = p.ROTADEF;
    p.access.settings.data_folder = p.ROTADEF;
    p.access.settings.work_folder = p.ROTADEF;
    p.access.settings.terminal = p.NUSU;
    CRIACOR(p);
    return p.NUSU;
}

bool CONFIGURA(Program& p) {
    if (!p.access.ABERTURA(42)) return false;
    Table& t = p.access.area(42);
    if (!t.is_open()) return false;
    if (!t.seek(Value(p.NUSU))) {
        if (!p.access.ADD_REC(t, 5)) return false;
        store::ConfigRecord d = default_config(p);
        store::write_record(t, d);
        t.unlock();
        t.seek(Value(p.NUSU));
    }
    store::read_record(t, p.config);
    trim_texts(p.config);
    if (trim(p.config.NOMEAG).empty()) p.config.NOMEAG = "USUARIO DO TERMINAL " + p.NUSU;
    p.NOMEAG = p.config.NOMEAG;
    p.CPF = pad_right(p.config.ult_cpf, 11);
    return true;
}

bool CRIA_SEQ(Program& p) {
    p.IPADRAO = default_printer_name();
    if (!p.access.ABERTURA(57)) return false;
    Table& t = p.access.area(57);
    if (!t.is_open()) return false;
    if (!t.seek(Value(p.NUSU))) {
        if (!p.access.ADD_REC(t, 5)) return false;
        t.put("NRO_TERM", Value(p.NUSU));
        t.put("NOMEIMP", Value(std::string("NAO DOS")));
        t.put("SEQ0", Value(std::string("\x12")));
        t.put("SEQ1", Value(std::string("\x0F")));
        t.put("IPADRAO", Value(p.IPADRAO));
        t.unlock();
        t.seek(Value(p.NUSU));
    }
    store::read_record(t, p.printer);
    trim_texts(p.printer);
    p.NOMEIMP = p.printer.NOMEIMP;
    p.access.close(57);
    return true;
}

bool read_parameters(Program& p) {
    if (!p.access.ABERTURA(43)) return false;
    Table& t = p.access.area(43);
    if (!t.is_open()) return false;
    t.go_top();
    if (t.eof()) {
        if (!p.access.ADD_REC(t, 5)) return false;
        for (const auto& [name, value] : store::define_defaults()) t.put(name, value);
        t.unlock();
        t.go_top();
    }
    store::read_record(t, p.define);
    trim_texts(p.define);
    // The quota dates created with the first default move once to the series of the year.
    Date first_default;
    for (const auto& [name, value] : store::define_defaults())
        if (name == "VCTO1") first_default = value.date();
    if (p.define.VCTO1 == first_default && p.access.REC_LOCK(t, 5)) {
        move_quota_dates(p.define);
        store::write_record(t, p.define, {"VCTO1", "VCTO2", "VCTO3", "VCTO4", "VCTO5", "VCTO6", "VCTO7", "VCTO8",
                                          "VAL_DOLAR"});
        t.unlock();
    }
    // The year before's dollar rate, the default of earlier installations, gives way to this
    // year's: the rural result abroad is converted with the rate of the base year's end.
    if (ROUND(p.define.VAL_DOLAR, 4) == ROUND(year::DOLAR_FIM_ANO_ANTERIOR, 4) && p.access.REC_LOCK(t, 5)) {
        p.define.VAL_DOLAR = year::DOLAR_FIM_ANO_BASE;
        store::write_record(t, p.define, {"VAL_DOLAR"});
        t.unlock();
    }
    p.access.close(43);
    p.ADATVENC = {p.define.VCTO1, p.define.VCTO2, p.define.VCTO3, p.define.VCTO4,
                  p.define.VCTO5, p.define.VCTO6, p.define.VCTO7, p.define.VCTO8};
    p.NVALDOLAR = p.define.VAL_DOLAR;
    p.CVALDOLAR = STR(p.define.VAL_DOLAR, 6, 4);
    p.define.BOL_BANCO = "341";
    p.VAL_PARTE = 0;
    return true;
}

bool start_program(Program& p) {
    p.HOJE = p.DATCALEN = today();
    if (p.ui) LSBDRAW(*p.ui, {std::string(250, ' ')});
    INICIOSIS(p);
    if (!shared_folder_usable(p, p.ROTADEF)) return false;
    if (p.ROTADEF.size() > 80) {
        // The configuration keeps folder names of up to 80 characters.
        error_box(p, {cp("O nome da pasta de instalação passa de 80 caracteres:"), substr(p.ROTADEF, 1, 76)});
        return false;
    }

    std::vector<store::CsvSource> sources;
    for (const EmbeddedFile& f : embedded_data_files()) sources.push_back({std::string(f.name), f.content});
    const store::ShippedResult shipped = store::install_shipped_tables(p.ROTADEF, sources);
    if (!shipped.errors.empty()) {
        std::vector<std::string> lines{cp("Tabelas de referência não instaladas:")};
        for (const auto& e : shipped.errors) lines.push_back(utf8_to_cp850(e).text);
        error_box(p, lines);
    }

    if (!CONFIGURA(p)) {
        error_box(p, {cp("Arquivo de configuração sendo usado no momento")});
        return false;
    }
    p.access.close(42);
    draw_background(p);
    // Without the installation parameters (quota dates, rates) nothing would be computed right.
    if (!read_parameters(p)) {
        error_box(p, {cp("Arquivo de parâmetros sendo usado no momento")});
        return false;
    }

    std::string data = folder_key(p.config.ROTADOANO);
    if (!folder_exists(data)) {
        if (!ask_yes_no(p, {"A Pasta " + data + cp(" não foi encontrada!"), "Sim - Assume: " + p.ROTADEF,
                            cp("Não - Sai do programa!")}))
            return false;
        p.config.ROTADOANO = p.ROTADEF;
        (void)write_config(p, {"ROTADOANO"});  // a failure was shown; the folder holds for this run
    }
    if (!folder_exists(folder_key(p.config.dirtrab))) p.config.dirtrab = p.config.ROTADOANO;
    if (!shared_folder_usable(p, folder_key(p.config.ROTADOANO))) return false;
    p.DIRORIG = p.config.ROTADOANO;
    p.access.settings.data_folder = folder_key(p.config.ROTADOANO);
    p.access.settings.work_folder = folder_key(p.config.dirtrab);
    if (chdir(p.access.settings.data_folder.c_str()) != 0) status_note(p, "Pasta " + p.access.settings.data_folder + cp(" inacessível"));
    draw_background(p);

    declarations::complete_pending_saves(p.access);  // saves a crash left half done
    declarations::drop_stale_mark(p.access);
    if (!CRIA_SEQ(p)) status_note(p, cp("Configuração da impressora do terminal não lida"));
    load_print_selection(p);

    if (!open_folder_list(p)) return false;
    p.access.settings.MOS_MENS = true;

    if (trim(p.define.VER_ATUAL) != "N") INTER(p, 0);
    load_reminders(p);
    if (p.ui) {
        p.ui->input.set_key(keys::kAltI, [&p](int) { run_command(p, 11, 0, 0); });
        p.ui->input.set_key(keys::kAltT, [&p](int) {
            run_command(p, 91, 0, 0);
            if (p.ended) throw ProgramEnded{};
        });
        p.ui->input.add_after_key_hook([&p](int) { show_due_reminders(p); });
        // Also while the program waits for a key with nothing typed (the main menu, a
        // form): a few seconds of quiet are a safe point for the reminder's box.
        if (p.reminders_idle_hook < 0)
            p.reminders_idle_hook = p.ui->input.add_idle_hook(kReminderIdle, [&p] { show_due_reminders(p); });
    }
    for (int n = 1; n <= 21; ++n)
        if (VER_ATUAZ(p, n)) break;
    backup_reminder(p);
    return true;
}

bool ROTSAIDA(Program& p, int command) {
    if (command == 91 && !ask_yes_no(p, {cp("Confirma saída do programa?")}, "Saida do Programa", 'S')) return false;
    p.config.NOMEAG = p.NOMEAG;
    p.config.ult_cpf = p.CPF;
    // A failure was shown; the program ends all the same (the settings were in use until now).
    (void)write_config(p, {"NOMEAG", "ROTADOANO", "ROTARECEI", "ROTAJAVA", "ult_cpf", "dirtrab", "OPTTRAN", "SOESTE",
                     "ULTBACK", "OPCIRPF", "ENV_STAT", "MARESQ", "INIFOL", "LINETI", "NRO_LIN", "OPC_TRAN", "XDRIVE"});
    if (p.last_command == 17) (void)p.access.REORG(p.access.settings.data_folder, 3);  // failures were shown
    p.access.close_all();
    clear_screen(p);
    p.ended = true;
    return true;
}

void offer_interrupted_declaration(Program& p) {
    if (!p.ui) return;
    const std::optional<declarations::HeldWork> held = declarations::held_here(p.access);
    if (!held) return;
    std::vector<std::string> lines = {
        cp("Este terminal guarda alterações não salvas de uma declaração que não"),
        cp("terminou corretamente: CPF ") + transform(Value(held->cpf), "@R 999.999.999-99") +
            (held->name.empty() ? "" : " - " + held->name)};
    if (!held->data_folder.empty()) lines.push_back("da pasta " + held->data_folder + ".");
    lines.push_back(cp("Recupera agora? (Não: F4 na seleção do contribuinte as recupera depois)"));
    if (!ask_yes_no(p, lines, cp("Declaração interrompida"))) return;
    // F4 of the client selection: the interrupted declaration, in its own data folder.
    p.ui->input.push_front(keys::kF4);
    run_command(p, 11, 0, 0);
}

int MAIN(Program& p) {
    if (!start_program(p)) {
        p.access.close_all();
        clear_screen(p);
        return 1;
    }
    offer_interrupted_declaration(p);
    while (!p.ended) {
        try {
            MENUCOMMAND(p, 0);
        } catch (const ProgramEnded&) {
            break;
        }
        if (!p.ended) ROTSAIDA(p, 91);
    }
    return p.exit_status;
}

}  // namespace tarvo
