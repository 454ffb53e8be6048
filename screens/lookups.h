// Look-ups the lists make while a cell is edited: the declaration's people (dependants,
// alimony recipients), the code tables (dependant relationships, payment codes), the
// office's stored payers and payees and the bank table, each offered as a picking list
// when the typed value is not found.
#pragma once

#include <optional>
#include <string>

#include "core/value.h"

namespace tarvo {

class ListEditor;
struct ListEnv;

namespace store {
class Access;
class Table;
}  // namespace store

// A table of the catalogue open in its own work area for the lifetime of this object
// (left open when it was open already).
class OpenTable {
public:
    OpenTable(store::Access& access, int number);
    ~OpenTable();
    OpenTable(const OpenTable&) = delete;
    OpenTable& operator=(const OpenTable&) = delete;
    store::Table* get() { return table_; }
    explicit operator bool() const { return table_ != nullptr; }

private:
    store::Access& access_;
    int number_;
    bool opened_ = false;
    store::Table* table_ = nullptr;
};

// The kinds of people of the dependants' table.
enum class People {
    Dependants,  // relationship codes below 98
    Alimony,     // 98 and 99 (recipients in Brazil and abroad)
};

// The picking list of the declaration's dependants or alimony recipients; the CPF picked.
// Opened for a CPF that is not among them (`refused`), it starts on no one.
[[nodiscard]] std::optional<std::string> pick_person(ListEnv& env, People who, const std::string& refused = {});

// VE_RELDEP: the CPF in `cpf` is verified (not obligatory) and looked up among the
// dependants (mode 1) or alimony recipients (mode 2). An empty value opens the picking
// list; a CPF that is not there is told ("CPF digitado não consta na relação dos " +
// "dependentes"/"alimentandos") and the list opens; the picked or found CPF goes into
// `cpf`. False keeps the cursor in the cell.
bool VE_RELDEP(ListEditor& ed, Value& cpf, int mode);

// A code of a code table (46 asset codes, 47 dependant relationships, 48 debt codes, 49
// payment codes): found, its description is shown in a box titled "Descrição" beside the
// cell; not found, the table opens as a picking list. Answers the code found or picked;
// nothing when no code was picked. A table that cannot be opened accepts the code as typed.
[[nodiscard]] std::optional<int> look_up_code(ListEditor& ed, int table, int code);

// A country code of the country table: found, its name is shown in a box beside the cell;
// not found, the table opens as a picking list. Answers the code found or picked; nothing
// when none was picked. A table that cannot be opened accepts the code as typed.
[[nodiscard]] std::optional<std::string> look_up_country(ListEditor& ed, const std::string& code);

// The stored payers (AUXFON) and payees (AUXPAG): added unless one of that name is there
// (true when added).
[[nodiscard]] bool add_payer(store::Access& access, const std::string& name, const std::string& document);
[[nodiscard]] bool add_payee(store::Access& access, const std::string& name, const std::string& document, int code);

// Picking lists of the stored payers (in name order, or showing the CNPJ first) and
// payees: the record picked, on its table.
struct Picked {
    std::string name, document;
    int code = 0;
};
[[nodiscard]] std::optional<Picked> pick_payer(ListEnv& env, bool document_first);
[[nodiscard]] std::optional<Picked> pick_payee(ListEnv& env);
// The bank table opened at `name` (name order): the bank's name and CNPJ.
[[nodiscard]] std::optional<Picked> pick_bank(ListEnv& env, const std::string& name);

}  // namespace tarvo
