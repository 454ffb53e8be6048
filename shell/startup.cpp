#include "shell/startup.h"

#include <unistd.h>

#include <cstdlib>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "data/embedded.h"
#include "declarations/journal.h"
#include "shell/dialogs.h"
#include "shell/dispatcher.h"
#include "shell/environment.h"
#include "shell/folder_list.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "shell/update_check.h"
#include "store/durable.h"
#include "store/record_io.h"
#include "store/shipped.h"
#include "ui/colors.h"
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

void clear_screen(Program& p) {
    if (!p.ui) return;
    p.ui->screen.clear(0x07);
    p.ui->input.present();
}

std::string folder_key(const std::string& folder) { return strip_trailing_slash(trim(folder)); }

// Several terminals share a folder only where the file server keeps their locks.
bool shared_folder_usable(Program& p, const std::string& folder) {
    if (!locks_are_local(folder)) return true;
    error_box(p, {"A pasta " + folder + cp(" está num compartilhamento de rede sem travas"),
                  cp("entre os terminais (montado com nolock, local_lock ou nobrl)."),
                  cp("Monte o compartilhamento com travas de rede para usar o programa.")});
    return false;
}

}  // namespace

// The main background drawn under every window: the program's name, the year, the terminal.
void draw_background(Program& p) {
    if (!p.ui) return;
    Ui& ui = *p.ui;
    const std::uint8_t back = color_attr(ui.state.COR_ENCH_C, 0x1F);
    ui.screen.fill(0, 0, 24, 79, 0xB0, back);
    const std::string title = cp(" TARVO 2021 - Declaração do IRPF 2021, ano-calendário 2020 ");
    const std::uint8_t head = std::uint8_t(ui.state.COR_TEL2);
    ui.screen.fill(0, 0, 0, 79, ' ', head);
    ui.screen.write(0, CENTER(title), title, head);
    const std::string foot = " Terminal " + p.NUSU + "   Pasta: " + p.config.ROTADOANO;
    ui.screen.fill(23, 0, 23, 79, ' ', head);
    ui.screen.write(23, 1, trim_right(substr(foot, 1, 78)), head);
}

// ---------------------------------------------------------------------------------------
// Terminal, folders, configuration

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

void CRIACOR(Program& p) {
    if (p.access.ABERTURA(56)) {
        Table& t = p.access.area(56);
        if (t.is_open()) {
            if (!t.seek(Value(p.NUSU))) {
                if (p.access.ADD_REC(t, 5)) {
                    store::CoresRecord d = default_colours();
                    d.NRO_TERM = p.NUSU;
                    store::write_record(t, d);
                    t.unlock();
                }
                t.seek(Value(p.NUSU));
            }
            if (!t.eof()) store::read_record(t, p.cores);
            trim_texts(p.cores);
        }
        p.access.close(56);
    }
    if (p.ui) apply_colours(p.cores, p.ui->state);
}

void GRAVACOR(Program& p) {
    if (p.ui) take_colours(p.ui->state, p.cores);
    if (!p.access.ABERTURA(56)) return;
    Table& t = p.access.area(56);
    if (t.is_open() && t.seek(Value(p.NUSU)) && p.access.REC_LOCK(t, 5)) {
        store::write_record(t, p.cores);
        t.unlock();
    }
    p.access.close(56);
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

// ---------------------------------------------------------------------------------------
// Folder list

bool open_folder_list(Program& p) {
    p.access.close_all();
    const store::TableDef* diret = store::find_table(50);
    const std::string path = p.access.path_of(*diret);
    // The exclusive hold of this list is what keeps two copies off one terminal number.
    if (!store::find_file(path + ".DBF").empty()) {
        bool free = false;
        for (int attempt = 0; attempt < 10 && !free; ++attempt) {
            Table probe;
            free = probe.open(store::find_file(path + ".DBF"), store::OpenMode::Exclusive) != store::OpenStatus::Busy;
            if (!free && attempt < 9) clock().sleep(std::chrono::milliseconds(1000));
        }
        if (!free) {
            error_box(p, {"O programa TARVO20" + std::string(year::CANOATUAL) + " no terminal " + p.NUSU + cp(" está em uso")});
            clear_screen(p);
            return false;
        }
    }
    if (!p.access.ABERTURA(50)) return false;
    Table& list = p.access.area(50);
    drop_missing_folders(p);
    p.access.close(50);
    p.access.ABERTURA(0);  // the reference tables: created when possible, indexes built
    p.access.ABERTURA(72);  // the agenda too (reminders)
    p.access.close(72);
    if (!p.access.ABERTURA(50)) return false;
    list.go_top();
    if (list.eof()) add_folder(p, p.ROTADEF, true);
    const std::string current = folder_key(p.config.ROTADOANO);
    if (!find_folder(p, current)) {
        add_folder(p, current, true);
    } else if (trim(list.get("SELEC").text()) != "S") {
        TROCASIM(p, 0, current);
    }
    return true;
}

bool TROCASIM(Program& p, int mode, const std::string& folder_in) {
    Table& list = p.access.area(50);
    if (!list.is_open()) return false;
    std::string folder = folder_key(folder_in);
    if (mode == 1) {
        if (folder.empty()) return false;
        if (folder.size() > 80) {
            // The folder lists and the configuration keep 80 characters: a longer name would be cut.
            error_box(p, {cp("O nome da pasta passa de 80 caracteres:"), substr(folder, 1, 76)});
            return false;
        }
        if (!folder_exists(folder) && !offer_new_folder(p, folder)) return false;
    }
    mark_folder(p, folder);
    if (mode == 1) {
        p.config.ROTADOANO = folder;
        p.access.settings.data_folder = folder;
        declarations::complete_pending_saves(p.access);
        if (chdir(folder.c_str()) != 0) status_note(p, "Pasta " + folder + cp(" inacessível"));
        write_config(p, {"ROTADOANO"});
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Layout upgrade

namespace {

struct Marker {
    int table;
    const char* field;
    store::FieldType type;
};

const Marker* marker_of(int n) {
    static const Marker kMarkers[] = {{1, "Indsobre", store::FieldType::Character},
                                      {9, "HORAFIM", store::FieldType::Character},
                                      {16, "FLAG1", store::FieldType::Logical}};
    for (const Marker& m : kMarkers)
        if (m.table == n) return &m;
    return nullptr;
}

// Texts longer (without trailing blanks) than the same-named field of the new layout.
std::vector<store::RefusedValue> texts_that_would_be_cut(Table& t, const std::vector<store::FieldDef>& fields) {
    std::vector<std::pair<int, int>> narrower;  // old field index, new length
    for (const store::FieldDef& f : fields) {
        const int i = t.field_index(f.name);
        if (i >= 0 && t.field(std::size_t(i)).type == store::FieldType::Character && t.field(std::size_t(i)).length > f.length)
            narrower.push_back({i, f.length});
    }
    std::vector<store::RefusedValue> out;
    if (narrower.empty()) return out;
    t.set_deleted_hidden(false);
    for (t.go_top(); !t.eof() && out.empty(); t.skip())
        for (auto [i, length] : narrower) {
            const std::string v = trim_right(t.get(std::size_t(i)).text());
            if (int(v.size()) > length) out.push_back({t.recno(), t.field(std::size_t(i)).name, v});
        }
    t.set_deleted_hidden(true);
    return out;
}

bool has_marker(const Table& t, const Marker& m) {
    const int i = t.field_index(m.field);
    return i >= 0 && t.field(std::size_t(i)).type == m.type;
}

}  // namespace

bool VER_ATUAZ(Program& p, int n) {
    const Marker* m = marker_of(n);
    if (!m) return false;
    const std::string path = p.access.path_of(*store::find_table(n));
    bool old = false;
    if (store::find_file(path + ".DBF").empty()) {
        p.access.ABERTURA(n);  // creates it with the current layout
    } else {
        Table t;
        if (p.access.NETUSE(t, path, false, 10)) old = !has_marker(t, *m);
    }
    p.access.close(n);
    if (old)
        info_box(p, {cp("ATENÇÃ0!!! Antes de usar o programa em qualquer"), cp("função é preciso atualizar a base de dados."),
                     cp("Vá no item Declaração/Atualiza base de dados.")},
                 cp("ATUALIZAÇÃO NECESSÁRIA"));
    return old;
}

bool CORRIGE(Program& p, const std::string& nn) {
    const int n = int(VAL(nn));
    const Marker* m = marker_of(n);
    if (!m) return false;
    const store::TableDef* def = store::find_table(n);
    const std::string path = p.access.path_of(*def);
    const std::string file = store::base_name(path) + ".DBF";
    if (store::find_file(path + ".DBF").empty()) return false;
    Table t;
    if (!p.access.NETUSE(t, path, true, 10)) {
        error_box(p, {cp("Não foi possível atualizar ") + file, "Programa aberto em outro terminal?"});
        return false;
    }
    if (has_marker(t, *m)) return false;
    // The table is rewritten into the current layout, field by field by name, and replaces
    // the old file only when complete; values that would not fit keep the old table as it is.
    std::vector<store::RefusedValue> refused = texts_that_would_be_cut(t, def->fields);
    if (refused.empty()) refused = t.restructure(def->fields);
    if (!refused.empty()) {
        error_box(p, {cp("Não foi possível atualizar ") + file,
                      "Registro " + std::to_string(refused.front().recno) + " campo " + refused.front().field + ": " +
                          trim(refused.front().value) + cp(" não cabe no novo formato.")});
        return false;
    }
    for (const store::IndexFile& ix : p.access.indexes_of(*def, store::Role::Table, path))
        if (const std::string cdx = store::find_file(ix.file + ".CDX"); !cdx.empty()) store::remove_file(cdx);
    t.close();
    ++p.NARQCORR;
    info_box(p, {file + " Atualizado"});
    return true;
}

bool CORRECAO(Program& p, int mode) {
    if (mode != 0) return false;
    bool any = false;
    for (const char* nn : {"01", "09", "16"}) any = CORRIGE(p, nn) || any;
    return any;
}

// ---------------------------------------------------------------------------------------
// Update check

void INTER(Program& p, int mode) {
    if (p.update_url.empty()) {
        if (mode == 1) error_box(p, {cp("Endereço da atualização não configurado."), cp("Não é possível saber se há atualização!")});
        return;
    }
    status_note(p, cp("Verificando se existe atualização...."));
    const FetchResult fetched = fetch_update_page(p.update_url, std::chrono::seconds(15));
    status_note(p, "");
    if (!fetched.ok) {
        error_box(p, {"Erro no acesso a Internet. Tente depois!", cp("Não é possível saber se há atualização!")});
        if (trim(p.define.VER_ATUAL) == "S") {
            p.define.VER_ATUAL = ask_yes_no(p, {cp("Continua a fazer essa verificação sempre na entrada?")}, {}, 'S') ? "S" : "N";
            write_define(p, {"VER_ATUAL"});
        }
        return;
    }
    const UpdateReply reply = parse_update_reply(fetched.body);
    if (!reply.selic.empty()) store_selic(p, reply.selic);
    else if (mode == 1 && !reply.selic_problem.empty())
        error_box(p, {cp("A tabela SELIC recebida está incorreta (") + reply.selic_problem + ").", cp("Nada foi gravado.")});
    if (!reply.has_version) {
        if (mode == 1) error_box(p, {cp("Não houve leitura sobre a atualização!")});
        return;
    }
    if (reply.date != year::CULTIMAVER) {
        if (ask_yes_no(p, {cp("Aviso! Existe a versão ") + reply.version + " diferente da sua " + program_version(),
                           cp("Atualização feita em ") + reply.date + ". Deseja atualizar agora?"},
                       cp("Atualização de versão")))
            // Updates are installed by the office's package manager from an authenticated
            // source, never downloaded by the program itself.
            error_box(p, {cp("Nova atualização não instalada!"), cp("Instale a nova versão pelo pacote de distribuição.")});
    } else if (mode == 1) {
        info_box(p, {cp("Não existe atualização no momento!")});
    }
}

// ---------------------------------------------------------------------------------------
// Reminders

void load_reminders(Program& p) {
    std::vector<AgendaEntry> agenda;
    if (p.access.ABERTURA(72)) {
        Table& t = p.access.area(72);
        if (t.is_open() && t.seek(Value(pad_right(p.NOMEAG, 22)), true)) {
            for (; !t.eof() && trim(t.get("NOMEAG").text()) == trim(p.NOMEAG); t.skip())
                agenda.push_back({t.get("NOMEAG").text(), trim(t.get("HORAG").text()), trim(t.get("ANOTAG").text()),
                                  t.get("DATAG").date(), t.get("AVISAG").logical()});
        }
        p.access.close(72);
    }
    p.reminders.load(agenda, p.NOMEAG, today(), hhmm_of(seconds_since_midnight()));
}

void show_due_reminders(Program& p) {
    const int now = hhmm_of(seconds_since_midnight());
    for (const AgendaEntry& e : p.reminders.take_due(now)) error_box(p, {Reminders::warning(now, e.ANOTAG)});
}

void backup_reminder(Program& p) {
    const Date last = p.config.ULTBACK;
    p.NDIASEM = last.empty() ? 0 : today() - last;
    if (!backup_reminder_due(today(), last)) return;
    const int interval = backup_interval(today());
    const std::string days = cp(" Atenção ") + STR(p.NDIASEM, 3) + " dias sem fazer o Backup completo.";
    const auto postpone = [&] {
        p.config.ULTBACK = today();
        write_config(p, {"ULTBACK"});
    };
    if (!command_available(71, 1)) {
        // The program's own backup is not built yet: the reminder says so and comes back
        // after the interval, as a postponed one does.
        info_box(p, {days, cp(" A cópia de segurança pelo programa não está disponível nesta versão."),
                     cp(" Copie as pastas de dados por outro meio (pendrive, HD externo)."),
                     " Aviso novamente em " + std::to_string(interval) + " dias. "},
                 "Backup");
        postpone();
        return;
    }
    if (ask_yes_no(p, {days, cp(" Sim - Faça o Backup agora. "),
                       cp(" Não - Avise novamente em ") + std::to_string(interval) + " dias. "})) {
        info_box(p, {"Deve ser informado a seguir a letra do PenDrive", cp("ou do HD externo/interno diferente de onde está"),
                     "instalado a sua base de dados. Havendo mais de ", cp("uma pasta programa fará a cópia de todas elas. ")});
        run_command(p, 71, 1, 2);
    } else {
        postpone();
    }
}

// ---------------------------------------------------------------------------------------
// Start and end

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
    read_parameters(p);

    std::string data = folder_key(p.config.ROTADOANO);
    if (!folder_exists(data)) {
        if (!ask_yes_no(p, {"A Pasta " + data + cp(" não foi encontrada!"), "Sim - Assume: " + p.ROTADEF,
                            cp("Não - Sai do programa!")}))
            return false;
        p.config.ROTADOANO = p.ROTADEF;
        write_config(p, {"ROTADOANO"});
    }
    if (!folder_exists(folder_key(p.config.dirtrab))) p.config.dirtrab = p.config.ROTADOANO;
    if (!shared_folder_usable(p, folder_key(p.config.ROTADOANO))) return false;
    p.DIRORIG = p.config.ROTADOANO;
    p.access.settings.data_folder = folder_key(p.config.ROTADOANO);
    p.access.settings.work_folder = folder_key(p.config.dirtrab);
    if (chdir(p.access.settings.data_folder.c_str()) != 0) status_note(p, "Pasta " + p.access.settings.data_folder + cp(" inacessível"));
    draw_background(p);

    declarations::complete_pending_saves(p.access);  // saves a crash left half done
    CRIA_SEQ(p);
    load_print_selection(p);

    if (!open_folder_list(p)) return false;
    p.access.settings.MOS_MENS = true;

    if (trim(p.define.VER_ATUAL) != "N") INTER(p, 0);
    load_reminders(p);
    if (p.ui) {
        p.ui->input.set_key(keys::kAltI, [&p](int) { run_command(p, 11, 0, 0); });
        p.ui->input.set_key(keys::kAltT, [&p](int) { run_command(p, 91, 0, 0); });
        p.ui->input.add_after_key_hook([&p](int) { show_due_reminders(p); });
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
    write_config(p, {"NOMEAG", "ROTADOANO", "ROTARECEI", "ROTAJAVA", "ult_cpf", "dirtrab", "OPTTRAN", "SOESTE",
                     "ULTBACK", "OPCIRPF", "ENV_STAT", "MARESQ", "INIFOL", "LINETI", "NRO_LIN", "OPC_TRAN", "XDRIVE"});
    if (p.last_command == 17) p.access.REORG(p.access.settings.data_folder, 3);
    p.access.close_all();
    clear_screen(p);
    p.ended = true;
    return true;
}

void FIMSISTEMA(Program& p) {
    p.config.NOMEAG = p.NOMEAG;
    write_config(p, {"NOMEAG"});
}

int MAIN(Program& p) {
    if (!start_program(p)) {
        p.access.close_all();
        clear_screen(p);
        return 1;
    }
    while (!p.ended) {
        MENUCOMMAND(p, 0);
        if (!p.ended) ROTSAIDA(p, 91);
    }
    return p.exit_status;
}

}  // namespace tarvo
