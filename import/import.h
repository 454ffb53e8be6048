// The imports of plain files into the declarations of a data folder: the assets lists of
// other installations (text and XML), the Carnê-Leão service's monthly file, the clients'
// access codes to the online service and the digital rural cash book (LCDPR).
//
// Every reader works in two steps. It reads and judges the whole file first: each value
// is checked as the form that types it checks it (a date that exists in its year, an
// amount that cannot be negative, a code of the shipped tables, a CPF with its check
// digits); a file with a fault is refused with its line and field named, and nothing is
// changed. Only then are the client's rows replaced, all tables of the client in one
// journaled step (declarations/journal.h), while the client's lock is held and nobody has
// its declaration open. Readers never draw: messages and questions go through the
// operator of the store's access.
#pragma once

#include <string>
#include <vector>

#include "store/access.h"

namespace tarvo::import {

// The kinds of file, with the names the batch command gives them.
// The filing program's files: Declaration its declaration files and backups (".DEC", ".DBK",
// ".BAK"), Receipts the receipt numbers of a declaration file (with its ".REC"), Individuals
// the months of income from individuals of a declaration file, CarneLeaoProgram the export
// file of the authority's Carnê-Leão program, CashBookProgram the export or backup file of its
// rural cash-book program, Prefilled the authority's pre-filled declaration, Gains the capital
// gains of a declaration file, Rural its rural schedule.
enum class Kind { AssetsText, AssetsXml, CarneLeao, Ecac, Lcdpr, Declaration, Receipts, Individuals, CarneLeaoProgram, CashBookProgram, Prefilled,
                  Gains, Rural };
// "bens-txt", "bens-xml", "leao", "ecac", "lcdpr", "dec", "recibo", "rendpf", "leao-prog", "rural-prog", "pre", "gcap",
// "rural".
const char* kind_name(Kind k);
// The kind of a name; false for an unknown one.
[[nodiscard]] bool kind_of(const std::string& name, Kind& out);

// Something in a file that keeps it from being imported: the line (1-based; 0 the file as
// a whole), the field (its name in the file or the table's field) and why (code page 850).
struct Fault {
    int line = 0;
    std::string field;
    std::string why;
};
// "arquivo NAME, linha N, campo F: why" (code page 850).
std::string fault_text(const std::string& file, const Fault& f);

// What the import of one file did for one client.
struct Outcome {
    std::string cpf;       // the client (11 digits), empty when the file named none
    bool imported = false;
    int records = 0;       // rows written
    std::string why;       // why not imported (code page 850)
    // the client held it already: imported with nothing written (a plain file), or not
    // imported (last year's declaration of a client already registered; `why` says so)
    bool existing = false;
};

// Where the imports work: the destination data folder is the access's data folder; the
// shipped tables are in its installation folder; the other data folders of the folder list
// are searched for the access codes' clients.
struct ImportEnv {
    explicit ImportEnv(store::Access& access) : access(access) {}
    store::Access& access;
    std::vector<std::string> other_folders;
    int variant = 2;  // the assets text file: 1 only the properties, 2 every asset
};

// CONVARQ: the reader of `kind` on one file. The access codes' file gives one outcome per
// client line, the others one.
std::vector<Outcome> CONVARQ(ImportEnv& env, Kind kind, const std::string& path);

}  // namespace tarvo::import
