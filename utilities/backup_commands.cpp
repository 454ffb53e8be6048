#include "utilities/backup_commands.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/catalogue.h"
#include "store/durable.h"
#include "store/names.h"
#include "utilities/backup.h"

namespace tarvo::utilities {
namespace {

namespace fs = std::filesystem;

// How long a command waits for terminals that are saving before it gives up.
constexpr std::chrono::seconds kPatience{30};

std::string without_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool same_folder(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

std::string archive_name() { return "IR_ZIP" + std::string(store::kYearSuffix) + ".zip"; }

std::string filing_archive_name() { return "RF_ZIP" + std::string(store::kYearSuffix) + ".zip"; }

std::string folder_on_drive(const std::string& drive, const std::string& folder) {
    const std::string d = without_slash(drive), f = without_slash(folder);
    if (f == d || f.rfind(d + "/", 0) == 0) return f;
    return d + (f.rfind("/", 0) == 0 ? f : "/" + f);
}

bool BKMANUAL(store::Access& access, const std::string& destination, const std::string& origin, bool* done) {
    if (done) *done = false;
    Operator& op = access.op();
    const std::string from = without_slash(origin);
    if (store::find_file(store::join_path(from, store::declaration_file(9) + ".DBF")).empty()) {
        op.error(cp("A pasta ") + from + cp("\nnão tem dados do TARVO20") + std::string(store::kYearSuffix));
        return true;
    }
    if (op.ask_yes_no(cp("Compacta os dados da pasta \n") + from) != 'S') return true;
    store::Access a(op);
    a.settings = access.settings;
    a.settings.data_folder = from;
    BackupReport r;
    const std::string archive = store::join_path(without_slash(destination), archive_name());
    const bool ok = backup_folder(a, archive, kPatience, r);
    a.close_all();
    if (!ok) {
        op.error(cp("Erro ao criar o arquivo ") + archive + "\n" + r.why);
        return false;
    }
    if (done) *done = true;
    return true;
}

bool VOMANUAL(store::Access& access, const std::string& destination, const std::string& origin, bool copy_first) {
    Operator& op = access.op();
    const std::string to = without_slash(destination);
    std::string archive = store::find_file(store::join_path(without_slash(origin), archive_name()));
    if (archive.empty()) {
        op.error(cp("Não encontrado o arquivo compactado ") + store::join_path(without_slash(origin), archive_name()));
        return false;
    }
    if (copy_first && !same_folder(store::folder_of(archive), to)) {
        const std::string copy = store::join_path(to, archive_name());
        std::error_code ec;
        fs::copy_file(archive, copy, fs::copy_options::overwrite_existing, ec);
        store::note_changed(copy);
        if (ec || !fs::exists(copy)) {
            op.error(cp("Problemas na cópia do Arquivo compactado."));
            return false;
        }
        archive = copy;
    }
    if (op.ask_yes_no(cp("Recupera os dados em \n") + to) != 'S') return true;
    store::Access a(op);
    a.settings = access.settings;
    a.settings.data_folder = to;
    BackupReport r;
    const bool ok = restore_folder(a, archive, kPatience, r);
    a.close_all();
    if (!ok) op.error(r.why);
    return ok;
}

bool BKMANUAL_RECEITA(store::Access& access, const std::string& destination, const std::string& origin, bool* done) {
    if (done) *done = false;
    Operator& op = access.op();
    const std::string from = without_slash(origin);
    const std::string archive = store::join_path(without_slash(destination), filing_archive_name());
    // Every plain file of the folder, but an archive of it kept there and the leftovers of one.
    const std::string own = UPPER(filing_archive_name());
    std::vector<std::string> names;
    if (fs::is_directory(from))
        for (const auto& e : fs::directory_iterator(from)) {
            if (!e.is_regular_file()) continue;
            const std::string n = e.path().filename().string();
            if (UPPER(n).rfind(own, 0) == 0) continue;
            names.push_back(n);
        }
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        op.error(cp("A pasta ") + from + cp("\nnão tem dados da Receita"));
        return true;
    }
    if (op.ask_yes_no(cp("Compacta os dados da pasta \n") + from) != 'S') return true;
    BackupReport r;
    if (!archive_plain_files(from, names, archive, r)) {
        op.error(cp("Erro ao criar o arquivo ") + archive + "\n" + r.why);
        return false;
    }
    if (done) *done = true;
    return true;
}

bool VOMANUAL_RECEITA(store::Access& access, const std::string& destination, const std::string& origin, bool copy_first) {
    Operator& op = access.op();
    const std::string to = without_slash(destination);
    std::string archive = store::find_file(store::join_path(without_slash(origin), filing_archive_name()));
    if (archive.empty()) {
        op.error(cp("Não encontrado o arquivo compactado ") + store::join_path(without_slash(origin), filing_archive_name()));
        return false;
    }
    if (copy_first && !same_folder(store::folder_of(archive), to)) {
        BackupReport c;
        if (!copy_plain_files(store::folder_of(archive), to, {store::name_of(archive)}, c)) {
            op.error(cp("Problemas na cópia do Arquivo compactado.\n") + c.why);
            return false;
        }
        archive = store::join_path(to, store::name_of(archive));
    }
    if (op.ask_yes_no(cp("Recupera os dados em \n") + to) != 'S') return true;
    BackupReport r;
    const bool ok = restore_plain_files(archive, to, r);
    if (!ok) op.error(r.why);
    return ok;
}

std::vector<std::string> filing_files(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        const std::string n = e.path().filename().string(), u = UPPER(n);
        if (u.ends_with(".DBK") || u.ends_with(".DEC") || u.ends_with(".BAK") || u.ends_with(".REC")) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string filing_copy_summary(int declarations, int receipts, int copies) {
    const int count = declarations + receipts + copies;
    const std::string s = count > 1 ? "s" : "";
    return "Copiado" + s + " " + STR(count, 3) + " arquivo" + s + "\n" + STR(declarations, 3) + cp(" declarações, ") +
           STR(receipts, 3) + " Recibos e " + STR(copies, 3) + cp(" cópias");
}

bool COPI_RECEITA(store::Access& access, const std::string& origin, const std::string& destination) {
    Operator& op = access.op();
    const std::string from = without_slash(origin), to = without_slash(destination);
    const std::vector<std::string> names = filing_files(from);
    if (names.empty()) {
        op.error(cp("O local escolhido não contém dados do Programa da Receita"));
        return false;
    }
    BackupReport r;
    const bool ok = copy_plain_files(from, to, names, r);
    int declarations = 0, receipts = 0, copies = 0;
    for (int i = 0; i < r.tables; ++i) {
        const std::string u = UPPER(names[std::size_t(i)]);
        if (u.ends_with(".DEC")) ++declarations;
        else if (u.ends_with(".REC")) ++receipts;
        else ++copies;
    }
    if (!ok) op.error(cp("Cópia encerrada sem terminar.\n") + r.why);
    op.message(filing_copy_summary(declarations, receipts, copies));
    return ok;
}

bool PAREBAK(Operator& op) {
    if (!op.escape_pressed()) return false;
    return op.ask_yes_no(cp("Abandona a cópia?")) == 'S';
}

bool BKAUTOMA(store::Access& access, const std::vector<std::string>& folders, const std::string& drive, int* archived,
              int* failed) {
    Operator& op = access.op();
    int done_count = 0, failed_count = 0;
    auto counts = [&] {
        if (archived) *archived = done_count;
        if (failed) *failed = failed_count;
    };
    for (const std::string& f : folders) {
        if (!fs::is_directory(f)) continue;
        const std::string target = folder_on_drive(drive, f);
        std::error_code ec;
        fs::create_directories(target, ec);
        if (ec || !fs::is_directory(target)) {
            // The first level that is missing names the failure.
            fs::path level = fs::path(without_slash(drive));
            for (const auto& part : fs::path(target).lexically_relative(level)) {
                level /= part;
                if (!fs::is_directory(level)) break;
            }
            op.error(cp("Problemas na criação da pasta \n") + level.string());
            ++failed_count;
            counts();
            return false;
        }
        bool done = false;
        if (!BKMANUAL(access, target, f, &done)) ++failed_count;
        if (done) ++done_count;
        if (PAREBAK(op)) break;
    }
    counts();
    return true;
}

bool VOAUTOMA(store::Access& access, const std::vector<std::string>& folders, const std::string& drive) {
    Operator& op = access.op();
    for (const std::string& f : folders) {
        if (!fs::is_directory(f)) continue;
        const std::string source = folder_on_drive(drive, f);
        if (!fs::is_directory(source)) {
            op.error(cp("Pasta ") + source + cp(" não encontrada.\nCópia dessa pasta cancelada"));
        } else {
            (void)VOMANUAL(access, f, source);
        }
        if (PAREBAK(op)) break;
    }
    return true;
}

std::string copies_summary(int copied, int passed_over) {
    if (passed_over == 0)
        return copied == 1 ? cp("Feita a cópia de uma unica pasta") : "Foram copiadas " + STR(copied, 2) + " pastas";
    return (copied == 1 ? cp("Feita a cópia de uma pasta") : "Foram copiadas " + STR(copied, 2) + " pastas") + "\n" +
           (passed_over == 1 ? "Saltado" : "Saltadas") + STR(passed_over, 2) + " pasta" + (passed_over > 1 ? "s" : "");
}

bool COPI_ZORVA(store::Access& access, const std::string& origin, const std::string& destination) {
    store::Access a(access.op());
    a.settings = access.settings;
    a.settings.data_folder = without_slash(origin);
    BackupReport r;
    const bool ok = copy_tables(a, without_slash(destination), kPatience, r);
    a.close_all();
    if (!ok) {
        access.op().error(cp("Cópia encerrada sem terminar.\n") + r.why);
        return false;
    }
    access.op().message(cp("Arquivos copiados para a pasta ") + without_slash(destination));
    return true;
}

bool TRAZ_COPIA(store::Access& access, const std::string& origin) {
    BackupReport r;
    const bool ok = bring_back_copy(access, without_slash(origin), kPatience, r);
    if (!ok) access.op().error(r.why);
    return ok;
}

std::string FAZ_COPIA_TODAS(store::Access& access, const std::vector<std::string>& folders, const std::string& drive) {
    Operator& op = access.op();
    int copied = 0, passed = 0;
    for (const std::string& f : folders) {
        if (!fs::is_directory(f)) continue;
        const std::string target = folder_on_drive(drive, f);
        if (target == without_slash(f)) {
            if (op.ask_yes_no(cp("Arquivo de origem igual ao destino não será copiado\nRetire da lista ") + f +
                              cp("\nou troque o Drive:") + drive + cp(" para a gravação\nContinua na próxima pasta?")) == 'S') {
                ++passed;
                continue;
            }
            break;
        }
        std::error_code ec;
        fs::create_directories(target, ec);
        if (ec) {
            op.error(cp("Problemas na criação da pasta ") + target);
            ++passed;
            continue;
        }
        store::Access a(op);
        a.settings = access.settings;
        a.settings.data_folder = without_slash(f);
        BackupReport r;
        if (copy_tables(a, target, kPatience, r)) {
            ++copied;
        } else {
            op.error(cp("Cópia encerrada sem terminar.\n") + r.why);
            ++passed;
        }
        a.close_all();
    }
    const std::string summary = copies_summary(copied, passed);
    op.message(summary);
    return summary;
}

}  // namespace tarvo::utilities
