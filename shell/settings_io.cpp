#include "shell/settings_io.h"

#include "core/clock.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/print_service.h"
#include "shell/environment.h"
#include "shell/program.h"
#include "store/record_io.h"
#include "ui/colors.h"
#include "ui/state.h"

namespace tarvo {

using store::Table;

store::ConfigRecord default_config(const Program& p) {
    store::ConfigRecord c;
    c.NRO_TERM = p.NUSU;
    c.ROTAANTER = default_install_folder(year::NANOANTER);
    c.ROTADOANO = p.ROTADEF;
    c.ROTARECEI = default_filing_data_folder(year::NANOATUAL);
    c.ROTAREANT = default_filing_transmitted_folder(year::NANOANTER);
    c.ROTAJAVA = c.ROTARECEI;
    c.dirtrab = p.ROTADEF;
    c.DIRPROV = p.DIRDEF;
    c.DIRINST = default_install_folder(year::NANOATUAL);
    c.queimp = c.quemod = c.quepag = c.quecon = 1;
    c.ENV_STAT = 2;
    c.MARESQ = 0;
    c.INIFOL = 0;
    c.LINETI = 6;
    c.NRO_LIN = 60;
    c.OPC_TRAN = 7;
    c.compaga = 1;
    c.ImpBem = "1";
    c.ImpBal = "1";
    c.mosimp = "S";
    c.mostel = "S";
    c.ult_ter = 0;
    c.ult_mod = 1;
    c.ult_cpf = std::string(11, ' ');
    c.XDRIVE = "C";
    c.SOESTE = 9;
    c.OPTTRAN = 0;
    c.NOVOIT = 0;
    c.ULTBACK = today();
    c.OPCIRPF = "J";
    c.OPCFIM = 0;
    return c;
}

store::CoresRecord default_colours() {
    store::CoresRecord c;
    const UiState d;
    take_colours(d, c);
    return c;
}

void take_colours(const UiState& s, store::CoresRecord& c) {
    c.COR_TEL1 = s.COR_TEL1;
    c.COR_TEL2 = s.COR_TEL2;
    c.COR_TEL3 = s.COR_TEL3;
    c.COR_MENS = s.COR_MENS;
    c.COR_PEGA = s.COR_PEGA;
    c.COR_HELP = s.COR_HELP;
    c.COR_FERID = s.COR_FERID;
    c.COR_ESCOL = s.COR_ESCOL;
    c.COR_ENCHE = s.COR_ENCHE;
    c.COR_1_CLI = s.COR_1_CLI;
    c.COR_2_CLI = s.COR_2_CLI;
    c.COR_INI = s.COR_INI;
    c.COR_SAY = s.COR_SAY;
    c.COR_GET = s.COR_GET;
    c.COR_CLI_HE = s.COR_CLI_HE;
    c.COR_ESC_CL = s.COR_ESC_CL;
    c.COR_ENCH_C = s.COR_ENCH_C;
}

void apply_colours(const store::CoresRecord& c, UiState& s) {
    s.COR_TEL1 = int(c.COR_TEL1);
    s.COR_TEL2 = int(c.COR_TEL2);
    s.COR_TEL3 = int(c.COR_TEL3);
    s.COR_MENS = int(c.COR_MENS);
    s.COR_PEGA = int(c.COR_PEGA);
    s.COR_HELP = int(c.COR_HELP);
    s.COR_FERID = int(c.COR_FERID);
    s.COR_ESCOL = int(c.COR_ESCOL);
    s.COR_ENCHE = int(c.COR_ENCHE);
    s.COR_1_CLI = trim(c.COR_1_CLI);
    s.COR_2_CLI = trim(c.COR_2_CLI);
    s.COR_INI = trim(c.COR_INI);
    s.COR_SAY = trim(c.COR_SAY);
    s.COR_GET = trim(c.COR_GET);
    s.COR_CLI_HE = trim(c.COR_CLI_HE);
    s.COR_ESC_CL = trim(c.COR_ESC_CL);
    s.COR_ENCH_C = trim(c.COR_ENCH_C);
}

void move_quota_dates(store::DefineRecord& d) {
    const int y = year::NANOATUAL;
    d.VCTO1 = year::DDIAENTRA();  // the first quota is due on the filing deadline
    d.VCTO2 = Date::from_dmy(30, 6, y);
    d.VCTO3 = Date::from_dmy(30, 7, y);
    d.VCTO4 = Date::from_dmy(31, 8, y);
    d.VCTO5 = Date::from_dmy(30, 9, y);
    d.VCTO6 = Date::from_dmy(29, 10, y);
    d.VCTO7 = Date::from_dmy(30, 11, y);
    d.VCTO8 = Date::from_dmy(30, 12, y);
    d.VAL_DOLAR = year::DOLAR_FIM_ANO_BASE;
}

std::string default_printer_name() { return reports::print_service().default_printer(); }

std::string program_version() { return "1.0.0"; }

bool write_config(Program& p, std::initializer_list<std::string_view> fields) {
    const bool was_open = p.access.is_open({42, store::Role::Table});
    if (!was_open && !p.access.ABERTURA(42)) return false;
    Table& t = p.access.area(42);
    bool ok = t.is_open() && t.seek(Value(p.NUSU)) && p.access.REC_LOCK(t, 5);
    if (ok) {
        store::write_record(t, p.config, fields);
        t.unlock();
    }
    if (!was_open) p.access.close(42);
    return ok;
}

bool write_define(Program& p, std::initializer_list<std::string_view> fields) {
    const bool was_open = p.access.is_open({43, store::Role::Table});
    if (!was_open && !p.access.ABERTURA(43)) return false;
    Table& t = p.access.area(43);
    t.go_top();
    bool ok = t.is_open() && !t.eof() && p.access.REC_LOCK(t, 5);
    if (ok) {
        store::write_record(t, p.define, fields);
        t.unlock();
    }
    if (!was_open) p.access.close(43);
    return ok;
}

void load_print_selection(Program& p) {
    PrintSelection& s = p.print;
    s.QUEIMP = int(p.config.queimp);
    s.QUEMOD = int(p.config.quemod);
    s.QUEPAG = int(p.config.quepag);
    s.QUECON = int(p.config.quecon);
    s.MOSIMP = p.config.mosimp;
    s.MOSTEL = p.config.mostel;
    s.MOSCPF = p.config.mosCPF;
    s.MONTA_ITENS();
}

void save_print_selection(Program& p) {
    PrintSelection& s = p.print;
    s.MONTA_ITENS();
    p.config.queimp = s.QUEIMP;
    p.config.quemod = s.QUEMOD;
    p.config.quepag = s.QUEPAG;
    p.config.quecon = s.QUECON;
    p.config.mosimp = s.MOSIMP;
    p.config.mostel = s.MOSTEL;
    p.config.mosCPF = s.MOSCPF;
    (void)write_config(p, {"queimp", "quemod", "quepag", "quecon", "compaga", "ImpBem", "ImpBal", "mosimp", "mostel",
                     "mosCPF", "MARESQ", "INIFOL", "LINETI", "NRO_LIN"});
}

// Folder names are kept as written: folder names on this system tell upper from lower case.
bool find_folder(Program& p, const std::string& folder) {
    Table& list = p.access.area(50);
    for (list.go_top(); !list.eof(); list.skip())
        if (strip_trailing_slash(trim(list.get("DIRETOR").text())) == folder) return true;
    return false;
}

void add_folder(Program& p, const std::string& folder, bool selected) {
    Table& list = p.access.area(50);
    if (selected) mark_folder(p, "");
    if (!p.access.ADD_REC(list, 5)) return;
    list.put("DIRETOR", Value(pad_right(folder, 80)));
    list.put("SELEC", Value(std::string(selected ? "S" : "N")));
    list.unlock();
}

void mark_folder(Program& p, const std::string& folder) {
    Table& list = p.access.area(50);
    bool found = false;
    for (list.go_top(); !list.eof(); list.skip()) {
        const bool chosen = !folder.empty() && strip_trailing_slash(trim(list.get("DIRETOR").text())) == folder;
        found = found || chosen;
        const std::string mark = chosen ? "S" : "N";
        if (trim(list.get("SELEC").text()) != mark && p.access.REC_LOCK(list, 5)) {
            list.put("SELEC", Value(mark));
            list.unlock();
        }
    }
    if (!folder.empty() && !found) add_folder(p, folder, true);
}

std::vector<std::string> folder_list(Program& p) {
    std::vector<std::string> out;
    Table& list = p.access.area(50);
    if (!list.is_open()) return out;
    for (list.go_top(); !list.eof(); list.skip()) out.push_back(strip_trailing_slash(trim(list.get("DIRETOR").text())));
    return out;
}

int store_selic(Program& p, const std::vector<SelicEntry>& entries) {
    if (!p.access.ABERTURA(51)) return 0;
    Table& t = p.access.area(51);
    int changed = 0;
    if (t.is_open()) {
        for (const SelicEntry& e : entries) {
            const double rate = ROUND(e.rate, 2);
            if (t.seek(Value(e.anomes))) {
                if (ROUND(t.get("TJM").number(), 2) != rate && p.access.REC_LOCK(t, 5)) {
                    t.put("TJM", Value(rate));
                    t.unlock();
                    ++changed;
                }
            } else if (p.access.ADD_REC(t, 5)) {
                t.put("ANOMES", Value(e.anomes));
                t.put("TJM", Value(rate));
                t.put("SIMB_MOED", Value(std::string("R$")));
                t.unlock();
                ++changed;
            }
        }
    }
    p.access.close(51);
    return changed;
}

}  // namespace tarvo
