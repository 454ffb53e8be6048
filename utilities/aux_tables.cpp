#include "utilities/aux_tables.h"

#include <set>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "declarations/journal.h"
#include "core/ids.h"
#include "store/table.h"
#include "utilities/client_gate.h"
#include "utilities/pass_report.h"

namespace tarvo::utilities {
namespace {

// The digits of a number; empty when it has none.
std::string digits(const std::string& text) { return trim(TIRA_PONTO(text)); }

bool open_table(store::Access& access, int table, bool exclusive) {
    return access.ABERTURA(table, exclusive) && access.is_open(store::WorkArea{table, store::Role::Table});
}

}  // namespace

const char* id_field(int table) { return table == kAuxBanco ? "CNPJ" : "CGCCPF"; }

int remove_repeated_ids(store::Access& access, Operator& op, int table) {
    if (!open_table(access, table, true)) return -1;
    store::Table& t = access.area(table);
    const char* field = id_field(table);
    std::set<std::string> kept;
    int removed = 0;
    t.set_order(0);  // the first record of a number in the file is the one kept
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string d = digits(t.get(field).text());
        if (d.empty() || kept.insert(d).second) continue;
        t.delete_record();
        ++removed;
    }
    if (removed > 0) t.pack();
    access.close(table);
    op.message("Excluidos " + count_text(removed, 3) + " CNPJs");
    return removed;
}

int transfer_ids(store::Access& access, Operator& op, bool to_banks) {
    const int from_n = to_banks ? kAuxFon : kAuxBanco, to_n = to_banks ? kAuxBanco : kAuxFon;
    if (!open_table(access, from_n, false) || !open_table(access, to_n, false)) {
        access.close(from_n);
        access.close(to_n);
        return -1;
    }
    store::Table& from = access.area(from_n);
    store::Table& to = access.area(to_n);
    std::set<std::string> present;
    to.set_order(0);
    for (to.go_top(); !to.eof(); to.skip()) present.insert(digits(to.get(id_field(to_n)).text()));
    std::vector<std::pair<std::string, std::string>> wanted;  // digits, name
    from.set_order(0);
    for (from.go_top(); !from.eof(); from.skip()) {
        const std::string d = digits(from.get(id_field(from_n)).text());
        if (d.size() == 14 && present.insert(d).second) wanted.emplace_back(d, trim(from.get("NOME").text()));
    }
    int added = 0;
    for (const auto& [d, name] : wanted) {
        if (!access.ADD_REC(to, 5)) {
            op.error(cp("Não foi possível incluir na lista: outro terminal a está usando."));
            break;
        }
        to.put(id_field(to_n), Value(to_banks ? d : CONTAPONTO(d)));
        to.put("NOME", Value(to_banks ? substr(name, 1, 30) : name));
        to.unlock();
        ++added;
    }
    access.close(from_n);
    access.close(to_n);
    op.message("Incluidos " + std::to_string(added) + " CNPJs");
    return added;
}

int fix_bank_ids(store::Access& access, Operator& op) {
    (void)declarations::complete_pending_saves(access);
    ClientGate gate(access);
    if (!open_table(access, 4, true)) return -1;
    store::Table& t = access.area(4);
    PassReport report;
    int count = 0;
    std::string current;
    bool allowed = false;
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string value = trim(t.get("CPF_CNPJ").text());
        if (value.size() != 18) continue;
        const std::string cpf = trim(t.get("CPF").text());
        if (cpf != current) {
            current = cpf;
            std::string why;
            allowed = gate.enter(cpf, &why);
            if (!allowed) report.skipped(cpf, why);
        }
        if (!allowed) continue;
        t.put("CPF_CNPJ", Value(digits(value)));
        t.commit();
        ++count;
    }
    gate.release();
    access.close(4);
    op.message(count == 0 ? std::string("Sem ocorrencias!") : count_text(count, 4) + " ocorrencias");
    report.tell(op);
    return count;
}

}  // namespace tarvo::utilities
