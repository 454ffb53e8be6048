#include "store/access.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/date.h"
#include "core/text.h"
#include "core/year.h"
#include "store/durable.h"

namespace tarvo::store {
namespace {

using namespace std::chrono_literals;

std::string dbf_path(const std::string& path) { return with_default_extension(path, ".DBF"); }
std::string cdx_path(const std::string& path) { return with_default_extension(path, ".CDX"); }

// Files of `folder` whose name matches `predicate` (names as they are on disk).
std::vector<std::string> files_in(const std::string& folder, const std::function<bool(const std::string&)>& predicate) {
    return folder_entries(folder, predicate);
}

bool ends_with_upper(const std::string& name, const std::string& suffix) {
    const std::string u = UPPER(name);
    return u.size() >= suffix.size() && u.compare(u.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool folder_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::pair<std::string, Value>> define_defaults() {
    std::vector<std::pair<std::string, Value>> v;
    const int dates[8][2] = {{30, 4}, {31, 5}, {30, 6}, {30, 7}, {31, 8}, {30, 9}, {29, 10}, {30, 11}};
    for (int i = 0; i < 8; ++i)
        v.emplace_back("VCTO" + std::to_string(i + 1), Value(Date::from_dmy(dates[i][0], dates[i][1], year::NANOATUAL)));
    v.emplace_back("VAL_SEG", Value(4.0));
    v.emplace_back("VAL_BYTE", Value(3.0));
    v.emplace_back("VAL_MIN", Value(120.0));
    v.emplace_back("COMO_SAL", Value(2.0));
    v.emplace_back("TEMP_SAL", Value(15.0));
    v.emplace_back("TEMP_DES", Value(4.0));
    v.emplace_back("VAL_CPMF", Value(0.0));
    v.emplace_back("VAL_DOLAR", Value(year::DOLAR_FIM_ANO_BASE));
    v.emplace_back("PROCESSA", Value(std::string("N")));
    v.emplace_back("PROGCOMP", Value(std::string("S")));
    v.emplace_back("STATRAVA", Value(0.0));
    return v;
}

Table& Access::area(WorkArea a) {
    auto& slot = areas_[{a.table, int(a.role)}];
    if (!slot) slot = std::make_unique<Table>();
    return *slot;
}

bool Access::is_open(WorkArea a) const {
    auto it = areas_.find({a.table, int(a.role)});
    return it != areas_.end() && it->second && it->second->is_open();
}

void Access::close(WorkArea a) {
    auto it = areas_.find({a.table, int(a.role)});
    if (it != areas_.end() && it->second) it->second->close();
}

void Access::close_all() {
    for (auto& [key, table] : areas_)
        if (table) table->close();
}

bool Access::take_up_again(int number, bool exclusive, const std::string& path) {
    Table& t = area(number);
    if (!t.suspended()) return false;
    const std::vector<IndexFile> indexes = indexes_of(*find_table(number), Role::Table, path);
    if (UPPER(t.path()) == UPPER(dbf_path(path)) &&
        t.resume(exclusive ? OpenMode::Exclusive : OpenMode::Shared) == OpenStatus::Ok &&
        t.index_count() == indexes.size()) {
        if (!indexes.empty()) t.set_order(1);
        return true;
    }
    t.close();  // anything else: opened as usual
    return false;
}

void Access::release(int number) {
    Table& t = area(number);
    if (settings.batch) t.suspend();
    else t.close();
}

void Access::FECHA_PROV() {
    for (auto& [key, table] : areas_) {
        if (!table || key.second != int(Role::WorkingCopy)) continue;
        if (settings.batch && table->is_open()) table->commit();
        else table->close();
    }
}

void Access::FECHA_TODO() {
    for (auto& [key, table] : areas_) {
        if (!table) continue;
        const bool copy = key.second == int(Role::WorkingCopy);
        const bool declaration = key.first >= 1 && key.first <= 21 && key.first != 9;
        if (copy || declaration) table->close();
    }
}

std::string Access::path_of(const TableDef& t, Role role, const std::string& alt_file) const {
    if (role == Role::WorkingCopy) return join_path(settings.work_folder, working_copy_file(t.number, settings.terminal));
    std::string name = table_file(t, settings.terminal);
    if (!alt_file.empty()) name = alt_file;
    return join_path(t.per_declaration() ? settings.data_folder : settings.install_folder, name);
}

std::vector<IndexFile> Access::indexes_of(const TableDef& t, Role role, const std::string& table_path) const {
    std::vector<IndexFile> out;
    if (role == Role::WorkingCopy) {
        if (t.has_working_copy()) out.push_back({t.work_index, table_path});
        return out;
    }
    const std::string folder = folder_of(table_path);
    const std::string name = base_name(table_path);
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        if (t.indexes[i].temporary) continue;
        out.push_back({t.indexes[i].key, join_path(folder, index_file(t, i, name))});
    }
    return out;
}

void Access::show(const std::string& text) {
    if (settings.MOS_MENS) op_.status(text);
}

bool Access::CRIA(int number, const std::string& path) {
    const TableDef* t = find_table(number);
    if (!t || !t->created_by_program()) return false;
    if (t->per_declaration()) {
        if (number == 21) op_.status("Criando IMP21.DBF");
        else op_.status("Criando " + declaration_file(number) + ".DBF");
    } else if (number == 50) {
        op_.status("Criando DIRETOR.DBF");
    }
    const std::string target = with_upper_name(dbf_path(path));
    Table::create(target, t->fields);
    if (number == 43) {
        Table table;
        if (table.open(target, OpenMode::Exclusive) == OpenStatus::Ok) {
            if (table.record_count() == 0 && table.append_blank()) {
                for (const auto& [name, value] : define_defaults()) table.put(name, value);
                table.commit();
            }
            table.close();
        }
    }
    if (t->per_declaration() || number == 50) op_.status("");
    return true;
}

bool Access::offer_repair(const std::string& path, const std::string& reason) {
    const std::string name = UPPER(name_of(Table::table_path(path)));
    const char answer = op_.ask_yes_no(cp("A tabela ") + name + cp(" está danificada: ") + reason + ".\n" +
                                           cp("Nada será lido nem gravado nela até ser reparada.\n") +
                                           cp("Reparar agora, mantendo todos os registros encontrados no arquivo?"),
                                       'N');
    if (answer != 'S') {
        op_.error(name + cp(" danificada (") + reason + cp("): não foi usada. Repare-a pelo comando Reindexar Dados."));
        return false;
    }
    std::string report;
    switch (Table::repair(path, &report)) {
        case RepairStatus::Repaired:
            op_.message(name + " reparada: " + report);
            return true;
        case RepairStatus::Sound:
            return true;
        case RepairStatus::Busy:
            op_.error(name + cp(" está aberta em outro terminal: não foi reparada."));
            return false;
        default:
            op_.error(name + cp(" não foi reparada: ") + report);
            return false;
    }
}

bool Access::open_with_retries(Table& table, const std::string& path, bool exclusive, int tries) {
    bool repair_offered = false;
    for (int attempt = 1;; ++attempt) {
        const OpenStatus s = table.open(path, exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        if (s == OpenStatus::Ok) return true;
        if (s == OpenStatus::Damaged) {
            if (repair_offered || !offer_repair(path, table.damage())) return false;
            repair_offered = true;
            continue;
        }
        if (s != OpenStatus::Busy) {
            if (s == OpenStatus::Failed) op_.error(name_of(path) + ": " + table.error());
            return false;
        }
        if (tries > 0 && attempt >= tries) return false;
        if (tries == 0 && op_.escape_pressed()) return false;
        clock().sleep(1000ms);
    }
}

bool Access::NETUSE(Table& table, const std::string& file, bool exclusive, int tries) {
    const std::string wanted = dbf_path(file);
    const std::string existing = find_file(wanted);
    const std::string alias = settings.APELIDO.empty() ? UPPER(base_name(wanted)) : UPPER(settings.APELIDO);
    if (table.is_open() && UPPER(table.alias()) == alias && !existing.empty() && table.path() == existing &&
        table.exclusive() == exclusive)
        return true;
    if (existing.empty()) {
        op_.error("Arquivo " + wanted + cp(" não existe!"));
        return false;
    }
    table.close();
    return open_with_retries(table, existing, exclusive, tries);
}

bool Access::build_indexes(Table& table, const std::string& path, bool exclusive,
                           const std::vector<IndexFile>& indexes) {
    // Which indexes cannot be trusted as they are.
    std::vector<bool> rebuild(indexes.size(), false);
    bool first_missing = false;
    bool any = false;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const std::string cdx = cdx_path(indexes[i].file);
        const bool exists = !find_file(cdx).empty();
        if (!exists && i == 0) first_missing = true;
        if (!exists || settings.REFAZ_IND) {
            rebuild[i] = true;
        } else {
            std::string why;
            if (table.attach_index(find_file(cdx), indexes[i].key, &why) != IndexStatus::Ok) rebuild[i] = true;
        }
        any = any || rebuild[i];
    }
    if (!any) return true;

    // Rebuilding needs the table alone: reopen it exclusively.
    table.close();
    if (!open_with_retries(table, path, true, 10)) return false;
    if (first_missing) table.pack();  // a pack makes every other index of the table stale too
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (!rebuild[i] && !first_missing) continue;
        const std::string cdx = with_upper_name(cdx_path(indexes[i].file));
        show(substr("Criando o indice " + name_of(indexes[i].file) + ".cdx", 1, 79));
        const std::string old = find_file(cdx);
        if (!old.empty() && old != cdx) remove_file(old);
        table.create_index(cdx, indexes[i].key);
    }
    table.close();
    if (!open_with_retries(table, path, exclusive, 10)) return false;
    for (const IndexFile& ix : indexes) {
        std::string why;
        if (table.attach_index(find_file(cdx_path(ix.file)), ix.key, &why) != IndexStatus::Ok) {
            op_.error("Indice " + name_of(ix.file) + ".CDX: " + why);
            return false;
        }
    }
    return true;
}

bool Access::ABREARQ(WorkArea a, bool exclusive, const std::string& file, const std::vector<IndexFile>& indexes) {
    Table& table = area(a);
    table.close();
    const std::string wanted = dbf_path(file);
    const std::string shown = UPPER(base_name(wanted));
    show("Verificando o Arquivo " + shown);
    bool ok = false;
    try {
        if (find_file(wanted).empty()) {
            if (!CRIA(a.table, wanted)) {
                show("");
                settings.APELIDO.clear();
                return true;  // no layout for it: nothing to open
            }
        }
        const std::string path = find_file(wanted);
        if (path.empty()) {
            const std::string what = not_a_file(wanted);
            op_.error(shown + ".DBF: " + wanted + (what.empty() ? cp(" não existe") : cp(" é ") + what + cp(", não um arquivo de tabela")));
        } else if (!NETUSE(table, path, exclusive, 10)) {
            op_.error(shown + cp(".DBF não está disponível "));
        } else if (indexes.empty() || build_indexes(table, path, exclusive, indexes)) {
            if (!indexes.empty()) {
                table.set_order(1);
                table.go_top();
            }
            ok = true;
        } else if (!table.is_open()) {
            op_.error(shown + cp(".DBF não está disponível "));
        }
    } catch (const std::exception& e) {
        op_.error(shown + ".DBF: " + e.what());
        ok = false;
    }
    if (!ok) table.close();
    settings.APELIDO.clear();
    show("");
    return ok;
}

bool Access::REC_LOCK(Table& table, double seconds) {
    if (table.lock_record()) return true;
    if (seconds > 0) {
        op_.status("Aguardando registro ficar disponivel no arquivo " + table.alias());
        while (seconds > 0 && !op_.escape_pressed()) {
            clock().sleep(500ms);
            seconds -= 0.5;
            if (table.lock_record()) {
                op_.status("");
                return true;
            }
        }
        op_.status("");
    }
    op_.error(cp("ATENÇÃO! Registro não ficou disponível. Dado nÃo será gravado."));
    return false;
}

namespace {

// Retries every half second for `seconds` (0 = until it succeeds or Esc).
bool retry_half_seconds(Operator& op, double seconds, const std::function<bool()>& attempt) {
    const bool forever = seconds <= 0;
    while (forever || seconds > 0) {
        if (op.escape_pressed()) return false;
        clock().sleep(500ms);
        seconds -= 0.5;
        if (attempt()) return true;
    }
    return false;
}

}  // namespace

bool Access::FIL_LOCK(Table& table, double seconds) {
    if (table.lock_file()) return true;
    op_.status("Aguardando arquivo ficar disponivel");
    const bool ok = retry_half_seconds(op_, seconds, [&] { return table.lock_file(); });
    op_.status("");
    if (!ok) op_.error(cp("ATENÇÃO! Registro não ficou disponÍvel. Dado não será gravado."));
    return ok;
}

bool Access::ADD_REC(Table& table, double seconds) {
    if (table.append_blank()) return true;
    op_.status(cp("Aguardando registro ficar disponível"));
    const bool ok = retry_half_seconds(op_, seconds, [&] { return table.append_blank(); });
    op_.status("");
    if (!ok) op_.error(cp("ATENÇÃO! Registro não ficou disponível. Dado não será gravado."));
    return ok;
}

bool Access::ABERTURA(int number, bool exclusive, const std::string& alt_file) {
    if (number == 0) {
        bool ok = true;
        for (int n : {45, 46, 47, 48, 49, 51, 52, 53, 54, 58, 66}) {
            ok = ABERTURA(n) && ok;
            close(n);
        }
        return ok;
    }
    const TableDef* t = find_table(number);
    if (!t) return true;  // no layout: reported as opened, the area stays empty
    bool mode = false;
    if ((number >= 1 && number <= 21) || number == 63 || number == 66 || number == 67 || number == 74 ||
        number == 77)
        mode = exclusive;
    else if (number == 50 || number == 68 || number == 44 || number == 70 || number == 78 || number == 80)
        mode = true;
    const std::string path = path_of(*t, Role::Table, alt_file);
    if (settings.batch && take_up_again(number, mode, path)) return true;
    if (number == 45) {
        // The help texts are used only when the table and its memo file are both there.
        if (find_file(dbf_path(path)).empty() || find_file(with_default_extension(path, ".DBT")).empty()) {
            close(number);
            return true;
        }
    }
    return ABREARQ(WorkArea{number, Role::Table}, mode, path, indexes_of(*t, Role::Table, path));
}

bool Access::open_working_copy(int number) {
    const TableDef* t = find_table(number);
    if (!t || !t->per_declaration()) return false;
    const std::string path = path_of(*t, Role::WorkingCopy);
    return ABREARQ(WorkArea{number, Role::WorkingCopy}, true, path, indexes_of(*t, Role::WorkingCopy, path));
}

long Access::SKIPPED(Table& table, long n, bool allow_append) {
    if (table.record_count() == 0) return 0;
    if (n == 0) {
        if (!table.eof()) table.go_to(table.recno());
        return 0;
    }
    long moved = 0;
    if (n > 0) {
        while (moved < n && !table.eof()) {
            table.skip(1);
            if (table.eof()) {
                if (allow_append) ++moved;
                else table.skip(-1);
                break;
            }
            ++moved;
        }
    } else {
        while (moved > n) {
            table.skip(-1);
            if (table.bof()) break;
            --moved;
        }
    }
    return moved;
}

bool Access::REORG(const std::string& folder, int mode) {
    const bool has_index_files = !files_in(folder, [](const std::string& name) { return ends_with_upper(name, ".CDX"); }).empty();
    if (has_index_files) {
        const std::string saved = settings.data_folder;
        settings.data_folder = folder;
        bool ok = true;
        for (int n = 1; n <= 21 && ok; ++n) {
            const TableDef* t = find_table(n);
            const std::string path = path_of(*t, Role::Table);
            Table& table = area(n);
            table.close();
            if (!find_file(dbf_path(path)).empty()) {
                // The index files are removed only while the table is held alone.
                if (!NETUSE(table, path, true, 10)) {
                    op_.error(UPPER(base_name(dbf_path(path))) + cp(".DBF não está disponível "));
                    ok = false;
                    break;
                }
                for (const IndexFile& ix : indexes_of(*t, Role::Table, path))
                    if (const std::string cdx = find_file(cdx_path(ix.file)); !cdx.empty()) remove_file(cdx);
                table.close();
            }
            ok = ABERTURA(n, false);
            close(n);
        }
        settings.data_folder = saved;
        if (!ok) return false;
    }
    if (mode == 3) return true;
    if ((mode == 1 || mode == 4) && UPPER(folder) == UPPER(settings.install_folder)) {
        static const char* kShared[] = {"AGENDA", "AUXBENS", "AUXPAG", "AUXBANCO", "AUXFON", "BANCOS", "BOLETO",
                                        "CONFIG", "CODBENS", "CODABENS", "CODEPEN", "CODDIVI", "CODNATUR", "CORES",
                                        "CONFIMP", "CONTAS", "DEFINE", "DESPESA", "ECACIDAD", "IDOCIDAD", "FOLHAPG",
                                        "HELPTXT", "HELPATXT", "LISERRO", "LISNOME", "OCUPACAO", "PRINTS", "STATUS",
                                        "TABPAIS", "TABEMBA", "TABMUNI", "TABLOGR", "UFIRM"};
        for (const char* name : kShared) {
            const std::string path = find_file(dbf_path(join_path(folder, name)));
            if (path.empty()) continue;
            Table table;
            if (!open_with_retries(table, path, true, 5)) break;
            // Indexes attached so that the pack rebuilds them with the records.
            if (auto match = find_table_by_file(name); match && match->table) {
                for (const IndexFile& ix : indexes_of(*match->table, Role::Table, path)) {
                    const std::string cdx = find_file(cdx_path(ix.file));
                    if (!cdx.empty() && table.attach_index(cdx, ix.key) != IndexStatus::Ok) remove_file(cdx);
                }
            }
            table.pack();
            table.close();
        }
    }
    if (mode == 1) {
        close_all();
        (void)ABERTURA(0);  // the start-up set reopened; a table that fails was named by ABREARQ
    }
    return true;
}

bool Access::REINDEXA(const std::vector<std::string>& data_folders) {
    const std::vector<std::string> warning = {
        cp("Esta opção refará todos os índices de todas as pastas."),
        cp("Todos registros marcados para exclusão serão      "),
        cp("definitivamente excluidos.                        "),
        cp("Operação recomendada a ser feita após uma queda   "),
        cp("da energia,quando arquivos forem copiados de um   "),
        cp("equipamento para outro ou após uma nova instalação."),
        cp("Se equipamento está na rede fique só em um terminal"),
    };
    std::string text;
    for (const auto& line : warning) text += line + "\n";
    text += "Continua?";
    if (op_.ask_yes_no(text, 'N') != 'S') return false;

    const bool saved_mens = settings.MOS_MENS;
    settings.MOS_MENS = true;
    close_all();
    // Working copies of every terminal, except those a terminal has open right now.
    std::vector<std::string> busy;
    for (const std::string& file : files_in(settings.work_folder, [](const std::string& name) {
             return UPPER(name).rfind("TMP_", 0) == 0;
         })) {
        if (ends_with_upper(file, ".DBF")) {
            Table probe;
            if (probe.open(file, OpenMode::Exclusive) == OpenStatus::Busy) {
                busy.push_back(base_name(file));
                continue;
            }
            probe.close();
        } else if (ends_with_upper(file, ".CDX")) {
            const std::string dbf = find_file(with_default_extension(folder_of(file) + "/" + base_name(file), ".DBF"));
            if (!dbf.empty()) {
                Table probe;
                if (probe.open(dbf, OpenMode::Exclusive) == OpenStatus::Busy) continue;
            }
        }
        remove_file(file);
    }
    if (!busy.empty()) op_.message("Arquivos de trabalho em uso em outro terminal foram mantidos: " + busy.front());

    // Index files of the installation folder, each removed while its table is held alone.
    for (const TableDef& t : all_tables()) {
        if (t.per_declaration()) continue;
        if (t.folder == Folder::PerTerminal) continue;
        const std::string path = path_of(t, Role::Table);
        if (find_file(dbf_path(path)).empty()) continue;
        Table table;
        if (!open_with_retries(table, find_file(dbf_path(path)), true, 5)) continue;
        for (const IndexFile& ix : indexes_of(t, Role::Table, path))
            if (const std::string cdx = find_file(cdx_path(ix.file)); !cdx.empty()) remove_file(cdx);
        table.close();
    }

    const std::string saved_data = settings.data_folder;
    bool ok = true;
    for (const std::string& folder : data_folders) {
        if (folder_exists(folder) && !REORG(folder, 4)) ok = false;
    }
    if (std::none_of(data_folders.begin(), data_folders.end(),
                     [&](const std::string& f) { return UPPER(f) == UPPER(settings.install_folder); }))
        ok = REORG(settings.install_folder, 4) && ok;
    settings.data_folder = saved_data;
    (void)ABERTURA(0);  // the start-up set reopened; a table that fails was named by ABREARQ
    settings.MOS_MENS = saved_mens;
    op_.status("");
    return ok;
}

}  // namespace tarvo::store
