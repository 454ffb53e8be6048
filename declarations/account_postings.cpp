#include "declarations/account_postings.h"

#include "core/cp850.h"
#include "declarations/clients_change.h"
#include "declarations/data_tables.h"
#include "declarations/record_image.h"
#include "store/table.h"

namespace tarvo::declarations {
namespace {

template <class R>
std::vector<R> typed(const TableRows& rows, int table) {
    std::vector<R> out;
    for (const TableRow& row : rows) {
        R r;
        read_image(catalogue_layout(table), row.image(), r);
        out.push_back(std::move(r));
    }
    return out;
}

template <class R>
TableRows untyped(const std::vector<R>& records, int table) {
    TableRows out;
    for (const R& r : records) out.emplace_back(table, image_of(catalogue_layout(table), r));
    return out;
}

}  // namespace

tax::Chart load_chart(store::Access& access) {
    tax::Chart chart;
    if (!access.ABERTURA(62)) return chart;
    store::Table& t = access.area(62);
    if (t.is_open())
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            store::ContasRecord r;
            for (const auto& f : store::ContasRecord::fields()) r.set(f.name, t.get(f.name));
            chart[trim(r.CDCONTA)] = r;
        }
    access.close(62);
    return chart;
}

bool load_entries(store::Access& access, const std::string& cpf, std::vector<store::Imp13Record>& out) {
    ClientsChange look(access);
    std::string why;
    if (!look.read(cpf, {13}, why)) {
        access.op().error(why);
        return false;
    }
    out = typed<store::Imp13Record>(look.rows(cpf, 13), 13);
    return true;
}

bool save_entries(store::Access& access, const std::string& cpf, const std::vector<store::Imp13Record>& entries) {
    ClientsChange change(access);
    std::string why;
    if (!change.begin({cpf}, why)) {
        access.op().error(why);
        return false;
    }
    change.replace(cpf, 13, untyped(entries, 13));
    return change.commit();
}

int LANCAVAL(store::Access& access, const std::string& cpf, const tax::Chart& chart) {
    Operator& op = access.op();
    ClientsChange change(access);
    std::string why;
    if (!change.begin({cpf}, why) || !change.read(cpf, {9, 1, 2, 3, 6, 13}, why)) {
        op.error(why);
        return -1;
    }
    const std::string terminal = change.open_on(cpf);
    if (!terminal.empty()) {
        op.error(cp("Declaração aberta no terminal ") + terminal + cp(". Feche-a antes de transferir os lançamentos."));
        return -1;
    }
    std::vector<store::Imp13Record> entries = typed<store::Imp13Record>(change.rows(cpf, 13), 13);
    tax::PostingTargets targets;
    const auto summary = typed<store::Imp01Record>(change.rows(cpf, 1), 1);
    if (!summary.empty()) targets.summary = summary.front();
    targets.income = typed<store::Imp02Record>(change.rows(cpf, 2), 2);
    targets.dependants = typed<store::Imp03Record>(change.rows(cpf, 3), 3);
    targets.payments = typed<store::Imp06Record>(change.rows(cpf, 6), 6);
    const std::string stored = stored_cpf(cpf);
    int count = 0;
    try {
        count = tax::post_entries(op, chart, stored, entries, targets);
        if (count > 0) {
            if (targets.summary) {
                TableRows rows = untyped(std::vector<store::Imp01Record>{*targets.summary}, 1);
                // A second summary record (written by another program) stays as it was.
                const TableRows& before = change.rows(cpf, 1);
                for (std::size_t i = 1; i < before.size(); ++i) rows.push_back(before[i]);
                change.replace(cpf, 1, std::move(rows));
            }
            change.replace(cpf, 2, untyped(targets.income, 2));
            change.replace(cpf, 6, untyped(targets.payments, 6));
            change.replace(cpf, 13, untyped(entries, 13));
        }
    } catch (const std::exception& e) {
        op.error(cp("Valor não cabe no campo: ") + e.what());
        return -1;
    }
    if (count > 0 && !change.commit()) return -1;
    op.message(tax::posting_message(count));
    return count;
}

}  // namespace tarvo::declarations
