#include "declarations/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <map>
#include <set>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/record_image.h"
#include "declarations/table_switch.h"
#include "store/crash_point.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/file.h"
#include "store/lock.h"
#include "store/table.h"

namespace tarvo::declarations {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWaitTable = "Aguardando outro Terminal carregar dados...";

// ---- files

// Journal files of the folder: a client's saves ("SAL") and groups' ("GRP", named by the
// first member), under their final names and half-written.
struct JournalFile {
    std::string path;
    std::string cpf;  // the client; a group's first member
    bool complete;    // the final name (".JRN"), not a temporary one
    bool group;
};

std::vector<JournalFile> journal_files(const std::string& data_folder, const std::string& only_cpf = {}) {
    std::vector<JournalFile> out;
    const std::string folder = journal_folder(data_folder);
    for (const std::string& path : store::folder_entries(folder, [](const std::string&) { return true; })) {
        const std::string name = store::name_of(path);
        const std::string upper = UPPER(name);
        // "SAL" + CPF(11) + "_" + terminal + ".JRN", or that + ".tmp<pid>_<n>"; "GRP" likewise.
        if (upper.size() < 3 + 11 + 1 + 4 || upper[14] != '_') continue;
        const bool group = upper.compare(0, 3, "GRP") == 0;
        if (!group && upper.compare(0, 3, "SAL") != 0) continue;
        const auto ext = upper.find(".JRN");
        if (ext == std::string::npos) continue;
        if (upper.ends_with(".BAD")) continue;  // set aside as damaged: kept for inspection
        const bool complete = ext + 4 == upper.size();
        const std::string cpf = name.substr(3, 11);
        // A group may hold any client: every group is looked at.
        if (!only_cpf.empty() && cpf != only_cpf && !group) continue;
        out.push_back({path, cpf, complete, group});
    }
    return out;
}

std::string read_whole(const std::string& path) {
    store::File f = store::File::open(path, false);
    std::string bytes(std::size_t(f.size()), '\0');
    f.read_exact(0, bytes.data(), bytes.size());
    return bytes;
}

// A group's members; false when the file is gone (its writer finished it meanwhile) or is
// not a whole group journal (`damaged` then).
bool read_group(const std::string& path, std::vector<Journal>& members, bool* damaged = nullptr) {
    if (damaged) *damaged = false;
    std::string bytes;
    try {
        bytes = read_whole(path);
    } catch (const store::StoreError&) {
        if (::access(path.c_str(), F_OK) != 0) return false;
        throw;
    }
    if (decode_group_journal(bytes, members)) return true;
    if (damaged) *damaged = true;
    return false;
}

void set_aside(store::Access& access, const std::string& path) {
    store::replace_file(path, path + ".BAD");
    access.op().error(cp("Registro de gravação danificado: ") + store::name_of(path));
}

// ---- applying

// Images of a journal table's layout in the layout of the open table `t`.
std::vector<std::string> in_layout_of(const JournalTable& jt, const std::vector<std::string>& images,
                                      const store::Table& t, Operator& op) {
    if (same_layout(jt.fields, t.layout().fields())) return images;
    const store::DbfLayout from(jt.fields, false);
    std::vector<std::string> out;
    std::vector<std::string> refused;
    for (const std::string& image : images) out.push_back(convert_image(from, image, t.layout(), &refused));
    if (!refused.empty())
        op.error("IMP" + STRZERO(jt.number, 2) + ": " + cp("valor não cabe no campo ") + refused.front());
    return out;
}

// Which of the client's rows found now (`recnos`, `images`) the save replaces: those its
// declaration read (loaded, or written by its last save) and those appended since (another
// terminal's save of the client: the later save replaces the earlier one). A row that was
// already in the table under another client then (its CPF changed in place by another
// program) was never read: it stays. When the record numbers no longer hold (the table was
// packed or rewritten since) rows are known by their bytes: those read, and those this save
// writes again. Without an account of the load (a journal of an earlier version) every row
// of the client is replaced.
std::vector<bool> rows_replaced(const JournalTable& jt, const store::Table& t, std::uint32_t count_now,
                                const std::vector<std::uint32_t>& recnos, const std::vector<std::string>& images,
                                const std::vector<std::string>& written, Operator& op) {
    const LoadedRows& l = jt.loaded;
    std::vector<bool> replaced(recnos.size(), !l.known);
    if (!l.known) return replaced;
    if (l.generation != 0 && l.generation == t.generation() && count_now >= l.count) {
        const std::set<std::uint32_t> read(l.recnos.begin(), l.recnos.end());
        for (std::size_t i = 0; i < recnos.size(); ++i) replaced[i] = read.count(recnos[i]) > 0 || recnos[i] > l.count;
        return replaced;
    }
    std::multiset<std::string> known;
    for (const std::string& image : in_layout_of(jt, l.images, t, op)) known.insert(image);
    for (const std::string& image : written) known.insert(image);
    for (std::size_t i = 0; i < recnos.size(); ++i) {
        std::string live = images[i];
        live[0] = ' ';
        const auto it = known.find(live);
        if (it == known.end()) continue;
        known.erase(it);
        replaced[i] = true;
    }
    return replaced;
}

// The rows of the client that stay because its declaration never read them: reported, so
// that the operator opens the declaration again (its totals do not count them yet).
void report_kept(const store::Table& t, const std::vector<std::uint32_t>& kept, Operator& op) {
    if (kept.empty()) return;
    std::string numbers;
    for (std::uint32_t r : kept) numbers += (numbers.empty() ? "" : ", ") + std::to_string(r);
    op.error(UPPER(store::name_of(t.path())) + (kept.size() == 1 ? ", registro " : ", registros ") + numbers + ": " +
             cp(kept.size() == 1 ? "passou a ser deste contribuinte depois que a declaração foi carregada "
                                   "(alterado por outro programa) e foi mantido"
                                 : "passaram a ser deste contribuinte depois que a declaração foi carregada "
                                   "(alterados por outro programa) e foram mantidos") +
             cp(". Abra a declaração de novo: os totais gravados ainda não os contam."));
}

void add_files(const store::Table& t, std::vector<std::string>& files) {
    files.push_back(t.path());
    for (std::size_t i = 1; i <= t.index_count(); ++i) files.push_back(t.index_path(i));
}

ApplyResult result_of(OpenResult r) { return r == OpenResult::GaveUp ? ApplyResult::GaveUp : ApplyResult::Failed; }

ApplyResult apply_list(store::Access& access, const JournalTable& jt, const std::string& cpf,
                       std::vector<std::string>& files, LoadedRows& after, bool hold) {
    Operator& op = access.op();
    const OpenResult opened = open_data_table(access, jt.number, true, wait_on_status_line(op, kWaitTable));
    if (opened != OpenResult::Opened) return result_of(opened);
    store::Table& t = access.area(jt.number);
    std::vector<std::string> found_images;
    const std::vector<std::uint32_t> found = client_records(t, cpf, &found_images);
    const std::vector<std::string> images = in_layout_of(jt, jt.records, t, op);
    const std::vector<bool> replaced = rows_replaced(jt, t, t.record_count(), found, found_images, images, op);
    std::vector<std::uint32_t> old, kept;
    std::vector<std::string> old_images;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!replaced[i]) {
            kept.push_back(found[i]);
            continue;
        }
        old.push_back(found[i]);
        old_images.push_back(found_images[i]);
    }
    after = LoadedRows{true, t.generation(), t.record_count(), {}, jt.records};

    // Nothing changed in this list: nothing to write.
    std::vector<std::string> a = old_images, b = images;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a == b) {
        after.recnos = old;
        report_kept(t, kept, op);
        if (!hold) access.release(jt.number);
        return ApplyResult::Done;
    }
    for (std::uint32_t recno : old) {
        t.go_to(recno);
        t.delete_record();
    }
    t.commit();
    store::crash_point(save_point::kTableDeleted);
    // Opened exclusively, so an append cannot meet another lock; should it fail all the same,
    // the journal stays and is applied again.
    for (const std::string& image : images) {
        if (!t.append_record(image)) throw store::StoreError("journal: cannot append to " + t.alias());
        after.recnos.push_back(t.recno());
    }
    t.commit();
    store::crash_point(save_point::kTableAppended);
    after.count = t.record_count();
    const std::uint32_t deleted = t.deleted_hint();
    if (deleted >= kPackMinimumDeleted && std::uint64_t(deleted) * 2 > t.record_count()) {
        t.pack();
        after.generation = 0;  // the rows were numbered anew: known by their bytes from now on
    }
    report_kept(t, kept, op);
    add_files(t, files);
    if (!hold) access.release(jt.number);
    return ApplyResult::Done;
}

ApplyResult apply_register(store::Access& access, const JournalTable& jt, const std::string& cpf, bool keep_open,
                           std::vector<std::string>& files) {
    Operator& op = access.op();
    if (jt.records.size() > 1) throw store::StoreError("journal: the register must hold one record");
    const OpenResult opened = open_data_table(access, 9, false, wait_on_status_line(op, kWaitTable));
    if (opened != OpenResult::Opened) return result_of(opened);
    store::Table& t = access.area(9);
    if (jt.records.empty()) {
        // The client leaves the register: each of its records deleted under its lock.
        for (std::uint32_t recno : client_records(t, cpf)) {
            t.go_to(recno);
            auto wait = wait_on_status_line(op, "Aguardando registro ficar disponivel no arquivo " + t.alias());
            while (!t.lock_record()) {
                if (!wait()) {
                    op.status("");
                    if (!keep_open) access.release(9);
                    return ApplyResult::GaveUp;
                }
            }
            t.delete_record();
            t.commit();
            t.unlock();
        }
        op.status("");
        store::crash_point(save_point::kRegisterWritten);
        add_files(t, files);
        if (!keep_open) access.release(9);
        return ApplyResult::Done;
    }
    const std::string image = in_layout_of(jt, jt.records, t, op).front();
    t.set_order(1);
    if (t.seek(Value(stored_cpf(cpf)))) {
        auto wait = wait_on_status_line(op, "Aguardando registro ficar disponivel no arquivo " + t.alias());
        while (!t.lock_record()) {
            if (!wait()) {
                op.status("");
                if (!keep_open) access.release(9);
                return ApplyResult::GaveUp;
            }
        }
        t.put_record_image(image);
        t.commit();
    } else {
        auto wait = wait_on_status_line(op, cp("Aguardando registro ficar disponível"));
        while (!t.append_record(image)) {
            if (!wait()) {
                op.status("");
                if (!keep_open) access.release(9);
                return ApplyResult::GaveUp;
            }
        }
    }
    t.unlock();
    op.status("");
    store::crash_point(save_point::kRegisterWritten);
    add_files(t, files);
    if (!keep_open) access.release(9);
    return ApplyResult::Done;
}

}  // namespace

// ---------------------------------------------------------------- writing and applying

void write_journal_file(const std::string& data_folder, const std::string& path, std::string_view bytes) {
    ensure_journal_folder(data_folder);
    store::FileReplacement file(path, true, "journal");
    file.file().write_at(0, bytes);
    store::crash_point(save_point::kJournalWritten);
    file.commit();  // synced, renamed, folder synced
    store::crash_point(save_point::kJournalCommitted);
}

void write_journal(const std::string& data_folder, const Journal& j) {
    write_journal_file(data_folder, journal_path(data_folder, j.cpf, j.terminal), encode_journal(j));
}

ApplyResult apply_tables(store::Access& access, const Journal& j, std::vector<std::string>& files,
                         std::map<int, LoadedRows>* after, bool hold) {
    const bool register_open = access.is_open(store::WorkArea{9, store::Role::Table});
    const JournalTable* reg = nullptr;
    std::map<int, LoadedRows> written;
    try {
        for (const JournalTable& t : j.tables) {
            if (t.number == 9) {
                reg = &t;
                continue;
            }
            const ApplyResult r = apply_list(access, t, j.cpf, files, written[t.number], hold);
            if (r != ApplyResult::Done) return r;
        }
        if (reg) {
            const ApplyResult r = apply_register(access, *reg, j.cpf, register_open, files);
            if (r != ApplyResult::Done) return r;
        }
        if (after) *after = std::move(written);
    } catch (const std::exception& e) {
        for (int n = 1; n <= 21; ++n)
            if (n != 9 || !register_open) access.close(n);
        access.op().error(cp("Gravação não concluída: ") + e.what());
        return ApplyResult::Failed;
    }
    return ApplyResult::Done;
}

void release_lists(store::Access& access) {
    for (int n = 1; n <= 21; ++n)
        if (n != 9 && access.is_open(store::WorkArea{n, store::Role::Table})) access.release(n);
}

ApplyResult apply_journal(store::Access& access, const Journal& j, const std::string& path,
                          std::map<int, LoadedRows>* after) {
    std::vector<std::string> files;
    std::map<int, LoadedRows> written;
    const ApplyResult r = apply_tables(access, j, files, &written);
    if (r != ApplyResult::Done) return r;
    if (!finish_journal(access, files, path)) return ApplyResult::Failed;
    if (after) *after = std::move(written);
    return ApplyResult::Done;
}

bool finish_journal(store::Access& access, const std::vector<std::string>& files, const std::string& path) {
    try {
        store::sync_files(files);
        store::crash_point(save_point::kSynced);
        if (!path.empty()) {
            store::remove_file(path);
            store::crash_point(save_point::kJournalRemoved);
        }
    } catch (const std::exception& e) {
        access.op().error(cp("Gravação não concluída: ") + e.what());
        return false;
    }
    return true;
}

namespace {

std::string loaded_rows_path(const store::Access& access) {
    return store::join_path(access.settings.work_folder, "TMP_LIDOS" + access.settings.terminal + ".JRN");
}

}  // namespace

void keep_loaded_rows(store::Access& access, const std::string& cpf, const std::map<int, LoadedRows>& loaded) {
    Journal j;
    j.cpf = stored_cpf(cpf);
    j.terminal = access.settings.terminal;
    for (const auto& [n, rows] : loaded) {
        JournalTable t;
        t.number = n;
        t.fields = store::find_table(n)->fields;
        t.loaded = rows;
        j.tables.push_back(std::move(t));
    }
    // Scratch, as the working copies are: not synced.
    (void)store::write_file_atomically(loaded_rows_path(access), encode_journal(j), true, false);
}

std::map<int, LoadedRows> kept_loaded_rows(store::Access& access, const std::string& cpf) {
    std::map<int, LoadedRows> out;
    const std::string path = store::find_file(loaded_rows_path(access));
    Journal j;
    if (path.empty() || !decode_journal(read_whole(path), j) || j.cpf != stored_cpf(cpf)) return out;
    // Kept by a version with other layouts: of no use to this one's saves.
    for (JournalTable& t : j.tables)
        if (const store::TableDef* def = store::find_table(t.number); def && same_layout(t.fields, def->fields))
            out[t.number] = std::move(t.loaded);
    return out;
}

// ---------------------------------------------------------------- operations on several clients

namespace {

struct OperationFile {
    std::string path;
    Operation operation;
};

// The operations of the folder waiting to be completed, oldest first; half-written ones
// removed, damaged ones set aside.
std::vector<OperationFile> pending_operations(store::Access& access) {
    std::vector<OperationFile> out;
    const std::string folder = journal_folder(access.settings.data_folder);
    for (const std::string& path : store::folder_entries(folder, [](const std::string&) { return true; })) {
        const std::string upper = UPPER(store::name_of(path));
        const bool kept = upper.compare(0, 3, "EXC") == 0;
        if ((!kept && upper.compare(0, 3, "OPE") != 0) || upper.find(".JRN") == std::string::npos ||
            upper.ends_with(".BAD") || (kept && upper.ends_with(".JRN")))
            continue;
        if (!upper.ends_with(".JRN")) {
            // Not yet whole: removed once its writer (the process named in its temporary
            // name) is gone; harmless meanwhile, since only whole files are applied.
            const auto tmp = upper.find(".TMP");
            const int pid = tmp == std::string::npos ? 0 : std::atoi(upper.c_str() + tmp + 4);
            if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) store::remove_file(path);
            continue;
        }
        if (kept) continue;
        OperationFile f{path, {}};
        if (!decode_operation(read_whole(path), f.operation)) {
            set_aside(access, path);
            continue;
        }
        out.push_back(std::move(f));
    }
    std::sort(out.begin(), out.end(),
              [](const OperationFile& a, const OperationFile& b) { return a.operation.sequence < b.operation.sequence; });
    return out;
}

std::vector<std::string> clients_of(const Operation& o) {
    std::vector<std::string> out;
    for (const Journal& j : o.journals) out.push_back(j.cpf);
    return out;
}

// Takes the member `cpf` out of the group's journal once its save is in the tables: the
// journal rewritten durably without it, or removed with its last member. The caller holds
// the groups' lock, so nobody else rewrites it meanwhile.
void drop_member(const std::string& path, const std::string& cpf) {
    std::vector<Journal> members;
    if (!read_group(path, members)) return;
    std::erase_if(members, [&](const Journal& j) { return j.cpf == cpf; });
    if (members.empty()) store::remove_file(path);
    else (void)store::write_file_atomically(path, encode_group_journal(members), true, true, "journal");
    store::crash_point(save_point::kJournalRemoved);
}

// One unfinished change of a client: its own journal, its part of a group's, or an
// operation that touches it. Each holds the client's whole new state, so they are applied
// in the order they were made (their sequence), whichever file holds them.
struct PendingChange {
    enum class Kind { Own, Group, Operation };
    Kind kind = Kind::Own;
    std::uint64_t sequence = 0;
    std::string path;
    Journal journal;      // Own, Group
    Operation operation;  // Operation
};

}  // namespace

void write_operation(const std::string& data_folder, const std::string& path, const Operation& o) {
    write_journal_file(data_folder, path, encode_operation(o));
}

ApplyResult apply_operation(store::Access& access, const Operation& o, const std::string& path) {
    for (const Journal& j : o.journals) {
        const ApplyResult r = apply_journal(access, j, std::string());
        if (r != ApplyResult::Done) return r;
    }
    const std::string folder = journal_folder(access.settings.data_folder);
    try {
        for (const Journal& j : o.kept)
            if (!store::write_file_atomically(store::join_path(folder, kept_name(j)), encode_journal(j), true, true,
                                              "journal"))
                return ApplyResult::Failed;
        for (const std::string& name : o.forgotten) store::remove_file(store::join_path(folder, name));
    } catch (const std::exception& e) {
        access.op().error(cp("Gravação não concluída: ") + e.what());
        return ApplyResult::Failed;
    }
    store::remove_file(path);
    store::crash_point(save_point::kJournalRemoved);
    return ApplyResult::Done;
}

namespace {

// The client's unfinished changes (the caller holds its lock), oldest first: its own
// journals and its parts of groups, and with `operations` the operations that touch it.
// The groups' journals are read under `groups_lock`, taken here when it is not yet held;
// false when it could not be had.
bool gather_changes(store::Access& access, const std::string& client, bool operations, ClientLock& groups_lock,
                    std::vector<PendingChange>& pending) {
    const std::string folder = access.settings.data_folder;
    if (operations)
        for (OperationFile& f : pending_operations(access)) {
            const std::vector<std::string> clients = clients_of(f.operation);
            if (std::find(clients.begin(), clients.end(), client) == clients.end()) continue;
            PendingChange c;
            c.kind = PendingChange::Kind::Operation;
            c.sequence = f.operation.sequence;
            c.path = std::move(f.path);
            c.operation = std::move(f.operation);
            pending.push_back(std::move(c));
        }
    std::vector<JournalFile> groups;
    for (const JournalFile& f : journal_files(folder, client)) {
        if (f.group) {
            groups.push_back(f);
            continue;
        }
        if (!f.complete) {
            store::remove_file(f.path);  // its writer died before it was whole
            continue;
        }
        Journal j;
        if (!decode_journal(read_whole(f.path), j) || j.cpf != client) {
            // Not a whole journal under its final name: kept aside for inspection.
            set_aside(access, f.path);
            continue;
        }
        PendingChange c;
        c.sequence = j.sequence;
        c.path = f.path;
        c.journal = std::move(j);
        pending.push_back(std::move(c));
    }
    // The groups' journals are read and rewritten under their own lock; a group's writer
    // holds every member's lock while it lives, so holding this client's lock, a group that
    // names it is an unfinished one.
    if (!groups.empty() && !groups_lock.held()) {
        groups_lock = ClientLock::acquire_groups(folder, access.op(), kWaitClient);
        if (!groups_lock.held()) return false;
    }
    for (const JournalFile& f : groups) {
        // A group's writer holds its first member's lock: holding that, the group is dead.
        if (!f.complete) {
            if (f.cpf == client) store::remove_file(f.path);
            continue;
        }
        std::vector<Journal> members;
        bool damaged = false;
        if (!read_group(f.path, members, &damaged)) {
            if (damaged && f.cpf == client) set_aside(access, f.path);
            continue;
        }
        for (Journal& j : members)
            if (j.cpf == client) {
                PendingChange c;
                c.kind = PendingChange::Kind::Group;
                c.sequence = j.sequence;
                c.path = f.path;
                c.journal = std::move(j);
                pending.push_back(std::move(c));
            }
    }
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingChange& a, const PendingChange& b) { return a.sequence < b.sequence; });
    return true;
}

// Applies a save of the client: its own journal, or its part of a group's (then taken out
// of the group's journal, under the groups' lock).
bool apply_save(store::Access& access, const std::string& client, const PendingChange& p) {
    if (p.kind == PendingChange::Kind::Own) return apply_journal(access, p.journal, p.path) == ApplyResult::Done;
    std::vector<std::string> files;
    if (apply_tables(access, p.journal, files) != ApplyResult::Done) return false;
    try {
        store::sync_files(files);
        store::crash_point(save_point::kSynced);
        drop_member(p.path, client);
    } catch (const std::exception& e) {
        access.op().error(cp("Gravação não concluída: ") + e.what());
        return false;
    }
    return true;
}

}  // namespace

int complete_client_journals(store::Access& access, const std::string& cpf) {
    const std::string client = stored_cpf(cpf);
    ClientLock groups_lock;
    std::vector<PendingChange> pending;
    if (!gather_changes(access, client, true, groups_lock, pending)) return -1;
    int done = 0;
    for (const PendingChange& p : pending) {
        if (p.kind != PendingChange::Kind::Operation) {
            if (!apply_save(access, client, p)) return -1;
            ++done;
            continue;
        }
        // The other clients' locks too; a busy one: its writer is at work, or another
        // terminal completes it.
        ClientLocks locks = ClientLocks::try_acquire(access.settings.data_folder, clients_of(p.operation),
                                                     ClientLock::offset_of(client));
        if (!locks.held()) return -1;
        if (store::find_file(p.path).empty()) continue;  // completed meanwhile
        // An operation is written once its clients' earlier saves are complete; one still
        // there (its completion cut short) goes first all the same, or it would undo the
        // operation afterwards.
        for (const std::string& other : clients_of(p.operation)) {
            if (other == client) continue;
            std::vector<PendingChange> earlier;
            if (!gather_changes(access, other, false, groups_lock, earlier)) return -1;
            for (const PendingChange& e : earlier) {
                if (e.sequence >= p.sequence) break;
                if (!apply_save(access, other, e)) return -1;
                ++done;
            }
        }
        if (apply_operation(access, p.operation, p.path) != ApplyResult::Done) return -1;
        ++done;
    }
    return done;
}

int complete_pending_saves(store::Access& access) {
    const std::string folder = access.settings.data_folder;
    // A restore interrupted first: the journals found with it describe the tables it replaces.
    if (!complete_table_switches(access)) return 0;
    std::set<std::string> clients;
    for (const JournalFile& f : journal_files(folder)) {
        clients.insert(f.cpf);
        std::vector<Journal> members;
        if (f.group && f.complete && read_group(f.path, members))
            for (const Journal& j : members) clients.insert(j.cpf);
    }
    for (const OperationFile& f : pending_operations(access))
        for (const std::string& cpf : clients_of(f.operation)) clients.insert(cpf);
    int done = 0;
    for (const std::string& cpf : clients) {
        ClientLock lock = ClientLock::try_acquire(folder, cpf);
        if (!lock.held()) continue;  // being saved or loaded right now
        done += std::max(0, complete_client_journals(access, cpf));
    }
    return done;
}

}  // namespace tarvo::declarations
