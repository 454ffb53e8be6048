// The conversion of last year's clients of this system (tables "IMPnn20" of a data folder of
// last year's edition) into this year's data folder: identification, dependants, payers,
// payments, assets and debts (last year's closing values as this year's opening values),
// capital gains still to be received and variable-income losses, the rural activity,
// notes and partition shares, and the estimate of undeclared living expenses from the
// assets.
//
// Last year's tables are read from their files without ever being opened for writing. Each
// client is judged whole (every value of its rows as the forms judge what is typed) and
// written in one journaled step: a stop at any moment leaves each client wholly converted or
// not at all, and a client already in this year's register is left alone, so a second run
// completes the rest without converting anyone twice.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/date.h"
#include "import/import.h"
#include "import/values.h"
#include "store/dbf.h"

namespace tarvo::import {

// One of last year's tables, read whole from its file (opened read-only): its layout, its
// live records and, for each CPF, their positions in stored order.
struct PriorTable {
    std::string file;  // "IMP0420.DBF"
    bool present = false;
    store::DbfLayout layout;
    std::vector<std::string> images;
    std::vector<std::uint32_t> recnos;
    std::map<std::string, std::vector<std::size_t>> by_cpf;

    // The field of a record; empty (a blank text) when last year's layout lacks it.
    Value get(std::size_t i, std::string_view field) const;
    double num(std::size_t i, std::string_view field) const;
    std::string text(std::size_t i, std::string_view field) const;  // trimmed
    const std::vector<std::size_t>& of(const std::string& cpf) const;
};

// Last year's data folder: its tables 1-21 as read.
struct PriorFolder {
    std::string folder;
    std::map<int, PriorTable> tables;
    const PriorTable& table(int n) const;
};

// The files "IMPnn20.DBF" of `folder` that a conversion needs (nn = 01 ... 05) and lacks.
std::vector<std::string> missing_prior_tables(const std::string& folder);

// Reads last year's tables of `folder`. False with why when one cannot be read (damaged:
// its header disagrees with its file) or a needed one is missing.
[[nodiscard]] bool read_prior_folder(const std::string& folder, PriorFolder& out, std::string& why);

// The folder list of last year's installation `install` (its file "DIRET" + terminal),
// read without opening it for writing: the folders in stored order. False with why when the
// file is missing ("Não encontrado o arquivo com as pastas do ano anterior") or unreadable.
[[nodiscard]] bool prior_folder_list(const std::string& install, const std::string& terminal,
                                     std::vector<std::string>& folders, std::string& why);

// The clients' earlier years (ULTANOS) of last year's installation `install`, read without
// opening it for writing. True with `out.present` false when the installation has none;
// false with why when it cannot be read.
[[nodiscard]] bool read_prior_history(const std::string& install, PriorTable& out, std::string& why);

// The answers that steer the conversion.
struct ConversionAnswers {
    char MOST_VEND = 'N';  // 'S' sold assets and paid debts carried, 'N' dropped
    char CBUSPFIS = '3';   // incomes from individuals: '1' none, '2' only rent, '3' every payer's name
};

// VE_IDADE: whether a dependant is carried (its age checked against its code, the notice
// or question told to the operator).
[[nodiscard]] bool VE_IDADE(Operator& op, int code, Date birth, const std::string& name);

// The expense texts of the asset codes (table 46, DESPBEM), by code.
std::map<int, std::string> expense_texts(store::Access& access);

// AJUS_DESP(2) on the client's assets of this year: the expense rows (table 10) of the
// assets whose code has an expense text; answers the monthly expense they add up to.
double AJUS_DESP(const std::vector<Row>& assets, const std::map<int, std::string>& expense_texts, const std::string& cpf,
                 std::vector<Row>& expenses);

// The asset (table 4) or debt (table 5) rows of last year carried into this year.
std::vector<Row> carry_assets(const PriorTable& t, const std::string& cpf, int table, char MOST_VEND);

// What one client's conversion came to.
enum class Converted { Done, Existing, Declined, Failed };

// CONV_ZORVAIR: one client from `prior` into the data folder of env.access.
Converted CONV_ZORVAIR(ImportEnv& env, const PriorFolder& prior, const std::string& cpf, const ConversionAnswers& answers,
                       std::string& why);

// The clients of last year's register, in its order.
std::vector<std::string> prior_clients(const PriorFolder& prior);

}  // namespace tarvo::import
