// What the conversion of a filing program's declaration does with its lists once they are
// read, before they are written: the age check of last year's dependants, the estimate of the
// expenses of keeping the assets, the assets' completeness marks and the names of their banks.
#pragma once

#include <string>
#include <vector>

#include "core/operator.h"
#include "import/values.h"
#include "store/access.h"

namespace tarvo::import {

// VE_IDADE over the dependants (CODIDEPEN below 98) among `people`: a dependant refused is
// left out, with the payments made for it (`payments`' I6_6 is the dependant's place in the
// list; the later dependants' places follow).
void check_dependant_ages(Operator& op, std::vector<Row>& people, std::vector<Row>& payments);

// AJUS_DESP(2) over the converted assets: the living-cost rows (table 10) of the assets whose
// code has an expense text, appended to `expenses`; answers the monthly expense.
double estimate_living_costs(store::Access& access, const std::vector<Row>& assets, const std::string& cpf,
                             std::vector<Row>& expenses);

// CONFER_BEM(1) on the converted assets: an asset of another country than Brazil gets the
// abroad flag, and every asset its completeness mark JA_FEZ as its details form sets it. The
// bank's name (REG_AVI) of an asset that names its institution (CPF_CNPJ) comes from the bank
// table by that CNPJ or, failing it, by the bank number (an aircraft keeps its registration).
void finish_assets(store::Access& access, std::vector<Row>& assets);

// Where a client's file of the Carnê-Leão or rural cash-book program is written: the data
// folder of env.access when the client is registered there (or nowhere: the caller tells so),
// else `other`, set to the first other folder of the folder list whose register holds it.
store::Access& client_folder(ImportEnv& env, const std::string& cpf, store::Access& other);

}  // namespace tarvo::import
