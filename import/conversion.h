// The previous-year conversion: the declarations the clients filed with the authority's
// filing program turned into this program's declarations.
//
// A file of the previous exercise becomes a new declaration of the current one: the
// identification, payers, dependants, assets and debts are carried over, last year's closing
// values become this year's opening values, and the amounts that must be typed again are the
// placeholder 0.01. A file of the current exercise is taken whole, with all its amounts, over
// what the client had. Each file is read and judged whole first (control numbers, the values
// as the forms judge them); only then are the client's tables replaced in one journaled step.
#pragma once

#include <string>
#include <vector>

#include "import/filing_file.h"
#include "import/import.h"

namespace tarvo::import {

// The kinds of CONVDISCO.
enum ConvKind { kConvDeclaration = 1, kConvGains = 2, kConvReceipts = 3, kConvRural = 4, kConvPrefilled = 5,
                kConvIndividuals = 8, kConvCarneLeao = 10, kConvCashBook = 11 };

// FAZCONV(kind) on one file. Kind 1: the declaration. Kind 3: the receipt numbers (and, for a
// file of the current exercise, its ".REC" receipt file) of a registered client. Kind 8: the
// months of income from individuals of a current-year declaration. Kind 10: the Carnê-Leão
// program's export file of the base year, for a registered client. Kind 11: the rural
// cash-book program's export or backup file of the base year, for a registered client.
Outcome FAZCONV(ImportEnv& env, int kind, const std::string& path);

// One row of the choice list of LEIA_DISCO.
struct FoundDeclaration {
    std::string file;     // the file's name
    std::string cpf, name;
    std::string origin;   // ORIGEM: "IRPF " / "Final" / "Saida" + model text + year
    bool rectifying = false;
};
// LEIA_DISCO's listing: the ".DBK", ".DEC" and ".BAK" files of `folder` (names matched
// without regard to case, in name order) of the previous or the current exercise that begin
// with the header and the identification; a rectifying declaration hides the original of the
// same CPF. A file that cannot be read is left out. Kind 10: the Carnê-Leão program's export
// files of the base year ("EXPORTA-IRPF" + this year at the name's 28th character); kind 11:
// the rural cash-book program's export and backup files of the base year.
std::vector<FoundDeclaration> LEIA_DISCO(const std::string& folder, int* total = nullptr, int kind = kConvDeclaration);

}  // namespace tarvo::import
