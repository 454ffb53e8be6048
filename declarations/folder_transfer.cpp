#include "declarations/folder_transfer.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"

namespace tarvo::declarations {

std::vector<int> part_tables(TransferPart part) {
    std::vector<int> out;
    for (int n = 1; n <= 21; ++n) {
        if (n == 9) continue;
        const bool income = n <= 14 || n == 20;
        const bool rural = n >= 15;
        if (part == TransferPart::Whole || (part == TransferPart::IncomeTax && income) ||
            (part == TransferPart::Rural && rural))
            out.push_back(n);
    }
    return out;
}

bool replaced_when_adding(int table) { return table == 1 || table == 3 || table == 12 || table > 15; }

std::string skipped_text(std::size_t count) {
    return "Foram saltados " + STR(double(count), 2) + " CPFs iguais";
}

bool same_folder(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
    if (!ea && !eb && std::filesystem::exists(ca) && std::filesystem::exists(cb))
        return std::filesystem::equivalent(ca, cb, ea);
    auto plain = [](std::string s) {
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return UPPER(s);
    };
    return plain(a) == plain(b);
}

bool destination_up_to_date(store::Access& destination) {
    const std::string path = store::find_file(
        store::join_path(destination.settings.data_folder, store::declaration_file(9) + ".DBF"));
    if (path.empty()) return true;  // created with the current layout at its first open
    store::Table t;
    if (t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) return true;  // the open reports it
    if (t.layout().find("HORAFIM") >= 0) return true;
    std::string folder = destination.settings.data_folder;
    if (!folder.ends_with("/")) folder += "/";
    destination.op().error(cp("O arquivo ") + folder + store::declaration_file(9) + cp(" não está atualizado.\n") +
                           cp("Faça a atualização para fazer a transfência"));
    return false;
}

std::vector<std::string> select_for_transfer(store::Access& origin, const TransferSelection& s, TransferPart part) {
    std::vector<std::string> out;
    if (!origin.ABERTURA(9)) return out;
    store::Table& reg = origin.area(9);
    reg.set_order(1);
    char typed[6];
    std::snprintf(typed, sizeof typed, "%02d:%02d", s.hour, s.minute);
    for (reg.go_top(); !reg.eof(); reg.skip()) {
        if (part == TransferPart::Rural && trim(reg.get("TEMRURAL").text()) != "S") continue;
        bool take = false;
        switch (s.by) {
            case TransferSelection::By::Hand: take = trim(reg.get("IMPRE").text()) == "S"; break;
            case TransferSelection::By::Status: take = s.status != 0 && int(reg.get("ESTATUS").number()) == s.status; break;
            case TransferSelection::By::Time: {
                const std::string saved = reg.get("HORAFIM").text().substr(0, 5);
                take = !s.day.empty() && reg.get("DATAFIM").date() == s.day && saved.size() == 5 && saved >= typed;
                break;
            }
        }
        if (take) out.push_back(trim(reg.get("CPF").text()));
    }
    return out;
}

bool mark_for_transfer(store::Access& origin, const std::vector<std::string>& cpfs, bool unmark_others) {
    if (!origin.ABERTURA(9)) return false;
    store::Table& reg = origin.area(9);
    if (!origin.FIL_LOCK(reg, 5)) return false;
    const std::set<std::string> chosen(cpfs.begin(), cpfs.end());
    for (reg.go_top(); !reg.eof(); reg.skip()) {
        const bool on = chosen.count(trim(reg.get("CPF").text())) != 0;
        if (on || unmark_others) reg.put("IMPRE", Value(on ? "S" : "N"));
    }
    reg.unlock();
    return true;
}

namespace {

// One client into the destination (one operation there); false with why.
enum class Step { Done, Skipped, Failed };

Step copy_client(store::Access& origin, store::Access& destination, const std::string& cpf,
                 const TransferOptions& o, ClientsChange& from, std::string& why) {
    std::vector<int> tables = part_tables(o.part);
    tables.push_back(9);
    if (!from.read(cpf, tables, why)) return Step::Failed;
    if (!from.registered(cpf)) {
        why = cp("não cadastrado na pasta de origem");
        return Step::Failed;
    }
    if (const std::string t = from.open_on(cpf); !t.empty()) {
        why = cp("declaração aberta no terminal ") + t;
        return Step::Failed;
    }
    ClientsChange to(destination);
    if (!to.begin({cpf}, why) || !to.read(cpf, tables, why)) return Step::Failed;
    if (const std::string t = to.open_on(cpf); !t.empty()) {
        why = cp("declaração aberta no terminal ") + t + cp(" na pasta de destino");
        return Step::Failed;
    }
    if (o.present == WhenPresent::Skip && to.registered(cpf)) return Step::Skipped;
    for (int n : part_tables(o.part)) {
        TableRows rows = from.rows(cpf, n);
        if (o.present == WhenPresent::Add && !replaced_when_adding(n)) {
            TableRows kept = to.rows(cpf, n);
            kept.insert(kept.end(), rows.begin(), rows.end());
            rows = std::move(kept);
        }
        to.replace(cpf, n, std::move(rows));
    }
    to.replace(cpf, 9, from.rows(cpf, 9));  // the register record goes whole
    (void)origin;
    return to.commit() ? Step::Done : Step::Failed;
}

}  // namespace

TransferResult transfer_declarations(store::Access& origin, store::Access& destination,
                                     const std::vector<std::string>& cpfs, const TransferOptions& o,
                                     const std::function<bool()>& stop,
                                     const std::function<void(const std::string& cpf)>& progress) {
    TransferResult r;
    for (const std::string& cpf : cpfs) {
        if (stop && stop()) {
            r.interrupted = true;
            break;
        }
        if (progress) progress(cpf);
        std::string why;
        ClientsChange from(origin);
        if (!from.begin({cpf}, why)) {
            origin.op().error("CPF " + cpf + ": " + why);
            r.failed.push_back(cpf);
            continue;
        }
        const Step step = copy_client(origin, destination, cpf, o, from, why);
        if (step == Step::Failed) {
            origin.op().error("CPF " + cpf + ": " + why);
            r.failed.push_back(cpf);
            continue;
        }
        if (step == Step::Skipped) {
            // Unmarked in the origin, so that a move leaves it there.
            TableRows reg = from.rows(cpf, 9);
            for (TableRow& row : reg) row.put("IMPRE", Value("N"));
            from.replace(cpf, 9, std::move(reg));
            if (!from.commit()) r.failed.push_back(cpf);
            else r.skipped.push_back(cpf);
            continue;
        }
        // In the destination for good: now out of the origin, for a move.
        if (o.move) {
            for (int n : part_tables(o.part)) from.replace(cpf, n, {});
            TableRows reg = o.part == TransferPart::Whole ? TableRows{} : from.rows(cpf, 9);
            // A part moved alone leaves the client registered with the rest of its declaration.
            if (o.part == TransferPart::Rural)
                for (TableRow& row : reg) {
                    row.put("TEMRURAL", Value("N"));
                    row.put("ATV_BRASIL", Value(" "));
                }
            from.replace(cpf, 9, std::move(reg));
            if (!from.commit()) {
                r.failed.push_back(cpf);  // copied, still in the origin too
                continue;
            }
        }
        r.transferred.push_back(cpf);
    }
    return r;
}

}  // namespace tarvo::declarations
