#include "import/client_rows.h"

#include <chrono>

#include "core/cp850.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/journal.h"
#include "declarations/record_image.h"
#include "store/table.h"

namespace tarvo::import {
namespace {

constexpr const char* kWaitTable = "Aguardando outro Terminal carregar dados...";

// The images of a table's rows in the catalogue's layout.
std::vector<std::string> in_catalogue_layout(const store::Table& t, int number, std::vector<std::string> images) {
    const store::DbfLayout& to = declarations::catalogue_layout(number);
    if (declarations::same_layout(t.layout().fields(), to.fields())) return images;
    for (std::string& image : images) image = declarations::convert_image(t.layout(), image, to);
    return images;
}

}  // namespace

bool ClientChange::begin(const std::string& cpf, std::string& why, bool only_reading) {
    cpf_ = cpf;
    Operator& op = access_.op();
    lock_ = declarations::ClientLock::acquire(access_.settings.data_folder, cpf, op, declarations::kWaitClient);
    op.status("");
    if (!lock_.held()) {
        why = cp("outro terminal está gravando ou carregando esta declaração");
        return false;
    }
    if (declarations::complete_client_journals(access_, cpf) < 0) {
        why = cp("uma gravação anterior desta declaração não pôde ser concluída");
        return false;
    }
    const declarations::OpenResult opened =
        declarations::open_data_table(access_, 9, false, declarations::wait_on_status_line(op, kWaitTable));
    if (opened != declarations::OpenResult::Opened) {
        why = cp("o cadastro de contribuintes não pôde ser aberto");
        return false;
    }
    store::Table& t = access_.area(9);
    std::vector<std::string> images;
    declarations::client_records(t, cpf, &images);
    registered_ = !images.empty();
    if (registered_) {
        register_ = Row(9, in_catalogue_layout(t, 9, images).front());
        register_read_ = stored_image(9, register_.image());
        const std::string terminal = register_.text("NUSUAT");
        if (!terminal.empty() && !only_reading) {
            why = cp("declaração aberta no terminal ") + terminal;
            return false;
        }
    }
    return true;
}

bool ClientChange::begin_registered(const std::string& cpf, int table, std::vector<Row>& rows, const std::string& file,
                                    std::string& why) {
    if (begin(cpf, why) && !registered()) why = cp("contribuinte não cadastrado na pasta");
    if (why.empty() && this->rows(table, rows, why)) return true;
    access_.op().error("CPF " + cpf + ": " + why + cp(". Nada foi importado de ") + file);
    return false;
}

bool ClientChange::rows(int table, std::vector<Row>& out, std::string& why) {
    out.clear();
    const declarations::OpenResult opened =
        declarations::open_data_table(access_, table, true, declarations::wait_on_status_line(access_.op(), kWaitTable));
    if (opened != declarations::OpenResult::Opened) {
        why = cp("a tabela IMP") + (table < 10 ? "0" : "") + std::to_string(table) + cp(" não pôde ser aberta");
        return false;
    }
    store::Table& t = access_.area(table);
    std::vector<std::string> images;
    declarations::client_records(t, cpf_, &images);
    std::vector<std::string>& read = read_[table];
    read.clear();
    for (std::string& image : in_catalogue_layout(t, table, std::move(images))) {
        read.push_back(stored_image(table, image));
        out.emplace_back(table, std::move(image));
    }
    access_.release(table);
    return true;
}

std::string ClientChange::stored_image(int number, const std::string& image) const {
    Row r(number, image);
    Faults ignored;
    r.put("CPF", Value(cpf_), ignored, 0);
    std::string bytes = r.image();
    bytes[0] = ' ';
    return bytes;
}

bool ClientChange::unchanged() {
    if (write_register_ && (!registered_ || stored_image(9, register_.image()) != register_read_)) return false;
    for (const auto& [number, images] : tables_) {
        if (!read_.count(number)) {
            std::vector<Row> ignored;
            std::string why;
            if (!rows(number, ignored, why)) return false;
        }
        const std::vector<std::string>& before = read_.at(number);
        if (before.size() != images.size()) return false;
        for (std::size_t i = 0; i < images.size(); ++i)
            if (stored_image(number, images[i]) != before[i]) return false;
    }
    return true;
}

void ClientChange::replace(int table, const std::vector<Row>& rows) {
    std::vector<std::string>& images = tables_[table];
    images.clear();
    for (const Row& r : rows) images.push_back(r.image());
}

void ClientChange::write_register(const Row& row) {
    register_ = row;
    write_register_ = true;
}

bool ClientChange::commit() {
    declarations::Journal j;
    j.cpf = declarations::stored_cpf(cpf_);
    j.terminal = access_.settings.terminal;
    j.sequence = std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // Every row belongs to the client, live.
    const auto add = [&](int number, const std::vector<std::string>& images) {
        declarations::JournalTable jt;
        jt.number = number;
        jt.fields = declarations::catalogue_layout(number).fields();
        for (const std::string& image : images) jt.records.push_back(stored_image(number, image));
        j.tables.push_back(std::move(jt));
    };
    for (const auto& [number, images] : tables_) add(number, images);
    if (write_register_) add(9, {register_.image()});
    if (j.tables.empty()) return true;
    const std::string folder = access_.settings.data_folder;
    try {
        declarations::write_journal(folder, j);
    } catch (const std::exception& e) {
        access_.op().error(cp("Importação não gravada: ") + e.what());
        return false;
    }
    return declarations::apply_journal(access_, j, declarations::journal_path(folder, j.cpf, j.terminal)) ==
           declarations::ApplyResult::Done;
}

}  // namespace tarvo::import
