#include "utilities/city_codes.h"


#include "core/cp850.h"
#include "core/text.h"
#include "declarations/journal.h"
#include "store/municipalities.h"
#include "store/table.h"
#include "utilities/client_gate.h"
#include "utilities/pass_report.h"

namespace tarvo::utilities {
namespace {

const char* const kInUse = "Arquivo da Declaração de Bens está\nsendo usado no momento!";

}  // namespace

CityCodeResult fill_city_codes(store::Access& access, Operator& op, const std::vector<std::string>& cpfs) {
    CityCodeResult r;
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
