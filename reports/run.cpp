// The run over the selected clients: SELECIONA, FAZIMP, IMPRESSAO and INIVAR.
#include <filesystem>
#include <functional>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/loader.h"
#include "declarations/selection.h"
#include "entry/browse.h"
#include "entry/pick_list.h"
#include "reports/print_run.h"
#include "store/access.h"
#include "model/declaration.h"
#include "ui/keys.h"
#include "ui/prompts.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo::reports {

namespace fs = std::filesystem;

namespace {

// Area 9 holds the client register. Every caller goes through here so the register is reopened on
// demand after each_folder closes it. The area is returned even when ABERTURA fails, so callers
// check is_open() themselves.
store::Table& register_table(PrintRun& r) {
    // A register that does not open was named by ABREARQ; the area then reads as empty.
    if (!r.access.is_open({9, store::Role::Table})) (void)r.access.ABERTURA(9);
    return r.access.area(9);
}

void status(PrintRun& r, const std::string& text) {
    if (r.ui) {
        set_status_text(*r.ui, text);
        // The input is presented right after the text is set, so the line shows before the work
        // that follows it.
        r.ui->input.present();
    } else {
        r.op().status(text);
    }
}


// The page range of the report (PRIF..ULTF); false for the reports printed elsewhere.
bool page_range(PrintRun& r) {
    // The report QUEIMP and its page choice QUEPAG give the inclusive page range PRIF..ULTF. For
    // example, QUEIMP 1 with QUEPAG 8 gives p - 5 = 3, so page 3 only. A QUEPAG not listed (say
    // 12) leaves 0..0 and returns false.
    const int q = r.sel.QUEIMP, p = r.sel.QUEPAG;
    int first = 0, last = 0;
    if (q == 1 || q == 2) {
        // QUEPAG 1 or 2 gives the range 1..6, which IMPRESSAO treats as the full declaration.
        // QUEPAG 10 gives page 4, the same page as QUEPAG 9.
        if (p == 1 || p == 2) first = 1, last = 6;
        else if (p == 3 || p == 4) first = 1, last = 4;
        else if (p == 5) first = last = 1;
        else if (p == 6) first = last = 17;
        else if (p >= 7 && p <= 9) first = last = p - 5;
        else if (p == 10) first = last = 4;
        else if (p == 11) first = last = 5;
    } else if (q == 3) {
        // QUEIMP 3 with QUEPAG 1 prints pages 14 and 15. QUEPAG 2 prints 14 only, and any other
        // QUEPAG prints 15 only.
        if (p == 1) first = 14, last = 15;
        else first = last = p == 2 ? 14 : 15;
    } else {
        // The table is indexed by QUEIMP; a zero entry means this function has no page for that
        // report. For example, QUEIMP 6 gives page 6, while QUEIMP 12 gives 0 because FAZIMP sends
        // it to register_run. QUEIMP 5 also gives 0 and is handled before this call when there is
        // a DARF printer.
        static const int kPage[17] = {0, 0, 0, 0, 10, 0, 6, 7, 8, 9, 10, 11, 0, 12, 13, 16, 18};
        first = last = q >= 1 && q <= 16 ? kPage[q] : 0;
    }
    // PRIF and ULTF are written even when the range is empty, so they read 0..0 after a false
    // return.
    r.PRIF = first;
    r.ULTF = last;
    return first > 0;
}

// The operator marks clients of the register (IMPRE "S"; Space marks and unmarks, under the
// record's lock). Without a screen the marks stay as they are.
void mark_clients(PrintRun& r, store::Table& reg, const char* title_utf8) {
    // Nothing is done without a screen or an open register. The marks already on the records are
    // then left as they stand.
    if (!r.ui || !reg.is_open()) return;
    PickList list;
    list.title = cp(title_utf8);
    list.columns = {browse_column("Nome do Contribuinte", "NOMECONTR", "@S50", 50),
                    browse_column("CPF", "CPF", "@R 999.999.999-99", 14), browse_column("Marca", "IMPRE", "", 5)};
    list.start_at_top = true;
    // The Space hook captures r and reg by reference and is used only while HBROWSE runs. Any mark
    // other than "S" (a blank included) becomes "S". If the record lock is not obtained, the mark
    // stays unchanged and nothing is reported.
    list.hooks[keys::kSpace] = [&](Browse&) {
        if (r.access.REC_LOCK(reg, 5)) {
            reg.put("IMPRE", Value(std::string(trim(reg.get("IMPRE").text()) == "S" ? "N" : "S")));
            reg.unlock();
        }
        return BrowseAction::Continue;
    };
    // HBROWSE returns when the operator leaves the list. By then each toggle has already been
    // written to its record.
    HBROWSE(*r.ui, r.access, reg, list);
}

// A number typed in a small dialog; without a screen the value stays.
bool ask_number(PrintRun& r, const std::string& title, const std::string& prompt, int& value, const char* picture = "99") {
    // Without a screen the caller's value is kept and the answer counts as accepted. A cancelled
    // dialog also leaves the value untouched.
    if (!r.ui) return true;
    Value v{double(value)};
    if (!entry_dialog(*r.ui, title, {{prompt, &v, picture, ""}})) return false;
    // The typed number is truncated to an int. The default picture "99" limits it to two digits.
    value = int(v.number());
    return true;
}

// The options asked at the start of a run (false: the run ends).
bool run_options(PrintRun& r) {
    PageContext& c = r.page;
    const int q = r.sel.QUEIMP, p = r.sel.QUEPAG;
    // For payments, Yes sets CSOPAG to "S" with no range. No sets CSOPAG to "N" and asks the range
    // NDESINI..NDESFIM, and cancelling either question ends the run.
    if ((q == 1 || q == 2) && p == 7) {
        const bool all = r.op().ask_yes_no(cp(" Sim - Imprime os Isentos/Trib Exclus. e Pagamentos \n"
                                              " Não - Imprime só Pagamentos podendo ser selecionado"),
                                           'S') == 'S';
        c.CSOPAG = all ? "S" : "N";
        if (!all && !ask_number(r, "Pagamentos", cp("Imprime os pagamentos do código    ao código   "), c.NDESINI))
            return false;
        if (!all && !ask_number(r, "Pagamentos", cp("ao código"), c.NDESFIM)) return false;
    } else if ((q == 1 || q == 2) && p == 8) {
        const int chosen = r.op().choose(cp("Escolha o número abaixo"),
                                         {" 1 - Todos os bens da declaracao ", " 2 - Alguns bens selecionados    ",
                                          " 3 - Somente bens com Pendencias "},
                                         1);
        // choose() returns 0 when nothing is chosen, and each such 0 in this function ends the
        // run.
        if (chosen == 0) return false;
        // CSOPAG holds the choice as text, "1" to "3". Only choice 2 asks for a code range, with
        // three-digit pictures.
        c.CSOPAG = std::to_string(chosen);
        if (chosen == 2) {
            if (!ask_number(r, "Bens", cp("Imprime os Bens do código    ao código   "), c.NDESINI, "999")) return false;
            if (!ask_number(r, "Bens", cp("ao código"), c.NDESFIM, "999")) return false;
        }
    } else if (q == 3 || q == 4) {
        // A single client without rural activity has no rural pages nor rural cash book.
        if (r.sel.QUECON == 1) {
            store::Table& reg = register_table(r);
            reg.set_order(1);
            // A CPF the register does not hold does not stop the run here. Only a found client
            // whose TEMRURAL is not "S" does.
            if (reg.seek(Value(r.CPF)) && trim(reg.get("TEMRURAL").text()) != "S") {
                r.op().error(q == 3 ? "Contribuinte sem atividade rural" : "Sem atividade rural para o Livro caixa");
                return false;
            }
        }
    } else if (q == 9) {
        const int chosen = r.op().choose(cp("Escolha o número abaixo"),
                                         {" 1 - Todos avisos e Notas pessoais", " 2 - Somente os Avisos            ",
                                          " 3 - Somente as Notas Pessoais    ", " 4 - Notas c/ coluna OK prenchida "},
                                         1);
        if (chosen == 0) return false;
        c.NQUENOTA = chosen;
    }
    // Each choice is offered with the previous run's value as its default. The layout is skipped
    // when QUEMOD is 1.
    if (q == 12) {
        // The register: the list's kind (labels need no choice), its order and the tax result.
        if (r.sel.QUEMOD != 1) {
            const int layout = r.op().choose(cp("Relação dos contribuintes"), {"(1) Resumida", "(2) Completa"},
                                             r.listing.layout);
            if (layout == 0) return false;
            r.listing.layout = layout;
        }
        const int order = r.op().choose(cp("Ordem da relação"), register_orders(), r.listing.order);
        if (order == 0) return false;
        r.listing.order = order;
        const int tax = r.op().choose("Imposto", register_tax_filters(), r.listing.tax);
        if (tax == 0) return false;
        r.listing.tax = tax;
    }
    // Reports 8, 11 and 14 need the office printer's preparation only when there is one; a failed
    // preparation ends the run.
    if ((q == 8 || q == 11 || q == 14) && r.office && !r.office->prepare(r)) return false;
    if (q == 15) {
        // Yes clears CNOMEUSU, so the report covers every user. Answering No without a screen
        // keeps the name from the previous run.
        if (r.op().ask_yes_no(cp("Relatório de todos usuários?"), 'S') == 'S') {
            r.CNOMEUSU.clear();
        } else if (r.ui) {
            Value v(pad_right(r.CNOMEUSU, 22));
            if (!entry_dialog(*r.ui, "Usuario", {{"Informe o nome do Usuario:", &v, "@!", ""}})) return false;
            r.CNOMEUSU = trim(v.text());
        }
    }
    // Reports 4 and 10 fix the month options before ESCOLHE_COMO, which is passed 2 for report 4
    // and 1 for report 10.
    if (q == 4 || q == 10) {
        r.months.CALC_SALD = "N";
        r.months.AVANCA_PAG = "S";
        r.months.IMPR_RESU = "N";
        if (!ESCOLHE_COMO(r, q == 4 ? 2 : 1)) return false;
    }
    return true;
}

// Prints the client on the register's current record and keeps its copy.
bool one_client(PrintRun& r) {
    // IMP_NOMES runs even when IMPRESSAO failed. The result is false when printing failed or the
    // run was stopped.
    const bool ok = IMPRESSAO(r);
    IMP_NOMES(r);
    return ok && !r.stopped;
}

// The clients of the current folder in the register's order, those marked when asked.
void each_client(PrintRun& r, bool marked_only) {
    store::Table& reg = register_table(r);
    if (!reg.is_open()) return;
    // The loop ends as soon as the run is cancelled (CAN_IMP) or stopped, so no further client is
    // printed.
    for (reg.go_top(); !reg.eof() && !r.CAN_IMP && !r.stopped; reg.skip()) {
        if (marked_only && trim(reg.get("IMPRE").text()) != "S") continue;
        if (r.sel.QUEIMP == 9) {
            // Only report 9 filters by status, keeping the inclusive range
            // status_first..status_last that FAZIMP set up.
            const int s = int(reg.get("ESTATUS").number());
            if (s < r.status_first || s > r.status_last) continue;
        }
        // The position is restored after the client, so that skip() carries on from this client's
        // record whatever one_client did with the register.
        const std::uint32_t at = reg.recno();
        one_client(r);
        reg.go_to(at);
    }
}

// The page context of the run's print file and options (the declaration built for printing,
// when there is one).
void prepare_pages(PrintRun& r) {
    // The run's current state is copied into the page context just before printing, so each
    // client's pages see the options and folder in force at that moment. QLIN is taken from the
    // file's current row, so printing continues on the sheet already started.
    PageContext& c = r.page;
    c.out = &r.file;
    c.d = r.declaration();
    c.install = &r.access;
    c.NROLINHAS = r.settings.NROLINHAS;
    c.nao_dos = r.settings.NOMEIMP == "NAO DOS";
    c.set_separators();
    c.QUEIMP = r.sel.QUEIMP;
    c.QUEPAG = r.sel.QUEPAG;
    c.NOQUE = r.NOQUE;
    c.CNOMEUSU = r.CNOMEUSU;
    c.MES_INIC = r.months.MES_INIC;
    c.MES_FINAL = r.months.MES_FINAL;
    c.AVANCA_PAG = r.months.AVANCA_PAG;
    c.CALC_SALD = r.months.CALC_SALD;
    c.IMPR_RESU = r.months.IMPR_RESU;
    c.terminal = r.settings.terminal;
    c.today = today();
    c.now = TIME();
    // The pages report progress through the PrintRun, whose status() is defined at the end of this
    // file.
    c.status = &r;
    c.CAN_IMP = r.CAN_IMP;
    c.QLIN = r.file.row();
}

// The run over every folder of the terminal's list that exists: `body` in each, with the
// register reopened there; the data folder in use before is restored afterwards.
void each_folder(PrintRun& r, const std::function<void()>& body) {
    const std::string start = r.access.settings.data_folder;
    // Without services, the list holds only the current data folder, and folders are switched by
    // editing the data_folder setting.
    const std::vector<std::string> list = r.services ? r.services->folders() : std::vector<std::string>{start};
    for (const std::string& folder : list) {
        if (r.CAN_IMP || r.stopped) break;
        if (!fs::is_directory(folder)) continue;
        // The print copies and the register are closed before each switch, so that area 9 is
        // reopened from the new folder by register_table.
        reset_print_copies(r);
        r.access.close(9);
        if (r.services ? !r.services->change_folder(folder) : false) continue;
        if (!r.services) r.access.settings.data_folder = folder;
        store::Table& t = register_table(r);
        if (!t.is_open()) continue;
        // r.order is the order chosen in SELECIONA: 1 for CPF, 2 for name.
        t.set_order(r.order);
        body();
    }
    // After the loop, the starting folder is restored and the register reopened there. This also
    // happens when the run was stopped, so callers find the register open where it was.
    reset_print_copies(r);
    r.access.close(9);
    if (!r.services) r.access.settings.data_folder = start;
    else if (!r.services->change_folder(start)) r.op().error(cp("Não foi possível voltar à pasta ") + start);
    register_table(r);
}

// Report 12: the register of the folder (of each folder, for the run over every folder),
// once, whatever the number of clients.
void register_run(PrintRun& r) {
    const auto listing = [&r] {
        // An ARQ_IMP of " " marks a print file not yet prepared. FAZIMP sets it so the first
        // printout opens the file. If that fails, the run is stopped, which also ends each_folder.
        if (r.ARQ_IMP == " " || !r.file.is_open()) {
            if (!PREP_IMP(r)) {
                r.CAN_IMP = false;
                r.stopped = true;
                return;
            }
        }
        prepare_pages(r);
        status(r, "Imprimindo o cadastro dos contribuintes.");
        (void)IMPR_CAD(r);
        status(r, "");
        // Only the single-client register ejects its last sheet, and only when something is on it;
        // labels (QUEMOD 1) never do.
        if (r.sel.QUEMOD != 1 && r.sel.QUECON == 1 && r.file.row() > 0) r.file.eject();
        // A copy kept per run of the register, under the folder's name.
        if (r.sel.MOSCPF == "S") {
            // The copy is stored with an empty CPF and the name CADASTRO.
            r.CPF.clear();
            r.NOMECONTR = "CADASTRO";
            IMP_NOMES(r);
        }
    };
    // With QUECON 4 the register is listed once per existing folder. Otherwise it is listed once
    // for the current folder.
    if (r.sel.QUECON == 4) each_folder(r, listing);
    else listing();
}

}  // namespace

void reset_print_copies(PrintRun& r) {
    // This does nothing until INIVAR has created the print access.
    if (r.print_access_) r.print_access_->FECHA_PROV();
}

bool INIVAR(PrintRun& r, int first, int last) {
    (void)first;
    (void)last;
    // The first and last parameters are not used.
    status(r, "Processando.......");
    // A single print access is created on first use and reused for every later client of the run.
    if (!r.print_access_) r.print_access_ = std::make_unique<store::Access>(r.op());
    store::Access& a = *r.print_access_;
    a.close_all();
    // The settings are copied from the register's access each time, so the data folder follows any
    // folder change made by each_folder.
    a.settings = r.access.settings;
    // The copies of a printout live apart from this terminal's declaration copies, so that
    // printing never overwrites a declaration left open (or interrupted) on this terminal.
    a.settings.work_folder = r.work("IMPRIME");
    a.settings.batch = false;  // each client's copies are built anew and closed, also under a batch
    std::error_code ec;
    // A failure to create the work folder is not reported here.
    fs::create_directories(a.settings.work_folder, ec);
    // Each call builds a new Declaration, which replaces and destroys the previous client's one.
    r.decl_ = std::make_unique<Declaration>(a);
    Declaration& d = *r.decl_;
    declarations::DeclarationHooks hooks;  // nothing is sent from a printout
    declarations::DeclarationSettings settings;
    settings.NOMEAG = r.settings.NOMEAG;
    settings.NVALDOLAR = r.settings.NVALDOLAR;
    declarations::DeclarationSession s(d, settings, hooks);
    s.command = 51;  // printing: the declaration is not opened for editing
    // The CPF is set before INIC_VAR, so the session is started for this client.
    d.reg.CPF = r.CPF;
    d.LRECUPERA = false;
    store::Table& reg = register_table(r);
    // The operator name is read from the register's current record before INIC_VAR, and it is
    // empty when the register is closed or at its end. It is written back after INIC_VAR, so the
    // register's value is the one kept.
    const std::string last_operator = reg.is_open() && !reg.eof() ? reg.get("NOMEAG").text() : std::string();
    if (!declarations::INIC_VAR(s, 0, 1)) {
        status(r, "");
        return false;
    }
    d.reg.NOMEAG = last_operator;
    status(r, "");
    return true;
}

bool IMPRESSAO(PrintRun& r) {
    // The previous client's copies are closed first, so nothing of that client reaches this one.
    reset_print_copies(r);
    store::Table& reg = register_table(r);
    if (!reg.is_open() || reg.eof()) return false;
    r.CPF = trim(reg.get("CPF").text());
    r.NOMECONTR = trim(reg.get("NOMECONTR").text());
    const int q = r.sel.QUEIMP;
    // The DARF path returns PREP_DARF's result directly, skipping the page loop and the final
    // eject.
    if (q == 5 && r.darfs) {
        // The DARFs print and route themselves.
        if (!INIVAR(r, 1, 20)) return false;
        return r.darfs->PREP_DARF(r);
    }
    // A report with no pages here only shows a status message. The run is not stopped, so the next
    // client is still tried.
    if (!page_range(r)) {
        status(r, cp("Relatório ainda não disponível nesta versão"));
        return false;
    }
    // The letter, the fees and the labels read the register alone.
    const bool register_only = r.office && (q == 8 || q == 11 || q == 14);
    if (!register_only && !INIVAR(r, 1, 20)) return false;
    // The print file is prepared on the first client that reaches here. A failure stops the whole
    // run.
    if (r.ARQ_IMP == " " || !r.file.is_open()) {
        if (!PREP_IMP(r)) {
            r.CAN_IMP = false;
            r.stopped = true;
            return false;
        }
    }
    PageContext& c = r.page;
    prepare_pages(r);
    // Each unavailable page is recorded once per run, however many clients or copies reach it, for
    // the message FAZIMP shows at the end.
    const auto skipped = [&r](int page) {
        if (std::find(r.skipped_pages.begin(), r.skipped_pages.end(), page) == r.skipped_pages.end())
            r.skipped_pages.push_back(page);
    };
    // At least one copy is printed: NRO_VIAS 0 gives one copy, and 2 prints the page range twice.
    for (int copies = std::max(1, r.sel.NRO_VIAS); copies > 0; --copies) {
        for (int page = r.PRIF; page <= r.ULTF; ++page) {
            if ((page == 8 || page == 11 || page == 13) && r.office) {
                // The office pages receive the file's current row, since they write outside FOLHA.
                c.QLIN = r.file.row();
                r.office->print_page(r, c, page);
                // A write failure or PAREIMP ends this client with false.
                if (print_write_failed(r) || PAREIMP(r)) return false;
                continue;
            }
            if (!page_available(page)) {
                skipped(page);
                continue;
            }
            FOLHA(c, page);
            if (print_write_failed(r) || PAREIMP(r)) return false;
        }
        if (r.PRIF == 1 && r.ULTF == 6) {
            // The full declaration goes on, in every copy, with each sale's statement, the
            // variable income, the warnings and notes and, for a rural activity, the rural pages.
            full_gain_statements(c);
            GRV_IMP(c, 0);
            ANOTE_ESP(c, 0);
            rural_pages(c, true, true);
            if (print_write_failed(r) || PAREIMP(r)) return false;
        }
    }
    // Only a single-client run ejects its last sheet, and only when something is on it; report 9
    // never does.
    if (r.sel.QUECON == 1 && q != 9 && c.QLIN > 0) {
        r.file.eject();
        c.QLIN = 0;
    }
    return !print_write_failed(r);
}

bool BUSGRUPO(PrintRun& r, int mode) {
    // The loop repeats until a usable group is found or written. Without a screen the name cannot
    // change, so each retry path returns false instead.
    std::string name = r.group_name;
    for (;;) {
        if (r.ui) {
            Value v(pad_right(name, 20));
            set_status_text(*r.ui, "");
            if (!entry_dialog(*r.ui, "Grupo", {{"Informe nome do Grupo: ", &v, "@!", ""}})) return false;
            name = trim(v.text());
            if (name.empty()) continue;
        } else if (name.empty()) {
            return false;
        }
        // The typed name is made into a file name and may come back empty, which asks again.
        name = safe_file_name(name);
        if (name.empty()) {
            if (!r.ui) return false;
            continue;
        }
        const std::string path = r.settings.install_folder + "/" + name + ".grp";
        const bool exists = !store::find_file(path).empty();
        // Mode 1 creates the group. An existing group is replaced only when the operator answers
        // Yes, and the default is No.
        if (mode == 1) {
            if (exists && r.op().ask_yes_no(cp("Grupo já existente! Recriar?"), 'N') != 'S') {
                if (!r.ui) return false;
                continue;
            }
            store::Table& reg = register_table(r);
            mark_clients(r, reg, "Marque os contribuintes do grupo (Espaço marca/desmarca)");
            // The group keeps the CPFs of every record marked "S" after the marking list. Without
            // a screen, those are the marks as they already stood.
            std::vector<std::string> cpfs;
            if (reg.is_open())
                for (reg.go_top(); !reg.eof(); reg.skip())
                    if (trim(reg.get("IMPRE").text()) == "S") cpfs.push_back(trim(reg.get("CPF").text()));
            if (!write_group(path, cpfs)) {
                r.op().error(cp("Não foi possível gravar o grupo ") + path);
                return false;
            }
            r.group_name = name;
            return true;
        }
        // Any mode other than 1 loads a group, which must already exist.
        if (!exists) {
            r.op().error(cp("Grupo não encontrado!"));
            if (!r.ui) return false;
            continue;
        }
        int refused = 0;
        const std::vector<std::string> cpfs = read_group(store::find_file(path), &refused);
        if (refused > 0)
            r.op().message(cp("O grupo ") + name + " tem " + std::to_string(refused) +
                           cp(" linha(s) sem um CPF válido, deixadas de lado."));
        store::Table& reg = register_table(r);
        if (!reg.is_open()) return false;
        // All marks are cleared under a file lock before the group's are set. If the lock is not
        // obtained, the old marks stay and the group's marks are added to them.
        if (r.access.FIL_LOCK(reg, 5)) {
            for (reg.go_top(); !reg.eof(); reg.skip())
                if (!trim(reg.get("IMPRE").text()).empty()) reg.put("IMPRE", Value(std::string(" ")));
            reg.unlock();
        }
        const std::size_t order = reg.order();
        reg.set_order(1);
        // CPFs the register does not hold, or whose record lock fails, are skipped. The register's
        // order is restored afterwards.
        for (const std::string& cpf : cpfs)
            if (reg.seek(Value(cpf)) && r.access.REC_LOCK(reg, 5)) {
                reg.put("IMPRE", Value(std::string("S")));
                reg.unlock();
            }
        reg.set_order(order);
        r.group_name = name;
        return true;
    }
}

void FAZIMP(PrintRun& r) {
    PageContext& c = r.page;
    // The page context starts from its defaults on each run. Only the separators and IMPTUDO are
    // set before the options.
    c = PageContext{};
    c.nao_dos = r.settings.NOMEIMP == "NAO DOS";
    c.set_separators();
    r.CAN_IMP = false;
    r.stopped = false;
    r.skipped_pages.clear();
    (void)r.file.close();  // a former run's file, not printed
    r.ARQ_IMP = r.run_file();
    std::error_code ec;
    // The previous run's file and client file are removed, and removal errors are ignored. A run
    // ended by run_options leaves neither file behind.
    fs::remove(r.ARQ_IMP, ec);
    fs::remove(r.client_file(), ec);
    c.IMPTUDO = r.IMPTUDO;
    if (!run_options(r)) return;
    // The status range is asked for reports 9 and 12 only when more than one client is covered.
    // Yes sets 1..99.
    if ((r.sel.QUEIMP == 9 || r.sel.QUEIMP == 12) && r.sel.QUECON != 1) {
        // A range starts from the one preset (the previous run's; without a screen it stands).
        const int preset_first = r.status_first, preset_last = r.status_last;
        r.status_first = 1;
        r.status_last = 99;
        if (r.op().ask_yes_no(cp("Sim - Todos os Estatus\nNão - Uma faixa de Estatus"), 'S') != 'S') {
            int from = preset_first, to = preset_last;
            if (!ask_number(r, "Faixa de Estatus", "Do estatus ", from) || !ask_number(r, "Faixa de Estatus", "ao ", to))
                return;
            // The typed range is clamped so that it starts at 1 or more and never ends before it
            // starts. For example, typing 0 and -3 gives 1..1.
            r.status_first = std::max(1, from);
            r.status_last = std::max(r.status_first, to);
        }
    }
    // An ARQ_IMP of " " makes the first printout prepare the print file.
    r.ARQ_IMP = " ";
    c.QLIN = 0;
    store::Table& reg = register_table(r);
    if (r.sel.QUEIMP == 12) {
        reg.set_order(1);
        register_run(r);
    } else switch (r.sel.QUECON) {
        case 1:
            reg.set_order(1);
            if (reg.seek(Value(r.CPF))) one_client(r);
            break;
        case 4: each_folder(r, [&r] { each_client(r, false); }); break;
        default:
            // QUECON 3 uses the order chosen in SELECIONA. QUECON 2 and 5 keep the register's
            // current order and print only the marked clients.
            reg.set_order(r.sel.QUECON == 3 ? r.order : reg.order());
            each_client(r, r.sel.QUECON == 2 || r.sel.QUECON == 5);
            break;
    }
    reset_print_copies(r);
    // IMP_TXT shows its own failures; a stopped or cancelled run's file is not printed.
    if (!r.CAN_IMP && !r.stopped && r.route) {
        (void)IMP_TXT(r, 1);
    } else if (!r.CAN_IMP && !r.stopped) {
        // Left for the caller: written whole, without the trailing eject.
        if (!r.file.close() || r.file.failed()) r.stopped = true;
        else (void)READSTREAM(r.run_file());
    } else {
        (void)r.file.close();
    }
    r.CAN_IMP = false;
    // The pages skipped over the whole run are listed once, for example "3, 7".
    if (!r.skipped_pages.empty()) {
        std::string pages;
        for (int p : r.skipped_pages) pages += (pages.empty() ? "" : ", ") + std::to_string(p);
        r.op().message(cp("Páginas ainda não disponíveis nesta versão, não impressas: ") + pages);
    }
}

void SELECIONA(PrintRun& r) {
    r.NOMECONTR.clear();
    store::Table& reg = register_table(r);
    // Without the register nothing is asked or printed; the operator only sees the folder
    // searched.
    if (!reg.is_open()) {
        r.op().error(cp("Cadastro de contribuintes não encontrado na pasta ") + r.access.settings.data_folder);
        return;
    }
    // IMPTUDO falls back to "N" on every run. It is asked only for report 2 with QUEPAG below 6.
    r.IMPTUDO = "N";
    const int q = r.sel.QUEIMP, p = r.sel.QUEPAG;
    if (q == 2 && p < 6 && r.op().ask_yes_no("Imprime os rendimentos PJ (tela 1) mesmo sem valor?", 'N') == 'S')
        r.IMPTUDO = "S";
    if ((q == 1 || q == 2) && p == 6) {
        const int chosen = r.op().choose("Receitas/Despesas",
                                         {cp("(1) - Imprime só as Receitas           "),
                                          cp("(2) - Imprime só as despesas do L.Caixa"),
                                          "(3) - Imprime Receitas e as Despesas"},
                                         3);
        if (chosen == 0) return;
        // NOQUE holds the choice as text, "1" to "3", and the default is 3.
        r.NOQUE = std::to_string(chosen);
    }
    switch (r.sel.QUECON) {
        case 1:
            // Without a screen, the single client is the one already in r.CPF, printed once.
            if (!r.ui) {
                FAZIMP(r);
                break;
            }
            // With a screen, clients are asked and printed one after another until GET_CODIGO is
            // left.
            for (;;) {
                Ui& ui = *r.ui;
                declarations::DeclarationHooks hooks;
                declarations::SelectionContext ctx(ui, r.access, hooks);
                ctx.command = 51;
                if (r.services) {
                    ctx.folders = [&r] { return r.services->folders(); };
                    ctx.change_folder = [&r](const std::string& folder) { return r.services->change_folder(folder); };
                }
                set_status_text(ui, "ESC Sai - Ordenado por (F1=Nome F2=CPF F3=Status)");
                // The client offered always comes with its name: one the register does not
                // hold (deleted, of another folder) is not offered at all.
                std::string cpf, name;
                store::Table& offered = register_table(r);
                offered.set_order(1);
                if (!r.ULT_CPF.empty() && offered.is_open() && offered.seek(Value(r.ULT_CPF))) {
                    cpf = r.ULT_CPF;
                    name = trim(offered.get("NOMECONTR").text());
                }
                if (!declarations::GET_CODIGO(ctx, cpf, name)) break;
                store::Table& t = register_table(r);
                t.set_order(1);
                bool found = t.seek(Value(cpf));
                if (!found) {
                    std::string value = cpf;
                    // When the CPF is not in the current folder, BUSCA_OUTRO looks in the other
                    // folders. The register, as it stands after that, is searched again.
                    found = declarations::BUSCA_OUTRO(ctx, value, false) && register_table(r).seek(Value(cpf));
                }
                if (!found) {
                    r.op().error(cp("O contribuinte não foi localizado em nenhum das pastas \n"
                                    "indicadas. Confira o CPF e/ou a lista das pastas   "));
                    continue;
                }
                r.CPF = cpf;
                // ULT_CPF keeps the client just printed, so it is offered first on the next pass.
                r.ULT_CPF = cpf;
                FAZIMP(r);
            }
            break;
        case 2:
            mark_clients(r, reg, "Marque os contribuintes a imprimir (Espaço marca/desmarca, Esc imprime)");
            FAZIMP(r);
            break;
        case 3:
        case 4: {
            const int chosen = r.op().choose(cp("Ordem de Impressão"),
                                             {" Ordenado pelo CPF       ", " Ordenado pelo Nome      "}, 1);
            if (chosen == 0) return;
            // Any choice other than 2 orders by CPF (1).
            r.order = chosen == 2 ? 2 : 1;
            FAZIMP(r);
            break;
        }
        case 5: {
            const char answer = r.op().ask_yes_no_cancel(
                cp("Sim = Criar um novo grupo \nNão = Usar um Grupo criado\nCancela = Sair dessa opção "), 'I');
            // 'I' is the cancel answer. Yes creates a group (mode 1), and No loads one (mode 2).
            if (answer == 'I') return;
            if (!BUSGRUPO(r, answer == 'S' ? 1 : 2)) return;
            FAZIMP(r);
            break;
        }
        default: break;
    }
    reset_print_copies(r);
    (void)r.file.close();  // printed (and checked) by IMP_TXT already, or not to be printed
    r.CAN_IMP = false;
    if (r.ui) set_status_text(*r.ui, "");
}

// The pages' status line is the run's.
void PrintRun::status(std::string_view text) { reports::status(*this, std::string(text)); }

}  // namespace tarvo::reports
