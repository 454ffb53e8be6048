#include "declarations/loader.h"

#include <algorithm>
#include <chrono>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/date.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/held_work.h"
#include "declarations/journal.h"
#include "declarations/record_image.h"
#include "declarations/saver.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/file.h"
#include "store/record_io.h"
#include "tax/loaded_values.h"
#include "tax/whole_declaration.h"

namespace tarvo::declarations {
namespace {

using namespace std::chrono_literals;

// Tables copied into working copies, table 9 last: its copy holding the CPF is the sign
// that the load was complete (the recovery offer relies on it).
const std::vector<int>& load_order() {
    static const std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 9};
    return order;
}

std::string joined(const std::vector<std::string>& images) {
    std::string out;
    for (const std::string& i : images) out += i;
    return out;
}

// The images of a table of another layout in the catalogue's layout of table `number`.
std::vector<std::string> to_catalogue(const store::Table& t, int number, std::vector<std::string> images) {
    for (std::string& image : images) image = convert_image(t.layout(), image, catalogue_layout(number));
    return images;
}

// The first live record of an open working copy, into a typed record.
template <class R>
bool read_first(store::Table& t, R& r) {
    t.set_order(0);
    t.go_top();
    if (t.eof()) return false;
    if (by_position<R>(t.layout())) read_image(t.layout(), t.record_image(), r);
    else store::read_record(t, r);
    return true;
}

// The values of the client's records that no form would accept (a number field that holds
// no number, a date that does not exist, a negative amount, a row of an unknown kind),
// written by another program or damaged: lines naming the table, record and field.
void judge_values(const store::Table& t, int number, const std::vector<std::uint32_t>& recnos,
                  const std::vector<std::string>& images, std::vector<std::string>& faults) {
    const std::string name = UPPER(store::name_of(t.path()));
    for (std::size_t i = 0; i < images.size(); ++i)
        for (const tax::ValueFault& f : tax::value_faults(number, t.layout(), images[i]))
            faults.push_back(tax::fault_text(name + ", registro " + std::to_string(recnos[i]), f));
}

// A client whose records hold such values is neither computed nor saved from them: the load
// stops, each value named. Only a declaration opened for editing may go on, when the operator
// chooses to correct the values on its forms (what the forms then show is what is saved).
bool accept_faults(DeclarationSession& s, const std::vector<std::string>& faults) {
    if (faults.empty()) return true;
    Operator& op = s.op();
    if (s.command != 11) {
        for (const std::string& f : faults) op.error(f + cp(". A declaração não foi carregada."));
        return false;
    }
    constexpr std::size_t kShown = 8;
    std::string text = cp("Valores que os formulários não aceitam (gravados por outro programa ou danificados):\n");
    for (std::size_t i = 0; i < faults.size() && i < kShown; ++i) text += faults[i] + "\n";
    if (faults.size() > kShown) text += "... e mais " + std::to_string(faults.size() - kShown) + "\n";
    text += cp("Abre a declaração para corrigi-los? Ao salvar, fica o que as telas mostram\n"
               "(datas inválidas em branco, números ilegíveis como zero). Não: ela não é aberta.");
    return op.ask_yes_no(text, 'N') == 'S';
}

// Marks the declaration open on this terminal: NUSUAT in the client's register record,
// which a new client gets now.
void mark_open(DeclarationSession& s, const std::string& cpf) {
    Declaration& d = s.decl;
    store::Table& t = s.access().area(9);
    if (!t.is_open()) return;
    t.set_order(1);
    if (t.seek(Value(cpf))) {
        auto wait = wait_on_status_line(s.op(), "Aguardando registro ficar disponivel no arquivo " + t.alias());
        while (!t.lock_record())
            if (!wait()) return;
        t.put("NUSUAT", Value(s.terminal()));
        t.unlock();
        s.op().status("");
    } else {
        store::Imp09Record r = d.reg;
        r.CPF = cpf;
        r.NUSUAT = s.terminal();
        auto wait = wait_on_status_line(s.op(), cp("Aguardando registro ficar disponível"));
        while (!t.append_record(image_of(t.layout(), r)))
            if (!wait()) return;
        t.unlock();
        s.op().status("");
        s.never_saved_new = true;
    }
    d.reg.NUSUAT = s.terminal();
    s.marked_open = true;
}

}  // namespace

// The summary record of a client without one: the cash alert at 10 %, neither an estate nor
// a departure declaration.
static void new_summary_defaults(Declaration& d) {
    d.sum.INDALERTA = 10;
    d.sum.DecFinal = "N";
    d.sum.DecSaida = "N";
}

void LIMPVAR(Declaration& d, int existing) {
    const std::string cpf = d.reg.CPF;
    const std::string name = d.reg.NOMECONTR;
    const std::string operator_name = d.reg.NOMEAG;
    d.reg = {};
    d.sum = {};
    d.rural = {};
    d.rural_ext = {};
    d.reg.CPF = d.sum.CPF = cpf;
    d.reg.NOMEAG = operator_name;
    if (existing != 0) d.reg.NOMECONTR = name;
}

bool write_working_copy(store::Access& access, int number, const std::string& records) {
    const store::TableDef* def = store::find_table(number);
    const std::string path = access.path_of(*def, store::Role::WorkingCopy);
    const store::WorkArea area{number, store::Role::WorkingCopy};
    // A batch keeps its copies open from one client to the next: the records are replaced.
    if (access.settings.batch && access.is_open(area)) {
        store::Table& copy = access.area(area);
        if (copy.exclusive() && same_layout(copy.layout().fields(), def->fields) &&
            copy.index_count() == access.indexes_of(*def, store::Role::WorkingCopy, path).size()) {
            // An empty copy stays as it is for a client without rows (most lists).
            if (!records.empty() || copy.record_count() != 0) copy.replace_records(records);
            if (copy.index_count() > 0) copy.set_order(1);
            copy.go_top();
            return true;
        }
    }
    access.close(area);
    if (records.empty()) {
        // Most lists of a client are empty: an empty copy already there serves as it is.
        store::Table t;
        if (t.open(path, store::OpenMode::Exclusive) == store::OpenStatus::Ok && t.record_count() == 0 &&
            same_layout(t.layout().fields(), def->fields)) {
            t.close();
            return access.open_working_copy(number);
        }
    }
    if (!store::Table::write_whole(path, def->fields, records, false)) {
        access.op().error("Terminal com esse nro aberto em outro local");
        return false;
    }
    {
        store::Table t;
        if (t.open(path, store::OpenMode::Exclusive) != store::OpenStatus::Ok) return false;
        for (const store::IndexFile& ix : access.indexes_of(*def, store::Role::WorkingCopy, path))
            t.create_index(store::with_default_extension(ix.file, ".CDX"), ix.key, false);
    }
    return access.open_working_copy(number);
}

bool INIC_VAR(DeclarationSession& s, int load_mode, int existing) {
    Declaration& d = s.decl;
    store::Access& a = s.access();
    Operator& op = s.op();
    const std::string cpf = stored_cpf(d.reg.CPF);
    // Another client's unsaved work in this terminal's copies goes only when the operator agrees.
    if (!d.LRECUPERA && !s.copies_hold_no_work && !may_replace_working_copies(s)) return false;
    d.reg.NOMEAG = s.settings.NOMEAG;

    // 1. The work clock, the values reset.
    const DateTime now = clock().now();
    d.INI_DECLA = now.seconds;
    d.SEM_SALV = now;
    s.session_start = now;
    s.session_seconds = 0;
    s.marked_open = s.never_saved_new = false;
    s.screen.LSAI = false;
    s.screen.CIGNORE.clear();
    d.created = existing == 0;
    s.loaded.clear();
    s.load_lock.release();
    s.stored_as_read.clear();
    LIMPVAR(d, existing);
    a.FECHA_PROV();

    const bool register_was_open = a.is_open(store::WorkArea{9, store::Role::Table});
    auto abandon = [&] {
        a.FECHA_PROV();
        for (int n = 1; n <= 21; ++n)
            if (n != 9 || !register_was_open) a.close(n);
        op.status("");
        return false;
    };

    try {
        // No save of this client may run while its records are copied; an unfinished save
        // (of any client) is completed first.
        ClientLock lock = ClientLock::acquire(a.settings.data_folder, cpf, op, kWaitClient);
        if (!lock.held()) return abandon();
        if (s.settle_folder) complete_pending_saves(a);
        if (complete_client_journals(a, cpf) < 0) return abandon();

        if (!d.LRECUPERA) {
            // The copies' unsaved work, if any, was given up (may_replace_working_copies).
            if (!s.copies_hold_no_work) clear_held_work(a);
            // Nothing of a working copy is taken for this client until the load is complete.
            if (!write_working_copy(a, 9, {})) return abandon();
            int copied = 0;
            std::vector<std::string> faults;
            for (int n : load_order()) {
                const bool exclusive = n != 9;
                auto ask = [&] {
                    const std::string text = "Outro terminal esta usando o arquivo " + store::declaration_file(n) +
                                             ".DBF\n                Aguarde ?";
                    if (!op.wait_for_other(text)) return false;
                    clock().sleep(500ms);
                    return true;
                };
                if (open_data_table(a, n, exclusive, ask) != OpenResult::Opened) return abandon();
                store::Table& t = a.area(n);
                std::vector<std::string> images;
                const std::vector<std::uint32_t> recnos = client_records(t, cpf, &images);
                judge_values(t, n, recnos, images, faults);
                // Table 9 is copied last: its copy holding the client marks a complete load.
                if (n == 9 && !accept_faults(s, faults)) return abandon();
                const bool as_catalogue = same_layout(t.layout().fields(), store::find_table(n)->fields);
                if (as_catalogue) s.stored_as_read.insert(n);
                else images = to_catalogue(t, n, std::move(images));
                if (n != 9) s.loaded[n] = LoadedRows{true, t.generation(), t.record_count(), recnos, images};
                if (n != 9) a.release(n);
                if (n == 1) {
                    if (!images.empty()) read_image(catalogue_layout(1), images.front(), d.sum);
                    else new_summary_defaults(d);
                    d.sum.CPF = cpf;
                    if (load_mode == 1) op.status(existing == 0 ? "Criando os dados." : "Reprocessando....");
                }
                if (n == 9) {
                    if (!images.empty()) read_image(catalogue_layout(9), images.front(), d.reg);
                    else d.reg.USAPADRAO = "S";  // a new declaration starts in the simplified model
                    d.reg.CPF = cpf;
                    d.reg.NOMEAG = s.settings.NOMEAG;
                    // The copy holds the register as loaded (a new client's too, for F4), not
                    // yet open on this terminal: only a declaration opened for editing is
                    // offered back after a crash.
                    store::Imp09Record copy = d.reg;
                    copy.NUSUAT.clear();
                    images.assign(1, image_of(catalogue_layout(9), copy));
                }
                if (!write_working_copy(a, n, joined(images))) return abandon();
                op.status(std::string(std::size_t(std::min(53, 3 * ++copied)), cp("°")[0]));
            }
            if (s.command == 11) keep_loaded_rows(a, cpf, s.loaded);
        } else {
            for (int n : load_order()) {
                const store::TableDef* def = store::find_table(n);
                const bool exists = !store::find_file(store::Table::table_path(a.path_of(*def, store::Role::WorkingCopy))).empty();
                if (!(exists ? a.open_working_copy(n) : write_working_copy(a, n, {}))) return abandon();
            }
            s.loaded = kept_loaded_rows(a, cpf);
            read_first(d.list(9), d.reg);
            read_first(d.list(1), d.sum);
            d.reg.CPF = d.sum.CPF = cpf;
            d.reg.NOMEAG = s.settings.NOMEAG;
            if (!register_was_open && open_data_table(a, 9, false, [] { return false; }) != OpenResult::Opened)
                return abandon();
        }
        d.sync_shared_fields();

        // 5-6. The rural result records, then the whole declaration computed from its lists.
        d.rural = {};
        d.rural_ext = {};
        if (d.has_rural()) {
            store::Table& t = d.list(15);
            t.set_order(0);
            for (t.go_top(); !t.eof(); t.skip()) {
                const std::string where = trim(t.get("ATV_BRASIL").text());
                if (where == "S") store::read_record(t, d.rural);
                if (where == "N") store::read_record(t, d.rural_ext);
            }
        }
        // The payee and asset-description lists (a batch opens them once); a table that
        // fails was named by ABREARQ.
        for (int n : {53, 52})
            if (!a.settings.batch || !a.is_open(store::WorkArea{n, store::Role::Table})) (void)a.ABERTURA(n);
        if (s.settings.NVALDOLAR > 0) d.tax.NVALDOLAR = s.settings.NVALDOLAR;
        if (s.compute_at_load) tax::BALANCO(d);

        // 7. Open on this terminal.
        if (s.command == 11) {
            mark_open(s, cpf);
            d.open = true;
            // The copy of the register now says so: after a crash these copies are offered,
            // and the other terminals are told that this one holds the client's work.
            (void)store_open_records(d);  // a failure was shown; the declaration is open in memory
            if (s.marked_open) note_held_work(a, cpf, d.reg.NOMECONTR);
        }
        if (s.hold_until_save && !d.LRECUPERA) s.load_lock = std::move(lock);
        else s.stored_as_read.clear();
        op.status("");
        return true;
    } catch (const std::exception& e) {
        op.error(cp("Erro ao carregar a declaração: ") + e.what());
        return abandon();
    }
}

namespace {

// The register as this terminal's working copy of table 9 holds it; false when there is none.
bool copied_register(store::Access& access, store::Imp09Record& r) {
    if (access.is_open(store::WorkArea{9, store::Role::WorkingCopy})) return read_first(access.copy(9), r);
    const store::TableDef* def = store::find_table(9);
    const std::string path = store::find_file(store::Table::table_path(access.path_of(*def, store::Role::WorkingCopy)));
    if (path.empty()) return false;
    store::Table t;
    if (t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) return false;
    return read_first(t, r);
}

}  // namespace

bool working_copy_holds(store::Access& access, const std::string& cpf) {
    store::Imp09Record r;
    return copied_register(access, r) && stored_cpf(r.CPF) == stored_cpf(cpf);
}

std::string interrupted_cpf(store::Access& access, std::string* name) {
    store::Imp09Record r;
    if (!copied_register(access, r) || trim(r.NUSUAT) != access.settings.terminal || trim(r.CPF).empty()) return {};
    if (name) *name = trim(r.NOMECONTR);
    return stored_cpf(r.CPF);
}

bool may_replace_working_copies(DeclarationSession& s) {
    const std::optional<HeldWork> held = held_here(s.access());
    if (!held) return true;
    const bool other_folder = !held->data_folder.empty() && held->data_folder != s.access().settings.data_folder;
    // The operator has just declined to recover this very work.
    if (held->cpf == stored_cpf(s.decl.reg.CPF) && !other_folder && s.recovery_declined) return true;
    return s.op().ask_yes_no(cp("As últimas informações trabalhadas neste terminal não foram salvas:\nCPF ") +
                                 transform(Value(held->cpf), "@R 999.999.999-99") +
                                 (held->name.empty() ? "" : " - " + held->name) +
                                 (other_folder ? "\nda pasta " + held->data_folder : std::string()) +
                                 cp("\nAbrir esta declaração as descarta (F4 as recupera). Continua?"),
                             'N') == 'S';
}

bool offer_recovery(DeclarationSession& s) {
    const char answer = s.op().ask_yes_no(cp("A declaração desse contribuinte não terminou corretamente.\n"
                                             "Deseja recuperar as últimas informações trabalhadas?"),
                                          'N');
    s.decl.LRECUPERA = answer == 'S';
    s.recovery_declined = !s.decl.LRECUPERA;
    return s.decl.LRECUPERA;
}

bool warn_open_elsewhere(DeclarationSession& s, const std::string& terminal) {
    return s.op().ask_yes_no(cp("A declaração desse contribuinte está ou ficou aberta no terminal ") + terminal +
                                 cp("\nCaso tenha outra pessoa utilizando os dados daquele que salvar por último que\n") +
                                 cp("prevalecera. Isso pode alterar o feito naquele terminal. Continua?"),
                             'N') == 'S';
}

namespace {

// Other terminals hold unsaved work of the client (open there now, or left by a crash).
bool warn_held_elsewhere(DeclarationSession& s, const std::vector<HeldWork>& others) {
    std::string terminals;
    for (const HeldWork& w : others) terminals += (terminals.empty() ? "" : ", ") + w.terminal;
    const bool one = others.size() == 1;
    return s.op().ask_yes_no(std::string(one ? "O terminal " : "Os terminais ") + terminals +
                                 cp(one ? " guarda alterações não salvas desse contribuinte\n"
                                        : " guardam alterações não salvas desse contribuinte\n") +
                                 cp("(a declaração está aberta ou o programa não terminou corretamente).\n"
                                    "Elas só podem ser recuperadas lá, e o que for salvo por último prevalece.\n"
                                    "Continua?"),
                             'N') == 'S';
}

int seconds_of(const std::string& hhmmss) {
    if (hhmmss.size() < 8) return 0;
    return int(VAL(hhmmss.substr(0, 2))) * 3600 + int(VAL(hhmmss.substr(3, 2))) * 60 + int(VAL(hhmmss.substr(6, 2)));
}

// Recovering work begun before the client was closed on another terminal (its register's
// DATAFIM/HORAFIM): saving it replaces what was saved there, so the operator is asked.
bool may_recover_over_later_close(DeclarationSession& s, const HeldWork& held) {
    store::Access& a = s.access();
    if (held.since.date.empty() || !a.is_open(store::WorkArea{9, store::Role::Table})) return true;
    store::Table& t = a.area(9);
    const std::uint32_t keep = t.recno();
    const std::size_t order = t.order();
    t.set_order(1);
    Date closed_on;
    std::string closed_at;
    if (t.seek(Value(held.cpf))) {
        closed_on = t.get("DATAFIM").date();
        closed_at = trim(t.get("HORAFIM").text());
    }
    t.set_order(order);
    t.go_to(keep);
    const int closed_second = seconds_of(closed_at);
    if (closed_on.empty() || closed_on < held.since.date ||
        (closed_on == held.since.date && closed_second <= held.since.seconds))
        return true;
    const std::string since = DTOC(held.since.date) + cp(" às ") + STRZERO(held.since.seconds / 3600, 2) + ":" +
                              STRZERO(held.since.seconds / 60 % 60, 2);
    return s.op().ask_yes_no(cp("Estas informações começaram a ser trabalhadas neste terminal em ") + since + ",\n" +
                                 cp("e a declaração foi fechada depois em outro terminal (") + DTOC(closed_on) +
                                 cp(" às ") + closed_at.substr(0, 5) + ").\n" +
                                 cp("Ao salvar, as informações recuperadas substituem o que foi gravado lá.\n"
                                    "Recupera assim mesmo?"),
                             'N') == 'S';
}

}  // namespace

bool check_before_load(DeclarationSession& s, const std::string& nusuat, bool recover) {
    s.decl.LRECUPERA = false;
    s.recovery_declined = false;
    const std::string who = trim(nusuat);
    const std::string cpf = stored_cpf(s.decl.reg.CPF);
    // This terminal's copies are offered whenever they hold the client's unsaved work of this
    // data folder, whatever other terminals did with the client since (a batch run, which
    // answers no question, never takes them up).
    // (Only a recovery, or a load that may offer one, needs to know.)
    std::optional<HeldWork> mine;
    if (recover || s.command != 0) mine = held_here(s.access());
    const bool mine_here = mine && mine->cpf == cpf &&
                           (mine->data_folder.empty() || mine->data_folder == s.access().settings.data_folder);
    if (recover) s.decl.LRECUPERA = true;
    else if (s.command != 0 && (mine_here || (who == s.terminal() && working_copy_holds(s.access(), cpf))))
        offer_recovery(s);
    if (s.decl.LRECUPERA && mine_here && !may_recover_over_later_close(s, *mine)) {
        s.decl.LRECUPERA = false;
        return false;
    }
    const std::vector<HeldWork> others = held_elsewhere(s.access(), cpf);
    if (!others.empty()) return warn_held_elsewhere(s, others);
    if (!who.empty() && who != s.terminal()) return warn_open_elsewhere(s, who);
    return true;
}

bool DIRETO(DeclarationSession& s) {
    store::Access& a = s.access();
    const store::TableDef* def = store::find_table(9);
    const std::string path = store::find_file(store::Table::table_path(a.path_of(*def, store::Role::WorkingCopy)));
    store::Imp09Record r;
    bool found = false;
    if (!path.empty()) {
        a.close(store::WorkArea{9, store::Role::WorkingCopy});
        store::Table t;
        if (t.open(path, store::OpenMode::Shared) == store::OpenStatus::Ok) found = read_first(t, r);
    }
    if (!found || trim(r.CPF).empty()) {
        s.op().error(cp("Impossível recuperar o último CPF."));
        return false;
    }
    s.decl.reg.CPF = stored_cpf(r.CPF);
    s.decl.reg.NOMECONTR = r.NOMECONTR;
    s.decl.LRECUPERA = true;
    return true;
}

}  // namespace tarvo::declarations
