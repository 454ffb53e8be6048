// A change to the stored declarations of one or several clients of the data folder made in
// one step: every client's lock is held (no save or load of them runs meanwhile), their
// unfinished saves are completed first, every table the change reads is opened exclusively
// before anything is written (one that cannot be opened changes nothing and is named), and
// the new rows go through one operation journal (journal_format.h), so that a crash leaves
// each client wholly as before or wholly as changed, the register record written last.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "declarations/client_lock.h"
#include "store/access.h"
#include "store/dbf.h"

namespace tarvo::declarations {

// A record of a declaration table (1-21) as an image in the catalogue's layout.
class TableRow {
public:
    explicit TableRow(int table);
    TableRow(int table, std::string image);
    int table() const { return table_; }
    const std::string& image() const { return image_; }
    bool has(std::string_view field) const { return layout_->find(field) >= 0; }
    Value get(std::string_view field) const;
    std::string text(std::string_view field) const;  // trimmed
    double number(std::string_view field) const { return get(field).number(); }
    // Throws store::ValueTooLarge for a number wider than its field; texts are cut.
    void put(std::string_view field, const Value& value);

private:
    int table_;
    const store::DbfLayout* layout_;
    std::string image_;
};

using TableRows = std::vector<TableRow>;

class ClientsChange {
public:
    explicit ClientsChange(store::Access& access) : access_(access) {}

    // Takes the clients' locks (waiting on the status line; Esc gives up) and completes
    // their unfinished saves. False with why (code page 850).
    [[nodiscard]] bool begin(const std::vector<std::string>& cpfs, std::string& why);

    // Reads the client's rows of the tables, each opened exclusively in turn (tried for a
    // while when another terminal has it); false with why naming the first that could not
    // be opened. Table 9 gives the client's register record(s).
    [[nodiscard]] bool read(const std::string& cpf, const std::vector<int>& tables, std::string& why);
    const TableRows& rows(const std::string& cpf, int table) const;
    bool registered(const std::string& cpf) const { return !rows(cpf, 9).empty(); }
    // The terminal that has the client's declaration open (NUSUAT), empty when none.
    std::string open_on(const std::string& cpf) const;

    // What the change writes: the client's rows of a table replaced whole (each row gets
    // the client's CPF). Table 9: no row takes the client out of the register.
    void replace(const std::string& cpf, int table, TableRows rows);
    bool changes() const { return !writes_.empty(); }

    // The operation journal, then each client's tables. False when it could not be written
    // (told to the operator): nothing changed, or the change is completed by the next
    // terminal to open the folder.
    // `keep`: clients whose declaration as read is kept aside for a recovery (a deletion);
    // `forget`: kept declarations (file names) the change uses up (a recovery).
    [[nodiscard]] bool commit(const std::vector<std::string>& keep = {}, const std::vector<std::string>& forget = {});

private:
    store::Access& access_;
    std::vector<std::string> cpfs_;
    ClientLocks locks_;
    std::map<std::string, std::map<int, TableRows>> read_;
    std::vector<std::pair<std::string, std::map<int, TableRows>>> writes_;  // in the order first replaced
};

// Every table of a stored declaration (1-21), the register among them.
std::vector<int> all_declaration_tables();

// "IMP" + two-digit number + year + ".DBF", upper case, as messages name a table.
std::string table_file_name(int table);

}  // namespace tarvo::declarations
