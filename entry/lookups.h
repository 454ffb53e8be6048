// The look-ups in the reference tables, for the lists and the forms alike: the declaration's
// people (dependants, alimony recipients), the code tables (asset, dependant, debt and
// payment codes), countries, the office's stored payers and payees and the bank table as the
// lists look them up while a cell is edited; municipalities, funds, countries and consular
// offices, street types and the code tables as the forms look them up. A look-up that finds
// nothing opens the table as a picking list instead of refusing: a row picked there fills
// the answer, leaving the list leaves the value as typed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"

namespace tarvo {

class ListEditor;
struct ListEnv;
struct FormEnv;
struct BrowseColumn;
struct Ui;

namespace store {
class Access;
class Table;
}  // namespace store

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

// A reference table as a picking list: true when a row was taken (the caller reads it in
// `take`). `filter` limits the rows. The table is opened for the look-up and closed after.
// Opened for a value that was not found, `why` says so under the list, which starts near
// the value `typed` with no row chosen.
bool pick_reference(FormEnv& env, int table, const std::string& title, std::vector<BrowseColumn> columns,
                    const std::function<bool(const store::Table&)>& filter,
                    const std::function<void(const store::Table&)>& take, const std::string& alt_file = {},
                    const std::string& why = {}, const std::string& typed = {});
// A list of texts to pick from: the index of the one taken, -1 after Esc.
int pick_text(FormEnv& env, const std::string& title, const std::vector<std::string>& rows, int start = 0);
// The first row of a reference table meeting `match`, read by `take`; false when none.
bool find_reference(FormEnv& env, int table, const std::function<bool(const store::Table&)>& match,
                    const std::function<void(const store::Table&)>& take, const std::string& alt_file = {});

// VEESTADO: the municipality `name` of state `uf` (names compared without accents and in
// any case: "SAO PAULO" is "São Paulo"). Found: the name as the table writes it and its
// code. An invalid state opens the list of the states (the state picked replaces it); a
// name not found opens the state's municipalities near the name typed. True unless the
// state stays invalid.
[[nodiscard]] bool VEESTADO(FormEnv& env, std::string& uf, std::string& name, std::string& code);

// VEEST: the fund of a direct donation (kind 1 children's funds, 2 the elderly's): with an
// empty city the state's fund, else the municipality's; its CNPJ into `cnpj`. A miss opens
// the funds of that state. False when no fund was found or picked.
[[nodiscard]] bool VEEST(FormEnv& env, int kind, const std::string& uf, std::string& city, std::string& cnpj);

// VE_PAIS: a country code of the country table (mode 1 also the consular office `emb`, of
// the office table); an empty code is accepted and clears the names. A code not found
// opens the list. The names found go to `country` and `office` ("city - country -
// representation").
bool VE_PAIS(FormEnv& env, int mode, std::string& code, std::string& country, std::string* emb = nullptr,
             std::string* office = nullptr);

// VELOGRA: a street type of the street-type table (found ignoring case and accents; the table's
// spelling is taken); a miss opens the list.
bool VELOGRA(FormEnv& env, std::string& type);

// A code of a reference table with its description: looked up by code, or, with an empty
// code, by the description (prefix, ignoring case); a miss opens the list. True when found
// or picked (code and description filled); false when the list was left without a choice.
struct CodeTable {
    int table = 0;
    std::string code_field, text_field;
    std::string title;
    std::vector<BrowseColumn> columns;
    std::function<bool(const store::Table&)> filter;  // rows that may be taken
};
[[nodiscard]] bool lookup_code(FormEnv& env, const CodeTable& t, std::string& code, std::string& text);
// The same outside a declaration, over the tables of `access`.
[[nodiscard]] bool lookup_code(Ui& ui, store::Access& access, const CodeTable& t, std::string& code, std::string& text);

// The status register (table 66) as a code table: its pick list shows "Cod." and "Estatus",
// wherever a status code is typed.
CodeTable status_codes();

}  // namespace tarvo
