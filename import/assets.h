// The assets lists exchanged between installations: the text file "Bens" + CPF + ".TXT"
// (one asset a line, fields separated by TAB) and the XML file "Bens" + CPF + ".XML" (a
// root <bens> with one <item> element an asset), read into the client's assets (table 4)
// and written from them by the export of the item lists.
//
// Text line fields, in order: 1 CPF, 2 item number, 3 discrimination, 4 value on 31/12 of
// the previous year, 5 value on 31/12 of the base year (amounts: their digits divided by
// 100), 6 asset code, 7 street, 8 number, 9 complement, 10 district, 11 postal code, 12
// municipality, 13 state, 14 country code, 15 IPTU number, 16 NIRF, 17 acquisition date
// (dd/mm/yyyy), 18 area, 19 unit (S square metres, N hectares), 20 registered (S/N), 21
// registration number, 22 registry book, 23 notary office; for every asset also 24
// RENAVAM, 25 boat registration, 26 aircraft registration, 27 branch, 28 account, 29 its
// check digit, 30 CPF/CNPJ of the institution or debtor. The XML item carries the same
// values in attributes (asset_attributes()).
#pragma once

#include <string>
#include <vector>

#include "import/import.h"
#include "import/values.h"

namespace tarvo::import {

// One asset field of the files: its place in the text line, its XML attribute and the
// table's field it goes to ("" for the CPF and the fields placed by rule).
struct AssetAttribute {
    int index;
    const char* xml;
    const char* field;
};
const std::vector<AssetAttribute>& asset_attributes();

// The CPF that a file name carries at characters `first` to first + 10: 11 digits with
// right check digits; empty otherwise.
std::string cpf_of_name(const std::string& name, std::size_t first);

// LE_TXT: the assets text file into the client its name names ("Bens" + CPF). Variant 1
// (only the properties) replaces the client's asset of the same item number or adds one;
// variant 2 (every asset) replaces the client's assets list with the file's. A line with
// fewer than 23 fields, an empty line or a CPF of zeros ends the file.
Outcome LE_TXT(ImportEnv& env, const std::string& path, int variant);

// LE_XML: the assets XML file into the client its name names; the list replaced with the
// file's items. A client without assets is asked first whether to create the list.
Outcome LE_XML(ImportEnv& env, const std::string& path);

// The files of one client's assets (table 4 rows, in their order) as the export writes
// them: the text lines in Windows-1252 (CR LF), the XML document in UTF-8.
std::string assets_text(const std::vector<Row>& assets);
std::string assets_xml(const std::vector<Row>& assets);

}  // namespace tarvo::import
