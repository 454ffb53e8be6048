// The readers of the plain files besides the assets lists (import/assets.h).
#pragma once

#include <string>
#include <vector>

#include "import/import.h"

namespace tarvo::import {

// LE_LEAO: the Carnê-Leão service's monthly file (CPF + "Leao.txt"): one income from an
// individual per line, "month;payer's name;payer's CPF;value;", until a line "99" or an
// empty line; each becomes an income line of the client (kind "F", work).
Outcome LE_LEAO(ImportEnv& env, const std::string& path);

// LE_ECAC: the clients' access codes to the online service (the file "ECAC.TXT"): per line
// the CPF, the access code, the password and its expiry date, separated by the character at
// position 12. Each client found in the data folder, or else in another folder of the folder
// list, gets them in its register; one outcome per line read. Codes and passwords are never
// shown in a message.
std::vector<Outcome> LE_ECAC(ImportEnv& env, const std::string& path);

// LE_LCDPR / CONV_LCDPR: the digital rural cash book ("LCDPR" text file of the authority's
// layout) into the client it names: its properties (with their partners), bank accounts,
// entries and months replace the client's rural rows; the register gets the address when it
// has none, and the rural activity. A client not registered is created after asking.
Outcome LE_LCDPR(ImportEnv& env, const std::string& path);

// The first record of an LCDPR file ("0000"): the CPF, the name, the kind of file and the
// year, for the choice list. False when the file does not start with one.
struct LcdprHeader {
    std::string cpf, name, kind, year;
};
[[nodiscard]] bool LCDPR_HEADER(const std::string& path, LcdprHeader& out);

}  // namespace tarvo::import
