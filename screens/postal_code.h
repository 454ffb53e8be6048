// The postal-code lookup: a typed CEP asks the postal-code web service for the state, city,
// street and district, and fills an address with them. A convenience only: any failure is
// shown to the operator and leaves every field of the address as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.h"

namespace tarvo {

class Operator;
class Declaration;
class FormRun;
struct FormEnv;
namespace store {
class Table;
}

// The service and whether it may be used. An empty address, or `active` false (the office
// turned internet use off, or the operator turned the lookup off for this run): no lookup.
struct CepService {
    std::string base_url;  // "http://host[:port][/folder]"; the request goes to /web_cep.php
    HttpLimits limits;
    bool active = true;
};

// CONSULTARCEP(cep, current district): {result code, state, city, street type, street,
// district, result text}, code page 850, city, street and district without accents; empty
// when nothing usable came back (the reason already shown). A district that differs from
// the current one is taken only when the operator agrees.
std::vector<std::string> CONSULTARCEP(Operator& op, const CepService& service, std::string_view cep,
                                      std::string_view current_district);

// BUSCA_CIDADE: the municipality code (NROMUNI) of `city` in `state`, names compared in
// capitals without accents, in the municipality table and then its second table; empty
// when neither has it.
std::string BUSCA_CIDADE(FormEnv& env, std::string_view city, std::string_view state);

// The address a lookup reads and fills: its variables by name.
struct AddressVars {
    std::function<std::string(std::string_view)> get;
    std::function<void(std::string_view, const std::string&)> set;
};
// Target 1: the taxpayer's address in the register (UF, MUNICIPIO, TIPOEND, ENDERECO,
// BAIRRO, CODMUNI).
AddressVars taxpayer_address(Declaration& d);
// Target 2: the property address of the current record of the assets list (CEPIMO, UFIMO,
// MUNICIMO, CODMIMO, ENDEIMO, BAIRIMO), written to the record buffer.
AddressVars asset_address(store::Table& assets);
// Target 3: the property address of a form's variables (UFIMO, MUNICIMO, RUAIMO, ENDEIMO,
// BAIRIMO).
AddressVars form_address(FormRun& form);

// BUSCA_CEP(cep, target, current district): fills the address of `target` (1, 2, 3 as
// above) from the service's answer for `cep`; the current district is the address's own.
// Always true, so that it serves as a field's check.
bool BUSCA_CEP(FormEnv& env, const CepService& service, std::string_view cep, int target, const AddressVars& address);

}  // namespace tarvo
