#include "utilities/backup.h"

#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "core/cp850.h"
#include "core/text.h"
#include "declarations/client_lock.h"
#include "declarations/journal.h"
#include "declarations/journal_format.h"
#include "declarations/table_switch.h"
#include "store/catalogue.h"
#include "store/crash_point.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/file.h"
#include "store/file_hold.h"
#include "store/names.h"
#include "store/table.h"
#include "utilities/archiver.h"

namespace tarvo::utilities {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMargin = 1u << 20;  // room left on the disk besides what is written

std::string table_name(int n) { return store::declaration_file(n) + ".DBF"; }

// A scratch file or folder of an operation, removed when the operation ends, unless `kept`
// says it was switched in.
class Scratch {
public:
    explicit Scratch(std::string path, const bool* kept = nullptr) : path_(std::move(path)), kept_(kept) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        if (kept_ && *kept_) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
        store::note_changed(path_);
    }
    // The folder made anew, empty.
    void fresh_folder() const {
        fs::remove_all(path_);
        fs::create_directories(path_);
        store::note_changed(path_);
    }

private:
    std::string path_;
    const bool* kept_;
};

// The table number of a declaration table's file name (any case), 0 when it is not one.
int table_number(const std::string& name) {
    const std::string u = UPPER(name);
    for (int n = 1; n <= 21; ++n)
        if (u == table_name(n)) return n;
    return 0;
}

std::string pid_text() { return std::to_string(::getpid()); }

// Whether the process whose number follows `marker` in `name` is gone.
bool writer_gone(const std::string& name, const std::string& marker) {
    const auto at = name.rfind(marker);
    if (at == std::string::npos) return false;
    const int pid = std::atoi(name.c_str() + at + marker.size());
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // A process killed whose parent has not collected it yet is gone all the same.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// Removes what a backup or restore killed before its end left in `folder`: entries named
// `prefix` + "<pid>..." of processes that are gone.
void remove_leftovers(const std::string& folder, const std::string& prefix) {
    const std::string up = UPPER(prefix);
    for (const std::string& path : store::folder_entries(folder, [&](const std::string& n) {
             return UPPER(n).compare(0, up.size(), up) == 0;
         })) {
        if (!writer_gone(UPPER(store::name_of(path)), up)) continue;
        std::error_code ec;
        fs::remove_all(path, ec);
        store::note_changed(path);
    }
}

// Removes the temporary copies "<name>.tmp<pid>" of `names` that a copy killed before its
// end left in `folder`.
void remove_stale_copies(const std::string& folder, const std::vector<std::string>& names, const std::string& mark) {
    std::set<std::string> wanted;
    for (const std::string& n : names) wanted.insert(UPPER(n) + UPPER(mark));
    for (const std::string& path : store::folder_entries(folder, [&](const std::string& n) {
             const std::string u = UPPER(n);
             const auto at = u.rfind(UPPER(mark));
             return at != std::string::npos && at + mark.size() < u.size() &&
                    wanted.count(u.substr(0, at + mark.size())) != 0 &&
                    u.find_first_not_of("0123456789", at + mark.size()) == std::string::npos;
         })) {
        if (!writer_gone(UPPER(store::name_of(path)), UPPER(mark))) continue;
        std::error_code ec;
        fs::remove(path, ec);
        store::note_changed(path);
    }
}

// Whole journals of saves, groups or operations of the folder: unfinished changes.
bool journals_pending(const std::string& data_folder) {
    const std::string folder = declarations::journal_folder(data_folder);
    if (!fs::is_directory(folder)) return false;
    return !store::folder_entries(folder, [](const std::string& n) {
                const std::string u = UPPER(n);
                return (u.compare(0, 3, "SAL") == 0 || u.compare(0, 3, "GRP") == 0 || u.compare(0, 3, "OPE") == 0) &&
                       u.ends_with(".JRN");
            }).empty();
}

void copy_file_bytes(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw store::StoreError(cp("cópia de ") + from + ": " + ec.message());
}

std::uint64_t size_of(const std::string& path) {
    std::error_code ec;
    const auto s = fs::file_size(path, ec);
    return ec ? 0 : std::uint64_t(s);
}

std::string mib(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// The archive's entries compared with the files of `folder` it should hold.
bool same_entries(const std::vector<ArchiveEntry>& entries, const std::string& folder,
                  const std::vector<std::string>& names, std::string& why) {
    std::map<std::string, const ArchiveEntry*> by_name;
    for (const ArchiveEntry& e : entries) {
        if (e.folder || !by_name.emplace(e.name, &e).second) {
            why = cp("o arquivo compactado tem entradas a mais ou repetidas (") + e.name + ")";
            return false;
        }
    }
    if (by_name.size() != names.size()) {
        why = cp("o arquivo compactado tem ") + std::to_string(by_name.size()) + cp(" entradas; esperadas ") +
              std::to_string(names.size());
        return false;
    }
    for (const std::string& name : names) {
        const auto it = by_name.find(name);
        const std::string path = store::join_path(folder, name);
        if (it == by_name.end()) {
            why = cp("falta no arquivo compactado: ") + name;
            return false;
        }
        if (it->second->size != size_of(path) || (!it->second->crc.empty() && it->second->crc != file_crc(path))) {
            why = cp("o arquivo compactado não confere com a cópia: ") + name;
            return false;
        }
    }
    return true;
}

// The archive `temp` of the files `names` of `folder` written, tested and compared with
// them, then made durable and renamed to `target`. False with report.why.
bool write_verified_archive(const std::string& temp, const std::string& target, const std::string& folder,
                            const std::vector<std::string>& names, BackupReport& report) {
    std::string why;
    std::vector<ArchiveEntry> entries;
    if (!archive_files(temp, target, folder, names, why) || !test_archive(temp, why) ||
        !list_archive(temp, entries, why) || !same_entries(entries, folder, names, why)) {
        report.why = cp("Erro ao criar o arquivo ") + target + ": " + why;
        return false;
    }
    store::File::open(temp).sync();
    store::replace_file(temp, target);
    return true;
}

// Waits (up to `patience`) for what `take` tries to take; true when taken.
template <class Take>
bool wait_for(store::Access& access, std::chrono::milliseconds patience, Take take) {
    const auto deadline = Clock::now() + patience;
    bool told = false;
    for (;;) {
        if (take()) {
            if (told) access.op().status("");
            return true;
        }
        if (Clock::now() >= deadline) return false;
        if (!told) access.op().status(cp("aguardando outro terminal"));
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string patience_text(std::chrono::milliseconds patience) {
    const auto ms = patience.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) : std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
}


// The consistent picture of the tables 1-21 of access.settings.data_folder copied into
// `staging` (made): taken while no terminal is saving and none is writing a table, with the
// free space of `space_folder` checked for `copies` times the tables' size first. Tables the
// folder lacks are written empty. False with report.why (busy set when terminals kept it).
bool take_picture(store::Access& access, const std::string& staging, const std::string& space_folder, int copies,
                  std::chrono::milliseconds patience, BackupReport& report, std::vector<std::string>& names) {
    const std::string folder = access.settings.data_folder;
    (void)declarations::complete_pending_saves(access);
    const bool taken = wait_for(access, patience, [&] {
        declarations::ClientLock lock = declarations::ClientLock::try_acquire_folder(folder);
        if (!lock.held()) return false;
        if (journals_pending(folder)) {
            lock.release();
            (void)declarations::complete_pending_saves(access);
            return false;
        }
        std::vector<store::FileHold> holds;
        std::uint64_t total = 0;
        for (int n = 1; n <= 21; ++n) {
            const std::string f = store::find_file(store::join_path(folder, table_name(n)));
            if (f.empty()) continue;
            store::FileHold h = store::FileHold::try_hold(f, store::FileHold::Kind::NoWriters);
            if (!h.held()) return false;
            holds.push_back(std::move(h));
            total += size_of(f);
        }
        const std::uint64_t free = free_space(space_folder);
        const std::uint64_t need = std::uint64_t(copies) * total + kMargin;
        if (free < need) {
            report.why = cp("Espaço insuficiente em ") + space_folder + cp(": precisa de ") + mib(need) + cp(", livre ") +
                         mib(free);
            return true;
        }
        fs::create_directories(staging);
        store::note_changed(staging);
        names.clear();
        for (int n = 1; n <= 21; ++n) {
            const std::string f = store::find_file(store::join_path(folder, table_name(n)));
            const std::string to = store::join_path(staging, table_name(n));
            if (!f.empty()) copy_file_bytes(f, to);
            else (void)store::Table::create(store::join_path(staging, store::declaration_file(n)), store::find_table(n)->fields);
            report.bytes += size_of(to);
            names.push_back(table_name(n));
        }
        return true;
    });
    if (!taken) {
        report.busy = true;
        report.why = cp("outro terminal ocupou a pasta por mais de ") + patience_text(patience) + " s";
        return false;
    }
    return report.why.empty();
}

// The staged tables of `sw` (verified) switched in over access.settings.data_folder, held
// alone, and its indexes rebuilt. `switched` is set once the staging folder belongs to the
// switch (completed at the next opening if this stops).
bool switch_in(store::Access& access, const declarations::TableSwitch& sw, std::chrono::milliseconds patience,
               BackupReport& report, bool& switched) {
    const std::string folder = access.settings.data_folder;
    declarations::ClientLock lock;
    declarations::SwitchHolds holds;
    std::string busy;
    const bool taken = wait_for(access, patience, [&] {
        lock = declarations::ClientLock::try_acquire_folder(folder);
        if (!lock.held()) {
            busy = cp("outro terminal está gravando na pasta");
            return false;
        }
        holds = declarations::hold_for_switch(folder, sw, busy);
        if (!holds.held) lock.release();
        return holds.held;
    });
    if (!taken) {
        report.busy = true;
        report.why = cp("recusado: ") + busy;
        return false;
    }
    switched = true;
    declarations::switch_tables(folder, access.settings.terminal, sw);
    holds.files.clear();
    lock.release();
    // The indexes, built again from the tables put in.
    for (int n = 1; n <= 21; ++n) {
        const bool ok = access.ABERTURA(n, false);
        access.close(n);
        if (!ok) {
            report.why = cp("índices da tabela ") + table_name(n) + cp(" não refeitos");
            return false;
        }
    }
    report.tables = int(sw.files.size());
    return true;
}

// Before a folder's tables are replaced: a restore interrupted earlier is completed first,
// then the unfinished saves. False, with why, when the earlier restore cannot be completed.
bool settle_folder(store::Access& access, BackupReport& report) {
    if (!declarations::complete_table_switches(access)) {
        report.why = cp("uma restauração anterior não pôde ser concluída");
        return false;
    }
    (void)declarations::complete_pending_saves(access);
    return true;
}

// Verifies the staged table `name` opens as a sound table; false with why.
bool sound_table(const std::string& path, BackupReport& report) {
    store::Table t;
    if (t.open(path, store::OpenMode::Exclusive) != store::OpenStatus::Ok) {
        report.why = cp("a tabela ") + store::name_of(path) + cp(" está danificada: ") + t.error();
        return false;
    }
    t.close();
    return true;
}

}  // namespace

std::uint64_t free_space(const std::string& folder) {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) return 0;
    return std::uint64_t(s.f_bavail) * std::uint64_t(s.f_frsize);
}

bool backup_folder(store::Access& access, const std::string& archive, std::chrono::milliseconds patience,
                   BackupReport& report) {
    report = {};
    const std::string folder = access.settings.data_folder;
    if (!archiver_available(report.why)) {
        report.archiver_missing = true;
        return false;
    }
    if (store::find_file(store::join_path(folder, table_name(9))).empty()) {
        report.why = cp("A pasta ") + folder + cp(" não tem dados do TARVO20") + std::string(store::kYearSuffix);
        return false;
    }
    std::string target = store::folder_of(archive).empty() ? "./" + archive : archive;
    const std::string target_folder = store::folder_of(target);
    if (!fs::is_directory(target_folder)) {
        report.why = cp("a pasta ") + target_folder + cp(" não existe");
        return false;
    }
    const std::string leftovers = store::name_of(target) + ".tmp";
    remove_leftovers(target_folder, leftovers);
    const std::string temp = target + ".tmp" + pid_text();
    const std::string staging = temp + ".d";
    const Scratch temp_file(temp), staging_folder(staging);

    std::vector<std::string> names;
    if (!take_picture(access, staging, target_folder, 2, patience, report, names)) return false;

    if (!write_verified_archive(temp, target, staging, names, report)) return false;
    report.tables = int(names.size());
    return true;
}

bool restore_folder(store::Access& access, const std::string& archive, std::chrono::milliseconds patience,
                    BackupReport& report) {
    report = {};
    const std::string folder = access.settings.data_folder;
    if (!archiver_available(report.why)) {
        report.archiver_missing = true;
        return false;
    }
    if (!store::file_exists(archive)) {
        report.why = cp("Não encontrado o arquivo compactado ") + archive;
        return false;
    }
    if (!settle_folder(access, report)) return false;
    const std::string prefix = "RESTAURA.TMP";
    remove_leftovers(folder, prefix);

    std::string why;
    std::vector<ArchiveEntry> entries;
    if (!test_archive(archive, why) || !list_archive(archive, entries, why)) {
        report.why = cp("arquivo compactado danificado ou ilegível: ") + archive + " (" + why + ")";
        return false;
    }
    // Only the folder's declaration tables, by plain name, each once; the register among them.
    std::set<int> numbers;
    std::vector<std::string> names;
    std::uint64_t total = 0;
    for (const ArchiveEntry& e : entries) {
        const int n = e.folder ? 0 : table_number(e.name);
        if (n == 0 || !numbers.insert(n).second) {
            report.why = cp("o arquivo compactado ") + archive + cp(" tem o que não é tabela de declarações: ") + e.name;
            return false;
        }
        names.push_back(e.name);
        total += e.size;
    }
    if (!numbers.count(9)) {
        report.why = cp("o arquivo compactado ") + archive + cp(" não tem o cadastro ") + table_name(9);
        return false;
    }
    const std::uint64_t free = free_space(folder);
    if (free < total + kMargin) {
        report.why = cp("Espaço insuficiente em ") + folder + cp(": precisa de ") + mib(total + kMargin) + cp(", livre ") +
                     mib(free);
        return false;
    }

    const std::string staging_name = prefix + pid_text();
    const std::string staging = store::join_path(folder, staging_name);
    bool switched = false;
    const Scratch staging_folder(staging, &switched);
    staging_folder.fresh_folder();
    if (!extract_archive(archive, staging, names, why)) {
        report.why = cp("Erro ao descompactar ") + archive + ": " + why;
        return false;
    }
    declarations::TableSwitch sw;
    sw.staging = staging_name;
    for (const ArchiveEntry& e : entries) {
        const std::string path = store::join_path(staging, e.name);
        if (!store::file_exists(path) || size_of(path) != e.size || (!e.crc.empty() && file_crc(path) != e.crc)) {
            report.why = cp("a tabela descompactada não confere com o arquivo compactado: ") + e.name;
            return false;
        }
        const std::string name = table_name(table_number(e.name));
        if (name != e.name) fs::rename(path, store::join_path(staging, name));
        if (!sound_table(store::join_path(staging, name), report)) return false;
        report.bytes += e.size;
        sw.files.push_back(name);
    }

    if (!switch_in(access, sw, patience, report, switched)) {
        if (report.busy) report.why = cp("restauração ") + report.why;
        return false;
    }
    return true;
}

bool copy_tables(store::Access& access, const std::string& destination, std::chrono::milliseconds patience,
                 BackupReport& report) {
    report = {};
    const std::string folder = access.settings.data_folder;
    if (store::find_file(store::join_path(folder, table_name(9))).empty()) {
        report.why = cp("A pasta ") + folder + cp(" não tem dados do TARVO20") + std::string(store::kYearSuffix);
        return false;
    }
    if (!fs::is_directory(destination)) {
        report.why = cp("a pasta ") + destination + cp(" não existe");
        return false;
    }
    store::Access to(access.op());
    to.settings = access.settings;
    to.settings.data_folder = destination;
    if (!declarations::complete_table_switches(to)) {
        report.why = cp("uma cópia anterior para ") + destination + cp(" não pôde ser concluída");
        return false;
    }
    const std::string prefix = "COPIA.TMP";
    remove_leftovers(destination, prefix);
    declarations::TableSwitch sw;
    sw.staging = prefix + pid_text();
    const std::string staging = store::join_path(destination, sw.staging);
    bool switched = false;
    const Scratch staging_folder(staging, &switched);
    if (!take_picture(access, staging, destination, 1, patience, report, sw.files)) return false;
    const std::uint64_t bytes = report.bytes;
    const bool ok = switch_in(to, sw, patience, report, switched);
    to.close_all();
    report.bytes = bytes;
    return ok;
}

bool bring_back_copy(store::Access& access, const std::string& origin, std::chrono::milliseconds patience,
                     BackupReport& report) {
    report = {};
    const std::string folder = access.settings.data_folder;
    std::vector<std::string> found;
    for (int n = 1; n <= 21; ++n) {
        const std::string f = store::find_file(store::join_path(origin, table_name(n)));
        if (!f.empty()) found.push_back(f);
    }
    if (found.empty()) {
        report.why = "O " + origin + cp(" não contém dados do TARVO20") + std::string(store::kYearSuffix);
        return false;
    }
    if (!settle_folder(access, report)) return false;
    const std::string prefix = "RESTAURA.TMP";
    remove_leftovers(folder, prefix);
    std::uint64_t total = 0;
    for (const std::string& f : found) total += size_of(f);
    if (const std::uint64_t free = free_space(folder); free < total + kMargin) {
        report.why = cp("Espaço insuficiente em ") + folder + cp(": precisa de ") + mib(total + kMargin) + cp(", livre ") +
                     mib(free);
        return false;
    }
    declarations::TableSwitch sw;
    sw.staging = prefix + pid_text();
    const std::string staging = store::join_path(folder, sw.staging);
    bool switched = false;
    const Scratch staging_folder(staging, &switched);
    staging_folder.fresh_folder();
    for (const std::string& f : found) {
        const std::string name = table_name(table_number(store::name_of(f)));
        const std::string to = store::join_path(staging, name);
        copy_file_bytes(f, to);
        if (size_of(to) != size_of(f) || file_crc(to) != file_crc(f)) {
            report.why = cp("a cópia de ") + f + cp(" não confere");
            return false;
        }
        if (!sound_table(to, report)) return false;
        report.bytes += size_of(to);
        sw.files.push_back(name);
    }
    return switch_in(access, sw, patience, report, switched);
}

bool copy_plain_files(const std::string& from, const std::string& to, const std::vector<std::string>& names,
                      BackupReport& report) {
    report = {};
    std::uint64_t total = 0;
    for (const std::string& n : names) total += size_of(store::join_path(from, n));
    if (const std::uint64_t free = free_space(to); free < total + kMargin) {
        report.why = cp("Espaço insuficiente em ") + to + cp(": precisa de ") + mib(total + kMargin) + cp(", livre ") +
                     mib(free);
        return false;
    }
    remove_stale_copies(to, names, ".tmp");
    const std::string mark = ".tmp" + pid_text();
    for (const std::string& n : names) {
        const std::string source = store::join_path(from, n), target = store::join_path(to, n), temp = target + mark;
        try {
            copy_file_bytes(source, temp);
            if (size_of(temp) != size_of(source) || file_crc(temp) != file_crc(source)) {
                report.why = cp("a cópia de ") + source + cp(" não confere");
                std::error_code ec;
                fs::remove(temp, ec);
                return false;
            }
            store::File::open(temp).sync();
            store::crash_point(plain_point::kStaged);
            store::replace_file(temp, target);
            store::crash_point(plain_point::kRenamed);
        } catch (const std::exception& e) {
            std::error_code ec;
            fs::remove(temp, ec);
            report.why = e.what();
            return false;
        }
        ++report.tables;
        report.bytes += size_of(target);
    }
    return true;
}

bool archive_plain_files(const std::string& folder, const std::vector<std::string>& names, const std::string& archive,
                         BackupReport& report) {
    report = {};
    if (!archiver_available(report.why)) {
        report.archiver_missing = true;
        return false;
    }
    const std::string target_folder = store::folder_of(archive);
    if (!fs::is_directory(target_folder)) {
        report.why = cp("a pasta ") + target_folder + cp(" não existe");
        return false;
    }
    std::uint64_t total = 0;
    for (const std::string& n : names) total += size_of(store::join_path(folder, n));
    if (const std::uint64_t free = free_space(target_folder); free < total + kMargin) {
        report.why = cp("Espaço insuficiente em ") + target_folder + cp(": precisa de ") + mib(total + kMargin) +
                     cp(", livre ") + mib(free);
        return false;
    }
    remove_leftovers(target_folder, store::name_of(archive) + ".tmp");
    const std::string temp = archive + ".tmp" + pid_text();
    const Scratch temp_file(temp);
    if (!write_verified_archive(temp, archive, folder, names, report)) return false;
    report.tables = int(names.size());
    report.bytes = total;
    return true;
}

bool restore_plain_files(const std::string& archive, const std::string& folder, BackupReport& report) {
    report = {};
    if (!archiver_available(report.why)) {
        report.archiver_missing = true;
        return false;
    }
    if (!store::file_exists(archive)) {
        report.why = cp("Não encontrado o arquivo compactado ") + archive;
        return false;
    }
    std::string why;
    std::vector<ArchiveEntry> entries;
    if (!test_archive(archive, why) || !list_archive(archive, entries, why)) {
        report.why = cp("arquivo compactado danificado ou ilegível: ") + archive + " (" + why + ")";
        return false;
    }
    std::set<std::string> seen;
    std::vector<std::string> names;
    std::uint64_t total = 0;
    for (const ArchiveEntry& e : entries) {
        if (e.folder || e.name.empty() || e.name.find('/') != std::string::npos || e.name.find('\\') != std::string::npos ||
            e.name == "." || e.name == ".." || !seen.insert(e.name).second) {
            report.why = cp("o arquivo compactado ") + archive + cp(" tem o que não é arquivo da pasta: ") + e.name;
            return false;
        }
        names.push_back(e.name);
        total += e.size;
    }
    if (const std::uint64_t free = free_space(folder); free < total + kMargin) {
        report.why = cp("Espaço insuficiente em ") + folder + cp(": precisa de ") + mib(total + kMargin) + cp(", livre ") +
                     mib(free);
        return false;
    }
    const std::string prefix = "RESTAURA.TMP";
    remove_leftovers(folder, prefix);
    const std::string staging = store::join_path(folder, prefix + pid_text());
    const Scratch staging_folder(staging);
    staging_folder.fresh_folder();
    if (!extract_archive(archive, staging, names, why)) {
        report.why = cp("Erro ao descompactar ") + archive + ": " + why;
        return false;
    }
    // Every file checked before any is put in place.
    for (const ArchiveEntry& e : entries) {
        const std::string path = store::join_path(staging, e.name);
        if (!store::file_exists(path) || size_of(path) != e.size || (!e.crc.empty() && file_crc(path) != e.crc)) {
            report.why = cp("o arquivo descompactado não confere com o arquivo compactado: ") + e.name;
            return false;
        }
        store::File::open(path).sync();
    }
    store::crash_point(plain_point::kExtracted);
    for (const ArchiveEntry& e : entries) {
        store::replace_file(store::join_path(staging, e.name), store::join_path(folder, e.name));
        store::crash_point(plain_point::kRenamed);
        ++report.tables;
        report.bytes += e.size;
    }
    return true;
}

}  // namespace tarvo::utilities
