#include "utilities/city_codes.h"


#include "core/cp850.h"
#include "core/text.h"
#include "data/embedded.h"
#include "store/shipped.h"
#include "declarations/journal.h"
#include "store/municipalities.h"
#include "store/table.h"
#include "utilities/client_gate.h"
#include "utilities/pass_report.h"

namespace tarvo::utilities {
namespace {

const char* const kInUse = "Arquivo da Declaração de Bens está\nsendo usado no momento!";

// The municipality tables, judged before the pass: a damaged one is named and, when the
// operator agrees, the one shipped with the program is put in its place. False when some
// table stays damaged (every municipality would be reported as not found).
bool municipality_tables_sound(store::Access& access, Operator& op) {
    const std::string folder = access.settings.install_folder;
    for (const store::TableDamage& damage : store::municipality_tables_damage(access)) {
        const std::string file = damage.file.substr(0, damage.file.size() - 4);
        if (op.ask_yes_no(cp("A tabela de municípios ") + damage.file + cp(" da pasta ") + folder +
                              cp(" está danificada: ") + damage.why +
                              cp(".\nReinstala a tabela fornecida com o programa?"),
                          'N') != 'S') {
            op.error(cp("A tabela de municípios ") + damage.file + cp(" está danificada: ") + damage.why + ". " +
                     store::reinstall_hint(folder, file));
            return false;
        }
        std::vector<store::CsvSource> sources;
        for (const EmbeddedFile& f : embedded_data_files()) sources.push_back({std::string(f.name), f.content});
        if (const std::string error = store::reinstall_shipped_table(folder, sources, file); !error.empty()) {
            op.error(cp("A tabela ") + damage.file + cp(" não pôde ser reinstalada: ") + utf8_to_cp850(error).text);
            return false;
        }
    }
    return store::municipality_tables_damage(access).empty();
}

}  // namespace

CityCodeResult fill_city_codes(store::Access& access, Operator& op, const std::vector<std::string>& cpfs) {
    CityCodeResult r;
    if (!municipality_tables_sound(access, op)) return r;
    (void)declarations::complete_pending_saves(access);
    ClientGate gate(access);
    if (!access.ABERTURA(4) || !access.is_open(store::WorkArea{4, store::Role::Table})) {
        op.error(cp(kInUse));
        return r;
    }
    r.opened = true;
    store::Table& t = access.area(4);
    PassReport report;
    std::string current;
    bool allowed = false;
    // One asset: false when a record held elsewhere stops the pass.
    const auto visit = [&](const std::string& cpf) {
        const std::string city = trim(t.get("MUNICIMO").text()), uf = trim(t.get("UFIMO").text());
        if (city.empty() || uf.empty()) return true;
        ClientCities& client = r.clients[cpf];
        const std::string code = store::municipality_code(access, city, uf);
        if (code.empty()) {
            ++client.unknown;
            report.note("CPF " + cpf + " item " + std::to_string(int(t.get("I7_1").number())) + ": " + city + "/" + uf);
            return true;
        }
        if (cpf != current) {
            current = cpf;
            std::string why;
            allowed = gate.enter(cpf, &why);
            if (!allowed) {
                report.skipped(cpf, why);
                client.skipped = why;
            }
        }
        if (!allowed) return true;
        if (trim(t.get("CODMIMO").text()) != code) {
            if (!t.lock_record()) {
                op.error(cp(kInUse));
                r.stopped = true;
                client.skipped = cp("registro em uso por outro terminal");
                return false;
            }
            t.put("CODMIMO", Value(code));
            t.unlock();
        }
        ++r.items;
        ++client.items;
        return true;
    };
    if (cpfs.empty()) {
        for (t.go_top(); !t.eof(); t.skip())
            if (!visit(trim(t.get("CPF").text()))) break;
    } else {
        t.set_order(1);  // CPF + line
        for (const std::string& wanted : cpfs) {
            const std::string cpf = trim(wanted);
            if (r.stopped || cpf.empty() || !t.seek(Value(cpf))) continue;
            for (; !t.eof() && trim(t.get("CPF").text()) == cpf; t.skip())
                if (!visit(cpf)) break;
        }
    }
    gate.release();
    access.close(4);
    for (const auto& [cpf, client] : r.clients) r.declarations += client.items > 0 ? 1 : 0;
    r.unknown = report.notes();
    r.skipped = report.skipped_clients();
    op.message(cp("Preenchida códigos em ") + count_text(r.items, 4) + " itens\nEm " + count_text(r.declarations, 4) +
               cp(" declarações"));
    report.tell(op, cp("Municípios não encontrados (códigos não preenchidos):"));
    return r;
}

}  // namespace tarvo::utilities
