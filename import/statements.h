// The employers' income statements: the statement table (FOLHAPG, one row per taxpayer and
// paying source), filled from the delimited file "FOLHA.TXT" or typed on the statement form,
// and transferred into the declarations of the data folder (TRANSFERE): the payer's income
// item, extra items for the described exempt and exclusive amounts, an item for income
// received cumulatively, the alimony and private-pension payments.
//
// The file is read and judged whole before the statement table changes; a statement with a
// value the form would refuse (a CPF or CNPJ without its check digits, a negative amount)
// is listed with its line and field and left out, never stored. A statement leaves the table
// only once it was written into a declaration, or skipped on purpose because its client was
// already registered; the others stay, listed, for a later transfer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/import.h"
#include "import/values.h"

namespace tarvo::store {
class Table;
}

namespace tarvo::import {

inline constexpr int kStatementTable = 63;

// The layout of "FOLHA.TXT": the statement table's fields in the order of the file, each
// with the text of the layout help.
struct StatementField {
    const char* field;
    const char* help;
};
const std::vector<StatementField>& statement_fields();
// The layout help: "Conteudo            Tipo tamanho", a rule, one line per field.
std::vector<std::string> statement_layout_help();

// One statement of the file with the line it came from.
struct Statement {
    int line = 0;
    Row row{kStatementTable};
};

// Reads and judges the whole file: the statements that pass, and the faults of those that
// do not (each with its line and field). False when the file itself cannot be read (`faults`
// holds why, line 0).
[[nodiscard]] bool read_statements(const std::string& path, std::vector<Statement>& good, Faults& faults);

// The checks of one statement (stored or read): CPF, CNPJ, amounts; faults of `line`.
void judge_statement(const Row& st, Faults& faults, int line);

// IMPORTA for a file: the statements that pass replace the statement table's rows (in one
// replacement of its file); those that do not are listed. `o.records` = statements stored;
// `o.imported` is false when the file could not be read or some statement was refused.
Outcome IMPORTA(ImportEnv& env, const std::string& path);

// GRAVA_DADO: a statement typed on the form stored in the statement table `t` (open
// exclusively): over the statement loaded for editing (record `edited`), or appended when
// it is a new paying source (`edited` 0) or the loaded one is gone. A statement with a
// value the form refuses (an empty or wrong CPF or CNPJ, a negative amount) is not stored:
// false with its faults.
[[nodiscard]] bool GRAVA_DADO(store::Table& t, const Row& st, std::uint32_t edited, Faults& faults);

// What to do with the statements of clients the transfer finds.
struct TransferAnswers {
    bool skip_registered = true;  // "Sim - Salte o CPF": clients of this data folder are left alone
    // Clients registered nowhere: 0 ask each, 1 include all ("inclui Todos"), 2 skip all
    // ("Pula todos").
    int unregistered = 0;
};

// What the transfer did (the box "Transferência").
struct TransferCounts {
    int read = 0, skipped = 0, invalid = 0, written = 0, fresh = 0;
    bool abandoned = false;
    // The statements left in the table, one line each: "CPF;CNPJ;why".
    std::vector<std::string> left;
};

// TRANSFERE: every statement of the table into its client's declaration (in the data folder,
// or in another folder of env.other_folders where the client is registered).
TransferCounts TRANSFERE(ImportEnv& env, TransferAnswers answers);

// GRAVA_VALOR / TRANSF_DADO on the client's rows: the statement written into its income
// items (table 2) and payments (table 6).
void GRAVA_VALOR(const Row& st, const std::string& cpf, std::vector<Row>& items, std::vector<Row>& payments);

}  // namespace tarvo::import
