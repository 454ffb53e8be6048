// The municipality codes of the assets (CODMIMO) filled from their municipality and state
// over the clients of the data folder, so that the declarations go to the filing program
// with them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/operator.h"
#include "store/access.h"

namespace tarvo::utilities {

// What the pass did for one client.
struct ClientCities {
    int items = 0;        // assets whose code is stored
    int unknown = 0;      // assets whose municipality was not found
    std::string skipped;  // why the client was left as it was (empty: it was not)
};

struct CityCodeResult {
    bool opened = false;     // the assets table could be opened
    bool stopped = false;    // a record held by another terminal stopped the pass
    int items = 0;           // assets whose municipality was found (their code stored)
    int declarations = 0;    // distinct clients of those assets
    std::vector<std::string> unknown;  // "CPF item N: MUNICIPIO/UF" not found in the tables
    std::vector<std::string> skipped;  // clients left as they were, with the reason
    std::map<std::string, ClientCities> clients;  // the clients with assets to fill, by CPF
};

// Every asset of the data folder (of the clients `cpfs`, found through the assets' index,
// or of every client when empty) whose
// municipality and state are filled gets the code the municipality tables give for them;
// an asset whose municipality is not found keeps its code and is named. Clients whose
// declaration is open or being saved elsewhere are left as they are. A record another
// terminal holds stops the pass. Reports "Preenchida códigos em NNNN itens" /
// "Em NNNN declarações", then what was not found or not changed.
CityCodeResult fill_city_codes(store::Access& access, Operator& op, const std::vector<std::string>& cpfs = {});

}  // namespace tarvo::utilities
