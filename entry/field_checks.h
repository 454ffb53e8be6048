// The field checks the declaration's forms share: the yes/no answers, the state codes,
// and the look-ups in the reference tables (municipalities, funds, countries and consular
// offices, street types, occupations, banks, statuses). Each returns true to accept; a
// refusal has told the operator. A look-up that finds nothing opens the table as a picking
// list instead of refusing: a row picked there fills the answer, leaving the list leaves
// the field as typed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Operator;
struct FormEnv;
struct BrowseColumn;

namespace store {
class Table;
}

// VE_LETRSN: empty, "S" or "N" ("Digite S de sim ou N de não").
[[nodiscard]] bool VE_LETRSN(Operator& op, std::string_view value);
// SNAO: "S" or "N" ("Digite S de sim ou N de Não").
[[nodiscard]] bool SNAO(Operator& op, std::string_view value);
// ESIMOUNAO: "S" or "N"; otherwise MENSSIMNAO(text).
[[nodiscard]] bool ESIMOUNAO(Operator& op, std::string_view value, std::string_view text);
// MENSSIMNAO: "Informe com 'S'(Sim) ou 'N'(Não) " + text; always false.
[[nodiscard]] bool MENSSIMNAO(Operator& op, std::string_view text);
// The answer's first letter upper case (' ' when empty).
char answer_letter(std::string_view value);

// VESIGLA: one of the 27 states or "EX"; no message.
[[nodiscard]] bool VESIGLA(std::string_view uf);
const std::vector<std::string>& state_codes();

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

}  // namespace tarvo
