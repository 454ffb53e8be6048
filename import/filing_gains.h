// The capital-gain statements (records 60 to 75) and the rural schedule (records 50 to 56) of
// the filing program's declaration files: read into the capital-gain tables 7 and 8 and the
// rural tables 15 to 18, for the declaration import and on their own (the capital-gain and the
// rural-only imports).
//
// A file of the previous exercise carries only what goes on: the sales still being received
// in instalments (a sale paid in full, at once or with its last instalment, is not carried),
// the herd's closing stock as the opening one, the properties, assets and the debts still owed.
// A file of the current exercise gives every sale with its months and the whole schedule.
//
// Everything is read and judged before anything is written. A record that names a sale the
// file does not give (or one not carried) is told with its line and passed over; a value a
// form would refuse refuses the file.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "import/client_rows.h"
#include "import/filing_file.h"
#include "import/filing_reader.h"
#include "import/import.h"

namespace tarvo::import {

// What the capital-gain records give.
struct GainsRead {
    bool given = false;      // the file has capital-gain records: the client's sales are replaced
    std::vector<Row> sales;  // table 7, TIPO_BEM 1, 2, 3 and 5
    std::vector<Row> lots;   // table 8, the cost lots and share movements of those sales
};

// What the rural records give.
struct RuralRead {
    bool given = false;
    bool current = false;                  // the result rows of table 15 replaced, not completed
    std::vector<Row> properties;           // table 16, replaced when `has_properties`
    std::vector<Row> assets, debts;        // tables 17 and 18, replaced when given
    bool has_properties = false, has_assets = false, has_debts = false;
    // Table 15: per place ("S" Brazil, "N" abroad) the values the records set, in order.
    std::map<std::string, std::vector<std::pair<std::string, Value>>> results;
    // Record 56: the results abroad by country, for the first property abroad without a country.
    std::vector<std::vector<std::pair<std::string, Value>>> countries;
    std::vector<int> country_lines;
    bool abroad = false;  // a property abroad
};

// Records that were passed over for naming a sale the file does not give, told to the operator
// once the file is imported.
using Notes = std::vector<Fault>;

// CONV_GANHO: the records 60 to 75 of `records`. `cpf` and `name` are the declarant's (the
// buyer of his own redemptions).
void CONV_GANHO(Reader& rd, const std::vector<FilingRecord>& records, const std::string& cpf, const std::string& name,
                GainsRead& out, Notes& notes);
// CONV_RURAL: the records 50 to 56 of `records`.
void CONV_RURAL(Reader& rd, const std::vector<FilingRecord>& records, const std::string& cpf, RuralRead& out);

// Whether a client's row of table 7 is one of the sales a file's gains replace.
bool replaced_sale(const Row& row, const GainsRead& gains);

// The client's cost lots, rural rows and register fields replaced in `change` as `gains` and
// `rural` give them (table 7 is the caller's, which merges it with the variable income); the
// register `reg` gets the rural marks. A result abroad no property abroad can take is a note.
// False with why when the client's rows cannot be read.
[[nodiscard]] bool write_gains_rural(ClientChange& change, const GainsRead& gains, const RuralRead& rural, Row& reg, Faults& faults,
                                     Notes& notes, std::string& why);

// The notes of passed-over records told to the operator.
void tell_notes(Operator& op, const std::string& file, const Notes& notes);

// Kind 2: the capital gains of a current-year declaration file into a client of the data
// folder, of another folder of the folder list, or a new one when the operator agrees. Kind 4:
// the rural schedule of a declaration file into the client (created when missing).
Outcome convert_gains(ImportEnv& env, const FilingFile& f);
Outcome convert_rural(ImportEnv& env, const FilingFile& f);

}  // namespace tarvo::import
