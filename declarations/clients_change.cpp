#include "declarations/clients_change.h"

#include <chrono>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/journal.h"
#include "declarations/record_image.h"
#include "store/catalogue.h"
#include "store/table.h"

namespace tarvo::declarations {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWaitTable = "Aguardando outro Terminal carregar dados...";

// Images of the open table's rows in the catalogue's layout.
std::vector<std::string> in_catalogue_layout(const store::Table& t, int number, std::vector<std::string> images) {
    const store::DbfLayout& to = catalogue_layout(number);
    if (same_layout(t.layout().fields(), to.fields())) return images;
    for (std::string& image : images) image = convert_image(t.layout(), image, to);
    return images;
}

const TableRows kNoRows;

}  // namespace

TableRow::TableRow(int table)
    : table_(table), layout_(&catalogue_layout(table)), image_(layout_->record_length(), ' ') {}

TableRow::TableRow(int table, std::string image)
    : table_(table), layout_(&catalogue_layout(table)), image_(std::move(image)) {
    image_.resize(layout_->record_length(), ' ');
}

Value TableRow::get(std::string_view field) const {
    const int i = layout_->find(field);
    if (i < 0) return Value();
    const store::FieldDef& f = layout_->field(std::size_t(i));
    return store::decode_field(f, std::string_view(image_).substr(layout_->offset(std::size_t(i)), std::size_t(f.length)));
}

std::string TableRow::text(std::string_view field) const {
    const Value v = get(field);
    return v.is_text() ? trim(v.text()) : std::string();
}

void TableRow::put(std::string_view field, const Value& value) {
    const int i = layout_->find(field);
    if (i < 0) throw store::StoreError("no field " + std::string(field) + " in table " + std::to_string(table_));
    const store::FieldDef& f = layout_->field(std::size_t(i));
    std::string buf(std::size_t(f.length), ' ');
    store::encode_field(f, value, buf.data());
    image_.replace(layout_->offset(std::size_t(i)), buf.size(), buf);
}

std::vector<int> all_declaration_tables() {
    std::vector<int> out;
    for (int n = 1; n <= 21; ++n) out.push_back(n);
    return out;
}

std::string table_file_name(int table) { return store::declaration_file(table) + ".DBF"; }

bool ClientsChange::begin(const std::vector<std::string>& cpfs, std::string& why) {
    for (const std::string& c : cpfs) cpfs_.push_back(stored_cpf(c));
    Operator& op = access_.op();
    locks_ = ClientLocks::acquire(access_.settings.data_folder, cpfs_, op, kWaitClient);
    op.status("");
    if (!locks_.held()) {
        why = cp("outro terminal está gravando ou carregando uma destas declarações");
        return false;
    }
    for (const std::string& c : cpfs_)
        if (complete_client_journals(access_, c) < 0) {
            why = cp("uma gravação anterior do CPF ") + c + cp(" não pôde ser concluída");
            return false;
        }
    return true;
}

bool ClientsChange::read(const std::string& cpf, const std::vector<int>& tables, std::string& why) {
    const std::string c = stored_cpf(cpf);
    Operator& op = access_.op();
    for (int n : tables) {
        // Another terminal may be loading or saving another client: tried for ten seconds.
        int tries = 0;
        auto keep_trying = [&] {
            op.status(kWaitTable);
            clock().sleep(1000ms);
            return ++tries < 10;
        };
        const bool was_open = n == 9 && access_.is_open(store::WorkArea{9, store::Role::Table});
        const OpenResult opened = open_data_table(access_, n, n != 9, keep_trying);
        op.status("");
        if (opened != OpenResult::Opened) {
            why = table_file_name(n) + cp(" em uso em outro terminal");
            return false;
        }
        store::Table& t = access_.area(n);
        std::vector<std::string> images;
        client_records(t, c, &images);
        TableRows& rows = read_[c][n];
        rows.clear();
        for (std::string& image : in_catalogue_layout(t, n, std::move(images))) rows.emplace_back(n, std::move(image));
        if (!was_open) access_.release(n);
    }
    return true;
}

const TableRows& ClientsChange::rows(const std::string& cpf, int table) const {
    const auto c = read_.find(stored_cpf(cpf));
    if (c == read_.end()) return kNoRows;
    const auto t = c->second.find(table);
    return t == c->second.end() ? kNoRows : t->second;
}

std::string ClientsChange::open_on(const std::string& cpf) const {
    const TableRows& reg = rows(cpf, 9);
    return reg.empty() ? std::string() : reg.front().text("NUSUAT");
}

void ClientsChange::replace(const std::string& cpf, int table, TableRows rows) {
    const std::string c = stored_cpf(cpf);
    for (TableRow& r : rows) r.put("CPF", Value(c));
    for (auto& [who, tables] : writes_)
        if (who == c) {
            tables[table] = std::move(rows);
            return;
        }
    writes_.emplace_back(c, std::map<int, TableRows>{{table, std::move(rows)}});
}

bool ClientsChange::commit(const std::vector<std::string>& keep, const std::vector<std::string>& forget) {
    if (writes_.empty()) return true;
    const std::uint64_t sequence = std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    Operation o;
    o.sequence = sequence;
    for (const auto& [cpf, tables] : writes_) {
        Journal j;
        j.cpf = cpf;
        j.terminal = access_.settings.terminal;
        j.sequence = sequence;
        for (const auto& [number, rows] : tables) {
            JournalTable jt;
            jt.number = number;
            jt.fields = catalogue_layout(number).fields();
            for (const TableRow& r : rows) {
                std::string image = r.image();
                image[0] = ' ';
                jt.records.push_back(std::move(image));
            }
            j.tables.push_back(std::move(jt));  // every row of the client replaced (no account of a load)
        }
        o.journals.push_back(std::move(j));
    }
    for (const std::string& cpf : keep) {
        Journal j;
        j.cpf = stored_cpf(cpf);
        j.terminal = access_.settings.terminal;
        j.sequence = sequence;
        for (const auto& [number, rows] : read_.at(j.cpf)) {
            JournalTable jt;
            jt.number = number;
            jt.fields = catalogue_layout(number).fields();
            for (const TableRow& r : rows) {
                std::string image = r.image();
                image[0] = ' ';
                jt.records.push_back(std::move(image));
            }
            j.tables.push_back(std::move(jt));
        }
        o.kept.push_back(std::move(j));
    }
    o.forgotten = forget;
    const std::string folder = access_.settings.data_folder;
    const std::string path = operation_path(folder, access_.settings.terminal, sequence);
    try {
        write_operation(folder, path, o);
    } catch (const std::exception& e) {
        access_.op().error(cp("Operação não gravada: ") + e.what());
        return false;
    }
    return apply_operation(access_, o, path) == ApplyResult::Done;
}

}  // namespace tarvo::declarations
