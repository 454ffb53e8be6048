#include "utilities/city_codes.h"

#include <set>

#include "core/cp850.h"
#include "core/numbers.h"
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
    const std::set<std::string> wanted(cpfs.begin(), cpfs.end());
    store::Table& t = access.area(4);
    PassReport report;
    std::set<std::string> clients;
    std::string current;
    bool allowed = false;
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string cpf = trim(t.get("CPF").text());
        if (!wanted.empty() && !wanted.count(cpf)) continue;
        const std::string city = trim(t.get("MUNICIMO").text()), uf = trim(t.get("UFIMO").text());
        if (city.empty() || uf.empty()) continue;
        const std::string code = store::municipality_code(access, city, uf);
        if (code.empty()) {
            report.note("CPF " + cpf + " item " + std::to_string(int(t.get("I7_1").number())) + ": " + city + "/" + uf);
            continue;
        }
        if (cpf != current) {
            current = cpf;
            std::string why;
            allowed = gate.enter(cpf, &why);
            if (!allowed) report.skipped(cpf, why);
        }
        if (!allowed) continue;
        if (trim(t.get("CODMIMO").text()) != code) {
            if (!t.lock_record()) {
                op.error(cp(kInUse));
                r.stopped = true;
                break;
            }
            t.put("CODMIMO", Value(code));
            t.unlock();
        }
        ++r.items;
        clients.insert(cpf);
    }
    gate.release();
    access.close(4);
    r.declarations = int(clients.size());
    r.unknown = report.notes();
    r.skipped = report.skipped_clients();
    op.message(cp("Preenchida códigos em ") + STR(r.items, 4) + " itens\nEm " + STR(r.declarations, 4) +
               cp(" declarações"));
    report.tell(op, cp("Municípios não encontrados (códigos não preenchidos):"));
    return r;
}

}  // namespace tarvo::utilities
