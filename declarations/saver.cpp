#include "declarations/saver.h"

#include <algorithm>
#include <chrono>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/held_work.h"
#include "declarations/journal.h"
#include "declarations/record_image.h"
#include "declarations/work_clock.h"
#include "store/error.h"
#include "store/record_io.h"
#include "tax/whole_declaration.h"

namespace tarvo::declarations {
namespace {

double number(const store::Table& t, const std::string& field) { return t.get(field).number(); }

// Gives the items 1, 2, 3 ... in the order of the copy's index (the item number), then
// ten times that when every number still fits below 9999 (10, 20, 30 ...).
void renumber(store::Table& t, const char* field) {
    t.set_order(1);
    std::vector<std::uint32_t> recnos;
    for (t.go_top(); !t.eof(); t.skip()) recnos.push_back(t.recno());
    const bool tenfold = recnos.size() * 10 < 9999;
    for (std::size_t k = 0; k < recnos.size(); ++k) {
        t.go_to(recnos[k]);
        const double n = double(k + 1) * (tenfold ? 10 : 1);
        if (t.get(field).number() != n) t.put(field, Value(n));
    }
    t.commit();
}

// A new blank record, current; a refused append stops the save (never writing over the
// record that was current instead).
void append_or_throw(store::Table& t) {
    if (!t.append_blank()) throw store::StoreError("cannot append to " + t.alias());
}

// Writes a typed record into the first live record of an open working copy (appended
// when it has none); `image`, when given, is the record's image in the catalogue's layout of
// table `number`.
template <class R>
void store_in_copy(store::Table& t, const R& r, const std::string* image = nullptr, int number = 0) {
    t.set_order(0);
    t.go_top();
    if (t.eof()) append_or_throw(t);
    if (by_position<R>(t.layout()))
        t.put_record_image(image && same_layout(t.layout().fields(), catalogue_layout(number).fields())
                               ? *image
                               : image_of(t.layout(), r));
    else
        store::write_record(t, r);
    t.commit();
}

bool blank_rural(const store::Imp15Record& r) {
    store::Imp15Record blank;
    blank.CPF = r.CPF;
    blank.ATV_BRASIL = r.ATV_BRASIL;
    const store::DbfLayout& layout = catalogue_layout(15);
    return image_of(layout, r) == image_of(layout, blank);
}

// The rural result records into the working copy of table 15: into the records for Brazil
// ("S") and abroad ("N"), appended when missing and holding any value.
void store_rural(Declaration& d, const std::string& cpf) {
    store::Table& t = d.list(15);
    store::Imp15Record brazil = d.rural, abroad = d.rural_ext;
    brazil.CPF = abroad.CPF = cpf;
    brazil.ATV_BRASIL = "S";
    abroad.ATV_BRASIL = "N";
    bool have_brazil = false, have_abroad = false;
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string where = trim(t.get("ATV_BRASIL").text());
        if (where == "S" && !have_brazil) {
            store::write_record(t, brazil);
            have_brazil = true;
        } else if (where == "N" && !have_abroad) {
            store::write_record(t, abroad);
            have_abroad = true;
        }
    }
    t.commit();
    if (!have_brazil && !blank_rural(brazil)) {
        append_or_throw(t);
        store::write_record(t, brazil);
    }
    if (!have_abroad && !blank_rural(abroad)) {
        append_or_throw(t);
        store::write_record(t, abroad);
    }
    t.commit();
}

// The lists as the journal takes them from the working copies, after the adjustments
// of the save: the CPF on every record, table 7's CPFALIEN, the renumbered assets and
// debts, the rural result records.
JournalTable list_of(Declaration& d, int n, const std::string& cpf) {
    store::Table& t = d.list(n);
    if (n == 15) store_rural(d, cpf);
    if (n == 4) renumber(t, "I7_0");
    if (n == 5) renumber(t, "I8_0");
    JournalTable jt;
    jt.number = n;
    jt.fields = t.layout().fields();
    const int cpf_field = t.field_index("CPF");
    const int alien = n == 7 ? t.field_index("CPFALIEN") : -1;
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
        if (cpf_field >= 0 && t.raw(std::size_t(cpf_field)) != cpf) t.put(std::size_t(cpf_field), Value(cpf));
        if (alien >= 0 && trim(t.raw(std::size_t(alien))).empty() && number(t, "TIPO_BEM") != 4)
            t.put(std::size_t(alien), Value(cpf));
        t.commit();
        jt.records.emplace_back(t.record_image());
        jt.records.back()[0] = ' ';
    }
    return jt;
}

// The tables whose lists a save writes back: 1-14 and 20, or 1-21 with rural activity or
// when the rural rows were deleted (so that none is left in the data folder); never 9 (its
// register record is written apart) nor 13.
std::vector<int> saved_lists(const Declaration& d) {
    std::vector<int> out;
    for (int n = 2; n <= 21; ++n) {
        if (n == 9 || n == 13) continue;
        if (n > 14 && n != 20 && !d.has_rural() && !d.tax.RURAL_APAGADO) continue;
        out.push_back(n);
    }
    return out;
}

// The register record as saved: the declaration's values with the adjustments made in
// the record only.
store::Imp09Record register_record(DeclarationSession& s, bool final) {
    const Declaration& d = s.decl;
    store::Imp09Record r = d.reg;
    r.CPF = stored_cpf(d.reg.CPF);
    r.NOMEAG = s.settings.NOMEAG;
    r.NUSUAT = final ? "" : s.terminal();
    r.I13_27 = d.sum.I13_27 + d.sum.I13_28;
    r.I13_35 = d.sum.I13_35 - d.sum.I13_34;
    r.TAM_USO = 0;
    if (final) {
        r.DATAFIM = today();
        r.HORAFIM = TIME();
        r.ORDEM = 0;
    }
    return r;
}

std::uint64_t journal_sequence() {
    // Orders the journals of one client across terminals: the machines' real time.
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void send_to_official_program(DeclarationSession& s) {
    const Declaration& d = s.decl;
    const bool wanted = s.settings.OPTTRAN == 1 || (s.settings.OPTTRAN == 2 && int(d.reg.ESTATUS) == s.settings.SOESTE);
    if (!wanted || !s.hooks.send_guard(s.decl)) return;
    s.op().status("Transferindo os dados para o programa da Receita....");
    s.hooks.export_declaration(s.decl);
    s.op().status("");
}

// Clears NUSUAT and stamps the close in the client's register record; the register
// record a never-saved new client got when it was opened goes again.
void release_client(DeclarationSession& s) {
    store::Access& a = s.access();
    const std::string cpf = stored_cpf(s.decl.reg.CPF);
    ClientLock lock = ClientLock::acquire(a.settings.data_folder, cpf, s.op(), kWaitClient);
    const bool was_open = a.is_open(store::WorkArea{9, store::Role::Table});
    if (open_data_table(a, 9, false, wait_on_status_line(s.op(), kWaitClient)) != OpenResult::Opened) return;
    store::Table& t = a.area(9);
    t.set_order(1);
    if (t.seek(Value(cpf))) {
        auto wait = wait_on_status_line(s.op(), "Aguardando registro ficar disponivel no arquivo " + t.alias());
        bool locked = true;
        while (locked && !t.lock_record()) locked = wait();
        if (locked) {
            if (s.never_saved_new && trim(t.get("NUSUAT").text()) == s.terminal()) {
                t.delete_record();
            } else {
                t.put("NUSUAT", Value(std::string()));
                t.put("DATAFIM", Value(today()));
                t.put("HORAFIM", Value(TIME()));
                t.put("ORDEM", Value(0));
            }
            t.unlock();
        }
    }
    s.op().status("");
    if (!was_open) a.release(9);
}

// Leaves out of the journal the lists whose rows are the very rows the load read from a
// table of the catalogue's layout (applying them would write nothing).
void leave_out_unchanged(Journal& j, const DeclarationSession& s) {
    std::erase_if(j.tables, [&](const JournalTable& t) {
        if (t.number == 9 || !s.stored_as_read.count(t.number)) return false;
        const auto it = s.loaded.find(t.number);
        if (it == s.loaded.end() || !it->second.known || it->second.images.size() != t.records.size() ||
            !same_layout(t.fields, store::find_table(t.number)->fields))
            return false;
        std::vector<std::string> read = it->second.images, saved = t.records;
        std::sort(read.begin(), read.end());
        std::sort(saved.begin(), saved.end());
        return read == saved;
    });
}

// What the register's fields can hold.
void fit_register(store::Imp09Record& r) {
    if (r.INDGAS > 999.99) r.INDGAS = 999;
    if (r.INDGAS < -99.99) r.INDGAS = -99.99;
    if (r.SALDO < -99999999.99) r.SALDO = -99999999.99;
}

}  // namespace

bool store_open_records(Declaration& d) {
    try {
        if (d.list_open(9)) {
            store::Imp09Record r = d.reg;
            fit_register(r);
            store_in_copy(d.list(9), r);
        }
        if (d.list_open(1)) store_in_copy(d.list(1), d.sum);
        if (d.has_rural() && d.list_open(15)) store_rural(d, stored_cpf(d.reg.CPF));
        return true;
    } catch (const std::exception& e) {
        d.access.op().error(cp("Cópias de trabalho não atualizadas: ") + e.what());
        return false;
    }
}

void mark_copies_closed(Declaration& d) {
    if (!d.list_open(9)) return;
    store::Table& t = d.list(9);
    t.set_order(0);
    t.go_top();
    if (t.eof() || trim(t.get("NUSUAT").text()).empty()) return;
    t.put("NUSUAT", Value(std::string()));
    t.commit();
}

bool locked_status(const DeclarationSession& s) {
    return s.settings.STATRAVA != 0 && int(s.decl.reg.ESTATUS) == s.settings.STATRAVA;
}

bool SALVATUDO(DeclarationSession& s, int final, SaveGroup* group) {
    Declaration& d = s.decl;
    store::Access& a = s.access();
    Operator& op = s.op();
    const bool is_final = final != 0;
    const std::string cpf = stored_cpf(d.reg.CPF);
    if (trim(cpf).empty() || !d.list_open(9)) {
        op.error(cp("Não há declaração aberta para salvar."));
        return false;
    }
    try {
        // 1-3. Size; the whole declaration computed from its lists (the figures saved and the
        // register's summaries of the client list agree with the lists saved).
        s.size_used = VETAMHO(s);
        op.status(is_final ? "Salvando Dados..." : cp("Salvando as informaçoes"));
        tax::BALANCO(d);
        d.sync_shared_fields();
        fit_register(d.reg);

        // 4-5. The register and summary records; the working copies get them too, so that
        // a recovery after a crash starts from what was saved.
        const int seconds = VETEMPO(s, is_final ? 3 : 1);
        restart_work_clock(s, seconds);
        d.sum.CPF = cpf;
        const store::Imp09Record reg = register_record(s, is_final);
        Journal j;
        j.cpf = cpf;
        j.terminal = s.terminal();
        j.sequence = journal_sequence();
        const std::string summary = image_of(catalogue_layout(1), d.sum);
        j.tables.push_back({1, store::find_table(1)->fields, {summary}, {}});
        if (d.list_open(1)) store_in_copy(d.list(1), d.sum, &summary, 1);
        if (d.list_open(9)) store_in_copy(d.list(9), d.reg);

        // 6. The lists. Held since the load (a batch), nothing of the client changed
        // meanwhile: a list that was empty and still is has nothing to write.
        const bool held_since_load = s.load_lock.held();
        for (int n : saved_lists(d)) {
            if (!d.list_open(n)) continue;
            if (held_since_load && n != 15 && d.list(n).record_count() == 0 && s.stored_as_read.count(n)) {
                const auto it = s.loaded.find(n);
                if (it != s.loaded.end() && it->second.known && it->second.images.empty()) continue;
            }
            j.tables.push_back(list_of(d, n, cpf));
        }
        j.tables.push_back({9, store::find_table(9)->fields, {image_of(catalogue_layout(9), reg)}, {}});
        // Each list replaces the rows the declaration read, no others.
        for (JournalTable& t : j.tables)
            if (auto it = s.loaded.find(t.number); it != s.loaded.end()) t.loaded = it->second;

        // Written under the client's lock: first any save of it left unfinished. Held since
        // the load, the lists as they were read are left out, as their writing would change
        // nothing.
        ClientLock lock = held_since_load ? std::move(s.load_lock)
                                          : ClientLock::acquire(a.settings.data_folder, cpf, op, kWaitClient);
        if (held_since_load) leave_out_unchanged(j, s);
        ApplyResult result = ApplyResult::GaveUp;
        std::map<int, LoadedRows> written;
        if (lock.held() && (held_since_load || complete_client_journals(a, cpf) >= 0)) {
            if (group) {
                // Written when the group commits; the lock goes with it.
                group->add(std::move(lock), std::move(j));
                result = ApplyResult::Done;
            } else {
                write_journal(a.settings.data_folder, j);
                result = apply_journal(a, j, journal_path(a.settings.data_folder, cpf, s.terminal()), &written);
            }
        }
        lock.release();
        for (auto& [n, rows] : written) s.loaded[n] = std::move(rows);
        if (result == ApplyResult::Done && s.command == 11 && !is_final) keep_loaded_rows(a, cpf, s.loaded);
        if (result != ApplyResult::Done) {
            op.status("");
            // A batch reports it by the client.
            if (group) return false;
            op.message(cp("A gravação não foi concluída. O que já foi gravado fica guardado e será\n"
                          "completado na próxima abertura da pasta. Tente salvar novamente."));
            return false;
        }
        d.reg.NUSUAT = reg.NUSUAT;
        d.reg.TAM_USO = 0;
        s.never_saved_new = false;

        // 7. The end of a final save.
        if (is_final) {
            d.reg.DATAFIM = reg.DATAFIM;
            d.reg.HORAFIM = reg.HORAFIM;
            d.reg.ORDEM = 0;
            s.marked_open = false;
            mark_copies_closed(d);
            if (!group) send_to_official_program(s);
            a.FECHA_PROV();
        }
        op.status("");
        return true;
    } catch (const store::ValueTooLarge& e) {
        op.status("");
        op.error(cp("Declaração não salva: o valor ") + e.value() + cp(" não cabe no campo ") + e.field());
        return false;
    } catch (const std::exception& e) {
        op.status("");
        op.error(cp("Declaração não salva: ") + e.what());
        return false;
    }
}

bool SAL_DEC(DeclarationSession& s) {
    if (locked_status(s)) {
        s.op().error(cp("Declaração com Status de proteção contra alteração.\n"
                        "Configurado para não salvar qualquer modificação!\n"
                        "Se desejar salvar mude o Status na tela F11"));
        return false;
    }
    if (s.settings.TEMP_SAL >= 98) return false;
    const bool ok = SALVATUDO(s, 0);
    s.decl.SEM_SALV = clock().now();
    // The operator's sign that the work is in the data folder (the save's own status line
    // is gone by now).
    if (ok) s.op().status(cp("Declaração salva às ") + TIME());
    return ok;
}

bool auto_save_due(const DeclarationSession& s) {
    const int minutes = s.settings.TEMP_SAL;
    if (minutes < 1 || minutes > 97) return false;
    const DateTime now = clock().now();
    const DateTime& last = s.decl.SEM_SALV;
    const long long passed =
        (long long)(now.date.day_number() - last.date.day_number()) * 86400 + now.seconds - last.seconds;
    return passed >= (long long)(minutes) * 60;
}

Leave SAI_DA_DEC(DeclarationSession& s, int command) {
    Operator& op = s.op();
    Leave leave = Leave::Stay;
    if (locked_status(s)) {
        const char a = op.ask_yes_no(cp("Declaração com Status de proteção contra alteração.\n"
                                        "Não é permitido salvar qualquer modificação!      \n"
                                        "Deseja mesmo alterar? Mude o Status tela 11"),
                                     'N');
        leave = a == 'S' ? Leave::Stay : Leave::WithoutSaving;
    } else if (command == 111) {
        leave = Leave::Save;
    } else if (command == 112) {
        if (op.ask_yes_no(cp("Sai da declação sem Salvar as alterações?"), 'N') == 'S') leave = Leave::WithoutSaving;
    } else {
        const char a = op.ask_yes_no_cancel(cp("Termina a Declaração?\n"
                                               "Sim....... Salva tudo e sai.       \n"
                                               "Não....... Volte para a declaração.\n"
                                               "Cancelar.. Sai sem salvar as alterações."),
                                            'N');
        if (a == 'S') leave = Leave::Save;
        if (a == 'I' && op.ask_yes_no("Confirme a sair sem salvar!", 'N') == 'S') leave = Leave::WithoutSaving;
    }
    if (leave != Leave::Stay) {
        s.screen.LSAI = true;
        s.screen.CIGNORE = leave == Leave::WithoutSaving ? "I" : "";
    }
    return leave;
}

AfterClose close_declaration(DeclarationSession& s) {
    Declaration& d = s.decl;
    if (s.screen.CIGNORE == "I") {
        try {
            release_client(s);
        } catch (const std::exception& e) {
            s.op().error(e.what());
        }
        mark_copies_closed(d);
        s.access().FECHA_PROV();
    } else if (!SALVATUDO(s, 1)) {
        s.screen.LSAI = false;
        return AfterClose::StillOpen;
    }
    d.open = false;
    s.marked_open = false;
    d.LRECUPERA = false;
    clear_held_work(s.access());  // nothing of it is left unsaved
    return s.settings.OPCFIM == 1 ? AfterClose::MainMenu : AfterClose::Selection;
}

}  // namespace tarvo::declarations
